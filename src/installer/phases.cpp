// The install phases: the per-frame logic of the installer, the actions of the screen's
// controls, and the status and message texts chosen from the session's state.
//
// [SECTION] Frame steps
// [SECTION] Actions
// [SECTION] Screen texts
#include "installer/phases.h"

#include <poll.h>

#include <cstdlib>

#include "app/alert.h"
#include "app/clock.h"
#include "app/shell.h"
#include "files/errors.h"
#include "files/paths.h"
#include "files/zip.h"
#include "installer/context.h"
#include "installer/destination.h"
#include "installer/entry.h"
#include "installer/executor.h"
#include "installer/free_space.h"
#include "installer/frontend.h"
#include "installer/scan.h"
#include "installer/server_list.h"
#include "installer/session.h"
#include "installer/streams.h"
#include "installer/transitions.h"
#include "net/http.h"

namespace {

// The downloaded manifest archive and the manifest expanded from it both sit in the session's temp
// folder, so the fetch step and the scan find the same files.
std::string manifest_archive_path() { return session().temp_dir + manifest_archive_name; }
std::string manifest_path() { return session().temp_dir + manifest_file_name; }

}  // namespace

// ---- [SECTION] Frame steps ---------------------------------------------------------------------

void frame_fetch_steps() {
  // A modal call runs frames of its own, so every step returns at once while one is open. A server
  // count of -1 means the list is still to be fetched.
  if (frontend_call_open()) return;
  InstallerSession& s = session();
  if (s.server_count == -1) fetch_server_list();
  // Past this point there is at least one server, so the modulo below cannot divide by zero.
  if (s.phase != phase_fetching || s.server_count <= 0 || shell().quit_requested) return;

  // A request still in flight waits for a later frame; any result other than running or failed
  // means the archive has arrived.
  switch (fetch_manifest()) {
    case http_running:
      return;
    case http_failed:
      // Any server may serve the manifest; the next frame asks the one drawn here.
      s.server_index = std::rand() % s.server_count;
      return;
    default:
      break;
  }
  std::string archive = manifest_archive_path();
  // A nonzero result leaves the phase at fetching and only reports the error; success moves on to
  // the scan in the next step.
  const int result = zip_to_file(archive, s.temp_dir);
  if (result != 0) {
    show_alert(0, "DIR-scan: The installer cannot extract a file.", "Error: " + error_text(result),
               "Compressed File/" + archive, "Destination Path/" + s.temp_dir, t_alert, "main",
               210);
  } else {
    set_phase(phase_manifest_ready);
  }
  // The archive is deleted whether or not it expanded; only the expanded manifest is needed
  // afterwards.
  delete_file(archive);
}

void frame_scan_step() {
  if (frontend_call_open() || session().phase != phase_manifest_ready) return;
  // The scan returns the phase the session moves to.
  set_phase(scan_destination(manifest_path(), scan_label));
  // The new manifest may make the destination too deep for the release's paths.
  forget_destination_facts();
  // A destination that can never take an install is said once, when it has been scanned, and
  // Install stays disabled for it.
  if (session().phase == phase_planned && session().run_state == run_idle &&
      destination_facts().problem != 0) {
    report_unusable_destination(session().dest_dir_path);
    // The run stays idle but records why, so the outcome explains the disabled Install button.
    set_run_state(run_idle, RunOutcome::destination_unusable);
  }
}

void frame_time_slice() {
  InstallerSession& s = session();
  if (frontend_call_open() || s.run_state != run_installing) return;
  // Each frame spends one fixed slice here, stepping the executor until the deadline.
  const uint64_t deadline = microsecond_clock() + time_slice_microseconds;
  for (uint64_t now = microsecond_clock(); now < deadline; now = microsecond_clock()) {
    // Rounded up so that a sleep never ends before the deadline: 1500 microseconds left gives
    // (1500 + 999) / 1000 = 2 ms.
    const int remaining_ms = static_cast<int>((deadline - now + 999) / 1000);
    if (s.run_state != run_installing) {
      // The slice keeps its length after the run ended; there is nothing left to step.
      poll(nullptr, 0, remaining_ms);
      continue;
    }
    // A nonzero step means the run is over; the outcome is decided by whether an error was
    // recorded.
    if (executor_step() != 0) {
      set_run_state(run_ended, s.install_error ? RunOutcome::failed : RunOutcome::completed);
      reset_streams();
      // The next pass sees the run ended and sleeps away the rest of the slice.
      continue;
    }
    // Only downloads and expansions remain in progress: sleep on their sockets and on the
    // expansions' end rather than stepping again before anything can have happened.
    if (!executor_step_finished_item()) executor_wait(remaining_ms);
  }
}

void frame_screen_values() {
  if (frontend_call_open()) return;
  InstallerSession& s = session();
  if (s.run_state == run_idle) {
    s.shown_fraction = 0;
    s.shown_install_kb = s.install_kb_total;
    s.shown_download_kb = s.download_kb_total;
    s.free_space_kb = -1;
    // While the manifest is still being fetched or nothing needs installing, the free space stays
    // -1 (unknown), and an unknown free space never blocks an install.
    if (s.phase != phase_fetching && s.install_kb_total != 0) {
      s.free_space_kb = destination_free_space().kilobytes(s.dest_dir_path);
      s.install_size_text = size_text(s.shown_install_kb);
      s.free_space_text = size_text(s.free_space_kb);
    }
    s.install_allowed = install_allowed_for(s.free_space_kb, s.shown_install_kb);
  } else if (s.run_state == run_installing) {
    update_shown_fraction(frame_step());
  }
  // The spinner rests on frame 21 outside a run. During a run it advances once per 100 ms tick
  // through frames 8 to 23 and then wraps: starting from 21 it shows 22, 23, 8, 9 and so on.
  if (s.run_state != run_installing)
    s.spinner_frame = 21;
  else if (tick_100ms())
    s.spinner_frame = s.spinner_frame >= 23 || s.spinner_frame < 8 ? 8 : s.spinner_frame + 1;
}

// Screen values come last so that the texts reflect any phase or run change made earlier in the
// same frame.
void installer_logic_frame() {
  frame_fetch_steps();
  frame_scan_step();
  frame_time_slice();
  frame_screen_values();
}

// ---- [SECTION] Actions -------------------------------------------------------------------------

bool destination_changeable() { return session().run_state != run_installing; }

bool choose_new_destination() {
  InstallerSession& s = session();
  // Refused while a modal call is open, while installing, or when the chooser is cancelled.
  if (frontend_call_open() || !destination_changeable() || !choose_destination()) return false;
  reset_streams();
  s.install_error = 0;
  set_run_state(run_idle);
  // A planned manifest is scanned again at once for the new folder. While the manifest is still
  // being fetched, the scan runs later, when it becomes ready.
  if (s.phase == phase_planned) {
    set_phase(phase_manifest_ready);
    frame_scan_step();
  }
  return true;
}

bool install_enabled() {
  const InstallerSession& s = session();
  // install_allowed is 1 unless the free space is known and too small, so this check is what the
  // free-space verdict feeds into.
  return s.run_state == run_idle && s.install_allowed == 1 && s.phase == phase_planned &&
         s.install_kb_total > 0 && destination_facts().problem == 0;
}

void start_install() {
  InstallerSession& s = session();
  if (frontend_call_open() || !install_enabled()) return;
  reset_streams();
  s.install_error = 0;
  // When the destination cannot be claimed, the run state stays as it was.
  if (!claim_destination(true)) return;
  create_folders();
  // Everything is asked before the state changes, so nothing runs while a question is open. The
  // decisions are taken even when the terms were declined.
  const bool accepted = show_terms();
  const bool decided = decide_modified_files();
  // Quitting while a question was open has already ended the run.
  if (s.run_state != run_idle) return;
  // Declined terms are reported ahead of a cancelled question when both happen.
  if (!accepted)
    set_run_state(run_idle, RunOutcome::terms_declined);
  else if (!decided)
    set_run_state(run_idle, RunOutcome::cancelled);
  else
    set_run_state(run_installing);
}

void quit_installer() {
  reset_streams();
  // Setting quit_requested also stops the manifest fetch in later frames.
  set_run_state(run_ended, RunOutcome::quit);
  shell().quit_requested = 1;
}

void select_server(int index) {
  InstallerSession& s = session();
  // An index outside the server list is ignored and leaves the current server in place.
  if (index >= 0 && index < s.server_count) s.server_index = index;
}

bool show_terms() {
  bool& accepted = installer().terms_accepted;
  // Only an acceptance is remembered: once accepted, later runs skip the terms, while a decline is
  // asked again at the next install.
  if (!accepted) accepted = frontend().show_terms();
  return accepted;
}

bool terms_were_accepted() { return installer().terms_accepted; }

void accept_terms_for_run() { installer().terms_accepted = true; }

// ---- [SECTION] Screen texts --------------------------------------------------------------------

namespace {

std::string checking_text() {
  const std::string start = "I am checking the net for the latest version of Velmora right now, ";
  const http_request* request = http_slot_request(http_slot_manifest);
  // A negative content length is shown as still connecting. With no request at all, or a length of
  // 0, the figure stays at 0%.
  if (request && request->content_length < 0) return start + "and I am connecting to the server...";
  long long percent = 0;
  if (request && request->content_length > 0)
    percent = request->received * 100 / request->content_length;
  return start + "and I am " + std::to_string(percent) + "% done checking.";
}

}  // namespace

ScreenLine status_line() {
  const InstallerSession& s = session();
  // Checked in priority order: a completed install outranks everything, then the server state, the
  // phase, a running install and finally whether the destination already holds an installation.
  if (s.stream_state.install_complete) return {"Installation Complete!", 13};
  if (s.server_count == -1) return {"Looking for servers... you need internet for this...", 46};
  if (s.server_count == 0) return {"I could not find any servers to get Velmora from!", 1};
  if (s.phase == phase_fetching) return {checking_text(), 46};
  if (s.phase == phase_manifest_ready)
    return {"I have downloaded the directory of files I need, and am now trying to read it...",
            46};
  if (s.phase == phase_no_release)
    return {"I could not find a release of Velmora on the net that this installer can read. "
            "Please get a new installer from the Corvane web site, or check your net service.",
            1};
  if (s.run_state == run_installing) return {"OK I am installing this now...", 46};
  if (destination_facts().existing_installation)
    return {"You have selected an earlier version of Velmora in the destination field below, so "
            "I will update that installation  by just grabbing new updated files!",
            46};
  return {"If you have an earlier version of Velmora 9 on your hard drive, choose that with the "
          "destination button below, and I will update that folder!",
          46};
}

void message_lines(ScreenLine lines[3]) {
  const InstallerSession& s = session();
  // All three lines start empty, so any branch that fills fewer lines leaves the rest blank.
  for (int i = 0; i < 3; ++i) lines[i] = ScreenLine{};
  if (s.run_state == run_installing) {
    lines[0].text = progress_file_line();
    lines[1].text = progress_overall_line();
    lines[2].text = progress_time_line();
  } else if (s.run_state == run_ended && s.install_error) {
    lines[0] = {"The installation was not completed because an error occurred.", 69};
    lines[1] = {"Velmora is not fully installed or updated and may not run correctly.", 69};
    lines[2] = {"Please try a different server, hard drive, or directory, or contact Customer "
                "Support for help with this problem.",
                69};
  } else if (s.run_state == run_ended) {
    lines[0].text = "Installation Complete!";
  } else if (s.phase == phase_fetching) {
    lines[0].text = "I am figuring out what the latest version of Velmora is right now...";
    lines[1].text = "This may take a moment as I download the latest list of Velmora files...";
  } else if (s.install_kb_total == 0) {
    lines[0].text =
        "Your copy of Velmora is already the latest version.  Click the destination button to "
        "pick a different installation of Velmora to update.";
    lines[1].text =
        "(Remember, the BETA installer only checks for the latest BETA version, and the FULL "
        "installer checks only for the latest FULL version of Velmora).";
    lines[2].text = "This is a beta installer.";
  } else {
    lines[0].text = "You are about to install " + s.install_size_text + " of files to get " +
                    s.release_name + ".";
    free_space_lines(s.free_space_kb, s.shown_install_kb, lines[1], lines[2]);
  }
  // Server trouble is checked last so that its three lines replace whatever any branch above
  // chose.
  if (s.server_trouble) {
    lines[0] = {"I can NOT download the file '" + s.failed_file + "'!", 69};
    lines[1] = {"Your internet connection may not be working, or the server could be undergoing "
                "maintainance or an upgrade right now.",
                69};
    lines[2] = {"I am trying another server now to see if I can still get you a download...", 69};
  }
}
