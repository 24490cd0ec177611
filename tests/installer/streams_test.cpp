// The download streams: how many run, what a failure does, what reset_streams leaves behind,
// and the progress texts of a run.
#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "../support/files.h"
#include "../support/test_http_server.h"
#include "app/clock.h"
#include "app/log.h"
#include "app/threads.h"
#include "installer/context.h"
#include "installer/executor.h"
#include "installer/manifest.h"
#include "installer/session.h"
#include "installer/streams.h"
#include "net/http.h"

namespace {

// The names in `folder`, hidden ones included, sorted.
std::vector<std::string> files_test_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StreamsTest, SizeText) {
  struct Case {
    float kilobytes;
    const char* text;
  } cases[] = {
      {0, "0.0 Meg"},       {512340, "512.3 Meg"}, {9960, "10.0 Meg"},
      {1500000, "1.5 Gig"}, {999940, "999.9 Meg"}, {12345678, "12.3 Gig"},
  };
  for (const Case& c : cases) EXPECT_EQ(size_text(c.kilobytes), c.text) << c.kilobytes;
}

TEST(StreamsTest, TargetCountFollowsTheRateUnlessFixed) {
  struct Case {
    float rate;
    int preference;
    int target;
  } cases[] = {
      {0, 0, 2},   {50, 0, 2},  {50.5f, 0, 4}, {100, 0, 4},  {150, 0, 6},
      {200, 0, 8}, {201, 0, 9}, {5000, 1, 1},  {0, 3, 3},
      // Counts set by hand beyond the slots: below 0 is automatic, above four is four.
      {0, -1, 2},  {201, -5, 9}, {0, 5, 4},    {0, 1000, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(target_stream_count(c.rate, c.preference), c.target) << c.rate << " " << c.preference;
}

// A plan of `items` entries that need nothing, so every turn finishes the items it holds.
class StreamRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_reset();
    clock_set_override(true, 0);
    clock_tick();
    reset_installer_context();
    session().dest_dir_path = "/tmp/velmora-streams-nowhere/";
    session().server_count = 1;
    session().server_hosts[0] = "dl1.velmora.example";
    session().server_paths[0] = "/updates/R/";
  }
  void TearDown() override {
    clock_set_override(false);
    manifest().groups.clear();
    reset_installer_context();
  }

  void plan(int items, bool fetch) {
    manifest().groups.clear();
    for (int i = 0; i < items; ++i) {
      PathGroup group;
      ManifestEntry entry;
      entry.path = "Velmora 9/file" + std::to_string(i) + ".txt";
      entry.sig_want = entry.sig_have = "0123456789abcdef0123456789abcdef";
      entry.fetch = fetch;
      entry.same = !fetch;
      entry.download_kb = 10;
      group.entries.push_back(entry);
      manifest().groups.push_back(group);
    }
  }

  // Runs executor_step until the run is over; returns the number of active streams after
  // each turn.
  std::vector<int> run_to_end() {
    std::vector<int> counts;
    for (int turn = 0; turn < 100; ++turn) {
      const int over = executor_step();
      counts.push_back(active_stream_count());
      if (over) break;
    }
    return counts;
  }
};

TEST_F(StreamRunTest, FixedAndAutomaticStreamCounts) {
  struct Case {
    const char* label;
    int preference;
    float downloaded_kb;  // a measured rate over the first second
    std::vector<int> counts;
  } cases[] = {
      // One of the two starting streams retires after the first finished item.
      {"one stream", 1, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"three streams", 3, 0, {3, 3, 3, 3}},
      {"slow automatic", 0, 0, {2, 2, 2, 2, 2}},
      // Above 200 kilobytes per second every finished item adds a stream, up to the four.
      {"fast automatic", 0, 1000, {4, 4, 4}},
      // A negative count once retired every stream and reported the unfinished run complete.
      {"negative count", -1, 0, {2, 2, 2, 2, 2}},
      {"more than four", 9, 0, {4, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    plan(8, false);
    session().stream_count = c.preference;
    reset_streams();
    session().stream_state.kb_downloaded = c.downloaded_kb;
    EXPECT_EQ(active_stream_count(), 2);
    EXPECT_EQ(run_to_end(), c.counts);
    EXPECT_EQ(session().stream_state.install_complete, 1);
    EXPECT_EQ(session().activity, activity_already_have);
    EXPECT_EQ(session().stream_state.cursor, 8);  // every item was handed out
  }
}

TEST_F(StreamRunTest, EndOfTheRun) {
  // Nothing to do: complete at once.
  plan(0, false);
  reset_streams();
  EXPECT_EQ(executor_step(), 1);
  EXPECT_EQ(session().stream_state.install_complete, 1);

  // An item that could not be carried out ends the run as failed, even on its last turn: the
  // run is not complete.
  session().stream_state.install_complete = 0;
  plan(2, false);
  reset_streams();
  session().install_error = 1;
  EXPECT_EQ(executor_step(), 1);
  EXPECT_EQ(session().stream_state.install_complete, 0);
}

// The reset that follows the end of a run clears the counters, and the fraction shown during the
// run lags behind them; the line of the ended run keeps what the run finished on.
TEST_F(StreamRunTest, EndedRunLineGivesTheFinishedTotals) {
  struct Case {
    const char* label;
    int install_error;
    float installed_kb;
    const char* line;
  } cases[] = {
      {"complete", 0, 39900,
       "100.0% done with the internet install, having installed 39.9 Meg of 39.9 Meg for the "
       "internet install."},
      {"failed half way", 1, 20000,
       "50.1% done with the internet install, having installed 20.0 Meg of 39.9 Meg for the "
       "internet install."},
      // Items fetched again after a failed download count twice; the share stops at the whole.
      {"retried items", 0, 45000,
       "100.0% done with the internet install, having installed 45.0 Meg of 39.9 Meg for the "
       "internet install."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    InstallerSession& s = session();
    plan(0, false);
    s.install_size_text = "39.9 Meg";
    s.shown_install_kb = 39900;
    s.install_error = c.install_error;
    reset_streams();
    s.shown_fraction = 0.711f;
    s.stream_state.kb_installed = c.installed_kb;
    ASSERT_NE(executor_step(), 0);
    reset_streams();
    EXPECT_EQ(ended_run_overall_line(), c.line);
  }
}

TEST_F(StreamRunTest, ResetPreparesANewRun) {
  test_support::TempDir dest, temp;
  ASSERT_TRUE(dest.ok() && temp.ok());
  session().dest_dir_path = dest.path();
  session().temp_dir = temp.path();
  plan(3, true);
  StreamState& st = session().stream_state;
  st = StreamState{};
  st.install_complete = 1;
  st.cursor = 3;
  st.slot_active[0] = st.slot_active[3] = 1;
  st.slot_wants_item[3] = 1;
  st.slot_item[0] = 1;  // active and holding an item: its partial download goes
  st.slot_item[1] = 2;  // inactive: nothing of it is left to clear
  st.slot_item[3] = 3;  // beyond the plan
  st.kb_in_flight = st.kb_downloaded = st.kb_installed = 7;
  const std::string partial = temp.path() + "0.zip";
  const std::string idle = temp.path() + "1.zip";
  // Downloads never land in the destination: a file there named like one is the user's own.
  const std::string users = item_names(manifest().groups[1].current(), 0).local_path + ".zip";
  for (const std::string& path : {partial, idle, users}) test_support::write_file(path, "x");
  clock_set_override(true, 5000000);
  clock_tick();

  reset_streams();
  EXPECT_FALSE(test_support::file_exists(partial));
  EXPECT_TRUE(test_support::file_exists(idle));
  EXPECT_TRUE(test_support::file_exists(users));
  EXPECT_EQ(st.cursor, 0);
  EXPECT_EQ(st.install_complete, 1);
  for (int slot = 0; slot < stream_slots; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(st.slot_active[slot], slot < 2 ? 1 : 0);
    EXPECT_EQ(st.slot_wants_item[slot], slot < 2 ? 1 : 0);
    EXPECT_EQ(stream_slot_stage(slot), slot < 2 ? stage_wants_item : stage_retired);
    EXPECT_EQ(st.slot_item[slot], 0);
  }
  EXPECT_EQ(st.start_time, program_clock());
  EXPECT_EQ(st.kb_in_flight, 0);
  EXPECT_EQ(st.kb_downloaded, 0);
  EXPECT_EQ(st.kb_installed, 0);
}

TEST_F(StreamRunTest, DownloadInProgressCountsItsShareInFlight) {
  struct Case {
    const char* label;
    std::string reply;  // what has arrived so far; the server then stays silent
    float fraction;
    const char* percent;
  } cases[] = {
      {"known length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(25, 'x'),
       0.25f, "25%"},
      {"unknown length", "HTTP/1.1 200 OK\r\n\r\n" + std::string(25, 'x'), -0.01f, "0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::TempDir temp;
    ASSERT_TRUE(temp.ok());
    test_http::TestHttpServer server({{test_http::Send(c.reply), test_http::Hold()}});
    http_set_proxy("127.0.0.1", server.port());
    session().temp_dir = temp.path();
    plan(1, true);
    reset_streams();
    for (int turn = 0; turn < 5000; ++turn) {
      ASSERT_EQ(executor_step(), 0);
      const http_request* request = http_slot_request(http_slot_first_stream);
      if (request && request->received == 25) break;
      http_wait(1);
    }
    ASSERT_EQ(executor_step(), 0);
    EXPECT_EQ(session().activity, activity_downloading);
    EXPECT_FLOAT_EQ(session().file_fraction, c.fraction);
    EXPECT_FLOAT_EQ(session().stream_state.kb_in_flight, c.fraction * 10);
    EXPECT_NE(progress_file_line().find(std::string("currently ") + c.percent + " done"),
              std::string::npos)
        << progress_file_line();
    reset_streams();
  }
}

TEST_F(StreamRunTest, FailedDownloadKeepsTheItemAndMovesTheCursorBack) {
  const std::string not_found = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
  test_http::TestHttpServer server({{test_http::Send(not_found)}});
  http_set_proxy("127.0.0.1", server.port());
  test_support::TempDir temp;
  ASSERT_TRUE(temp.ok());
  session().temp_dir = temp.path();
  plan(3, true);
  reset_streams();

  for (int turn = 0; turn < 5000 && !session().server_trouble; ++turn) {
    ASSERT_EQ(executor_step(), 0);
    http_wait(1);
  }
  const StreamState& st = session().stream_state;
  ASSERT_EQ(session().server_trouble, 1);
  EXPECT_EQ(session().failed_file.rfind("/updates/R/Velmora 9/file", 0), 0u);
  // The cursor went back to the failed item (whichever stream's request was answered first).
  EXPECT_TRUE(st.cursor == st.slot_item[0] || st.cursor == st.slot_item[1]) << st.cursor;
  EXPECT_EQ(st.kb_downloaded, 0);
  EXPECT_FALSE(server.requests().empty());

  // The next turns ask again for the same item.
  const size_t asked = server.requests().size();
  for (int turn = 0; turn < 5000 && server.requests().size() == asked; ++turn) {
    executor_step();
    http_wait(1);
  }
  EXPECT_GT(server.requests().size(), asked);
  reset_streams();
}

TEST_F(StreamRunTest, ResetDiscardsTransfersStillRunning) {
  test_http::TestHttpServer server({{test_http::Hold()}});
  http_set_proxy("127.0.0.1", server.port());
  session().temp_dir = "/tmp/velmora-streams-nowhere/";
  plan(1, true);
  reset_streams();
  EXPECT_EQ(executor_step(), 0);
  ASSERT_NE(http_slot_request(http_slot_first_stream), nullptr);
  reset_streams();
  EXPECT_EQ(http_slot_request(http_slot_first_stream), nullptr);
  EXPECT_EQ(http_slot_request(http_slot_first_stream + 1), nullptr);
}

TEST_F(StreamRunTest, ProgressTexts) {
  InstallerSession& s = session();
  s.current_file = "engine_1.wav";
  struct FileCase {
    int activity;
    float fraction;
    const char* text;
  } file_cases[] = {
      {activity_deleting, 0, "Deleting engine_1.wav because that file is no longer needed!"},
      {activity_downloading, 0.379f,
       "Downloading and installing engine_1.wav, currently 37% done with that file."},
      {activity_downloading, -0.01f,
       "Downloading and installing engine_1.wav, currently 0% done with that file."},
      {activity_already_have, 0,
       "duplicate filename through file engine_1.wav, but not installing it because you already "
       "have this file."},
      {activity_not_needed, 0,
       "Browsing through file engine_1.wav, but not installing it because you don't need this "
       "file."},
  };
  for (const FileCase& c : file_cases) {
    s.activity = c.activity;
    s.file_fraction = c.fraction;
    EXPECT_EQ(progress_file_line(), c.text);
  }

  plan(1, false);
  reset_streams();
  s.install_size_text = "2.0 Meg";
  s.stream_state.kb_installed = 100;
  s.shown_fraction = 0.05f;
  EXPECT_EQ(progress_overall_line(),
            " 5.0% done with the internet install, having installed 0.1 Meg of 2.0 Meg for the "
            "internet install.");
  s.shown_fraction = 0.01f;
  EXPECT_EQ(progress_time_line(), "");

  // 10 seconds in, 1000 kilobytes done: 100 kilobytes/second.
  s.shown_fraction = 0.5f;
  s.stream_state.kb_downloaded = 1000;
  clock_set_override(true, 10000000);
  clock_tick();
  struct TimeCase {
    float download_kb;
    const char* left;
  } time_cases[] = {
      {12000, "110 seconds"}, {13000, "2 minutes"}, {400000, "66 minutes"},
      {1000000, "2 hours"},   {500, "0 seconds"}};
  for (const TimeCase& c : time_cases) {
    s.shown_download_kb = c.download_kb;
    EXPECT_EQ(progress_time_line(),
              std::string("About ") + c.left +
                  " left in the install, downloading at 100 kilobytes/second with 2 "
                  "simultaneous download streams.");
  }

  // The shown fraction moves toward the installed fraction and stays within 0 to 1.
  s.shown_fraction = 0;
  s.shown_install_kb = 200;
  update_shown_fraction(0.02f);
  EXPECT_NEAR(s.shown_fraction, 0.05f, 1e-6);
  update_shown_fraction(1.0f);
  EXPECT_EQ(s.shown_fraction, 1);  // (1 - 5) * 0.05 + 5 * 0.5 = 2.3, clamped
}

// ---- runs with payloads --------------------------------------------------------------------------

const std::string md5_hello = "5d41402abc4b2a76b9719d911017c592";  // "hello"

// A zip archive holding the file `name` with the content "hello", as its bytes.
std::string hello_payload(const std::string& folder, const std::string& name) {
  const std::string archive = folder + "payload.zip";
  zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
  zip_fileinfo info{};
  zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                      Z_DEFAULT_COMPRESSION);
  zipWriteInFileInZip(zip, "hello", 5);
  zipCloseFileInZip(zip);
  zipClose(zip, nullptr);
  std::string bytes = test_support::read_file(archive);
  std::filesystem::remove(archive);
  return bytes;
}

std::string ok_response(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The worker pool for one test: `count` workers, or none, in which case jobs run on the caller.
class PoolWorkers {
 public:
  explicit PoolWorkers(int count) {
    if (count == 0) return;
    std::string cpuinfo;
    for (int i = 0; i < count; ++i) cpuinfo += "model name\t: test\n";
    test_support::write_file(folder_.path() + "cpuinfo", cpuinfo);
    start_workers(folder_.path() + "cpuinfo");
  }
  ~PoolWorkers() {
    if (worker_count() > 0) stop_workers();
  }

 private:
  test_support::TempDir folder_{"velmora-pool"};
};

// Holds every worker of the pool until released, so a job submitted meanwhile waits its turn.
class BusyWorkers {
 public:
  explicit BusyWorkers(int count) {
    for (int i = 0; i < count; ++i)
      jobs_.push_back(submit_job([this] {
        while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }));
  }
  // Releases the workers after `delay_ms`, from another thread.
  void release_later(int delay_ms) {
    releaser_ = std::thread([this, delay_ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      released_ = true;
    });
  }
  ~BusyWorkers() {
    released_ = true;
    if (releaser_.joinable()) releaser_.join();
    for (std::future<void>& job : jobs_) job.wait();
  }

 private:
  std::atomic<bool> released_{false};
  std::vector<std::future<void>> jobs_;
  std::thread releaser_;
};

class PayloadRunTest : public StreamRunTest {
 protected:
  void SetUp() override {
    StreamRunTest::SetUp();
    ASSERT_TRUE(dest.ok() && temp.ok());
    session().dest_dir_path = dest.path();
    session().temp_dir = temp.path();
    log_open(dest.path() + "Log.txt");
  }
  void TearDown() override {
    log_close();
    StreamRunTest::TearDown();
  }

  void add_item(const std::string& inside, bool fetch, bool remove) {
    PathGroup group;
    ManifestEntry entry;
    entry.path = "Velmora 9/" + inside;
    entry.sig_want = remove ? "GONE" : md5_hello;
    entry.fetch = fetch;
    entry.remove = remove;
    entry.download_kb = 1;
    entry.install_kb = 1;
    group.entries.push_back(entry);
    manifest().groups.push_back(group);
  }

  // Steps the run as the frame's time slice does until it is over; returns executor_step's
  // last result (0: not over after many turns).
  int run_to_end() {
    for (int turn = 0; turn < 20000; ++turn) {
      if (const int over = executor_step()) return over;
      if (!executor_step_finished_item()) executor_wait(5);
    }
    return 0;
  }

  std::string log_text() {
    log_flush();
    return test_support::read_file(dest.path() + "Log.txt");
  }

  test_support::TempDir dest{"velmora-streams-dest"};
  test_support::TempDir temp{"velmora-streams-temp"};
};

// One failed download used to hand out again every item handed out after it: a file the release
// dropped was deleted a second time, and the missing file ended the program half way. With and
// without workers, every item is carried out once and the run completes.
TEST_F(PayloadRunTest, AfterAFailedDownloadEveryItemIsCarriedOutOnce) {
  for (int workers : {0, 2}) {
    SCOPED_TRACE(workers);
    PoolWorkers pool(workers);
    session().log_actions = 1;
    session().install_error = 0;
    session().stream_state.install_complete = 0;
    log_open(dest.path() + "Log.txt");
    manifest().groups.clear();
    // Both fetched files are f.txt, so every good answer is the same payload.
    add_item("a/f.txt", true, false);
    add_item("gone.txt", false, true);
    add_item("b/f.txt", true, false);
    test_support::write_file(dest.path() + "gone.txt", "old");
    std::filesystem::create_directories(dest.path() + "a");
    std::filesystem::create_directories(dest.path() + "b");
    std::filesystem::remove(dest.path() + "a/f.txt");
    std::filesystem::remove(dest.path() + "b/f.txt");
    const std::string not_found = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!";
    test_http::TestHttpServer server(
        {{test_http::Send(not_found)}, {test_http::Send(ok_response(hello_payload(temp.path(), "f.txt")))}});
    http_set_proxy("127.0.0.1", server.port());
    reset_streams();

    EXPECT_EQ(run_to_end(), 1);
    EXPECT_EQ(session().install_error, 0);
    EXPECT_EQ(session().stream_state.install_complete, 1);
    EXPECT_EQ(test_support::read_file(dest.path() + "a/f.txt"), "hello");
    EXPECT_EQ(test_support::read_file(dest.path() + "b/f.txt"), "hello");
    EXPECT_FALSE(test_support::file_exists(dest.path() + "gone.txt"));
    EXPECT_EQ(session().stream_state.kb_downloaded, 2);  // each payload counted once
    EXPECT_EQ(session().stream_state.kb_installed, 2);
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_TRUE(files_test_names(temp.path()).empty());  // no download, not even the 404's body

    const std::string log = log_text();
    size_t deletions = 0;
    for (size_t at = log.find("now we want to nuke"); at != std::string::npos;
         at = log.find("now we want to nuke", at + 1))
      ++deletions;
    EXPECT_EQ(deletions, 1u) << log;
    // Each item's two lines stay together, written by the main thread when the item completes.
    for (const char* folder : {"a", "b"})
      EXPECT_NE(log.find("EXPANDING file " + dest.path() + folder + "/f.txt, with result=0.\n"
                         "DELETING  file " + temp.path()),
                std::string::npos)
          << log;
    reset_streams();
  }
}

// A file already gone counts as deleted: the run goes on.
TEST_F(PayloadRunTest, DeletingAFileAlreadyGoneIsDone) {
  add_item("never-there.txt", false, true);
  reset_streams();
  EXPECT_EQ(run_to_end(), 1);
  EXPECT_EQ(session().stream_state.install_complete, 1);
  EXPECT_EQ(session().install_error, 0);
}

// A download whose body passes the size the manifest announces fails before it is kept, and is
// fetched again; nothing of it stays in the temporary folder.
TEST_F(PayloadRunTest, DownloadPastItsAnnouncedSizeFails) {
  add_item("a/f.txt", true, false);
  test_http::TestHttpServer server({{test_http::Send(ok_response(std::string(1001, 'x')))},
                                    {test_http::Hold()}});
  http_set_proxy("127.0.0.1", server.port());
  reset_streams();
  for (int turn = 0; turn < 20000 && !session().server_trouble; ++turn) {
    ASSERT_EQ(executor_step(), 0);
    executor_wait(5);
  }
  EXPECT_EQ(session().server_trouble, 1);
  EXPECT_TRUE(files_test_names(temp.path()).empty());
  reset_streams();
}

// A payload is expanded by a job while the slot waits in the expanding stage; a reset (quit, a
// failed run, a new destination) stops it and waits: the old file stays as it was and nothing
// temporary is left.
TEST_F(PayloadRunTest, ResetStopsAnExpansionAndLeavesTheOldFile) {
  PoolWorkers pool(1);
  add_item("a/f.txt", true, false);
  test_support::write_file(dest.path() + "a/f.txt", "old");
  test_http::TestHttpServer server({{test_http::Send(ok_response(hello_payload(temp.path(), "f.txt")))}});
  http_set_proxy("127.0.0.1", server.port());
  reset_streams();
  BusyWorkers busy(1);  // the expansion cannot start before the reset asks it to stop
  for (int turn = 0; turn < 20000 && stream_slot_stage(0) != stage_expanding; ++turn) {
    ASSERT_EQ(executor_step(), 0);
    executor_wait(5);
  }
  ASSERT_EQ(stream_slot_stage(0), stage_expanding);
  EXPECT_EQ(executor_step(), 0);  // still expanding: the item is not finished
  EXPECT_EQ(session().stream_state.kb_installed, 0);

  busy.release_later(50);
  reset_streams();
  EXPECT_EQ(test_support::read_file(dest.path() + "a/f.txt"), "old");
  EXPECT_EQ(files_test_names(dest.path() + "a/"), std::vector<std::string>{"f.txt"});
  EXPECT_TRUE(files_test_names(temp.path()).empty());
  EXPECT_EQ(session().install_error, 0);
  EXPECT_EQ(stream_slot_stage(0), stage_wants_item);
}

}  // namespace
