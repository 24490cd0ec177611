// The frame loop under Xvfb with the clock moved by the test: top windows and their layouts, the
// per-frame routine and the queued reports only on the main screen, the missing-texture alerts,
// click timing, the pulse colours, the tooltip's timing and box, the idle cursor, the
// start-up progress screen, and what the frame's wait wakes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/alert.h"
#include "app/clock.h"
#include "app/reports.h"
#include "app/threads.h"
#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/gl_test_window.h"
#include "gui/input.h"
#include "gui/keys.h"
#include "support/xtest.h"
#include "tex/builtin_images.h"
#include "tex/texture_manager.h"

namespace {

using namespace test_support;

// The environment is registered during static initialisation, so every test here runs with the GL
// window in place.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new GlWindowEnvironment);

// What the last frame drew, read just before its buffers were swapped.
Frame last_swapped;
// Installed as the draw context's frame mark; of the labels it is called with, only "sb1" takes a
// snapshot, which the tests read as the picture of their last frame.
void capture_before_swap(const char* label) {
  if (std::string(label) == "sb1") last_swapped = read_frame();
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xtest_available());
    // A function-local static makes the built-in images once per test program rather than once per
    // test.
    static const bool images_made = (make_builtin_images(), true);
    (void)images_made;
    // The clock is held at program time 0, so each frame_at call decides the time exactly.
    clock_set_override(true, 0);
    clock_reset();
    reset_frame_state();
    // Counts the frames that ran the per-frame routine; the lambda captures this fixture.
    set_frame_routine([this] { ++routine_calls; });
    set_layout_origin(1024, 768);  // the main screen's, until the first frame selects it
    xtest_move(500, 400);
    // No motion event comes when the pointer is already there.
    input().mouse_x = 500;
    input().mouse_y = 400;
    draw_context().frame_mark = capture_before_swap;
  }
  void TearDown() override {
    draw_context().frame_mark = nullptr;
    // Cleared because the routine set in SetUp captures the fixture, which is destroyed after the
    // test.
    set_frame_routine(nullptr);
    set_wait_sources(nullptr);
    clock_set_override(false);
  }
  // One frame at program time `seconds`.
  void frame_at(double seconds) {
    // Seconds become whole microseconds, so 0.123 s is 123000.
    clock_set_override(true, std::uint64_t(std::llround(seconds * 1e6)));
    run_frame();
  }
  static std::string printed_by_frame_at(FrameTest& test, double seconds) {
    testing::internal::CaptureStdout();
    test.frame_at(seconds);
    // Flushed so anything the frame printed through buffered stdout lands in the capture.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  int routine_calls = 0;
};

TEST_F(FrameTest, ADialogOpenedMidFrameStartsEveryFrameFromTheLastWholeFrame) {
  frame_at(0);  // the main screen
  // A whole main-screen frame of one colour, then the next one drawn only in part (red).
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // end_frame closes this as the last whole main-screen frame; the red clear after it is never
  // ended before the dialog opens.
  end_frame();
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  set_top_window(top_window_terms);
  keep_backdrop();
  // The dialog's frames each draw a half-transparent black square, as a dialog's shadow does.
  constexpr int black = 1000;  // colour numbers outside the table read as black
  const DrawContext& d = draw_context();
  for (int i = 0; i < 3; ++i) {
    // Window position 100, 100 minus the layout origin, since drawing adds the origin back.
    fill_rect(black, 0.5f, 100 - d.ox, 100 - d.oy, 50, 50);
    frame_at(0.1 * (i + 1));
  }
  const std::uint8_t* outside = last_swapped.at(10, 10);
  EXPECT_EQ(outside[0], 51) << "the whole frame, not the red part-frame";
  EXPECT_EQ(outside[1], 102);
  EXPECT_EQ(outside[2], 153);
  const std::uint8_t* shadowed = last_swapped.at(120, 120);
  // Blue 153 halved once is about 76; three dialog frames each darkening again would leave about
  // 19.
  EXPECT_NEAR(shadowed[2], 153 / 2, 1) << "the shadow darkens once, not once per frame";
  EXPECT_EQ(draw_recorder().boxes_redrawn, 0) << "a dialog frame that repeats the last over the "
                                                 "same picture is not drawn again";

  // A second dialog in the same main-screen frame goes over the same picture, though the window
  // now shows the first one.
  set_top_window(top_window_main);
  // No frame runs between these two calls, so the second dialog still starts from the main
  // screen's picture.
  set_top_window(top_window_modified);
  keep_backdrop();
  frame_at(0.5);
  EXPECT_EQ(last_swapped.at(120, 120)[2], 153) << "no shadow of the first dialog";

  set_top_window(top_window_main);
  frame_at(0.6);
  EXPECT_TRUE(frame_state().backdrop.empty()) << "forgotten with the main screen's next frame";
}

// Each dialog's origin centres its layout in 1024 by 768: the terms window, 500 by 300, gives
// (262, 234), and 998's width 561 gives 231.5, expected as 232.
TEST_F(FrameTest, TopWindowsSetLayoutOriginTitleAndDialogFlag) {
  struct Case {
    int number;
    float width, height, ox, oy;
    const char* title;
    int dialog;
  } cases[] = {
      {0, 1024, 768, 0, 0, "", 0},           {1, 500, 300, 262, 234, "EULA", 1},
      {995, 420, 250, 302, 259, "", 1},      {997, 700, 146, 162, 311, "", 1},
      {998, 561, 474, 232, 147, "", 1},      {5, 1024, 768, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    // Starting from the main screen makes every case a switch of top window.
    set_top_window(0);
    set_top_window(c.number);
    const FrameState& f = frame_state();
    EXPECT_EQ(f.top_window, c.number);
    EXPECT_EQ(f.layout_width, c.width) << c.number;
    EXPECT_EQ(f.layout_height, c.height) << c.number;
    EXPECT_EQ(draw_context().ox, c.ox) << c.number;
    EXPECT_EQ(draw_context().oy, c.oy) << c.number;
    // Titles are compared only for dialogs.
    if (c.dialog) {
      EXPECT_EQ(f.title, c.title) << c.number;
    }
    EXPECT_EQ(f.dialog, c.dialog) << c.number;
    EXPECT_EQ(dialog_shown(), c.dialog != 0) << c.number;
  }
}

// Switching screens is expected to drop the press, wheel, popup capture and focus left from the
// last screen, and to mark the window set up.
TEST_F(FrameTest, SwitchingScreensResetsHeldWheelFocusAndPopup) {
  InputState& in = input();
  in.held = in.went_down = true;
  in.wheel = 4;
  in.capture_owner = capture_popup_menu;
  in.popup.left = 10;
  focus_state().focused = 9;
  set_top_window(997);
  EXPECT_FALSE(in.held);
  EXPECT_FALSE(in.went_down);
  EXPECT_EQ(in.wheel, 0);
  EXPECT_EQ(in.capture_owner, capture_none);
  EXPECT_EQ(in.popup.left, -1);
  EXPECT_EQ(focus_state().focused, 0);
  EXPECT_TRUE(frame_state().window_set_up);
}

// Before any frame no top window is selected; the routine count stays at 1 across all four dialog
// numbers and rises only when the main screen is back.
TEST_F(FrameTest, RoutineRunsOnlyWithoutADialog) {
  EXPECT_EQ(frame_state().top_window, top_window_none);
  frame_at(0);
  EXPECT_EQ(frame_state().top_window, top_window_main) << "the first frame selects the main screen";
  EXPECT_EQ(routine_calls, 1);
  for (int dialog : {1, 995, 997, 998}) {
    set_top_window(dialog);
    frame_at(0.1);
    EXPECT_EQ(routine_calls, 1) << dialog;
  }
  set_top_window(0);
  frame_at(0.2);
  EXPECT_EQ(routine_calls, 2);
}

TEST_F(FrameTest, QueuedReportsWaitForTheMainScreen) {
  // The thread system is started before any report is posted.
  init_thread_system();
  frame_at(0);
  post_report(new exce_class("A worker had trouble.", "", "", "", "test", 7, t_alert));
  set_top_window(997);
  // Reports print to stdout, so an empty capture means the report was held back.
  EXPECT_EQ(printed_by_frame_at(*this, 0.1), "") << "a dialog is up";
  set_top_window(0);
  const std::string shown = printed_by_frame_at(*this, 0.2);
  EXPECT_NE(shown.find("A worker had trouble."), std::string::npos) << shown;
  EXPECT_EQ(printed_by_frame_at(*this, 0.3), "") << "shown once";
}

// A member pointer picks one flag per case; each case shows a dialog keeps the flag set and
// silent, then expects the exact alert text on the next main-screen frame, the flag cleared, and
// silence after.
TEST_F(FrameTest, MissingTextureFlagsRaiseTheirAlertOnceOnTheMainScreen) {
  struct Case {
    bool TextureManager::*flag;
    const char* headline;
    const char* second;
  } cases[] = {
      {&TextureManager::missing_scenery, "Some scenery textures could not be loaded.",
       "This may be an installation problem or you may have a damaged add-on scenery package."},
      {&TextureManager::missing_aircraft,
       "Some textures for the aircraft you selected could not be loaded.",
       "This may be an installation problem or you may have a damaged add-on aircraft package."},
      {&TextureManager::missing_other, "Some textures could not be loaded.",
       "This may be an installation problem.  Run the installer/updater again to get these "
       "missing textures."},
  };
  frame_at(0);
  // t keeps rising across cases, so the program clock never goes back.
  double t = 0;
  for (const auto& c : cases) {
    tman().*c.flag = true;
    set_top_window(998);
    EXPECT_EQ(printed_by_frame_at(*this, t += 0.1), "");
    EXPECT_TRUE(tman().*c.flag) << "kept while a dialog is up";
    set_top_window(0);
    const std::string expected = std::string("Skybase Error:\n") + c.headline + "\n\n" + c.second +
                                 "\n\nPlease see the log.txt file for a detailed list of missing "
                                 "files.\n\n\n\nSorry.\n";
    EXPECT_EQ(printed_by_frame_at(*this, t += 0.1), expected);
    EXPECT_FALSE(tman().*c.flag);
    EXPECT_EQ(printed_by_frame_at(*this, t += 0.1), "");
  }
}

// The press is seen at 1.0; held_long is still false 0.2 s later and true 0.3 s later, and both
// held flags drop with the release.
TEST_F(FrameTest, ClickTimingHeldLong) {
  frame_at(0);
  xtest_button(1, true);
  frame_at(1.0);
  EXPECT_TRUE(input().held);
  EXPECT_FALSE(input().double_press);
  frame_at(1.2);
  EXPECT_FALSE(input().held_long);
  frame_at(1.3);
  EXPECT_TRUE(input().held_long);
  xtest_button(1, false);
  frame_at(1.4);
  EXPECT_FALSE(input().held);
  EXPECT_FALSE(input().held_long);
}

// Presses seen at 2.0 and 2.2 are 0.2 s apart and count as a double press; the next, seen at 2.5,
// is 0.3 s after and does not.
TEST_F(FrameTest, DoublePressWithinAQuarterSecond) {
  frame_at(0);
  frame_at(2.0);
  xtest_click();
  frame_at(2.0);
  xtest_click();
  frame_at(2.2);
  EXPECT_TRUE(input().double_press);
  xtest_click();
  frame_at(2.5);
  EXPECT_FALSE(input().double_press);
}

TEST_F(FrameTest, PulseColoursFollowTheProgramClock) {
  frame_at(0);
  frame_at(0.123);
  // With t = 0.123, sin(2.46) is about 0.63, so the pulse is about 0.889; for any t it stays
  // between 0.4 and 1.0.
  const float p = 0.7f + 0.3f * std::sin(20 * 0.123f);
  EXPECT_NEAR(frame_state().pulse, p, 1e-5);
  struct Case {
    int number;
    float r, g, b;
  } cases[] = {{79, p, p, p},
               {80, p, 0.5f * p, 0},
               {81, p, 0.3f * p, 0.3f * p},
               {82, 0.3f * p, 0.3f * p, p},
               {83, 0.2f * p, 0.8f * p, 0.2f * p},
               {84, 0.7f * p, 0.7f * p, 0.2f * p}};
  // Colours 79 to 84 are fixed tints scaled by the pulse, e.g. 80 is (p, 0.5p, 0).
  for (const Case& c : cases) {
    const Rgb got = colour(c.number);
    EXPECT_NEAR(got.r, c.r, 1e-5) << c.number;
    EXPECT_NEAR(got.g, c.g, 1e-5) << c.number;
    EXPECT_NEAR(got.b, c.b, 1e-5) << c.number;
  }
}

// Box height grows with text length, 60 at 40 characters up to 300 at 1400. The mouse at (500,
// 400) puts the box at (85, 415); x stops at 10 near the left and at 614 to the right, and y at
// 688 near the top.
TEST_F(FrameTest, TooltipBoxHeightAndPlace) {
  set_top_window(0);
  struct Case {
    const char* label;
    std::size_t length;
    float mouse_x, mouse_y;
    float x, y, height;
  } cases[] = {
      {"40 characters: the smallest box", 40, 500, 400, 85, 415, 60},
      {"500 characters", 500, 500, 400, 85, 415, 120},
      {"1400 characters: the largest box", 1400, 500, 400, 85, 415, 300},
      {"near the left and top edges", 40, 100, 700, 10, 688, 60},
      {"near the right edge", 40, 1020, 10, 605, 25, 60},
      {"beyond the right edge", 40, 1100, 10, 614, 25, 60},
  };
  for (const Case& c : cases) {
    const TooltipBox box = tooltip_box(c.length, c.mouse_x, c.mouse_y);
    EXPECT_EQ(box.x, c.x) << c.label;
    EXPECT_EQ(box.y, c.y) << c.label;
    EXPECT_EQ(box.height, c.height) << c.label;
  }
  // The limits hold in window coordinates and come back relative to the layout origin: 10 - 162
  // and 10 - 311.
  set_top_window(997);  // origin (162, 311): the box stays inside the window, not the layout
  const TooltipBox box = tooltip_box(40, -100, -400);
  EXPECT_EQ(box.x, 10 - 162);
  EXPECT_EQ(box.y, 10 - 311);
}

TEST_F(FrameTest, TooltipAppearsAfterOneSecondAtRest) {
  // The routine clears the picture and sets the help text on every frame, since the help text is
  // emptied after each frame.
  set_frame_routine([] {
    clear_to_black();
    set_help_text("What this control does, in a sentence or two.");
  });
  // The tooltip box lies left of and above the mouse at (500, 400): x 75 .. 495, y 405 .. 485.
  auto tooltip_pixels = [] {
    const Frame& f = last_swapped;
    long lit = 0;
    // Only pixels well inside the box count, and only where the channels sum above 60, so the
    // black background never counts.
    for (int y = 410; y < 480; ++y)
      for (int x = 80; x < 490; ++x)
        if (f.at(x, y)[0] + f.at(x, y)[1] + f.at(x, y)[2] > 60) ++lit;
    return lit;
  };
  frame_at(0);
  frame_at(0.9);
  EXPECT_EQ(tooltip_pixels(), 0) << "the mouse rested 0.9 s";
  // The tooltip needs the mouse at rest for more than 0.9 s; 1.1 s is enough.
  frame_at(1.1);
  EXPECT_GT(tooltip_pixels(), 1000) << "the mouse rested 1.1 s";
  EXPECT_EQ(frame_state().help_text, "") << "emptied every frame";
  // One pixel of motion ends the rest and hides the tooltip on the next frame.
  xtest_move(501, 400);
  frame_at(1.2);
  EXPECT_EQ(tooltip_pixels(), 0) << "moved";
}

// Ten seconds still on the main screen hides the cursor; a move of 0.4 keeps it hidden, a move of
// 2 shows it, and a dialog keeps it shown even at 30 s.
TEST_F(FrameTest, CursorHidesAfterTenSecondsStillOnTheMainScreen) {
  frame_at(0);
  frame_at(9.9);
  EXPECT_FALSE(frame_state().cursor_hidden);
  frame_at(10.1);
  EXPECT_TRUE(frame_state().cursor_hidden);
  xtest_move(500.4f, 400);
  frame_at(10.2);
  EXPECT_TRUE(frame_state().cursor_hidden) << "less than half a unit";
  xtest_move(502, 400);
  frame_at(10.3);
  EXPECT_FALSE(frame_state().cursor_hidden) << "moved";

  set_top_window(997);
  frame_at(30);
  EXPECT_FALSE(frame_state().cursor_hidden) << "dialogs keep the cursor";
}

// show_progress draws nothing until some top window, even top_window_none, has been set; after
// that one call lights the message rows, the host name rows and the bar in rows 8 to 22.
TEST_F(FrameTest, ProgressScreenDrawsOnlyOnceAScreenIsSelected) {
  clear_to_black();
  show_progress("Will init plugins.");
  EXPECT_EQ(frame_state().progress_calls, 0) << "no top window selected yet";
  set_top_window(top_window_none);
  clear_to_black();
  show_progress("Starting application.");
  const Frame& f = last_swapped;
  auto lit_in = [&](int x0, int y0, int x1, int y1) {
    long lit = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (f.at(x, y)[0] + f.at(x, y)[1] + f.at(x, y)[2] > 30) ++lit;
    return lit;
  };
  EXPECT_GT(lit_in(22, 55, 200, 72), 20) << "the message";
  EXPECT_GT(lit_in(22, 205, 200, 222), 20) << "the host name";
  EXPECT_GT(lit_in(8, 8, 1016, 22), 1000) << "the progress bar";
  EXPECT_EQ(frame_state().progress_calls, 1);
}

// A pipe standing for a download's socket: readable once a byte is written into it.
struct PipeSource {
  // Read end first, write end second, as pipe fills them.
  int fds[2] = {-1, -1};
  int consulted = 0;
  int shorten_to_ms = 1000;  // what the source lowers the wait to
  PipeSource() { EXPECT_EQ(pipe(fds), 0); }
  ~PipeSource() {
    close(fds[0]);
    close(fds[1]);
  }
  void make_ready() { ASSERT_EQ(write(fds[1], "x", 1), 1); }
  void install() {
    // Each call counts itself, sets the wait it asks for, and fills at most one entry with the
    // read end, returning how many it filled, 0 when there is no room.
    set_wait_sources([this](pollfd* out, int capacity, int& timeout_ms) {
      ++consulted;
      timeout_ms = shorten_to_ms;
      if (capacity < 1) return 0;
      out[0] = pollfd{fds[0], POLLIN, 0};
      return 1;
    });
  }
};

// Entry 0 is always the X connection. Only the main screen consults the sources: the wait is the
// smaller of 16 ms and what the source asks, never below 0, and 0 with use_max_cpu; dialogs wait
// on X alone, for 16 ms or 160 ms under alert 995.
TEST_F(FrameTest, WaitCoversTheSourcesOnlyOnTheMainScreen) {
  PipeSource source;
  struct Case {
    const char* label;
    int top_window;
    int use_max_cpu;
    bool sources;
    int shorten_to_ms;
    int timeout_ms;
    int count;
  } cases[] = {
      {"main screen, no sources: the X connection for 16 ms", 0, 0, false, 0, 16, 1},
      {"main screen with a source", 0, 0, true, 16, 16, 2},
      {"a source shortens the wait", 0, 0, true, 6, 6, 2},
      {"but never lengthens it", 0, 0, true, 40, 16, 2},
      {"nor makes it negative", 0, 0, true, -5, 0, 2},
      {"_use_max_cpu with a source: no wait", 0, 1, true, 16, 0, 2},
      {"alert up: the X connection for 160 ms", 995, 0, true, 6, 160, 1},
      {"modified-file question up", 997, 0, true, 6, 16, 1},
      {"terms window up", 1, 0, true, 6, 16, 1},
  };
  const int x_connection = ConnectionNumber(window_state().display);
  for (const Case& c : cases) {
    // Cleared every case so the sourceless cases run with no callback installed.
    set_wait_sources(nullptr);
    if (c.sources) source.install();
    source.shorten_to_ms = c.shorten_to_ms;
    set_top_window(c.top_window);
    frame_state().use_max_cpu = c.use_max_cpu;
    const int consulted_before = source.consulted;
    const FrameWait wait = plan_frame_wait();
    EXPECT_EQ(wait.timeout_ms, c.timeout_ms) << c.label;
    ASSERT_EQ(wait.count, c.count) << c.label;
    EXPECT_EQ(wait.fds[0].fd, x_connection) << c.label;
    EXPECT_EQ(wait.fds[0].events, POLLIN) << c.label;
    if (c.count == 2) {
      EXPECT_EQ(wait.fds[1].fd, source.fds[0]) << c.label;
    } else {
      // A dialog must not even call the source's callback.
      EXPECT_EQ(source.consulted, consulted_before) << c.label << ": not even asked";
    }
  }
}

TEST_F(FrameTest, AReadySourceEndsTheWaitLongBeforeItsTimeout) {
  PipeSource source;
  source.install();
  set_top_window(0);
  source.make_ready();
  FrameWait wait = plan_frame_wait();
  // A 10 s timeout makes a slow return stand out against the 5 s bound.
  wait.timeout_ms = 10000;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_GE(wait_for_frame(wait), 1);
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(waited, 5.0) << "the wait ran to its 10 s timeout";
  EXPECT_TRUE(wait.fds[1].revents & POLLIN);

  // The frame's routine takes what woke it, as the installer's slice reads its sockets; the
  // source is then quiet again.
  set_frame_routine([&] {
    char byte = 0;
    EXPECT_EQ(read(source.fds[0], &byte, 1), 1);
  });
  frame_at(0);
  FrameWait after = plan_frame_wait();
  after.timeout_ms = 0;
  wait_for_frame(after);
  EXPECT_EQ(after.fds[1].revents, 0);
}

}  // namespace
