// The private download folder: what a run leaves in it to be recognised, a killed run's folder
// removed by the next run, and the sweep touching nothing that fails any of its conditions.
#include "installer/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "app/log.h"
#include "app/shell.h"
#include "installer/context.h"
#include "installer/session.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// A process id that is certainly not running: a child that has ended and been waited for.
pid_t ended_process() {
  // The forked child calls _exit so that it leaves without running the test framework's exit
  // handlers; the parent reaps it, and the sweep cases below use its id as that of a run that is
  // over.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    // The log lives in the test's own folder so that the killed-run test can read back the sweep's
    // log line.
    ASSERT_TRUE(log_open(root_ + "Log.txt"));
  }
  void TearDown() override {
    app_shutdown(0);  // runs the folder's clean-up and closes the log
    // Clears the session, including the temp_dir set by make_private_temp_dir, so the next test
    // starts from a fresh context.
    reset_installer_context();
  }

  // A folder as a killed run leaves it: mode 0700, its run's id inside, and a partial payload.
  std::string make_left_folder(const std::string& name, pid_t pid) {
    const std::string folder = root_ + "tmp/" + name + "/";
    fs::create_directories(folder);
    // The mode is set explicitly because create_directories follows the umask, and the sweep takes
    // only folders whose mode is exactly 0700.
    chmod(folder.c_str(), 0700);
    write_file(folder + temp_owner_file, std::to_string(pid) + "\n");
    // The leftover payload makes the folder non-empty, so a sweep has to remove its contents and
    // not just an empty directory.
    write_file(folder + "2.zip", "partial");
    return folder;
  }

  test_support::TempDir dir_{"temp_folder_test"};
  // root_ is declared after dir_, so it is initialised once the temporary folder already exists.
  const std::string root_ = dir_.path();
};

TEST_F(TempFolderTest, PrivateFolderRecordsItsRun) {
  fs::create_directories(root_ + "tmp");
  ASSERT_EQ(make_private_temp_dir(root_ + "tmp/"), 0);
  const std::string folder = session().temp_dir;
  ASSERT_EQ(folder.rfind(root_ + "tmp/velmora-", 0), 0u) << folder;
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(read_file(folder + temp_owner_file), std::to_string(getpid()) + "\n");
  // The folder of a run still going is never swept.
  EXPECT_EQ(sweep_stale_temp_dirs(root_ + "tmp/", getuid()), 0);
  EXPECT_TRUE(fs::exists(folder));

  // A failure returns the errno value; success returns 0, as asserted above.
  EXPECT_EQ(make_private_temp_dir(root_ + "missing/"), ENOENT);
}

TEST_F(TempFolderTest, KilledRunsFolderIsRemovedByTheNextRun) {
  fs::create_directories(root_ + "tmp");
  // The pipe makes the parent wait until the child has made its folder; a byte of 0 reports that
  // make_private_temp_dir failed.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t run = fork();
  if (run == 0) {
    // A run that made its folder, started a download, and is killed before its clean-up.
    const bool made = make_private_temp_dir(root_ + "tmp/") == 0;
    if (made) write_file(session().temp_dir + "3.zip", "half a payload");
    const char byte = made ? 1 : 0;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    // Blocks until the SIGKILL arrives, so the child's clean-up never runs, just as in a killed
    // run.
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  kill(run, SIGKILL);
  // Reaping the child ensures its id no longer belongs to a live process when the sweep checks it.
  waitpid(run, nullptr, 0);
  close(ready[0]);
  close(ready[1]);

  // The only entry is the killed child's folder, so a sweep result of 1 can only mean that folder.
  ASSERT_EQ(std::distance(fs::directory_iterator(root_ + "tmp"), fs::directory_iterator()), 1);
  EXPECT_EQ(sweep_stale_temp_dirs(root_ + "tmp/", getuid()), 1);
  EXPECT_TRUE(fs::is_empty(root_ + "tmp"));
  log_flush();
  EXPECT_NE(read_file(root_ + "Log.txt").find("Removed the download folder of an earlier run: " +
                                               root_ + "tmp/velmora-"),
            std::string::npos);
}

TEST_F(TempFolderTest, SweepRemovesOnlyFoldersMeetingEveryCondition) {
  const pid_t gone = ended_process();
  const std::string outside = root_ + "outside/";
  write_file(outside + "keep.txt", "not ours to delete");

  struct Case {
    const char* label;
    std::function<void()> prepare;  // builds the entries under root_ + "tmp/"
    uid_t owner;                    // the user the sweep runs for
    bool removed;
  };
  // Every case builds one candidate named "velmora-Ab12Cd" or a near miss of it; only the first
  // two cases meet all the conditions.
  const uid_t me = getuid();
  const Case cases[] = {
      {"left by a killed run", [&] { make_left_folder("velmora-Ab12Cd", gone); }, me, true},
      {"links inside are removed, not followed",
       [&] {
         const std::string folder = make_left_folder("velmora-Ab12Cd", gone);
         fs::create_directory_symlink(outside, folder + "to folder");
         fs::create_symlink(outside + "keep.txt", folder + "to file");
         fs::create_directories(folder + "inner/deeper");
         fs::create_directory_symlink(outside, folder + "inner/deeper/link");
       },
       me, true},
      {"its run is alive", [&] { make_left_folder("velmora-Ab12Cd", getppid()); }, me, false},
      {"it is this run's", [&] { make_left_folder("velmora-Ab12Cd", getpid()); }, me, false},
      {"another user's", [&] { make_left_folder("velmora-Ab12Cd", gone); }, me + 1, false},
      {"mode other than 0700",
       [&] { chmod(make_left_folder("velmora-Ab12Cd", gone).c_str(), 0755); }, me, false},
      {"no owner file",
       [&] { fs::remove(make_left_folder("velmora-Ab12Cd", gone) + temp_owner_file); }, me, false},
      {"owner file not a number",
       [&] { write_file(make_left_folder("velmora-Ab12Cd", gone) + temp_owner_file, "12a\n"); },
       me, false},
      {"owner file is a link",
       [&] {
         const std::string folder = make_left_folder("velmora-Ab12Cd", gone);
         write_file(outside + "pid", std::to_string(gone) + "\n");
         fs::remove(folder + temp_owner_file);
         fs::create_symlink(outside + "pid", folder + temp_owner_file);
       },
       me, false},
      {"name too short", [&] { make_left_folder("velmora-Ab12C", gone); }, me, false},
      {"name too long", [&] { make_left_folder("velmora-Ab12Cde", gone); }, me, false},
      {"other stem", [&] { make_left_folder("velmore-Ab12Cd", gone); }, me, false},
      {"other characters", [&] { make_left_folder("velmora-Ab.2Cd", gone); }, me, false},
      {"a link with the name, to a folder that looks left behind",
       [&] {
         // The target's own name does not match the pattern, so a removal could only come from
         // following the link.
         const std::string target = make_left_folder("elsewhere", gone);
         fs::create_directory_symlink(target, root_ + "tmp/velmora-Ab12Cd");
       },
       me, false},
      {"a plain file with the name",
       [&] { write_file(root_ + "tmp/velmora-Ab12Cd", std::to_string(gone)); }, me, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(root_ + "tmp");
    fs::create_directories(root_ + "tmp");
    c.prepare();
    // Counting the entries before and after checks that the sweep's returned count matches what
    // actually disappeared from the folder.
    const auto before = std::distance(fs::directory_iterator(root_ + "tmp"), fs::directory_iterator());
    EXPECT_EQ(sweep_stale_temp_dirs(root_ + "tmp/", c.owner), c.removed ? 1 : 0);
    const auto after = std::distance(fs::directory_iterator(root_ + "tmp"), fs::directory_iterator());
    EXPECT_EQ(before - after, c.removed ? 1 : 0);
    // The outside file surviving every case shows that no link was followed during a removal.
    EXPECT_EQ(read_file(outside + "keep.txt"), "not ours to delete");
  }
}

}  // namespace
