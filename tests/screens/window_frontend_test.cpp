// The window front end: the scan's progress panel is one complete frame on the screen per call,
// at most 30 a second, and its bar follows the position. The question and the terms have tests of their own.
#include "installer/screens/window_frontend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/clock.h"
#include "gui/gl_test_window.h"
#include "gui/colours.h"
#include "tex/builtin_images.h"
#include "tex/texture_manager.h"

namespace {

class WindowFrontendTest : public ::testing::Test {
 protected:
  // Builds the built-in images and the palette the panel draws with, then sets the draw offset to
  // zero so that the pixel positions read below are plain window coordinates.
  void SetUp() override {
    make_builtin_images();
    sample_interface_palette(scratch_pixels(), 512);
    draw_context().ox = draw_context().oy = 0;
  }
  // Unhooks the recorder so that frames drawn after this test are not added to the shared list.
  void TearDown() override { draw_context().frame_mark = nullptr; }

  // The frames the calls swapped onto the screen, taken just before each swap.
  static std::vector<Frame>& swapped() {
    // One list shared by every test, so each test clears it before it draws.
    static std::vector<Frame> frames;
    return frames;
  }
  static void keep_swapped(const char* mark) {
    // Only the "sb1" mark records a frame; every other mark is ignored.
    if (std::string(mark) == "sb1") swapped().push_back(read_frame());
  }
};

TEST_F(WindowFrontendTest, ProgressFractionKeepsWithinTheBar) {
  // The fraction runs from 0.04 to 1.0 rather than 0 to 1. For example, halfway gives 0.04 + 0.96
  // × 0.5 = 0.52. Positions outside the range are clamped to the ends, and an empty range counts
  // as halfway.
  struct Case {
    const char* label;
    float start, position, end, fraction;
  } cases[] = {
      {"empty range", 5, 5, 5, 0.52f},      {"at the start", 0, 0, 100, 0.04f},
      {"halfway", 0, 50, 100, 0.52f},       {"at the end", 0, 100, 100, 1.0f},
      {"past the end", 0, 150, 100, 1.0f},  {"before the start", 10, 0, 100, 0.04f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(progress_panel_fraction(c.start, c.position, c.end), c.fraction) << c.label;
}

TEST_F(WindowFrontendTest, EachCallPutsOneFrameOnTheScreen) {
  // The panel is 512 by 138 and centred in the window. The sampled bar pixel sits 35 up and 430
  // across from the panel's corner, which is far enough along that the fill only covers it in the
  // later frame.
  const int x0 = (window_state().window_width - 512) / 2;
  const int y0 = (window_state().window_height - 138) / 2;
  const int bar_y = y0 + 35, late = x0 + 30 + 400;
  auto bar_pixel = [&](const Frame& f) {
    const std::uint8_t* p = f.at(late, bar_y);
    return std::vector<std::uint8_t>(p, p + 3);
  };
  auto background_pixel = [&](const Frame& f) {
    const std::uint8_t* p = f.at(20, 20);
    return std::vector<std::uint8_t>(p, p + 3);
  };
  // A black window before drawing means a non-black pixel at (20, 20) must come from the
  // background picture.
  clear_to_black();
  swapped().clear();
  draw_context().frame_mark = keep_swapped;
  window_frontend().progress_panel(0, 50, 100, panel_examining, "Scanning directory text file", "Resources/a.txt");
  window_frontend().progress_panel(0, 100, 100, panel_examining, "Scanning directory text file", "Resources/a.txt");
  // This is an assert, so the two indexed reads below never run past the list.
  ASSERT_EQ(swapped().size(), 2u) << "one swap per call";
  const Frame& half = swapped()[0];
  const Frame& full = swapped()[1];
  EXPECT_NE(bar_pixel(half), bar_pixel(full)) << "the fill reaches further at the end";
  EXPECT_NE(background_pixel(half), std::vector<std::uint8_t>({0, 0, 0}))
      << "the background picture covers the window";
}

TEST_F(WindowFrontendTest, PanelsComeAtMostThirtyASecondButPassEndsAndChangesAlways) {
  struct Case {
    const char* label;
    double seconds;
    float position;
    PanelState state;
    const char* line1;
    bool drawn;
  } cases[] = {
      {"a new first line", 1.000, 10, panel_reading, "Reading the list", true},
      {"10 ms later", 1.010, 20, panel_reading, "Reading the list", false},
      {"30 ms after the last drawn", 1.030, 30, panel_reading, "Reading the list", false},
      {"34 ms after the last drawn", 1.034, 40, panel_reading, "Reading the list", true},
      {"the pass's end, 1 ms later", 1.035, 100, panel_reading, "Reading the list", true},
      {"the next state, 1 ms later", 1.036, 0, panel_examining, "Reading the list", true},
      {"the same state, 1 ms later", 1.037, 1, panel_examining, "Reading the list", false},
      {"another first line, 1 ms later", 1.038, 1, panel_examining, "Examining", true},
  };
  draw_context().frame_mark = keep_swapped;
  for (const Case& c : cases) {
    // The clock is set in microseconds, so 1.034 s becomes 1034000.
    clock_set_override(true, std::uint64_t(c.seconds * 1e6));
    swapped().clear();
    window_frontend().progress_panel(0, c.position, 100, c.state, c.line1, "Resources/a.txt");
    EXPECT_EQ(swapped().size(), c.drawn ? 1u : 0u) << c.label;
  }
  // Restores the real clock so that later tests are not throttled against a fixed time.
  clock_set_override(false);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GlWindowEnvironment);
  return RUN_ALL_TESTS();
}
