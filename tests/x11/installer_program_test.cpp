// velmora-installer run as a program under Xvfb: the whole start-up (log header, GL report,
// installer entry) completes, the frame loop runs until the Quit button is clicked, and the
// normal shutdown saves the preferences, except in a frame-rate test run.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/xvfb.h"

namespace {

// The program's top-level window once it is mapped; 0 until then.
Window find_program_window(Display* display) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    char* name = nullptr;
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable && XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, "Skybase") == 0) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Runs the program from its own folder until it ends; `while_running` acts on its window.
// Returns the exit status, or -1 when it did not end within the time limit.
template <typename Action>
int run_program(const test_support::TempDir& home, const std::string& arguments,
                Action while_running) {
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
  Display* display = XOpenDisplay(nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  Window window = 0;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    if (!window && display && (window = find_program_window(display)) != 0)
      while_running(display, window);
    poll(nullptr, 0, 50);
  }
  if (display) XCloseDisplay(display);
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Clicks the Quit button (960, 78, 51 x 22 in layout units, origin bottom left) once the program
// draws its main screen.
void click_quit(Display* display, Window window) {
  Window child = 0;
  int root_x = 0, root_y = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 960 + 25, 768 - (78 + 11),
                        &root_x, &root_y, &child);
  // Events that arrive before the first frame wait in the program's queue; the motion is
  // translated before the press, so the press lands on the button.
  XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}

class InstallerProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(program_xvfb().running()); }
  test_support::TempDir home{"velmora-installer-home"};
};

TEST_F(InstallerProgram, RunsFramesUntilQuitThenSavesThePreferences) {
  ASSERT_TRUE(home.ok());
  EXPECT_EQ(run_program(home, "", click_quit), 0) << test_support::read_file(home / "out.txt");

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
  EXPECT_EQ(run_program(home, "--fps_test", click_quit), 0);
  EXPECT_NE(test_support::read_file(home / "Log.txt").find("Clean exit from threads.\n"),
            std::string::npos);
  EXPECT_FALSE(test_support::file_exists(home / ".velmora/Velmora Installer.prf"));
}

}  // namespace
