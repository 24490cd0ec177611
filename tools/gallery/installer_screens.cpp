// The installer's screens for review, one PNG per state. Each state starts from a fresh installer
// session and frame state, is entered by setting the session up the way the installer's own steps
// leave it (through the transition functions for the phase and the run state), and is drawn by
// the same drawing steps the program uses, with no input and a fixed clock. Nothing is installed:
// the main screen's logic steps are not run, except the manifest download of the checking state,
// which really runs against a loopback server of the gallery's own.
//
// [SECTION] Sample data
// [SECTION] A manifest request held part-way
// [SECTION] Entering states
// [SECTION] Drawing
// [SECTION] The table of states
// [SECTION] Writing the pictures
#include "installer_screens.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/alert.h"
#include "app/clock.h"
#include "app/x11/window.h"
#include "files/errors.h"
#include "gallery_capture.h"
#include "gui/alert_dialog.h"
#include "gui/chooser.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "installer/context.h"
#include "installer/free_space.h"
#include "installer/frontend.h"
#include "installer/phases.h"
#include "installer/scan.h"
#include "installer/server_list.h"
#include "installer/session.h"
#include "installer/streams.h"
#include "installer/transitions.h"
#include "installer/screens/destination_controls.h"
#include "installer/screens/main_screen.h"
#include "installer/screens/modified_dialog.h"
#include "installer/screens/terms_window.h"
#include "installer/screens/window_frontend.h"
#include "net/http.h"

namespace {

// ---- [SECTION] Sample data -----------------------------------------------------------------------

const char* const sample_release = "Velmora 9.00 Beta-25";
const char* const sample_server_names[] = {"Virginia", "Frankfurt",
                                           "Singapore"};
const char* const sample_server_hosts[] = {"us.updates.velmora.example",
                                           "eu.updates.velmora.example",
                                           "asia.updates.velmora.example"};
const char* const sample_server_path = "/updates/";
const char* const sample_file = "Global Scenery/Coastal Airports/Earth nav data/apt.dat";
const char* const sample_modified_file = "Resources/plugins/route_planner/settings.txt";

// Sizes in kilobytes: a release that needs 1.5 Gig installed, 612 Meg of it to download, on a
// drive with 12.3 Gig free, or with 1.2 Gig free where it does not fit.
constexpr float sample_install_kb = 1500000, sample_download_kb = 612000;
constexpr float roomy_drive_kb = 12300000, small_drive_kb = 1200000;

// The manifest archive of the checking state: its length and how much of it has arrived.
constexpr int manifest_archive_bytes = 40000, manifest_bytes_arrived = 14800;  // 37 %

// The program clock of every state: five minutes into the run, so the installing state's time
// line has a rate to show.
constexpr std::uint64_t frame_time_microseconds = 301000000;
constexpr std::uint64_t first_frame_microseconds = 1000000;

// Where the gallery's scratch folder keeps what the states need on disk.
struct GalleryFolders {
  std::string fresh_destination;  // does not exist: a first install would create it
  std::string installed;          // an installation of the simulator (its top folders)
  std::string downloads;          // the session's temporary folder
};
GalleryFolders folders;

bool make_folders(const std::string& root) {
  folders.fresh_destination = root + "Games/Velmora 9/";
  folders.installed = root + "Velmora 9/";
  folders.downloads = root + "downloads/";
  std::error_code error;
  for (const char* top : {"Aircraft", "Airfoils", "Custom Scenery", "Global Scenery",
                          "Instructions", "Output", "Resources"}) {
    if (!error) std::filesystem::create_directories(folders.installed + top, error);
  }
  if (!error) std::filesystem::create_directories(folders.downloads, error);
  return !error;
}

// ---- [SECTION] A manifest request held part-way ------------------------------------------------

// A one-connection HTTP server on a loopback port. It answers the first request it reads with a
// length and only part of the body, then keeps the connection open without sending more, so the
// request stays in its download slot with that much received.
class HeldAnswer {
 public:
  ~HeldAnswer() {
    if (peer_ >= 0) close(peer_);
    if (listener_ >= 0) close(listener_);
  }

  // Listens on a free loopback port; false when no socket could be set up.
  bool listen_on_loopback() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (listener_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    return bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
           listen(listener_, 1) == 0 &&
           getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
           (port_ = ntohs(address.sin_port)) != 0;
  }
  int port() const { return port_; }

  // Takes the connection and the request as they arrive, then sends the answer once.
  void step(int length, int sent_part) {
    if (peer_ < 0) peer_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
    if (peer_ < 0 || answered_) return;
    char buffer[4096];
    const ssize_t got = recv(peer_, buffer, sizeof buffer, 0);
    if (got > 0) request_.append(buffer, std::size_t(got));
    if (request_.find("\r\n\r\n") == std::string::npos) return;
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) +
                               "\r\n\r\n" + std::string(std::size_t(sent_part), 'P');
    answered_ = send(peer_, answer.data(), answer.size(), MSG_NOSIGNAL) == ssize_t(answer.size());
  }

 private:
  int listener_ = -1, peer_ = -1, port_ = 0;
  std::string request_;
  bool answered_ = false;
};

std::unique_ptr<HeldAnswer> held_answer;

// Runs the installer's download steps against a HeldAnswer reached as the HTTP proxy until the
// manifest request holds `arrived` of its `length` bytes. False when it did not get there within
// a few seconds.
bool hold_manifest_request(int length, int arrived) {
  held_answer = std::make_unique<HeldAnswer>();
  if (!held_answer->listen_on_loopback()) return false;
  http_set_proxy("127.0.0.1", held_answer->port());
  for (int pass = 0; pass < 2500; ++pass) {
    frame_fetch_steps();
    held_answer->step(length, arrived);
    const http_request* request = http_slot_request(http_slot_manifest);
    if (request && request->content_length == length && request->received == arrived) return true;
    poll(nullptr, 0, 2);
  }
  return false;
}

// ---- [SECTION] Entering states -------------------------------------------------------------------

// A fresh session and frame state, the mouse off the window, the clock fixed, nothing left of the
// previous state's download.
void reset_state() {
  http_discard(http_slot_manifest);
  held_answer.reset();
  http_set_proxy("", 0);
  reset_installer_context();
  reset_frame_state();
  clock_reset();
  clock_set_override(true, first_frame_microseconds);
  clock_tick();
  clock_set_override(true, frame_time_microseconds);
  clock_tick();
  input().mouse_x = input().mouse_y = -100;
  // Not installing: the globe stands still on this frame, as every idle frame leaves it.
  session().spinner_frame = 21;
  session().dest_dir_path = folders.fresh_destination;
  session().temp_dir = folders.downloads;
}

// The server list has arrived: the release's name and three servers, the first chosen.
void servers_known() {
  InstallerSession& s = session();
  s.release_name = sample_release;
  s.server_count = 3;
  for (int i = 0; i < s.server_count; ++i) {
    s.server_names[i] = sample_server_names[i];
    s.server_hosts[i] = sample_server_hosts[i];
    s.server_paths[i] = sample_server_path;
  }
  s.server_index = 0;
}

// The destination has been scanned with these totals, and the idle snapshot taken with the
// drive's free space (-1: not measured).
void planned(float install_kb, float download_kb, float free_kb) {
  InstallerSession& s = session();
  servers_known();
  set_phase(phase_manifest_ready);
  set_phase(phase_planned);
  s.install_kb_total = install_kb;
  s.download_kb_total = download_kb;
  s.shown_install_kb = install_kb;
  s.shown_download_kb = download_kb;
  s.free_space_kb = install_kb != 0 ? free_kb : -1;
  if (install_kb != 0) {
    s.install_size_text = size_text(install_kb);
    s.free_space_text = size_text(free_kb);
  }
  s.install_allowed = install_allowed_for(s.free_space_kb, install_kb);
}

// A planned run of the sample release on a drive with room for it.
void roomy_plan() { planned(sample_install_kb, sample_download_kb, roomy_drive_kb); }

// A run under way: 46 % installed, three streams, the fourth file of the list downloading.
void installing() {
  InstallerSession& s = session();
  planned(sample_install_kb, sample_download_kb, roomy_drive_kb);
  set_run_state(run_installing);
  StreamState& st = s.stream_state;
  st.start_time = 0;
  st.kb_downloaded = 270000;
  st.kb_in_flight = 1800;
  st.kb_installed = 690000;
  for (int slot = 0; slot < 3; ++slot) st.slot_active[slot] = 1;
  s.shown_fraction = 0.46f;
  s.activity = activity_downloading;
  s.current_file = sample_file;
  s.file_fraction = 0.62f;
  s.spinner_frame = 13;
}

std::string failed_server_path() {
  return std::string(sample_server_path) + sample_release + "/" + sample_file + ".7z";
}

// A run that ended, with `outcome` recorded.
void ended(RunOutcome outcome) {
  InstallerSession& s = session();
  installing();
  if (outcome == RunOutcome::failed) {
    s.install_error = 1;
    s.failed_file = failed_server_path();
  } else {
    s.stream_state.install_complete = 1;
  }
  set_run_state(run_ended, outcome);
  s.spinner_frame = 21;
}

// ---- [SECTION] Drawing ---------------------------------------------------------------------------

// The main screen's drawing steps in the order its frame takes them, without the logic steps
// between them (which would download, scan or install).
void draw_main_screen() {
  draw_screen_background();
  destination_controls();
  draw_screen_overview();
  screen_buttons();
  draw_screen_bottom();
}

// An alert as the executor raises it: a payload that cannot be expanded (the run goes on after
// OK), or an obsolete file that cannot be deleted (the program ends after OK).
AlertRequest sample_alert(unsigned severity) {
  AlertRequest request;
  request.severity = severity;
  if (severity == t_alert) {
    request.line1 = "The installer cannot extract a file.";
    request.line2 = "Error: " + error_text(ENOSPC);
    request.line3 = "Compressed File: " + folders.downloads + "2.7z";
    request.line4 = "Destination: " + folders.installed + sample_file;
  } else {
    request.line1 = "Could not delete a file that I no longer want to have!";
    request.line2 = error_text(EACCES);
    request.line3 = folders.installed + sample_modified_file;
  }
  return request;
}

// ---- [SECTION] The table of states ---------------------------------------------------------------

struct ScreenState {
  const char* name;             // the PNG's file name
  int top_window;               // shown while it is drawn
  std::function<bool()> enter;  // sets the session up; false when that failed
  std::function<void()> draw;   // draws the frame (and may end it itself)
};

bool nothing_to_enter() { return true; }

// A window that the Install button opens, drawn as the program shows it: over the main screen of a
// planned run, shown whole first.
std::function<void()> over_main_screen(int dialog, std::function<void()> draw_dialog) {
  return [dialog, draw_dialog] {
    set_top_window(top_window_main);
    draw_main_screen();
    end_frame();
    set_top_window(dialog);
    keep_backdrop();
    draw_dialog();
    end_frame();
  };
}

const std::vector<ScreenState>& screen_states() {
  // A state whose setting up cannot fail.
  const auto entered_by = [](std::function<void()> enter) {
    return [enter] {
      enter();
      return true;
    };
  };
  static const std::vector<ScreenState> states = {
      // The program's start-up, before the main screen's first frame.
      {"startup-plugins.png", top_window_none, nothing_to_enter,
       [] { show_progress("Will init plugins."); }},
      {"startup-application.png", top_window_none,
       [] {
         frame_state().progress_calls = 1;
         return true;
       },
       [] { show_progress("Starting application."); }},

      // The main screen from the first frame to the end of a run.
      {"main-looking-for-servers.png", top_window_main, nothing_to_enter, draw_main_screen},
      {"main-no-servers.png", top_window_main, entered_by([] { session().server_count = 0; }),
       draw_main_screen},
      {"main-checking-37.png", top_window_main,
       [] {
         servers_known();
         return hold_manifest_request(manifest_archive_bytes, manifest_bytes_arrived);
       },
       draw_main_screen},
      {"scan-reading.png", top_window_main, entered_by(servers_known),
       [] {
         window_frontend().progress_panel(0, 212000, 680000, panel_reading, scan_label,
                                          sample_file);
       }},
      {"scan-examining.png", top_window_main, entered_by(servers_known),
       [] {
         window_frontend().progress_panel(0, 1730, 4100, panel_examining, scan_label,
                                          sample_modified_file);
       }},
      {"main-no-release.png", top_window_main,
       entered_by([] {
         servers_known();
         set_phase(phase_manifest_ready);
         set_phase(phase_no_release);
       }),
       draw_main_screen},
      {"main-planned.png", top_window_main, entered_by(roomy_plan),
       draw_main_screen},
      {"main-too-little-space.png", top_window_main,
       entered_by([] { planned(sample_install_kb, sample_download_kb, small_drive_kb); }),
       draw_main_screen},
      {"main-nothing-to-install.png", top_window_main,
       entered_by([] {
         session().dest_dir_path = folders.installed;
         planned(0, 0, roomy_drive_kb);
       }),
       draw_main_screen},
      {"main-installing.png", top_window_main, entered_by(installing), draw_main_screen},
      {"main-trouble.png", top_window_main,
       entered_by([] {
         installing();
         session().server_trouble = 1;
         session().failed_file = failed_server_path();
       }),
       draw_main_screen},
      {"main-ended-error.png", top_window_main, entered_by([] { ended(RunOutcome::failed); }),
       draw_main_screen},
      {"main-ended-complete.png", top_window_main,
       entered_by([] {
         session().dest_dir_path = folders.installed;
         ended(RunOutcome::completed);
       }),
       draw_main_screen},

      // The windows and dialogs in front of the main screen.
      {"terms.png", top_window_terms, entered_by(roomy_plan),
       over_main_screen(top_window_terms,
                        [] {
                          TermsView view{terms_lines(terms_of_use_text), 0};
                          draw_terms_window(view);
                        })},
      {"terms-scrolled.png", top_window_terms, entered_by(roomy_plan),
       over_main_screen(top_window_terms,
                        [] {
                          // A text three times as long, scrolled down five lines, so the slider
                          // shows.
                          const std::string text = std::string(terms_of_use_text) + "\n" +
                                                   terms_of_use_text + "\n" + terms_of_use_text;
                          TermsView view{terms_lines(text), 5};
                          draw_terms_window(view);
                        })},
      {"modified-install.png", top_window_modified, entered_by(roomy_plan),
       over_main_screen(top_window_modified,
                        [] { draw_modified_dialog(sample_modified_file, false); })},
      {"modified-delete.png", top_window_modified, entered_by(roomy_plan),
       over_main_screen(top_window_modified,
                        [] { draw_modified_dialog(sample_modified_file, true); })},
      {"alert.png", alert_top_window, nothing_to_enter,
       [] { draw_alert_dialog(sample_alert(t_alert), ""); }},
      {"alert-fatal.png", alert_top_window, nothing_to_enter,
       [] { draw_alert_dialog(sample_alert(t_exit), alert_location("utils", 106)); }},
      {"chooser.png", top_window_chooser, nothing_to_enter,
       [] {
         // Opened on the destination, as the Destination button opens it.
         ChooserState chooser = open_chooser_state(folders.installed);
         chooser_pass(chooser);
       }},
  };
  return states;
}

}  // namespace

// ---- [SECTION] Writing the pictures --------------------------------------------------------------

std::string write_installer_screens(const std::string& folder) {
  ScratchFolder scratch;
  if (!scratch.ok() || !make_folders(scratch.path())) return "cannot make a scratch folder in /tmp";
  const WindowState& w = window_state();
  std::string failure;
  for (const ScreenState& state : screen_states()) {
    reset_state();
    const std::string path = folder + "/" + state.name;
    if (!state.enter()) {
      failure = "could not set up the state of " + path;
      break;
    }
    set_top_window(state.top_window);
    clear_screen();
    SwappedFrames frames;
    state.draw();
    if (frames.count() == 0) end_frame();
    if (!write_png(path, w.window_width, w.window_height, frames.last())) {
      failure = "could not write " + path;
      break;
    }
  }
  reset_state();
  clock_set_override(false);
  return failure;
}
