// Where glyphs land on a real frame. Measuring, wrapping, label layout and the alert for an unknown
// character set need no display: text_layout_test.cpp.
#include "gui/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gl_test_window.h"
#include "gui/font_widths.h"
#include "tex/texture_manager.h"

namespace {

// A skin whose glyph cells are solid white, so every drawn glyph shows as its full 14 x 15 cell.
void load_solid_glyph_skin() {
  std::uint8_t* scratch = scratch_pixels();
  std::memset(scratch, 0, 512 * 512 * 4);
  for (int y = 0; y < font_cell_height * font_grid_rows; ++y)
    for (int x = 0; x < font_cell_width * font_grid_columns; ++x)
      std::memset(scratch + (y * 512 + x) * 4, 255, 4);
  // The blank cell stays transparent, as the real font's space does.
  for (int y = 0; y < font_cell_height; ++y) std::memset(scratch + y * 512 * 4, 0, font_cell_width * 4);
  set_scratch_size(512, 512);
  ASSERT_EQ(load_tex(4, t_gui_skin, 0x502, 100, "scratch_array:test glyphs"), t_gui_skin);
}

class TextFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    load_solid_glyph_skin();
    draw_context().ox = draw_context().oy = 0;
    clear_to_black();
  }
};

TEST_F(TextFrame, GlyphsLandOnRoundedPixels) {
  struct Case {
    const char* label;
    float x, y;
    std::string text;
    int alignment;
    int left, bottom, right;
  } cases[] = {
      // Pen (round(x), round(y - 2)); the cell's bottom is 4 below the pen.
      {"whole pixels", 10, 20, "I", align_left, 10, 14, 24},
      {"halves round up", 10.5f, 20.5f, "I", align_left, 11, 15, 25},
      {"below half rounds down", 10.4f, 20.4f, "I", align_left, 10, 14, 24},
      // "Hi" is 11 wide: centred at 100 the first glyph starts at 94.5, drawn at 94.
      {"centred Hi", 100, 20, "Hi", align_centre, 94, 14, 94 + 8 + 14},
      {"right aligned Hi", 100, 20, "Hi", align_right, 89, 14, 89 + 8 + 14},
  };
  for (const Case& c : cases) {
    clear_to_black();
    EXPECT_EQ(draw_string(0, c.x, c.y, c.text, wrap_none, charset_proportional, c.alignment),
              std::round(c.y - 2) + 2)
        << c.label;
    const Frame::Box box = read_frame().lit_box();
    EXPECT_EQ(box.left, c.left) << c.label;
    EXPECT_EQ(box.bottom, c.bottom) << c.label;
    EXPECT_EQ(box.right, c.right) << c.label;
    EXPECT_EQ(box.top, c.bottom + 15) << c.label;
  }
}

TEST_F(TextFrame, WrappedTextReturnsTheLineBelow) {
  const std::string text = "The installer fetches the server list. Then it reads the manifest.";
  const size_t lines = wrap_lines(text, 150, charset_proportional).size();
  ASSERT_EQ(lines, 3u);
  EXPECT_EQ(draw_string(0, 20, 300, text, 150, charset_proportional, align_left), 300 - 10.0f * lines);
  // The unwrapped form ignores newlines and returns the given y.
  clear_to_black();
  EXPECT_EQ(draw_string(0, 20, 300, "one\ntwo", wrap_none, charset_proportional, align_left), 300);
  const Frame::Box box = read_frame().lit_box();
  EXPECT_EQ(box.top - box.bottom, 15) << "one line only";
}

TEST_F(TextFrame, LayoutOriginShiftsText) {
  draw_context().ox = 112;
  draw_context().oy = 84;
  draw_string(0, 10, 20, "I", wrap_none, charset_proportional, align_left);
  const Frame::Box box = read_frame().lit_box();
  EXPECT_EQ(box.left, 122);
  EXPECT_EQ(box.bottom, 98);
  draw_context().ox = draw_context().oy = 0;
}

TEST_F(TextFrame, DoubleQuoteDrawsNothing) {
  draw_string(0, 10, 20, "\"\"\"", wrap_none, charset_proportional, align_left);
  EXPECT_EQ(read_frame().lit_box().count, 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GlWindowEnvironment);
  return RUN_ALL_TESTS();
}
