// The installer session: the program-wide record of a run, its state enums and the counters of
// the download streams. It lives in the installer context (installer/context.h). Main thread only.
#pragma once
#include <string>

// Where the release's manifest stands.
enum Phase : int {
  phase_fetching = 0,        // no manifest yet: the server list, then the manifest archive
  phase_manifest_ready = 1,  // the manifest archive is expanded; the scan runs in this frame
  phase_no_release = 2,      // the scan refused the manifest; the program is on its way out
  phase_planned = 3,         // the destination was scanned and the install plan is ready
};

// Whether an install is running.
enum RunState : int {
  run_idle = 0,        // no install running; Install can start one
  run_installing = 1,  // the executor works through the plan in every frame
  run_ended = 2,       // the last run finished (complete or failed), or the program is quitting
};

// How the latest attempt at a run ended, recorded by the transition that ended it.
enum class RunOutcome : int {
  none = 0,              // nothing ended yet (a run is going on, or none was tried here)
  completed,             // every item of the plan was carried out
  failed,                // an item could not be carried out (the failed file is recorded)
  cancelled,             // the user cancelled at a modified-file question; nothing changed
  terms_declined,        // the terms of use were declined; nothing was fetched
  too_new,               // the server list or the manifest is in a format newer than we read
  quit,                  // the user quit, or the program gave up
  destination_busy,      // another run holds the destination folder; nothing changed
  destination_unusable,  // the destination is a file or lies below one; nothing changed
};

// The two state variables can be read like their enum by anyone, and written only by the
// transition functions of installer/transitions.h, which check every change.
template <typename State>
class TransitionState {
 public:
  constexpr TransitionState(State initial) : value_(initial) {}
  TransitionState(const TransitionState&) = default;
  TransitionState& operator=(const TransitionState&) = delete;
  constexpr operator State() const { return value_; }

 private:
  friend void set_phase(Phase next);
  friend void set_run_state(RunState next, RunOutcome outcome);
  State value_;
};

enum Activity : int {
  activity_deleting = 0,
  activity_downloading = 1,
  activity_already_have = 2,
  activity_not_needed = 3,
};

constexpr int max_servers = 10;
constexpr int stream_slots = 4;

// The download streams and their counters.
struct StreamState {
  int cursor = 0;
  int install_complete = 0;
  int slot_active[stream_slots] = {};
  int slot_wants_item[stream_slots] = {};
  int slot_item[stream_slots] = {};
  float start_time = 0;
  float kb_in_flight = 0;
  float kb_downloaded = 0;
  float kb_installed = 0;
};

struct InstallerSession {
  // Destination and source
  std::string dest_dir_path;
  std::string release_name = "Not Yet Scanned";
  std::string temp_dir = "/tmp/";
  std::string dvd_path;
  int platform_code = 3;

  // Servers
  int server_count = -1;
  int server_index = 0;
  std::string server_hosts[max_servers];
  std::string server_paths[max_servers];
  std::string server_names[max_servers];

  // Progress of the run
  TransitionState<Phase> phase{phase_fetching};
  TransitionState<RunState> run_state{run_idle};
  int server_trouble = 0;
  int install_error = 0;
  int activity = activity_not_needed;
  std::string current_file;
  std::string failed_file;
  float file_fraction = 0;
  float download_kb_total = 0;
  float install_kb_total = 0;
  int rename_needed = 0;
  StreamState stream_state;

  // Settings bound to preferences
  int use_max_cpu = 0;
  int rename_folder = 1;
  int stream_count = 0;
  int log_actions = 0;
  int always_ask_dir = 0;
  std::string proxy_host;
  std::string proxy_port;
  int proxy_port_int = 0;

  // Screen state
  float shown_fraction = 0;
  float shown_install_kb = 0;
  float shown_download_kb = 0;
  std::string install_size_text;
  std::string free_space_text;
  float free_space_kb = -1;
  int install_allowed = 1;
  int spinner_frame = 8;
};

// The session of the installer context (installer/context.h).
InstallerSession& session();
