// velmora-installer run as a program under Xvfb: the whole start-up (log header, GL report,
// installer entry) completes, the frame loop runs until the Quit button is clicked, and the
// normal shutdown saves the preferences, except in a frame-rate test run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "drive/program_window.h"
#include "support/files.h"
#include "support/xvfb.h"

namespace {

// Runs the program from its own folder, clicks Quit once its main screen is up, and waits for it
// to end. Returns the exit status, or -1 when it did not end within the time limit.
int run_program_and_quit(const test_support::TempDir& home, const std::string& arguments) {
  const std::string program = home / "velmora-installer";
  if (!std::filesystem::exists(program))
    std::filesystem::copy_file(std::string(VELMORA_BUILD_DIR) + "/velmora-installer", program);
  // Downloads go to a closed local port through the proxy setting: no name lookups, no network.
  const std::string command = "cd '" + home.path() + "' && HOME='" + home.path() + "' exec '" +
                              program + "' --pref:_proxy_host=127.0.0.1 "
                              "--pref:_proxy_port_int=9 " + arguments + " >out.txt 2>err.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  drive::ProgramWindow window;
  // Events that arrive before the first frame wait in the program's queue: the click lands on the
  // Quit button (960, 78, 51 x 22) as soon as the main screen is drawn.
  if (window.find("Skybase", 60)) window.click(drive::main_layout, 960 + 25, 78 + 11);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 600 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i)
    drive::ProgramWindow::pause(0.1);
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class InstallerProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(program_xvfb().running()); }
  test_support::TempDir home{"velmora-installer-home"};
};

TEST_F(InstallerProgram, RunsFramesUntilQuitThenSavesThePreferences) {
  ASSERT_TRUE(home.ok());
  EXPECT_EQ(run_program_and_quit(home, ""), 0) << test_support::read_file(home / "out.txt");

  const std::string log = test_support::read_file(home / "Log.txt");
  EXPECT_EQ(log.rfind("log.txt for Velmora 9.00 Beta-25 Installer 90025 compiled on ", 0), 0u)
      << log.substr(0, 200);
  EXPECT_NE(log.find("os_dir_this_app\t\t=" + home.path() + "\n"), std::string::npos);
  EXPECT_NE(log.find("dest_dir_path=/Velmora 9/\n"), std::string::npos);
  EXPECT_NE(log.find("Clean exit from threads.\n"), std::string::npos);
  EXPECT_TRUE(test_support::file_exists(home / ".velmora/Velmora Installer.prf"));
}

TEST_F(InstallerProgram, FrameRateTestRunLeavesThePreferencesAlone) {
  ASSERT_TRUE(home.ok());
  EXPECT_EQ(run_program_and_quit(home, "--fps_test"), 0);
  EXPECT_NE(test_support::read_file(home / "Log.txt").find("Clean exit from threads.\n"),
            std::string::npos);
  EXPECT_FALSE(test_support::file_exists(home / ".velmora/Velmora Installer.prf"));
}

}  // namespace
