// Private Xvfb servers for the display tests (Mesa's software GL behind them).
//
// A display test program runs as one process (see the test table in CMakeLists.txt), and its tests
// share one server: `program_xvfb()` starts it on first use and it stops when the program exits.
// `XvfbServer` itself starts a server of a given screen size for the few tests that need their
// own; it points DISPLAY at it while it lives and restores the previous DISPLAY afterwards.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class XvfbServer {
 public:
  explicit XvfbServer(int width = 1280, int height = 1024, int depth = 24) {
    if (const char* display = std::getenv("DISPLAY")) {
      had_display_ = true;
      previous_display_ = display;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    const std::string fd_text = std::to_string(fds[1]);
    owner_ = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // A test program that crashes must not leave its server behind.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(),
             "-nolisten", "tcp", "-noreset", "+extension", "GLX", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    while (pid_ > 0 && poll(&p, 1, 20000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
      stop();
      return;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
  }

  ~XvfbServer() { stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  void stop() {
    // A forked child (a death test) that exits normally must leave its parent's server alone.
    if (pid_ > 0 && getpid() == owner_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      if (running()) {
        if (had_display_)
          setenv("DISPLAY", previous_display_.c_str(), 1);
        else
          unsetenv("DISPLAY");
      }
    }
    pid_ = -1;
    display_.clear();
  }

  pid_t pid_ = -1;
  pid_t owner_ = -1;
  std::string display_;
  bool had_display_ = false;
  std::string previous_display_;
};

// The one server of this test program, 1280 by 1024, started by the first test that asks for it.
inline XvfbServer& program_xvfb() {
  static XvfbServer server;
  return server;
}
