// The terminal front end and its run loop.
//
// [SECTION] Options
// [SECTION] Questions and output
// [SECTION] The plan as text
// [SECTION] Run loop
#include "installer/terminal_frontend.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "app/clock.h"
#include "app/options.h"
#include "app/shell.h"
#include "installer/context.h"
#include "installer/free_space.h"
#include "installer/manifest.h"
#include "installer/phases.h"
#include "installer/scan.h"
#include "installer/session.h"
#include "installer/streams.h"
#include "installer/transitions.h"
#include "net/http.h"

// ---- [SECTION] Options -------------------------------------------------------------------------

const char* const terminal_usage_group =
    "VELMORA-UPDATE\n"
    "velmora-update installs or updates Velmora 9 from the update servers without a window, for\n"
    "terminals, scripts and machines without a display:\n"
    "    velmora-update [-path FOLDER] [options...]\n"
    "It reads the installer's preferences (HOME/.velmora/Velmora Installer.prf) but never writes\n"
    "them. The destination is FOLDER, else the preferences' destination, else /Velmora 9/.\n"
    "\n"
    "  -path FOLDER               Install into, or update, FOLDER (must come first).\n"
    "  --pref:KEY=VALUE           Use VALUE for a preference for this run, for example\n"
    "                             --pref:_proxy_host=127.0.0.1 --pref:_proxy_port_int=8080\n"
    "                             --pref:_stream_count=4 --pref:_rename_folder=0.\n"
    "  --update_host=NAME         Ask NAME instead of the built-in update host for the list of\n"
    "                             servers.\n"
    "  --accept-terms             Accept the terms of use. Otherwise they are shown and asked\n"
    "                             for on the terminal; without a terminal nothing is changed.\n"
    "  --modified=ask|keep|overwrite|cancel\n"
    "                             What to do with files you changed locally: ask on the\n"
    "                             terminal (the default; cancel without a terminal), keep them,\n"
    "                             replace them, or cancel the update without changing anything.\n"
    "  --dry-run                  Stop after examining the destination and print the plan:\n"
    "                             each file's action, the totals and the drive's free space.\n"
    "  --timeout=SECONDS          Give up when no server answered within SECONDS (and when\n"
    "                             downloads keep failing for that long). Without it the program\n"
    "                             keeps trying, like the window does.\n"
    "\n"
    "Exit status: 0 the destination is complete or already current, 1 the install failed,\n"
    "the destination was refused or the release does not fit on its drive, 2 bad usage,\n"
    "3 cancelled or the terms declined, 4 the release is in a format newer than this program\n"
    "reads, 5 no server answered in time.\n";

// Absent options leave their fields as they were, but accept_terms and dry_run are always
// overwritten. Only a malformed --modified or --timeout value fails; the first one found stops the
// reading, with its message in error.
bool read_terminal_options(TerminalOptions& options, std::string& error) {
  options.accept_terms = has_option("--accept-terms");
  options.dry_run = has_option("--dry-run");
  if (has_option("--modified")) {
    const std::string value = option_value("--modified");
    // The comparisons are exact and case-sensitive, so "Keep" or "ASK" is refused as malformed.
    if (value == "ask")
      options.modified = ModifiedPolicy::ask;
    else if (value == "keep")
      options.modified = ModifiedPolicy::keep;
    else if (value == "overwrite")
      options.modified = ModifiedPolicy::overwrite;
    else if (value == "cancel")
      options.modified = ModifiedPolicy::cancel;
    else {
      error = "--modified takes ask, keep, overwrite or cancel, not \"" + value + "\"";
      return false;
    }
  }
  if (has_option("--timeout")) {
    const std::string value = option_value("--timeout");
    char* end = nullptr;
    // strtod takes forms such as "1.5" or "1e2". Requiring end to reach the terminator refuses
    // "10s". The explicit empty check is needed because an empty string leaves end on its own
    // '\0'. !(seconds >= 0) refuses negatives and also NaN, since any comparison with NaN is
    // false. isfinite refuses "inf". As a result, the "no limit" default of -1 cannot be given on
    // the command line.
    const double seconds = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !(seconds >= 0) || !std::isfinite(seconds)) {
      error = "--timeout takes a number of seconds, not \"" + value + "\"";
      return false;
    }
    options.timeout_seconds = seconds;
  }
  return true;
}

// ---- [SECTION] Questions and output ------------------------------------------------------------

namespace {

// Falls back to 80 when out is not a terminal (the ioctl fails) or when it reports 10 columns or
// fewer.
int terminal_width(FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 10) return size.ws_col;
  return 80;
}

}  // namespace

TerminalFrontend::TerminalFrontend(const TerminalOptions& options, FILE* in, FILE* out,
                                   bool can_ask, bool live)
    : options_(options), in_(in), out_(out), can_ask_(can_ask), live_(live) {}

// Clearing the live line first makes the printed line start at column 0 instead of after partial
// live text. The flush makes each line appear at once, even when out is a pipe. last_line_ is what
// print_new_line compares against.
void TerminalFrontend::print_line(const std::string& text) {
  show_live("");
  std::fprintf(out_, "%s\n", text.c_str());
  std::fflush(out_);
  last_line_ = text;
}

// Only the last whole line counts: show_live never sets last_line_, and a text printed two lines
// earlier is printed again.
void TerminalFrontend::print_new_line(const std::string& text) {
  if (text != last_line_) print_line(text);
}

void TerminalFrontend::show_live(const std::string& text) {
  // An empty text with nothing shown returns at once, so the print_line that precedes every whole
  // line writes no escape codes when no live line is up.
  if (!live_ || (text.empty() && !live_shown_)) return;
  std::string shown = text;
  const size_t width = static_cast<size_t>(terminal_width(out_) - 1);
  if (shown.size() > width) shown.resize(width);
  // "\r\033[K" returns to the start of the line and erases to its end. The text has no newline, so
  // the next call overwrites it. Truncating to width minus one keeps it from wrapping: at 80
  // columns, at most 79 characters are shown.
  std::fprintf(out_, "\r\033[K%s", shown.c_str());
  std::fflush(out_);
  live_shown_ = !text.empty();
}

void TerminalFrontend::progress_panel(float start, float position, float end, PanelState,
                                      const std::string& line1, const std::string& line3) {
  if (!live_) return;
  const float span = end - start;
  // The percentage is truncated: start 0, position 0.456, end 1 gives 45. A zero or negative span
  // shows 0%. The panel state is not used.
  const int percent = span > 0 ? static_cast<int>((position - start) * 100 / span) : 0;
  show_live(line1 + " " + std::to_string(percent) + "% " + line3);
}

bool TerminalFrontend::read_answer(std::string& answer) {
  char line[256];
  answer.clear();
  // At most 255 characters are read; the rest of a longer line is read as the next answer.
  if (!std::fgets(line, sizeof line, in_)) return false;
  answer = line;
  // Only trailing line ends and spaces are stripped, not leading ones, so " 1" is not accepted by
  // ask_modified.
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' '))
    answer.pop_back();
  return true;
}

ModifiedAnswer TerminalFrontend::ask_modified(const std::string& local_path, bool delete_form) {
  // Fixed policies answer without reading anything. keep and overwrite print what they do; cancel
  // returns silently.
  switch (options_.modified) {
    case ModifiedPolicy::keep:
      print_line("Keeping the locally changed file " + local_path);
      return answer_keep;
    case ModifiedPolicy::overwrite:
      print_line(std::string(delete_form ? "Deleting" : "Replacing") +
                 " the locally changed file " + local_path);
      return answer_replace;
    case ModifiedPolicy::cancel:
      return answer_cancel;
    case ModifiedPolicy::ask:
      break;
  }
  // With the ask policy and nothing to ask on, the update is cancelled rather than guessed.
  if (!can_ask_) return answer_cancel;
  const char* verb = delete_form ? "DELETE" : "OVERWRITE";
  print_line(delete_form ? "I am about to DELETE:" : "I am about to install:");
  print_line(local_path);
  print_line(delete_form
                 ? "because we no longer use this file, but it appears you have modified it. "
                   "What to do?"
                 : "but it appears you have modified this file. What to do?");
  print_line(std::string("  1) ") + verb + " THE OLD FILE");
  print_line("  2) KEEP THE OLD FILE");
  print_line("  3) CANCEL THE WHOLE INSTALLATION!");
  print_line(std::string("  4) ") + verb + " EVERY OLD FILE IN THIS DIRECTORY");
  print_line("  5) KEEP EVERY OLD FILE IN THIS DIRECTORY");
  for (;;) {
    std::fprintf(out_, "Answer 1 to 5: ");
    std::fflush(out_);
    std::string answer;
    // Nothing more to read, whether at the end of the input or after a read error: there is
    // nobody left to answer, so the update is cancelled rather than asked again for ever.
    if (!read_answer(answer)) {
      // Ends the pending prompt, which has no newline of its own.
      print_line("");
      return answer_cancel;
    }
    // Only a single digit from 1 to 5 is accepted; "12" or "1." asks again. The digit's value is
    // returned as the ModifiedAnswer, so the menu's order and the enum's values have to stay in
    // step.
    if (answer.size() == 1 && answer[0] >= '1' && answer[0] <= '5')
      return static_cast<ModifiedAnswer>(answer[0] - '0');
  }
}

bool TerminalFrontend::show_terms() {
  // With --accept-terms nothing is shown. Without a terminal, the terms count as declined.
  if (options_.accept_terms) return true;
  if (!can_ask_) return false;
  print_line(terms_of_use_text);
  std::fprintf(out_, "Do you accept these terms? [y/N] ");
  std::fflush(out_);
  std::string answer;
  if (!read_answer(answer)) return false;
  // Only these four spellings accept; "Yes", an empty line (the N default) and end of input all
  // decline.
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

bool TerminalFrontend::choose_folder(std::string&) {
  // There is no chooser here: the destination comes from -path or the preferences.
  return false;
}

// The page is not opened; its address is printed instead.
void TerminalFrontend::open_web_page(const std::string& address) {
  print_line("See " + address);
}

// ---- [SECTION] The plan as text ----------------------------------------------------------------

namespace {

// What an Install would do with one item, before any question is asked.
const char* planned_action(const PathGroup& group, bool& modified) {
  // A "GONE" signature turns an older item into a delete instead of a fetch, and gives the
  // modified case its delete form.
  const bool gone = group.current().sig_want == "GONE";
  const EntryClass kind = classify_entry(group, session().platform_code);
  // modified is set on every call, so callers can reuse one flag across groups.
  modified = kind == EntryClass::modified;
  switch (kind) {
    case EntryClass::other_platform:
      return "other platform";
    case EntryClass::absent:
      return "absent";
    case EntryClass::missing:
      return "fetch";
    case EntryClass::current:
      return "current";
    case EntryClass::older:
      return gone ? "delete" : "fetch";
    case EntryClass::modified:
      break;
  }
  // The question mark marks an action that depends on the answer ask_modified gives during the
  // install.
  return gone ? "modified, delete?" : "modified, replace?";
}

// The locally changed files of the plan.
int count_modified() {
  // Classifies every group a second time; the result only decides whether before_install lists the
  // changed files and cancels.
  int modified_files = 0;
  bool modified = false;
  for (const PathGroup& group : manifest().groups) {
    planned_action(group, modified);
    // The flag adds as 0 or 1.
    modified_files += modified;
  }
  return modified_files;
}

void print_plan(TerminalFrontend& front) {
  const InstallerSession& s = session();
  int fetch = 0, remove = 0, modified_files = 0, current = 0;
  for (const PathGroup& group : manifest().groups) {
    bool modified = false;
    // The totals below compare the returned text literally, so renaming an action changes the
    // counts. "modified, replace?" and "modified, delete?" count only as changed locally; "absent"
    // and "other platform" count in no total.
    const std::string action = planned_action(group, modified);
    char line[64];
    // Actions are at most 18 characters, so padding to 20 columns fits the 64 bytes. For example,
    // "fetch" is followed by 15 spaces and then the path.
    std::snprintf(line, sizeof line, "%-20s", action.c_str());
    front.print_line(line + group.current().path);
    fetch += action == "fetch";
    remove += action == "delete";
    current += action == "current";
    modified_files += modified;
  }
  front.print_line("Plan for " + s.dest_dir_path + ": " + std::to_string(fetch) + " to fetch, " +
                   std::to_string(remove) + " to delete, " + std::to_string(modified_files) +
                   " changed locally, " + std::to_string(current) + " current; " +
                   size_text(s.download_kb_total) + " to download, " +
                   size_text(s.install_kb_total) + " to install.");
}

// The screen's message lines, without the window's invitation to click Install: here the
// install goes on by itself.
void print_message_lines(TerminalFrontend& front) {
  ScreenLine lines[3];
  message_lines(lines);
  // Empty lines are skipped. print_new_line keeps a message from being printed twice in a row,
  // which matters because this is called again when trouble starts and when the run ends.
  for (const ScreenLine& line : lines)
    if (!line.text.empty() && line.text != enough_space_text) front.print_new_line(line.text);
}

// The free space of the destination's drive, and the refusal when the install does not fit.
void print_free_space(TerminalFrontend& front) {
  const InstallerSession& s = session();
  ScreenLine space, verdict;
  if (!free_space_lines(s.free_space_kb, s.shown_install_kb, space, verdict)) return;
  front.print_line(space.text);
  // The verdict is printed only when the install is refused.
  if (!s.install_allowed) front.print_line(verdict.text);
}

// Microseconds to seconds: 2,500,000 gives 2.5.
double seconds_since(uint64_t start) { return (microsecond_clock() - start) * 1e-6; }

// The status line without its numbers, so a percentage moving on is not a new status.
std::string status_kind(const std::string& text) {
  // Removes every digit, so "Downloading 12 of 40 files" and "Downloading 13 of 40 files" both
  // become "Downloading  of  files", and the status is printed again only when its words change.
  std::string kind;
  for (char c : text)
    if (c < '0' || c > '9') kind += c;
  return kind;
}

// Before the plan is carried out: the dry run, nothing to do, the terms, and the locally
// changed files that the chosen answer would cancel on. Returns -1 to go on with the install.
int before_install(TerminalFrontend& front) {
  const InstallerSession& s = session();
  const TerminalOptions& options = front.options();
  // The dry run returns before any message, question or terms, and returns exit_complete even when
  // the install would not fit; print_free_space shows that refusal instead.
  if (options.dry_run) {
    print_plan(front);
    print_free_space(front);
    return exit_complete;
  }
  print_message_lines(front);
  // Nothing to install is checked before the space verdict, so a current destination exits 0 even
  // on a full drive.
  if (s.install_kb_total <= 0) return exit_complete;
  if (!s.install_allowed) return exit_failed;

  // Deciding this up front lists every changed file and starts no run, instead of starting one
  // that would be cancelled at its first changed file.
  const bool cancels_on_modified = options.modified == ModifiedPolicy::cancel ||
                                   (options.modified == ModifiedPolicy::ask && !front.can_ask());
  if (cancels_on_modified && count_modified() > 0) {
    for (const PathGroup& group : manifest().groups) {
      bool modified = false;
      planned_action(group, modified);
      if (modified) front.print_line("Changed locally: " + local_path(group.current()));
    }
    front.print_line(options.modified == ModifiedPolicy::cancel
                         ? "Cancelled: these files were changed locally (see --modified)."
                         : "Cancelled: these files were changed locally and there is no "
                           "terminal to ask on (see --modified).");
    // Going from idle to idle with an outcome is allowed by the transition table; cancelled maps
    // to exit status 3.
    set_run_state(run_idle, RunOutcome::cancelled);
    return exit_status_for(installer().outcome);
  }

  // The terms are settled before Install, so declining them changes nothing on disk.
  if (!show_terms()) {
    front.print_line(front.can_ask() ? "The terms were declined; nothing was changed."
                                     : "The terms of use must be accepted: run with "
                                       "--accept-terms, or from a terminal. Nothing was changed.");
    set_run_state(run_idle, RunOutcome::terms_declined);
    return exit_status_for(installer().outcome);
  }
  // -1 is never an exit status, just as exit_status_for gives it for no outcome.
  return -1;
}

}  // namespace

// ---- [SECTION] Run loop ------------------------------------------------------------------------

int exit_status_for(RunOutcome outcome) {
  // The final return covers values outside the listed enumerators.
  switch (outcome) {
    case RunOutcome::none:
      return -1;
    case RunOutcome::completed:
      return exit_complete;
    case RunOutcome::failed:
    case RunOutcome::destination_busy:
    case RunOutcome::destination_unusable:
      return exit_failed;
    case RunOutcome::cancelled:
    case RunOutcome::terms_declined:
    case RunOutcome::quit:
      return exit_cancelled;
    case RunOutcome::too_new:
      return exit_too_new;
  }
  return exit_failed;
}

// Each pass runs one clock frame and one frame of the installer logic, then reacts. Before the
// install starts, it waits for the plan, with the timeout counted from the start. After that, it
// watches server trouble and reports progress.
int run_terminal_update(TerminalFrontend& front) {
  InstallerSession& s = session();
  const TerminalOptions& options = front.options();
  const uint64_t started = microsecond_clock();
  std::string shown_status;
  bool install_started = false;
  int shown_trouble = 0;
  uint64_t trouble_since = 0;
  int shown_tenth = -1;

  for (;;) {
    clock_frame(0);
    installer_logic_frame();

    const ScreenLine status = status_line();
    if (status_kind(status.text) != shown_status) {
      shown_status = status_kind(status.text);
      front.print_line(status.text);
    }
    // A run that ended, or an Install that was refused, has recorded how it went.
    const RunOutcome outcome = installer().outcome;
    // An outcome recorded while the state is still installing is not final; the loop waits until
    // the run state leaves it.
    if (outcome != RunOutcome::none && s.run_state != run_installing) {
      if (outcome == RunOutcome::completed || outcome == RunOutcome::failed) {
        // The smoothed fraction lags behind the counters; the last progress line gives the
        // run's finished totals instead.
        front.print_new_line(ended_run_overall_line());
        print_message_lines(front);
      }
      if (outcome == RunOutcome::cancelled)
        front.print_line("The update was cancelled; nothing was downloaded.");
      return exit_status_for(outcome);
    }
    // Checked on every frame, before and after the install starts.
    if (s.server_count == 0) return exit_no_server;

    if (!install_started) {
      if (s.phase == phase_planned) {
        // 0 or above is the exit status to return; -1 means go on.
        const int early = before_install(front);
        if (early >= 0) return early;
        start_install();
        // Install always starts a run or records why it did not; anything else is a fault here.
        if (s.run_state != run_installing && installer().outcome == RunOutcome::none) {
          front.print_line("The update did not start; nothing was downloaded.");
          return exit_failed;
        }
        install_started = true;
        // The next frame runs the installer logic before any progress is read.
        continue;
      }
      // This timeout applies only while waiting for the plan. With --timeout=30, a plan not ready
      // after 30 s exits 5; with 0, the first frame that has any elapsed time gives up.
      if (options.timeout_seconds >= 0 && seconds_since(started) > options.timeout_seconds) {
        front.print_line("No server answered within " + std::to_string(options.timeout_seconds) +
                         " seconds; giving up.");
        return exit_no_server;
      }
      // Sleeps on the download sockets between frames instead of spinning.
      http_wait(100);
      continue;
    }

    // The timer starts on the frame trouble appears. Because shown_trouble follows the flag every
    // frame, a recovery followed by new trouble restarts the timer.
    if (s.server_trouble && !shown_trouble) {
      trouble_since = microsecond_clock();
      print_message_lines(front);
    }
    shown_trouble = s.server_trouble;
    if (s.server_trouble && options.timeout_seconds >= 0 &&
        seconds_since(trouble_since) > options.timeout_seconds) {
      quit_installer();
      front.print_line("No download succeeded within " +
                       std::to_string(options.timeout_seconds) + " seconds; giving up.");
      return exit_no_server;
    }

    const int tenth = static_cast<int>(s.shown_fraction * 10);
    if (tenth != shown_tenth) {
      shown_tenth = tenth;
      front.print_line(progress_overall_line());
    } else if (tick_200ms()) {
      ScreenLine lines[3];
      message_lines(lines);
      front.show_live(lines[1].text + (lines[2].text.empty() ? "" : " " + lines[2].text));
    }
  }
}
