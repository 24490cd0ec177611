// The main screen read back from the frame: the status line's colour for each kind of state, the
// progress bar's fill edges, the globe turning only while installing, the Install button red and
// inert when it cannot be used, the Store button handing its page to the front end, and what the
// frame's wait wakes on.
#include "installer/screens/main_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <string>

#include "app/clock.h"
#include "gui/colours.h"
#include "gui/frame.h"
#include "gui/gl_test_window.h"
#include "gui/image_button.h"
#include "gui/input.h"
#include "installer/context.h"
#include "installer/executor.h"
#include "installer/frontend.h"
#include "installer/phases.h"
#include "installer/session.h"
#include "support/installer_state.h"
#include "support/recording_frontend.h"
#include "tex/builtin_images.h"

namespace {

// A layout rectangle read back from the frame: RGBA bytes, bottom row first.
struct Region {
  int x, y, w, h;
  std::vector<std::uint8_t> pixels;
  // Equality compares only the pixel bytes, so two regions read from different places still
  // compare equal when they show the same thing.
  bool operator==(const Region& other) const { return pixels == other.pixels; }
};

// Reads rows from the bottom of the rectangle upward, shifting each layout coordinate by the draw
// context's origin to reach the frame's pixel, and keeps all four bytes of every pixel.
Region read_region(int x, int y, int w, int h) {
  const Frame f = read_frame();
  const DrawContext& d = draw_context();
  Region r{x, y, w, h, {}};
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const std::uint8_t* p = f.at(int(x + d.ox) + col, int(y + d.oy) + row);
      r.pixels.insert(r.pixels.end(), p, p + 4);
    }
  return r;
}

// Pixels of `r` within a few steps of colour `number`.
int pixels_of_colour(const Region& r, int number) {
  // The palette entry's float channels are truncated to 0–255, and alpha is skipped by stepping
  // four bytes at a time.
  const Rgb c = colour(number);
  const int want[3] = {int(c.r * 255), int(c.g * 255), int(c.b * 255)};
  int count = 0;
  for (std::size_t i = 0; i < r.pixels.size(); i += 4) {
    bool near = true;
    // A channel matches within 6: a wanted 255 accepts 250 but not 248, and all three channels
    // must match for the pixel to count.
    for (int k = 0; k < 3; ++k) near = near && std::abs(r.pixels[i + k] - want[k]) <= 6;
    count += near;
  }
  return count;
}

class MainScreen : public ::testing::Test {
 protected:
  // The mouse starts at -100 so that no button counts as hovered, and the clock is pinned at zero
  // so frame timing depends only on the overrides each test sets.
  void SetUp() override {
    reset_frame_state();
    set_top_window(top_window_main);
    reset_installer_context();
    // Frontend calls such as showing the terms or opening a page are recorded on front_, where the
    // tests read them back.
    register_frontend(&front_, nullptr);
    clear_frame_input_flags();
    input().mouse_x = input().mouse_y = -100;
    input().held = false;
    clock_reset();
    clock_set_override(true, 0);
  }
  // Undoes SetUp: the clock override goes off and the frontend is unregistered before the context
  // is reset.
  void TearDown() override {
    clock_set_override(false);
    clock_reset();
    register_frontend(nullptr, nullptr);
    reset_installer_context();
  }

  test_support::RecordingFrontend front_;
};

// Only an installing run with no open frontend call offers a wait source, and then the 16 ms wait
// drops to 6 ms; every other case leaves both the count and the timeout untouched.
TEST_F(MainScreen, WaitSourcesOnlyWhileTheExecutorSlicesThisFrame) {
  struct Case {
    const char* label;
    RunState state;
    int open_frontend_calls;
    int count;
    int timeout_ms;  // the frame's 16 ms wait after the sources
  } cases[] = {
      {"idle", run_idle, 0, 0, 16},
      {"installing: an expansion's end (no download busy), the wait giving way to the slice",
       run_installing, 0, 1, 6},
      {"installing under an open question", run_installing, 1, 0, 16},
      {"ended", run_ended, 0, 0, 16},
  };
  for (const Case& c : cases) {
    test_support::enter_run_state(c.state);
    installer().open_frontend_calls = c.open_frontend_calls;
    pollfd fds[8];
    int timeout_ms = 16;
    // The capacity of 8 and the timeout are passed in; the call returns how many entries it filled
    // and may lower the timeout in place.
    ASSERT_EQ(download_wait_sources(fds, 8, timeout_ms), c.count) << c.label;
    EXPECT_EQ(timeout_ms, c.timeout_ms) << c.label;
    if (c.count > 0) {
      EXPECT_EQ(fds[0].fd, payload_job_wakeup_fd()) << c.label;
      EXPECT_EQ(fds[0].events, POLLIN) << c.label;
      int unused = 16;
      // With no room in the array the call adds nothing, even in the state that would otherwise
      // add the wakeup descriptor.
      EXPECT_EQ(download_wait_sources(fds, 0, unused), 0) << c.label << ": no room";
    }
  }
  // Puts the count back to zero after the cases set it.
  installer().open_frontend_calls = 0;
}

TEST_F(MainScreen, StatusLineTakesTheColourOfItsRow) {
  // Saturated stand-ins, so the text's pixels tell the three colours apart from the artwork.
  const Rgb saved[3] = {colour(1), colour(13), colour(46)};
  set_colour(1, 1, 0, 1);
  set_colour(13, 0, 1, 1);
  set_colour(46, 1, 1, 0);
  struct Case {
    const char* label;
    void (*enter)();
    int colour;
  } cases[] = {
      {"no servers", [] { session().server_count = 0; }, 1},
      {"installing",
       [] {
         session().server_count = 1;
         test_support::enter_state(phase_planned, run_installing);
       },
       46},
      {"no release",
       [] {
         session().server_count = 1;
         test_support::enter_phase(phase_no_release);
       },
       1},
      {"complete",
       [] {
         session().server_count = 1;
         session().stream_state.install_complete = true;
       },
       13},
  };
  for (const Case& c : cases) {
    reset_installer_context();
    c.enter();
    clear_to_black();
    draw_screen_overview();
    const Region status = read_region(154, 612, 700, 16);
    // The status text must show more than 20 pixels of its own row's colour and none of the other
    // two.
    EXPECT_GT(pixels_of_colour(status, c.colour), 20) << c.label;
    for (int other : {1, 13, 46})
      if (other != c.colour) {
        EXPECT_EQ(pixels_of_colour(status, other), 0) << c.label;
      }
  }
  set_colour(1, saved[0].r, saved[0].g, saved[0].b);
  set_colour(13, saved[1].r, saved[1].g, saved[1].b);
  set_colour(46, saved[2].r, saved[2].g, saved[2].b);
}

TEST_F(MainScreen, ProgressFillCoversFromTheTroughStartOnEvenEdges) {
  session().server_count = 1;
  test_support::enter_state(phase_planned, run_installing);
  // Draws only the bottom part over black and reads the single full-width row at y 15 that crosses
  // the bar.
  auto bar_row = [](float fraction) {
    session().shown_fraction = fraction;
    clear_to_black();
    draw_screen_bottom();
    return read_region(0, 15, 1024, 1);
  };
  const Region empty = bar_row(0);
  for (float fraction : {0.03f, 0.25f, 0.5f, 0.777f, 1.0f}) {
    // The trough starts at 132 and is 884 wide: at 0.25 the fill should end near 132 + 221 = 353.
    const int right = int(132 + 884 * fraction);
    const ProgressFill fill = progress_fill(fraction);
    // The fill's centre falls on an even column and its width on a multiple of four, with both
    // ends within 2 of the trough's start and of `right`.
    EXPECT_EQ(int(fill.centre_x) % 2, 0) << fraction;
    EXPECT_EQ(int(fill.width) % 4, 0) << fraction;
    EXPECT_NEAR(fill.centre_x - fill.width / 2, 132, 2) << fraction;
    EXPECT_NEAR(fill.centre_x + fill.width / 2, right, 2) << fraction;

    // The columns the fill changed lie inside its span and reach close to both ends.
    const Region row = bar_row(fraction);
    int first = -1, last = -1;
    for (int x = 0; x < 1024; ++x)
      if (std::memcmp(&row.pixels[x * 4], &empty.pixels[x * 4], 3) != 0) {
        if (first < 0) first = x;
        last = x;
      }
    ASSERT_GE(first, 0) << fraction;
    EXPECT_GE(first, fill.centre_x - fill.width / 2) << fraction;
    EXPECT_LT(last, fill.centre_x + fill.width / 2) << fraction;
    // The changed columns must start within 8 of the trough's start and end within 8 of the
    // expected right edge.
    EXPECT_LE(first, 132 + 8) << fraction;
    EXPECT_GE(last, right - 8) << fraction;
  }
  // A fraction of 0.02 draws nothing, and neither does any fraction once the run has ended.
  EXPECT_EQ(bar_row(0.02f), empty) << "no fill at 2 percent or less";
  test_support::enter_run_state(run_ended);
  EXPECT_EQ(bar_row(0.5f), empty) << "no fill once the run has ended";
}

TEST_F(MainScreen, GlobeTurnsOnTheTenthSecondTickOnlyWhileInstalling) {
  session().server_count = 1;
  test_support::enter_phase(phase_planned);
  auto globe_drawn = [] {
    clear_to_black();
    draw_screen_overview();
    return read_region(29, 608, 64, 64);
  };
  // The globe sits on the corner picture.
  auto globe_frame = [](int frame) {
    clear_to_black();
    // The corner picture is drawn first, so the reference globe has the same backdrop as the real
    // screen.
    image_button(0, 595, 644, 33, 128, 86, false, tint_none);
    draw_globe(29, 608, frame);
    return read_region(29, 608, 64, 64);
  };
  // Frames 40 ms apart: the tick comes every third frame.
  std::uint64_t now = 0;
  // Six idle frames, 40 ms apart, leave the globe on cell 21.
  for (int i = 0; i < 6; ++i) {
    now += 40000;
    clock_set_override(true, now);
    clock_frame(top_window_main);
    frame_screen_values();
    EXPECT_EQ(session().spinner_frame, 21) << "idle frame " << i;
  }
  EXPECT_EQ(globe_drawn(), globe_frame(21));

  test_support::enter_run_state(run_installing);
  int steps = 0, previous = session().spinner_frame;
  bool wrapped = false;
  // 60 frames of 40 ms make 2.4 s; with a tick every 120 ms that is 20 steps, each one cell
  // forward through 8..23, with 23 going back to 8.
  for (int i = 0; i < 60; ++i) {
    now += 40000;
    clock_set_override(true, now);
    clock_frame(top_window_main);
    frame_screen_values();
    const int frame = session().spinner_frame;
    if (frame != previous) {
      ++steps;
      if (previous >= 8) {
        EXPECT_EQ(frame, previous == 23 ? 8 : previous + 1) << "frame " << i;
      }
      wrapped = wrapped || (previous == 23 && frame == 8);
    }
    EXPECT_GE(frame, 8);
    EXPECT_LE(frame, 23);
    previous = frame;
  }
  EXPECT_EQ(steps, 20) << "one step per tick, a tick every 120 ms over 2.4 s";
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(globe_drawn(), globe_frame(session().spinner_frame));
  EXPECT_NE(globe_frame(8), globe_frame(9)) << "the cells differ, so the comparison means something";
}

// Frames repeat the last one almost everywhere: an idle main screen is drawn again nowhere, and a
// step of the progress bar and the globe only around what moved.
TEST_F(MainScreen, RepeatedFramesAreDrawnAgainOnlyWhereTheyChange) {
  session().server_count = 1;
  test_support::enter_phase(phase_planned);
  const auto frame = [] {
    draw_screen_background();
    draw_screen_overview();
    screen_buttons();
    draw_screen_bottom();
    end_frame();
    return draw_recorder();
  };
  // The whole 1024 by 768 window, the count a frame drawn in full reports.
  constexpr long window_pixels = 1024L * 768;
  set_back_buffer_kept(false);
  EXPECT_EQ(frame().pixels_redrawn, window_pixels) << "the first frame is drawn whole";
  // The second frame, drawn from an unchanged session, must redraw no box at all.
  EXPECT_EQ(frame().boxes_redrawn, 0) << "an idle frame that repeats the last";

  test_support::enter_run_state(run_installing);
  session().shown_fraction = 0.30f;
  session().spinner_frame = 8;
  frame();
  session().shown_fraction = 0.31f;
  session().spinner_frame = 9;
  // Moving the bar by one percent and the globe by one cell must redraw at least two separate
  // boxes covering under a twentieth of the window, under 39,322 pixels.
  const DrawRecorder& step = frame();
  EXPECT_GE(step.boxes_redrawn, 2) << "the bar and the globe, apart";
  EXPECT_LT(step.pixels_redrawn, window_pixels / 20);
}

TEST_F(MainScreen, DisabledInstallIsRedWithoutHoverAndIgnoresClicks) {
  const ScreenRect& r = install_button_rect;
  // The button's artwork is taken from the image at 640,166, with hover and tint chosen by the
  // caller, to give the expected look.
  auto reference = [&r](bool hover, int tint) {
    clear_to_black();
    image_button(r.x, r.y, 640, 166, r.w, r.h, hover, tint);
    return read_region(int(r.x), int(r.y), int(r.w), int(r.h));
  };
  struct Case {
    const char* label;
    float install_kb;
    // Install is disabled either because there is nothing to install (zero kB) or because the
    // install is not allowed (it does not fit).
    int install_allowed;
  } cases[] = {
      {"nothing to install", 0, 1},
      {"does not fit on the drive", 1500000, 0},
  };
  for (const Case& c : cases) {
    reset_installer_context();
    session().server_count = 1;
    test_support::enter_phase(phase_planned);
    session().install_kb_total = c.install_kb;
    session().install_allowed = c.install_allowed;
    ASSERT_FALSE(install_enabled()) << c.label;

    // The mouse is pressed inside the button on this frame, which would both hover and click an
    // enabled button.
    input().mouse_x = r.x + 20;
    input().mouse_y = r.y + 10;
    input().held = true;
    input().went_down = true;
    const Region red = reference(false, tint_red);
    clear_to_black();
    screen_buttons();
    EXPECT_EQ(read_region(int(r.x), int(r.y), int(r.w), int(r.h)), red) << c.label;
    // The hovered image must differ from the plain one, or the equality above would not show that
    // hover was suppressed.
    EXPECT_NE(red, reference(true, tint_red)) << "hover would show under a held mouse";
    EXPECT_EQ(front_.terms_shown, 0) << c.label;
    EXPECT_EQ(session().run_state, run_idle) << c.label;
    EXPECT_EQ(installer().outcome, RunOutcome::none) << c.label;
  }
}

TEST_F(MainScreen, StoreButtonOpensTheStorePage) {
  // With no servers at all, the Store button still hands its page to the frontend.
  session().server_count = 0;
  input().mouse_x = store_button_rect.x + 10;
  input().mouse_y = store_button_rect.y + 10;
  input().went_down = true;
  screen_buttons();
  ASSERT_EQ(front_.pages.size(), 1u);
  EXPECT_EQ(front_.pages[0], store_page_address());
  // The page's address must begin with "http".
  EXPECT_EQ(std::string(store_page_address()).rfind("http", 0), 0u);
}

}  // namespace

// The skinned window environment provides the window and frame that every read_region call reads
// back.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SkinnedWindowEnvironment);
  return RUN_ALL_TESTS();
}
