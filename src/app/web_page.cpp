// Opening a web page with xdg-open. The opener runs as a grandchild: the child that forks it exits
// at once and is reaped straight away, so the caller never waits for the browser and no zombie is
// left behind; the grandchild is adopted by init.
#include "app/web_page.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/log.h"

std::string find_web_opener() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/xdg-open";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

int open_web_page_with(const std::string& opener, const std::string& address) {
  if (opener.empty()) {
    app_log() << "Not opening the web page " << address << ": xdg-open was not found\n";
    return ENOENT;
  }
  // Everything the children need is prepared before forking: after fork only fork, close_range,
  // exec and _exit are called.
  std::vector<char> program(opener.begin(), opener.end());
  program.push_back('\0');
  std::vector<char> page(address.begin(), address.end());
  page.push_back('\0');
  char* const argv[] = {program.data(), page.data(), nullptr};

  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    app_log() << "Not opening the web page " << address << ": " << std::strerror(error) << "\n";
    return error;
  }
  if (child == 0) {
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      // The browser gets no share of the program's X connection, sockets or open files.
      close_range(3, ~0U, 0);
      execv(program.data(), argv);
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    app_log() << "Not opening the web page " << address << ": could not start " << opener << "\n";
    return ECHILD;
  }
  app_log() << "Opening the web page " << address << " with " << opener << "\n";
  return 0;
}

int open_web_page_in_browser(const std::string& address) {
  return open_web_page_with(find_web_opener(), address);
}
