// Opening a web page: the opener gets the address without the caller waiting for it, and each
// call leaves one log line, also when there is no opener to start.
#include "app/web_page.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/log.h"
#include "support/files.h"

namespace {

class WebPage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(log_open(dir_.path() + "Log.txt")); }
  void TearDown() override { log_close(); }
  std::string log_text() {
    log_flush();
    return test_support::read_file(dir_.path() + "Log.txt");
  }
  test_support::TempDir dir_{"velmora_web_page_test"};
};

TEST_F(WebPage, OpenerReceivesTheAddressAndIsNotWaitedFor) {
  // The opener writes the address into a pipe and then blocks until the test has read it, so a
  // caller that waited for it would never return.
  const std::string fifo = dir_.path() + "address";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string opener = dir_.path() + "xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << fifo << "'\n";
  ASSERT_EQ(chmod(opener.c_str(), 0700), 0);

  const std::string address = "http://www.corvane.example/store/";
  ASSERT_EQ(open_web_page_with(opener, address), 0);

  std::ifstream in(fifo);  // blocks until the opener has opened the pipe
  std::string received;
  std::getline(in, received);
  EXPECT_EQ(received, address);
  EXPECT_NE(log_text().find("Opening the web page " + address + " with " + opener + "\n"),
            std::string::npos);
}

TEST_F(WebPage, MissingOpenerIsLoggedAndReported) {
  EXPECT_EQ(open_web_page_with("", "http://www.corvane.example/store/"), ENOENT);
  EXPECT_NE(log_text().find("Not opening the web page http://www.corvane.example/store/: "
                            "xdg-open was not found\n"),
            std::string::npos);
}

TEST_F(WebPage, OpenerIsLookedUpOnPath) {
  const std::string opener = dir_.path() + "xdg-open";
  std::ofstream(opener) << "#!/bin/sh\n";
  ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
  const char* saved = std::getenv("PATH");
  const std::string saved_path = saved ? saved : "";
  const std::string empty_folder = dir_.path() + "none";
  ASSERT_EQ(mkdir(empty_folder.c_str(), 0700), 0);

  setenv("PATH", (empty_folder + ":" + dir_.path().substr(0, dir_.path().size() - 1)).c_str(), 1);
  EXPECT_EQ(find_web_opener(), dir_.path() + "xdg-open");
  setenv("PATH", empty_folder.c_str(), 1);
  EXPECT_EQ(find_web_opener(), "");
  setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
