// The drawing layer's arithmetic without a display: the layout origin that centres a screen, and
// the interface palette sampled from the widget skin's legend.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gui/colours.h"
#include "gui/draw.h"

namespace {

TEST(DrawLayout, OriginCentresAndNeverGoesNegative) {
  struct Case {
    float w, h, ox, oy;
  } cases[] = {{1024, 768, 0, 0}, {800, 600, 112, 84}, {601, 401, 212, 184}, {2000, 900, 0, 0}};
  for (const Case& c : cases) {
    set_layout_origin(c.w, c.h);
    EXPECT_EQ(draw_context().ox, c.ox) << c.w;
    EXPECT_EQ(draw_context().oy, c.oy) << c.h;
  }
  draw_context().ox = draw_context().oy = 0;
}

TEST(DrawPalette, SampledFromTheSkinLegend) {
  std::vector<std::uint8_t> skin(512 * 512 * 4, 0);
  auto put = [&skin](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = &skin[(y * 512 + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  };
  for (const PaletteSwatch& s : palette_swatches)
    put(s.x, s.y, static_cast<std::uint8_t>(s.colour), static_cast<std::uint8_t>(2 * s.colour), 255);
  put(319, 147, 0, 100, 200);  // menu rectangle
  put(319, 123, 50, 0, 100);   // menu text
  sample_interface_palette(skin.data(), 512);
  EXPECT_FLOAT_EQ(colour(col_background).r, 34 / 255.0f);
  EXPECT_FLOAT_EQ(colour(col_background).g, 68 / 255.0f);
  EXPECT_FLOAT_EQ(colour(col_cockpit_maker_text).r, 44 / 255.0f);  // the second column
  EXPECT_FLOAT_EQ(colour(col_glass_help_text).b, 1.0f);
  EXPECT_FLOAT_EQ(colour(col_menu_mid).r, 25 / 255.0f);
  EXPECT_FLOAT_EQ(colour(col_menu_mid).g, 50 / 255.0f);
  EXPECT_FLOAT_EQ(colour(col_menu_mid).b, 150 / 255.0f);
}

}  // namespace
