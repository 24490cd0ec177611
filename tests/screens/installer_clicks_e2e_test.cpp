// velmora-installer run as a program against releases made by velmora-publish and served by a
// real nginx, driven only by clicks at its screen's coordinates (XTest) and watched only through
// what its window shows: a fresh install and the second run that finds nothing to do, an update
// that asks about a locally modified file, a first mirror that fails, the terms declined or
// closed, Quit in the middle of a run, and the chooser picking another destination.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "drive/program_window.h"
#include "gui/gl_test_window.h"
#include "installer/context.h"
#include "installer/screens/main_screen.h"
#include "installer/session.h"
#include "installer/update_e2e_support.h"
#include "support/installer_state.h"

namespace {

using drive::Image;
using drive::Rect;
using drive::main_layout;
using drive::modified_layout;
using drive::terms_layout;
using e2e::linux_files;
using e2e::tree_files;

constexpr const char* release_a = "Velmora 9.00 Beta-1";
constexpr const char* release_b = "Velmora 9.00 Beta-2";

// Places on the main screen and its dialogs, in layout units.
constexpr Rect install_button{450, 78, 83, 22};
constexpr Rect status_row{150, 610, 760, 16};
constexpr Rect message_box{135, 32, 880, 40};
constexpr Rect terms_window{0, 0, 500, 300};
// The part of dialog 997's layout that the terms window does not cover.
constexpr Rect modified_left_edge{0, 0, 90, 146};
constexpr Rect chooser_window{0, 0, 561, 474};

bool offers_install(const Image& i) { return drive::colour_shares(i).green > 0.2; }
bool refuses_install(const Image& i) { return drive::colour_shares(i).red > 0.2; }
// "Installation Complete!" is the one status in green.
bool says_complete(const Image& i) { return drive::colour_shares(i).green > 0.01; }
// The trouble lines are the only red message lines before a run ends.
bool shows_trouble(const Image& i) { return drive::colour_shares(i).red > 0.005; }

// Where the dark text of each of the message box's three lines starts and ends, and how much of
// it there is: the same lines show the same, whatever small differences of shading there are
// between the program's frame and the test's own.
struct LineInk {
  int left = -1, right = -1, pixels = 0;
};
std::vector<LineInk> message_line_ink(const Image& box) {
  std::vector<LineInk> lines(3);
  for (int y = 0; y < box.height; ++y) {
    // Lines sit 10 units apart from the top of the text area down.
    const int line = (y - 4) / 10;
    if (y < 4 || line > 2) continue;
    for (int x = 0; x < box.width; ++x) {
      const std::uint8_t* p = box.at(x, y);
      if (p[0] + p[1] + p[2] >= 3 * 140) continue;
      LineInk& ink = lines[std::size_t(line)];
      if (ink.pixels++ == 0) ink.left = x;
      ink.right = x;
    }
  }
  return lines;
}
auto same_lines_as(const Image& wanted) {
  return [want = message_line_ink(wanted)](const Image& i) {
    const std::vector<LineInk> got = message_line_ink(i);
    for (std::size_t k = 0; k < want.size(); ++k)
      if (std::abs(got[k].left - want[k].left) > 2 || std::abs(got[k].right - want[k].right) > 2 ||
          std::abs(got[k].pixels - want[k].pixels) > want[k].pixels / 8)
        return false;
    return want[0].pixels > 0;
  };
}

// Requests for payloads (every archive but the manifest's) in an nginx access log.
int payload_requests(const std::string& access_log) {
  int count = 0;
  std::istringstream lines(access_log);
  for (std::string line; std::getline(lines, line);)
    count += line.find("directory.txt.zip") == std::string::npos &&
             (line.find(".zip HTTP") != std::string::npos || line.find(".7z HTTP") != std::string::npos);
  return count;
}

// The message box as this build draws it for the session `enter` sets up, read back from the
// test's own (unmapped) window: what the program's window must show in that state.
Image expected_message_box(void (*enter)()) {
  reset_installer_context();
  enter();
  draw_screen_background();
  draw_screen_bottom();
  const Frame f = read_frame();
  const DrawContext& d = draw_context();
  Image image{message_box.w, message_box.h, {}};
  for (int row = message_box.h - 1; row >= 0; --row)
    for (int col = 0; col < message_box.w; ++col) {
      const std::uint8_t* p =
          f.at(int(message_box.x + d.ox) + col, int(message_box.y + d.oy) + row);
      image.rgb.insert(image.rgb.end(), p, p + 3);
    }
  reset_installer_context();
  return image;
}

// One run of velmora-installer, from a copy beside the workspace (its log goes there), with the
// workspace's HOME and nginx as its proxy.
class InstallerRun {
 public:
  InstallerRun(e2e::Workspace& work, const std::string& destination, const std::string& options = "")
      : work_(work) {
    const std::string program = work.root() + "velmora-installer";
    if (!e2e::fs::exists(program))
      e2e::fs::copy_file(e2e::build_dir() + "/velmora-installer", program);
    const std::string command = "cd " + e2e::shell_quoted(work.root()) + " && HOME=" +
                                e2e::shell_quoted(work.home()) + " exec ./velmora-installer -path " +
                                e2e::shell_quoted(destination) + " " + work.proxy_options() + " " +
                                options + " >output.txt 2>&1 </dev/null";
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    found_ = window_.find("Skybase", 60);
  }
  ~InstallerRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool found() const { return found_; }
  drive::ProgramWindow& window() { return window_; }

  // Waits for the program to end; its exit status, or -1 when it is still running after `seconds`.
  int wait_for_exit(double seconds) {
    int status = 0;
    for (double waited = 0; waited < seconds; waited += 0.05) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      drive::ProgramWindow::pause(0.05);
    }
    return -1;
  }

  // Clicks Quit and returns the exit status.
  int quit() {
    window_.click(main_layout, 960 + 25, 78 + 11);
    return wait_for_exit(30);
  }

  std::string log() const { return e2e::read_file(work_.root() + "Log.txt"); }

 private:
  e2e::Workspace& work_;
  pid_t pid_ = -1;
  bool ended_ = false;
  bool found_ = false;
  drive::ProgramWindow window_;
};

class InstallerByClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work_.nginx().running());
    source_a_ = work_.make_sample("a", 40, 2, 1);
    ASSERT_EQ(work_.publish(source_a_, release_a), 0);
    ASSERT_EQ(work_.write_server_list(release_a, {"dl1.velmora.example"}), 0);
  }

  // Waits for Install to be offered, clicks it and then Accept in the terms window.
  void install_and_accept(drive::ProgramWindow& w) {
    ASSERT_TRUE(w.wait_for(main_layout, install_button, 60, offers_install));
    click_install(w);
    ASSERT_TRUE(wait_for_terms(w));
    w.click(terms_layout, 140, 30);
  }
  void click_install(drive::ProgramWindow& w) {
    // The screen has settled: the scan's panel, drawn over the frame it ran in, is gone.
    w.wait_until_still(terms_layout, terms_window, 0.3, 10);
    main_under_terms_ = w.grab(terms_layout, terms_window);
    w.click(main_layout, install_button.x + 41, install_button.y + 11);
  }
  bool wait_for_terms(drive::ProgramWindow& w) {
    return w.wait_for_change(terms_layout, terms_window, main_under_terms_, 20) &&
           w.wait_until_still(terms_layout, terms_window, 0.3, 10);
  }

  // Slow and crawl: the same files at 20 kB/s and 2 kB/s, by nginx passing the requests on to
  // itself (holding the answers in memory: its workers may not write temporary files into the
  // test's folder). Refuse: every connection is refused, so nginx answers 502. Broken: serves the
  // manifest but fails every file.
  static std::string throttled(const char* host, const char* rate) {
    return std::string("  server { listen 127.0.0.1:@PORT@; server_name ") + host +
           ";\n    location / { proxy_pass http://127.0.0.1:@PORT@; proxy_set_header Host "
           "dl1.velmora.example;\n      limit_rate " + rate + "; proxy_max_temp_file_size 0; } }\n";
  }
  e2e::Workspace work_{throttled("slow.velmora.example", "20k") +
                       throttled("crawl.velmora.example", "2k") +
                       "  server { listen 127.0.0.1:@PORT@; server_name broken.velmora.example;\n"
                       "    location ~ /directory\\.txt\\.zip$ { proxy_pass http://127.0.0.1:@PORT@;\n"
                       "      proxy_set_header Host dl1.velmora.example; }\n"
                       "    location / { return 503; } }\n" +
                       "  server { listen 127.0.0.1:@PORT@; server_name refuse.velmora.example;\n"
                       "    location / { proxy_pass http://127.0.0.1:" +
                       std::to_string(test_support::free_loopback_port()) + "; } }\n"};
  std::string source_a_;
  Image main_under_terms_;
};

TEST_F(InstallerByClicks, FreshInstallThenASecondRunWithNothingToInstall) {
  const std::string dest = work_.root() + "dest/empty/";
  e2e::fs::create_directories(dest);
  {
    InstallerRun run(work_, dest);
    ASSERT_TRUE(run.found());
    install_and_accept(run.window());
    ASSERT_TRUE(run.window().wait_for(main_layout, status_row, 60, says_complete));
    EXPECT_EQ(run.quit(), 0) << run.log();
  }
  const std::string installed = work_.root() + "dest/" + release_a;
  EXPECT_FALSE(e2e::fs::exists(dest));
  EXPECT_EQ(tree_files(installed), linux_files(source_a_));

  const Image nothing_to_install = expected_message_box([] {
    session().server_count = 1;
    test_support::enter_phase(phase_planned);
  });
  InstallerRun second(work_, installed + "/");
  ASSERT_TRUE(second.found());
  drive::ProgramWindow& w = second.window();
  EXPECT_TRUE(w.wait_for(main_layout, message_box, 60, same_lines_as(nothing_to_install)))
      << "the three \"already the latest version\" lines";
  EXPECT_TRUE(refuses_install(w.grab(main_layout, install_button)));
  // The red Install button ignores the click: no terms, and Install stays red.
  click_install(w);
  EXPECT_FALSE(w.wait_for_change(terms_layout, terms_window, main_under_terms_, 1.0));
  EXPECT_TRUE(refuses_install(w.grab(main_layout, install_button)));
  EXPECT_EQ(second.quit(), 0);
  EXPECT_EQ(tree_files(installed), linux_files(source_a_));
}

TEST_F(InstallerByClicks, LocallyModifiedFileIsKeptOrOverwrittenAsAnswered) {
  // An installation of release A whose user changed one file, and release B that changes it.
  const std::string base = work_.root() + "base/";
  std::string output;
  ASSERT_EQ(work_.update(base, "--accept-terms --timeout=20 --pref:_rename_folder=0", &output), 0)
      << output;
  const std::string source_b = work_.root() + "b/Velmora 9";
  e2e::fs::create_directories(work_.root() + "b");
  e2e::fs::copy(source_a_, source_b, e2e::fs::copy_options::recursive);
  const std::string modified = "Instructions/manual part 001.txt";
  ASSERT_TRUE(e2e::fs::exists(source_b + "/" + modified));
  e2e::write_file(source_b + "/" + modified, "the text of release B\n");
  ASSERT_EQ(work_.publish(source_b, release_b, release_a), 0);
  ASSERT_EQ(work_.write_server_list(release_b, {"dl1.velmora.example"}), 0);
  e2e::write_file(base + modified, "changed by the user\n");

  struct Case {
    const char* label;
    float x, y;  // the answer's button in dialog 997
    const char* kept;
  } cases[] = {
      {"keep", 96, 28, "changed by the user\n"},
      {"overwrite", 96, 53, "the text of release B\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dest = work_.root() + "dest " + c.label + "/";
    e2e::fs::copy(base, dest, e2e::fs::copy_options::recursive);
    InstallerRun run(work_, dest, "--pref:_rename_folder=0");
    ASSERT_TRUE(run.found());
    drive::ProgramWindow& w = run.window();
    ASSERT_TRUE(w.wait_for(main_layout, install_button, 60, offers_install));
    const Image no_question = w.grab(modified_layout, modified_left_edge);
    install_and_accept(w);
    ASSERT_TRUE(w.wait_for_change(modified_layout, modified_left_edge, no_question, 20))
        << "the question about the changed file";
    ASSERT_TRUE(w.wait_until_still(modified_layout, modified_left_edge, 0.3, 10));
    w.click(modified_layout, c.x, c.y);
    ASSERT_TRUE(w.wait_for(main_layout, status_row, 60, says_complete));
    EXPECT_EQ(run.quit(), 0);
    auto wanted = linux_files(source_b);
    wanted[modified] = c.kept;
    EXPECT_EQ(tree_files(dest), wanted);
  }
}

TEST_F(InstallerByClicks, DeclineAndTheCloseBoxLeaveTheRunUnstarted) {
  const std::string dest = work_.root() + "dest/declined/";
  InstallerRun run(work_, dest);
  ASSERT_TRUE(run.found());
  drive::ProgramWindow& w = run.window();
  struct Case {
    const char* label;
    float x, y;  // in the terms window
  } cases[] = {
      {"Decline", 360, 30},
      {"left close box", 16, 290},
      {"right close box", 484, 290},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(w.wait_for(main_layout, install_button, 60, offers_install));
    click_install(w);
    ASSERT_TRUE(wait_for_terms(w));
    const Image terms = w.grab(terms_layout, terms_window);
    w.click(terms_layout, c.x, c.y);
    EXPECT_TRUE(w.wait_for_change(terms_layout, terms_window, terms, 10)) << "the terms closed";
    EXPECT_TRUE(w.wait_for(main_layout, install_button, 10, offers_install))
        << "Install is offered again";
  }
  EXPECT_EQ(run.quit(), 0);
  // Folders may have been made ready, but no file was fetched or written.
  EXPECT_TRUE(tree_files(dest).empty());
  EXPECT_EQ(payload_requests(work_.access_log()), 0);
}

TEST_F(InstallerByClicks, FailingFirstMirrorShowsTroubleUntilADownloadSucceeds) {
  // The good server is slow enough that the trouble lines stay up for a while.
  ASSERT_EQ(work_.write_server_list(release_a, {"broken.velmora.example", "crawl.velmora.example"}),
            0);
  const std::string dest = work_.root() + "dest/" + release_a + "/";
  InstallerRun run(work_, dest);
  ASSERT_TRUE(run.found());
  drive::ProgramWindow& w = run.window();
  // The user picks the broken server (the first radio button) before installing; the manifest is
  // fetched again from it.
  ASSERT_TRUE(w.wait_for(main_layout, install_button, 60, offers_install));
  constexpr Rect first_radio{134, 572, 16, 16};
  const Image unchosen = w.grab(main_layout, first_radio);
  w.click(main_layout, 142, 580);
  w.wait_for_change(main_layout, first_radio, unchosen, 2);
  install_and_accept(w);
  EXPECT_TRUE(w.wait_for(main_layout, message_box, 30, shows_trouble))
      << "the red trouble lines; nginx's log:\n" << work_.access_log();
  EXPECT_TRUE(w.wait_for(main_layout, message_box, 60, [](const Image& i) { return !shows_trouble(i); }))
      << "gone once a download succeeded";
  EXPECT_EQ(run.quit(), 0);
  EXPECT_GT(tree_files(dest).size(), 0u);
}

TEST_F(InstallerByClicks, QuitDuringARunEndsAtOnceWithThePreferencesSaved) {
  ASSERT_EQ(work_.write_server_list(release_a, {"slow.velmora.example"}), 0);
  const std::string dest = work_.root() + "dest/quit/";
  InstallerRun run(work_, dest);
  ASSERT_TRUE(run.found());
  drive::ProgramWindow& w = run.window();
  const Image before = w.grab(main_layout, message_box);
  install_and_accept(w);
  ASSERT_TRUE(w.wait_for_change(main_layout, message_box, before, 10)) << "the progress lines";
  drive::ProgramWindow::pause(0.5);

  const auto clicked = std::chrono::steady_clock::now();
  EXPECT_EQ(run.quit(), 0);
  // The downloads still had seconds to go at 20 kB/s: they were dropped, not waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, std::chrono::seconds(5));
  EXPECT_TRUE(e2e::fs::exists(work_.home() + "/.velmora/Velmora Installer.prf"));
  EXPECT_NE(run.log().find("Clean exit from threads.\n"), std::string::npos);
  EXPECT_LT(tree_files(dest).size(), linux_files(source_a_).size());
}

TEST_F(InstallerByClicks, ChooserPicksAnInstallationThatIsRescannedAtOnce) {
  // An up-to-date installation inside the folder the run starts on.
  const std::string parent = work_.root() + "games/";
  std::string output;
  ASSERT_EQ(work_.update(parent + release_a + "/", "--accept-terms --timeout=20 --pref:_rename_folder=0",
                         &output),
            0)
      << output;

  const Image nothing_to_install = expected_message_box([] {
    session().server_count = 1;
    test_support::enter_phase(phase_planned);
  });
  InstallerRun run(work_, parent);
  ASSERT_TRUE(run.found());
  drive::ProgramWindow& w = run.window();
  ASSERT_TRUE(w.wait_for(main_layout, install_button, 60, offers_install))
      << "the starting folder holds no installation";

  const Image main_there = w.grab(drive::chooser_layout, chooser_window);
  w.click(main_layout, 73, 89);  // Destination
  ASSERT_TRUE(w.wait_for_change(drive::chooser_layout, chooser_window, main_there, 10));
  ASSERT_TRUE(w.wait_until_still(drive::chooser_layout, chooser_window, 0.3, 10));
  // The starting folder's only sub-folder is the installation, on the list's centre line.
  const Image listing = w.grab(drive::chooser_layout, chooser_window);
  w.click(drive::chooser_layout, 100, 180, 2);
  ASSERT_TRUE(w.wait_for_change(drive::chooser_layout, chooser_window, listing, 10));
  w.click(drive::chooser_layout, 510, 28);  // Select

  EXPECT_TRUE(w.wait_for(main_layout, message_box, 30, same_lines_as(nothing_to_install)))
      << "the chosen installation was scanned";
  EXPECT_TRUE(refuses_install(w.grab(main_layout, install_button)));
  EXPECT_EQ(run.quit(), 0);
  EXPECT_NE(run.log().find("dest_dir_path="), std::string::npos);
}

}  // namespace

// The test's own window draws what the program's window should show. It goes by another title,
// so that it is never taken for the program's, and is unmapped: under a mapped window without a
// background, a program's window that closes would leave its last picture on the screen, and the
// next program's window would show it until its first frame.
class ReferenceWindowEnvironment : public SkinnedWindowEnvironment {
 public:
  void SetUp() override {
    SkinnedWindowEnvironment::SetUp();
    XStoreName(window_state().display, window_state().window, "reference");
    XUnmapWindow(window_state().display, window_state().window);
    XSync(window_state().display, False);
  }
};

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ReferenceWindowEnvironment);
  return RUN_ALL_TESTS();
}
