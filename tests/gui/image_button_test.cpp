// The picture button: a click anywhere inside counts whether or not it hovers, and the hovered
// and pressed looks come from the artwork's rows below the normal one.
#include "gui/image_button.h"

#include <gtest/gtest.h>

#include "gl_test_window.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "tex/builtin_images.h"

namespace {

// Tests image_button, which draws a button from the skin artwork and returns whether it was
// clicked. The click cases set the mouse and press flags directly after reset_frame_state. They
// show that the button at 10, 78 spanning 126 by 22 takes clicks from x 10 to 136 and y 78 to 100,
// both edges included. main installs SkinnedWindowEnvironment, so the window and built-in textures
// exist before any test.
TEST(ImageButton, ClickedInsideItsRectangle) {
  struct Case {
    const char* label;
    float mx, my;
    bool click, hover, clicked;
  } cases[] = {
      {"click inside", 20, 85, true, true, true},
      {"click inside without hover", 20, 85, true, false, true},
      {"left and bottom edges count", 10, 78, true, true, true},
      {"right and top edges count", 136, 100, true, true, true},
      {"click outside", 137, 85, true, true, false},
      {"no click", 20, 85, false, true, false},
  };
  for (const Case& c : cases) {
    reset_frame_state();
    input().mouse_x = c.mx;
    input().mouse_y = c.my;
    input().went_down = c.click;
    EXPECT_EQ(image_button(10, 78, 513, 166, 126, 22, c.hover, tint_green), c.clicked) << c.label;
  }
}

TEST(ImageButton, HoveredAndPressedLooksDiffer) {
  const auto drawn = [](float mx, bool held) {
    reset_frame_state();
    input().mouse_x = mx;
    input().mouse_y = 85;
    input().held = held;
    clear_to_black();
    image_button(10, 78, 513, 166, 126, 22, true, tint_none);
    const Frame f = read_frame();
    std::vector<std::uint8_t> pixels;
    // Only the button's own rectangle is compared, and only RGB, so differences elsewhere in the
    // frame or in alpha do not count.
    for (int y = 78; y < 100; ++y)
      for (int x = 10; x < 136; ++x) pixels.insert(pixels.end(), f.at(x, y), f.at(x, y) + 3);
    return pixels;
  };
  // x 500 lies outside the button and gives the normal look; x 20 is inside it.
  const auto normal = drawn(500, false), hovered = drawn(20, false), pressed = drawn(20, true);
  EXPECT_NE(normal, hovered);
  EXPECT_NE(hovered, pressed);
  EXPECT_NE(normal, pressed);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SkinnedWindowEnvironment);
  return RUN_ALL_TESTS();
}
