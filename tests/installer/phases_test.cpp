// The install phases: the frame's fetch steps and their failures, the actions of the screen's
// controls, and the status and message lines chosen from the state.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/installer_state.h"
#include "../support/recording_frontend.h"
#include "../support/test_http_server.h"
#include "app/alert.h"
#include "app/clock.h"
#include "app/shell.h"
#include "installer/context.h"
#include "installer/frontend.h"
#include "installer/manifest.h"
#include "installer/phases.h"
#include "installer/session.h"
#include "installer/transitions.h"
#include "net/http.h"

namespace {

using test_support::enter_phase;
using test_support::enter_run_state;
using test_support::enter_state;

// Wraps body in a minimal HTTP 200 reply with its byte count: for body "abc" the header says
// "Content-Length: 3".
std::string reply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Every test gets a scratch folder as the session's temp folder, a destination "dest/" below it
// that is not created yet, graphics marked ready, and recording doubles registered as front end
// and alert sink.
class PhasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    folder_ = temp_.path();
    reset_installer_context();
    session().temp_dir = folder_;
    session().dest_dir_path = folder_ + "dest/";
    // quit_installer sets this flag, so it is cleared before and after each test.
    shell().quit_requested = 0;
    set_graphics_ready(true);
    register_frontend(&front_, &alerts_);
  }
  void TearDown() override {
    reset_installer_context();
    set_graphics_ready(false);
    shell().quit_requested = 0;
  }

  // Runs the fetch steps until `done` holds or five seconds pass.
  template <typename Done>
  void frames_until(Done done) {
    // Each round ticks the clock, runs one fetch step, and then waits up to one tick for network
    // traffic, so the next step sees newly arrived data. If done never holds, the loop just ends
    // and the test's own assertions report the failure.
    for (int i = 0; i < 5000 && !done(); ++i) {
      clock_tick();
      frame_fetch_steps();
      http_wait(1);
    }
  }

  test_support::TempDir temp_{"velmora-phases"};
  std::string folder_;
  test_support::RecordingAlerts alerts_;
  test_support::RecordingFrontend front_;
};

TEST_F(PhasesTest, ListWithoutServersFetchesNoManifest) {
  // The proxy points every request at the local test server, so the hosts named in the session are
  // never contacted.
  test_http::TestHttpServer server({{test_http::Send(reply("I\n820 version\nSERVERS\nBETA R\n"))}});
  http_set_proxy("127.0.0.1", server.port());
  // Right after the reset no server list has been read, and the status line asks for a network
  // connection.
  EXPECT_EQ(status_line().text, "Looking for servers... you need internet for this...");
  // server_count stays -1 until the list has been fetched and parsed; this list names no servers,
  // so it ends at 0.
  frames_until([] { return session().server_count != -1; });
  ASSERT_EQ(session().server_count, 0);
  // One extra fetch step shows that a count of 0 starts no manifest download: the manifest slot
  // stays empty and the server saw only the list request.
  frame_fetch_steps();
  EXPECT_EQ(http_slot_request(http_slot_manifest), nullptr);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(status_line().text, "I could not find any servers to get Velmora from!");
  EXPECT_EQ(status_line().colour, 1);
}

TEST_F(PhasesTest, ManifestThatCannotBeExpandedIsReportedDeletedAndFetchedAgain) {
  test_http::TestHttpServer server({{test_http::Send(reply("not a zip archive"))}});
  http_set_proxy("127.0.0.1", server.port());
  // With one server already set, the fetch steps skip the server list and go straight to the
  // manifest download.
  session().server_count = 1;
  session().server_hosts[0] = "dl1.velmora.example";
  session().server_paths[0] = "/updates/R/";

  // Two alerts mean the bad archive was downloaded, rejected, and downloaded and rejected a second
  // time.
  frames_until([&] { return alerts_.seen.size() >= 2; });
  ASSERT_GE(alerts_.seen.size(), 2u);
  const AlertRequest& alert = alerts_.seen[0];
  EXPECT_EQ(alert.line1, "DIR-scan: The installer cannot extract a file.");
  EXPECT_EQ(alert.line2.rfind("Error: ", 0), 0u);
  // The alert lines join a label and a path with "/", giving for example "Compressed File/"
  // followed by the archive's full path in the temp folder.
  EXPECT_EQ(alert.line3, "Compressed File/" + folder_ + "directory.txt.zip");
  EXPECT_EQ(alert.line4, "Destination Path/" + folder_);
  EXPECT_EQ(alert.severity, t_alert);
  EXPECT_EQ(std::string(alert.source), "main");
  EXPECT_EQ(alert.line, 210);
  // A manifest that cannot be expanded keeps the phase at fetching, and the download is retried.
  EXPECT_EQ(session().phase, phase_fetching);
  EXPECT_GE(server.requests().size(), 2u);
  // Between attempts the archive is gone.
  if (!http_slot_request(http_slot_manifest)) {
    EXPECT_FALSE(test_support::file_exists(folder_ + "directory.txt.zip"));
  }
}

TEST_F(PhasesTest, CheckingTextFollowsTheManifestDownload) {
  const std::string start = "I am checking the net for the latest version of Velmora right now, ";
  struct Case {
    const char* label;
    test_http::Script script;
    const char* rest;
  } cases[] = {
      {"no answer yet", {test_http::Hold()}, "and I am connecting to the server..."},
      {"40 of 100 bytes",
       {test_http::Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" +
                        std::string(40, 'z')),
        test_http::Hold()},
       "and I am 40% done checking."},
  };
  session().server_count = 1;
  session().server_hosts[0] = "dl1.velmora.example";
  session().server_paths[0] = "/updates/R/";
  // With no request in the manifest slot yet, the percentage is computed as 0.
  EXPECT_EQ(status_line().text, start + "and I am 0% done checking.");  // the slot is empty
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_http::TestHttpServer server({c.script});
    http_set_proxy("127.0.0.1", server.port());
    // Only the 40-byte case needs to wait for its body; the held connection case is checked as
    // soon as the server has seen the request.
    const bool wants_body = std::string(c.rest).find('%') != std::string::npos;
    frames_until([&] {
      const http_request* request = http_slot_request(http_slot_manifest);
      return request && !server.requests().empty() && (!wants_body || request->received == 40);
    });
    EXPECT_EQ(status_line().text, start + c.rest);
    EXPECT_EQ(status_line().colour, 46);
    // Discarding the slot lets the next case start a fresh request against its own server.
    http_discard(http_slot_manifest);
  }
}

// Install is enabled only in the planned phase, only with a nonzero size to install, and not while
// a run is going on.
TEST_F(PhasesTest, InstallNeedsAPlanTheTermsAndTheDecisions) {
  InstallerSession& s = session();
  EXPECT_FALSE(install_enabled());
  enter_state(phase_planned, run_idle);
  EXPECT_FALSE(install_enabled());  // nothing to install
  s.install_kb_total = 10;
  EXPECT_TRUE(install_enabled());

  // Declined terms: the run does not start, the refusal is recorded, and the terms are asked
  // again next time.
  start_install();
  // The recording front end declines the terms until accept_terms is set, so this first attempt is
  // refused and the outcome is recorded as terms_declined.
  EXPECT_EQ(s.run_state, run_idle);
  EXPECT_EQ(installer().outcome, RunOutcome::terms_declined);
  // The destination folder is created before the terms are asked, and it stays in place even
  // though they were declined.
  EXPECT_TRUE(std::filesystem::is_directory(s.dest_dir_path));
  front_.accept_terms = true;
  start_install();
  EXPECT_EQ(s.run_state, run_installing);
  EXPECT_EQ(installer().outcome, RunOutcome::none);
  // Two showings: the declined one and the accepted one.
  EXPECT_EQ(front_.terms_shown, 2);
  EXPECT_FALSE(destination_changeable());
  EXPECT_FALSE(install_enabled());

  // Once accepted, the terms are not shown again in this run of the program.
  enter_run_state(run_idle);
  start_install();
  EXPECT_EQ(front_.terms_shown, 2);

  // Cancelling the modified-file question after the terms were accepted: the run does not start
  // and nothing is marked for download.
  enter_run_state(run_idle);
  // sig_want and sig_have differ, so this entry counts as a changed file and start_install asks
  // about it after the terms.
  ManifestEntry changed;
  changed.path = "Velmora 9/Aircraft/x.acf";
  changed.sig_want = std::string(32, 'a');
  changed.sig_have = std::string(32, 'b');
  manifest().groups.push_back(PathGroup{{changed}});
  start_install();
  // The front end here has no replace answer queued, unlike the next test, and the question ends
  // as cancelled with no fetch marked.
  EXPECT_EQ(s.run_state, run_idle);
  EXPECT_EQ(installer().outcome, RunOutcome::cancelled);
  EXPECT_FALSE(manifest().groups[0].current().fetch);
  // The group is removed so the quit part below starts without it.
  manifest().groups.clear();

  // Quit during a run resets the streams and ends the program after the frame.
  enter_run_state(run_installing);
  // Marks one stream slot busy and moves the cursor, so the quit can be seen resetting both.
  s.stream_state.slot_active[3] = 1;
  s.stream_state.cursor = 5;
  quit_installer();
  EXPECT_EQ(s.run_state, run_ended);
  EXPECT_EQ(installer().outcome, RunOutcome::quit);
  EXPECT_EQ(shell().quit_requested, 1);
  EXPECT_EQ(s.stream_state.slot_active[3], 0);
  EXPECT_EQ(s.stream_state.cursor, 0);
}

// Shows that while a dialog is open, nested logic frames and controls neither start downloads nor
// open another dialog, and that the install starts only after the questions close.
TEST_F(PhasesTest, NothingMovesWhileAQuestionIsOpen) {
  InstallerSession& s = session();
  enter_state(phase_planned, run_idle);
  s.install_kb_total = 10;
  ManifestEntry changed;
  changed.path = "Velmora 9/Aircraft/x.acf";
  changed.sig_want = std::string(32, 'a');
  changed.sig_have = std::string(32, 'b');
  manifest().groups.push_back(PathGroup{{changed}});
  // With a server count of -1, a fetch step run from inside the dialog would start the server list
  // download; the empty slot checked below shows that it did not.
  s.server_count = -1;  // a fetch step would start the server list download
  front_.accept_terms = true;
  front_.answers = {answer_replace};

  // What the frames of an open dialog could reach: every logic step and action.
  std::vector<RunState> states_seen;
  // This runs inside each modal front-end call. Two calls happen, the terms and the changed-file
  // question, so states_seen gets two entries, both idle.
  front_.during_modal_call = [&] {
    states_seen.push_back(s.run_state);
    EXPECT_TRUE(frontend_call_open());
    installer_logic_frame();
    start_install();
    // choose_new_destination refuses while a call is open, and the chooser is never opened.
    EXPECT_FALSE(choose_new_destination());
  };
  start_install();

  EXPECT_EQ(front_.terms_shown, 1);
  EXPECT_EQ(front_.questions.size(), 1u);
  EXPECT_TRUE(front_.chooser_opened_at.empty());
  EXPECT_EQ(http_slot_request(http_slot_server_list), nullptr);
  // The run state stays idle throughout both dialogs and changes only after the last one closes.
  EXPECT_EQ(states_seen, (std::vector<RunState>{run_idle, run_idle}));
  EXPECT_FALSE(frontend_call_open());
  EXPECT_EQ(s.run_state, run_installing);
  // The replace answer marks the changed entry for download.
  EXPECT_TRUE(manifest().groups[0].current().fetch);
}

// One time slice of an installing run ends it; install_error picks completed or failed, and only a
// failed run records failed_file as the outcome file.
TEST_F(PhasesTest, RunEndsWithItsRecordedOutcome) {
  struct Case {
    const char* label;
    int install_error;
    RunOutcome outcome;
    const char* status;
  } cases[] = {
      {"complete", 0, RunOutcome::completed, "Installation Complete!"},
      {"failed", 1, RunOutcome::failed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case resets the context because the previous case leaves the run ended.
    reset_installer_context();
    InstallerSession& s = session();
    enter_state(phase_planned, run_installing);
    s.install_error = c.install_error;
    s.failed_file = "/updates/R/Velmora 9/x.zip";
    frame_time_slice();
    EXPECT_EQ(s.run_state, run_ended);
    EXPECT_EQ(installer().outcome, c.outcome);
    EXPECT_EQ(installer().outcome_file, c.install_error ? s.failed_file : "");
    // The failed case has an empty status, which means its status line is not checked.
    if (*c.status) {
      EXPECT_EQ(status_line().text, c.status);
    }
  }
}

// message_lines reads the values that frame_screen_values takes for the frame, so the two are
// called in this order. Colour 46 is used for normal lines and 69 for errors and download trouble.
TEST_F(PhasesTest, MessageLinesFollowTheState) {
  InstallerSession& s = session();
  struct Case {
    const char* label;
    Phase phase;
    RunState run_state;
    int install_error, server_trouble;
    float install_kb;
    const char* line1;
    int colour;
  } cases[] = {
      {"fetching", phase_fetching, run_idle, 0, 0, 0,
       "I am figuring out what the latest version of Velmora is right now...", 46},
      {"current", phase_planned, run_idle, 0, 0, 0,
       "Your copy of Velmora is already the latest version.  Click the destination button to "
       "pick a different installation of Velmora to update.",
       46},
      {"planned", phase_planned, run_idle, 0, 0, 1500000,
       "You are about to install 1.5 Gig of files to get Velmora 9.00 Beta-25.", 46},
      {"failed", phase_planned, run_ended, 1, 0, 10,
       "The installation was not completed because an error occurred.", 69},
      {"complete", phase_planned, run_ended, 0, 0, 10, "Installation Complete!", 46},
      {"trouble", phase_planned, run_installing, 0, 1, 10,
       "I can NOT download the file '/updates/x.zip'!", 69},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The outcome passed in matches install_error, so the change to the ended run state is one of
    // the allowed ones.
    enter_state(c.phase, c.run_state, c.install_error ? RunOutcome::failed : RunOutcome::completed);
    s.install_error = c.install_error;
    s.server_trouble = c.server_trouble;
    s.install_kb_total = c.install_kb;
    s.release_name = "Velmora 9.00 Beta-25";
    s.failed_file = "/updates/x.zip";
    frame_screen_values();
    ScreenLine lines[3];
    message_lines(lines);
    // Worked example: 1,500,000 KB in the planned case appears as "1.5 Gig"; a size of 0 in the
    // same phase gives the already-current line instead.
    EXPECT_EQ(lines[0].text, c.line1);
    EXPECT_EQ(lines[0].colour, c.colour);
  }
}

// Whether another process could lock `folder` right now (a second descriptor stands for it).
bool lockable_by_another_run(const std::string& folder) {
  // A separate open() gives a separate open file description, and flock locks held through one
  // description block another, even within one process.
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return false;
  // LOCK_NB makes the attempt fail at once instead of waiting for the holder.
  const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  // Closing the descriptor releases any lock it just took, so the probe leaves the folder as it
  // found it.
  close(descriptor);
  return locked;
}

// A manifest with one Linux file that the destination lacks, ready for the scan.
void write_one_file_manifest(const std::string& temp_dir) {
  // The manifest is written as directory.txt in the temp folder, which is where the scan step
  // reads it.
  test_support::write_file(temp_dir + "directory.txt",
                           "I\n900\nINSTALLER\nFILE 0 3 0 10 20 " + std::string(32, 'a') +
                               " Velmora 9/a.txt\n");
}

// The phase table allows only forward steps plus returning from planned to manifest_ready; the run
// table allows idle to idle with any refusal outcome, and idle to ended only for a quit.
TEST(TransitionTables, AllowExactlyTheDocumentedChanges) {
  struct PhaseCase {
    Phase from, to;
    bool allowed;
  } phase_cases[] = {
      {phase_fetching, phase_manifest_ready, true},
      {phase_manifest_ready, phase_planned, true},
      {phase_manifest_ready, phase_no_release, true},
      {phase_planned, phase_manifest_ready, true},
      {phase_fetching, phase_planned, false},
      {phase_planned, phase_fetching, false},
      {phase_no_release, phase_manifest_ready, false},
      {phase_planned, phase_planned, false},
  };
  // The trace names both phases, so a failing row can be identified in the output.
  for (const PhaseCase& c : phase_cases) {
    SCOPED_TRACE(std::string(phase_name(c.from)) + " -> " + phase_name(c.to));
    EXPECT_EQ(phase_change_allowed(c.from, c.to), c.allowed);
  }

  using O = RunOutcome;
  struct RunCase {
    RunState from, to;
    RunOutcome outcome;
    bool allowed;
  } run_cases[] = {
      {run_idle, run_installing, O::none, true},
      {run_installing, run_ended, O::completed, true},
      {run_installing, run_ended, O::failed, true},
      {run_ended, run_idle, O::none, true},
      {run_idle, run_idle, O::none, true},
      {run_idle, run_idle, O::cancelled, true},
      {run_idle, run_idle, O::terms_declined, true},
      {run_idle, run_idle, O::destination_busy, true},
      {run_idle, run_idle, O::destination_unusable, true},
      {run_idle, run_ended, O::quit, true},
      {run_installing, run_ended, O::too_new, true},
      {run_ended, run_ended, O::quit, true},
      {run_installing, run_idle, O::none, false},      // a running install never just stops
      {run_installing, run_idle, O::cancelled, false},
      {run_ended, run_installing, O::none, false},     // a new destination comes first
      {run_idle, run_ended, O::completed, false},      // nothing ran
      {run_idle, run_installing, O::completed, false},
      {run_ended, run_idle, O::cancelled, false},
  };
  for (const RunCase& c : run_cases) {
    SCOPED_TRACE(std::string(run_state_name(c.from)) + " -> " + run_state_name(c.to) + " " +
                 outcome_name(c.outcome));
    EXPECT_EQ(run_state_change_allowed(c.from, c.to, c.outcome), c.allowed);
  }
}

// The console alert is printed on standard output; the death test reads standard error.
#define WITH_OUTPUT_ON_STDERR(statement) \
  {                                      \
    dup2(2, 1);                          \
    statement;                           \
  }

TEST(TransitionDeathTest, IllegalChangeEndsTheProgram) {
  // The threadsafe style re-runs the test binary for each death statement, so the illegal change,
  // and the redirect of standard output, happen only in that child process.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  reset_installer_context();
  EXPECT_EXIT(WITH_OUTPUT_ON_STDERR(set_phase(phase_planned)), testing::ExitedWithCode(1),
              "change its state in a way it never should!\n\nphase fetching -> planned");
  EXPECT_EXIT(WITH_OUTPUT_ON_STDERR(set_run_state(run_ended, RunOutcome::completed)),
              testing::ExitedWithCode(1), "run state idle -> ended \\(completed\\)");
  test_support::RecordingAlerts alerts;
  // Registering alerts without a front end is rejected the same way.
  EXPECT_EXIT(WITH_OUTPUT_ON_STDERR(register_frontend(nullptr, &alerts)),
              testing::ExitedWithCode(1), "alert dialog without its front end");
  // The parent's state is untouched because every illegal change happened in a child.
  EXPECT_EQ(session().phase, phase_fetching);
  EXPECT_EQ(session().run_state, run_idle);
}

// A destination holding these four subfolders is recognised as an earlier installation. The result
// is kept until the destination path changes or a run ends, so changes inside the folder in
// between go unseen.
TEST_F(PhasesTest, StatusLineRemembersTheDestinationUntilItChangesOrARunEnds) {
  const std::string existing = folder_ + "existing/";
  for (const char* name : {"Airfoils", "Instructions", "Output", "Resources"})
    std::filesystem::create_directories(existing + name);
  const std::string other = "If you have an earlier version of Velmora 9 on your hard drive, "
                            "choose that with the destination button below, and I will update "
                            "that folder!";
  const std::string earlier = "You have selected an earlier version of Velmora in the destination "
                              "field below, so I will update that installation  by just grabbing "
                              "new updated files!";
  InstallerSession& s = session();
  // After a reset the status line shows the looking-for-servers text, as the first test shows, so
  // one server is set to reach the destination lines.
  s.server_count = 1;
  enter_state(phase_planned, run_idle);
  s.dest_dir_path = existing;
  EXPECT_EQ(status_line().text, earlier);

  // The folder is not listed again in later frames...
  std::filesystem::remove_all(existing + "Output");
  // Output is gone, but the remembered answer still stands because the path did not change.
  EXPECT_EQ(status_line().text, earlier);
  // ...until the destination changes...
  s.dest_dir_path = folder_;
  EXPECT_EQ(status_line().text, other);
  std::filesystem::create_directories(existing + "Output");
  s.dest_dir_path = existing;
  EXPECT_EQ(status_line().text, earlier);
  // ...or a run ends.
  std::filesystem::remove_all(existing + "Output");
  // Ending a run and returning to idle drops the remembered answer, so the folder, now without
  // Output, is listed again.
  enter_run_state(run_ended);
  enter_run_state(run_idle);
  EXPECT_EQ(status_line().text, other);
}

// The run takes an exclusive flock on the destination folder. A folder already locked elsewhere
// refuses the start before the terms are shown or anything is written into it.
TEST_F(PhasesTest, RunHoldsTheDestinationLockAndASecondRunIsRefused) {
  InstallerSession& s = session();
  enter_state(phase_planned, run_idle);
  s.install_kb_total = 10;
  front_.accept_terms = true;
  ManifestEntry wanted;
  wanted.path = "Velmora 9/Aircraft/x.acf";
  wanted.sig_want = std::string(32, 'a');
  wanted.sig_have = "NONE";
  manifest().groups.push_back(PathGroup{{wanted}});

  // Another run holds the folder: one alert, the refusal recorded, nothing created in it.
  std::filesystem::create_directories(s.dest_dir_path);
  // The second descriptor stands in for another run holding the folder.
  const int other_run = open(s.dest_dir_path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(other_run, LOCK_EX | LOCK_NB), 0);
  start_install();
  // Closing releases the lock, so the second attempt below can take it.
  close(other_run);
  EXPECT_EQ(s.run_state, run_idle);
  EXPECT_EQ(installer().outcome, RunOutcome::destination_busy);
  ASSERT_EQ(alerts_.seen.size(), 1u);
  EXPECT_EQ(alerts_.seen[0].line2, s.dest_dir_path);
  EXPECT_EQ(front_.terms_shown, 0);
  EXPECT_TRUE(std::filesystem::is_empty(s.dest_dir_path));

  // Once free, the run takes the lock (a missing destination is made first) and keeps it until
  // the run ends.
  std::filesystem::remove(s.dest_dir_path);
  start_install();
  ASSERT_EQ(s.run_state, run_installing);
  EXPECT_FALSE(lockable_by_another_run(s.dest_dir_path));
  quit_installer();
  // Quitting ends the run and releases the lock.
  EXPECT_TRUE(lockable_by_another_run(s.dest_dir_path));
}

// A destination that is a file, lies below a file, or is too deep for the release's paths is
// refused during the scan step: the outcome is recorded there, install stays disabled, and the one
// alert is not repeated by later attempts.
TEST_F(PhasesTest, DestinationThatCannotTakeTheReleaseIsRefusedOnceBeforeAnythingIsFetched) {
  // Deep enough that the release's "a.txt" would pass the longest path the file layer takes.
  const std::string deep = std::string(495 - folder_.size(), 'd') + "/";
  struct Case {
    const char* label;
    std::string destination;  // below the scratch folder, where "plain" is a file
    const char* alert;
  } cases[] = {
      {"the destination is a file", "plain", "I cannot install into this folder:"},
      {"the destination lies below a file", "plain/Velmora 9/",
       "I cannot install into this folder:"},
      {"the release's paths would be too long there", deep,
       "This folder lies too deep for an installation:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from a reset context, registers the doubles again, and rewrites the file
    // "plain" so the cases do not depend on one another.
    reset_installer_context();
    register_frontend(&front_, &alerts_);
    alerts_.seen.clear();
    front_.accept_terms = true;
    InstallerSession& s = session();
    s.temp_dir = folder_;
    test_support::write_file(folder_ + "plain", "not a folder");
    s.dest_dir_path = folder_ + c.destination;
    write_one_file_manifest(folder_);
    // The alert's own frames cannot start the install it refuses.
    alerts_.during_alert = [] {
      EXPECT_TRUE(frontend_call_open());
      installer_logic_frame();
      start_install();
    };

    enter_phase(phase_manifest_ready);
    // The scan plans the one file, so the size is above zero, and the destination check happens
    // inside this same step.
    frame_scan_step();
    ASSERT_EQ(s.phase, phase_planned);
    EXPECT_GT(s.install_kb_total, 0);
    EXPECT_EQ(installer().outcome, RunOutcome::destination_unusable);
    EXPECT_FALSE(install_enabled());
    // Neither a direct start nor a time slice moves the run out of idle, and the terms are never
    // shown.
    start_install();
    frame_time_slice();
    EXPECT_EQ(s.run_state, run_idle);
    EXPECT_EQ(front_.terms_shown, 0);
    ASSERT_EQ(alerts_.seen.size(), 1u);
    EXPECT_EQ(alerts_.seen[0].line1, c.alert);
    EXPECT_EQ(alerts_.seen[0].severity, t_alert);
    // The file standing in the way is left unchanged.
    EXPECT_EQ(test_support::read_file(folder_ + "plain"), "not a folder");
  }
}

}  // namespace
