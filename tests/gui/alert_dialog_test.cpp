// The alert dialog in the window: confirmed by OK or by Enter with the mouse put back, the
// location line of a fatal alert, and a fatal alert ending the process after OK with its stack
// crawl file written and the preferences left alone. Input reaches the dialog as X events: the
// pointer is warped over the window and presses are queued ahead of the frame that reads them.
#include "gui/alert_dialog.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/alert.h"
#include "installer/frontend.h"
#include "installer/screens/window_frontend.h"
#include "gl_test_window.h"
#include "gui/colours.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "support/files.h"
#include "tex/builtin_images.h"
#include "tex/texture_manager.h"

namespace {

void queue_event(XEvent event) {
  WindowState& w = window_state();
  event.xany.display = w.display;
  event.xany.window = w.window;
  XPutBackEvent(w.display, &event);
}

void queue_enter() {
  XEvent e{};
  e.type = KeyPress;
  e.xkey.keycode = XKeysymToKeycode(window_state().display, XK_Return);
  e.xkey.same_screen = True;
  queue_event(e);
}

// Moves the pointer over the dialog's OK button and queues a left-button press.
void queue_ok_click() {
  WindowState& w = window_state();
  // The OK button sits at (210, 18) in the 420 x 250 dialog centred in the window.
  const int ox = int(std::lround((w.window_width - 420) / 2.0));
  const int oy = int(std::lround((w.window_height - 250) / 2.0));
  // Away first: a warp onto where the pointer already is reports no motion.
  XWarpPointer(w.display, None, w.window, 0, 0, 0, 0, 0, 0);
  XWarpPointer(w.display, None, w.window, 0, 0, 0, 0, ox + 210, w.window_height - (oy + 18));
  XSync(w.display, False);
  XEvent e{};
  e.type = ButtonPress;
  e.xbutton.button = Button1;
  e.xbutton.same_screen = True;
  e.xbutton.x = ox + 210;
  e.xbutton.y = w.window_height - (oy + 18);
  queue_event(e);
}

// Flag that makes this program the process a fatal alert ends (see main).
constexpr const char* fatal_child_flag = "--fatal-alert-in";

class AlertDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_frame_state();
    make_builtin_images();
    sample_interface_palette(scratch_pixels(), 512);
    set_top_window(top_window_main);
    set_alert_dialog(&window_alert_dialog());
    set_graphics_ready(true);
    input().mouse_x = 123;
    input().mouse_y = 456;
  }
  void TearDown() override {
    set_graphics_ready(false);
    set_alert_dialog(nullptr);
  }
};

TEST_F(AlertDialogTest, OkOrEnterReturnsToTheMainScreenWithTheMouseAsItWas) {
  struct Case {
    const char* label;
    void (*press)();
  } cases[] = {{"Enter", queue_enter}, {"OK", queue_ok_click}};
  for (const Case& c : cases) {
    c.press();
    show_alert(0, "Something went wrong.", "Second line", "", "Fourth line", t_alert, "test", 12);
    EXPECT_EQ(frame_state().top_window, top_window_main) << c.label;
    EXPECT_FLOAT_EQ(input().mouse_x, 123) << c.label;
    EXPECT_FLOAT_EQ(input().mouse_y, 456) << c.label;
    EXPECT_FALSE(input().enter_pressed) << c.label;
  }
}

TEST_F(AlertDialogTest, FatalAlertShowsItsLocation) {
  set_top_window(top_window_alert);
  AlertRequest request;
  request.line1 = "Headline";
  auto location_band = [&](unsigned severity) {
    request.severity = severity;
    clear_to_black();
    draw_alert_dialog(request, "(test line 7)");
    const Frame frame = read_frame();
    const DrawContext& d = draw_context();
    std::vector<std::uint8_t> band;
    for (int y = 38; y < 56; ++y)
      for (int x = 150; x < 270; ++x) {
        const std::uint8_t* p = frame.at(int(d.ox) + x, int(d.oy) + y);
        band.insert(band.end(), p, p + 3);
      }
    return band;
  };
  EXPECT_NE(location_band(t_exit), location_band(t_alert));
}

TEST_F(AlertDialogTest, FatalAlertEndsTheProcessAfterOkWithoutSavingPreferences) {
  const test_support::TempDir dir("velmora-alert-dialog");
  ASSERT_TRUE(dir.ok());
  // This program again, as a process of its own on the same server (DISPLAY points at it); a
  // dialog that missed the click would wait for ever, hence the time limit.
  const std::string command = "timeout 60 /proc/" + std::to_string(getpid()) + "/exe " +
                              fatal_child_flag + " '" + (dir / "") + "' >'" + (dir / "out.txt") +
                              "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(test_support::read_file(dir / "out.txt").find("Skybase Error:"), std::string::npos)
      << "shown as the dialog, not in console form";
  EXPECT_TRUE(test_support::file_exists(dir / "stack_crawl.txt"));
  EXPECT_FALSE(test_support::file_exists(dir / ".velmora/Velmora Installer.prf"));
}

// The child of the test above: a window of its own, a fatal alert confirmed with OK.
int fatal_alert_child(const std::string& folder) {
  if (chdir(folder.c_str()) != 0) return 3;
  setenv("HOME", folder.c_str(), 1);
  if (!apply_window_size(window_size_startup) || create_window() != 1) return 4;
  init_2d_layout();
  setup_2d();
  make_builtin_images();
  sample_interface_palette(scratch_pixels(), 512);
  set_top_window(top_window_main);
  // The new window's map and visibility events set the screen up again, which would drop a
  // click queued before them: let one frame take them.
  XSync(window_state().display, False);
  run_frame();
  register_frontend(&window_frontend(), &window_alert_dialog());
  set_graphics_ready(true);
  queue_ok_click();
  show_alert(0, "Broken data.", "", "", "", t_exit, "test", 99);
  return 0;  // not reached: a confirmed fatal alert ends the process
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == fatal_child_flag) return fatal_alert_child(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GlWindowEnvironment);
  return RUN_ALL_TESTS();
}
