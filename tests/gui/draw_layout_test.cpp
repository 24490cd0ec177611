// The drawing layer's arithmetic without a display: the layout origin that centres a screen, the
// interface palette sampled from the widget skin's legend, and where two recorded frames differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/draw_record.h"

namespace {

// Each case expects half of what the screen lacks of 1024 by 768: 800 by 600 gives 112 and 84, 601
// by 401 gives 211.5 and 183.5, expected as 212 and 184, and a 2000 by 900 screen gives 0 rather
// than a negative origin.
TEST(DrawLayout, OriginCentresAndNeverGoesNegative) {
  struct Case {
    float w, h, ox, oy;
  } cases[] = {{1024, 768, 0, 0}, {800, 600, 112, 84}, {601, 401, 212, 184}, {2000, 900, 0, 0}};
  for (const Case& c : cases) {
    set_layout_origin(c.w, c.h);
    EXPECT_EQ(draw_context().ox, c.ox) << c.w;
    EXPECT_EQ(draw_context().oy, c.oy) << c.h;
  }
  // The origin lives in the shared draw context, so it is put back to zero for the tests that
  // follow.
  draw_context().ox = draw_context().oy = 0;
}

// Each swatch pixel holds its colour number n as red n and green 2n, with blue full, so red 34/255
// and green 68/255 show which swatch was read; every other pixel of the skin stays zero.
TEST(DrawPalette, SampledFromTheSkinLegend) {
  std::vector<std::uint8_t> skin(512 * 512 * 4, 0);
  auto put = [&skin](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Rows of 512 pixels, four bytes each; the 512 given to the sampler matches this row length.
    std::uint8_t* p = &skin[(y * 512 + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  };
  for (const PaletteSwatch& s : palette_swatches)
    put(s.x, s.y, static_cast<std::uint8_t>(s.colour), static_cast<std::uint8_t>(2 * s.colour), 255);
  // col_menu_mid is expected as the channel-wise mean of these two pixels: (0 + 50) / 2 = 25, (100
  // + 0) / 2 = 50 and (200 + 100) / 2 = 150.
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

// A frame of axis-aligned quads, recorded as the drawing layer records them.
struct Quad {
  float x, y, w, h;
  // Cases initialise in member order x, y, w, h, alpha, blend, textured, scissored; omitted
  // members give an opaque, unblended, untextured, unscissored quad.
  float alpha = 1;
  bool blend = false, textured = false, scissored = false;
};
// PixelBox values in the cases read left, bottom, right, top.
const PixelBox whole_window{0, 0, 1024, 768};

FrameRecord record_quads(const std::vector<Quad>& quads) {
  DrawRecorder& r = draw_recorder();
  r.pending.clear();
  for (const Quad& q : quads) {
    PrimitiveState s;
    s.blend = q.blend;
    s.textured = q.textured;
    s.colour[3] = q.alpha;
    s.scissored = q.scissored;
    // Matters only when scissored is set; the clipped case expects its box to stop at right 512
    // and top 384.
    s.scissor = {0, 0, 512, 384};
    begin_primitive(PrimitiveKind::quads, s);
    add_vertex(q.x, q.y);
    add_vertex(q.x, q.y + q.h);
    add_vertex(q.x + q.w, q.y + q.h);
    add_vertex(q.x + q.w, q.y);
    end_primitive(whole_window);
  }
  // Copied out and the recorder emptied, so the before and after frames of a comparison never
  // share primitives.
  FrameRecord frame = r.pending;
  r.pending.clear();
  return frame;
}

TEST(DrawChanges, BoxesCoverWhatDiffersAndNothingWhenNothingDoes) {
  const Quad back{0, 0, 1024, 768};
  const Quad bar{100, 10, 200, 20}, text{100, 700, 300, 12}, far{900, 400, 20, 20};
  struct Case {
    const char* label;
    std::vector<Quad> before, after;
    int max_boxes;
    std::vector<PixelBox> boxes;
  } cases[] = {
      {"the same frame", {back, bar, text}, {back, bar, text}, 6, {}},
      {"one quad recoloured", {back, bar, text}, {back, {100, 10, 200, 20, 0.5f}, text}, 6,
       {{99, 9, 301, 31}}},
      {"a quad grows: old and new boxes as one", {back, bar}, {back, {100, 10, 260, 20}}, 6,
       {{99, 9, 361, 31}}},
      {"two far changes stay apart", {back, bar, text}, {back, {101, 10, 200, 20}, {100, 701, 300, 12}},
       6, {{99, 9, 302, 31}, {99, 699, 401, 714}}},
      {"a quad appended", {back, bar}, {back, bar, far}, 6, {{899, 399, 921, 421}}},
      {"a quad removed", {back, bar, far}, {back, bar}, 6, {{899, 399, 921, 421}}},
      {"a scissored quad is clipped", {back}, {back, {400, 300, 300, 300, 1, false, false, true}}, 6,
       {{399, 299, 512, 384}}},
      {"over the limit the pair that grows least merges", {back, bar, text, far},
       {back, {100, 10, 201, 20}, {100, 700, 301, 12}, {900, 400, 21, 20}}, 2,
       {{899, 399, 922, 421}, {99, 9, 402, 713}}},
      {"the first quad changed: the window", {back, bar}, {{0, 0, 1024, 767}, bar}, 6,
       {{0, 0, 1024, 768}}},
  };
  // In the limit-2 case three areas change; bar (99..302, 9..31) and text (99..402, 699..713) join
  // as 99, 9, 402, 713 while far stays a box of its own.
  for (const Case& c : cases) {
    const std::vector<PixelBox> boxes =
        changed_boxes(record_quads(c.before), record_quads(c.after), c.max_boxes);
    ASSERT_EQ(boxes.size(), c.boxes.size()) << c.label;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].left, c.boxes[i].left) << c.label << " box " << i;
      EXPECT_EQ(boxes[i].bottom, c.boxes[i].bottom) << c.label << " box " << i;
      EXPECT_EQ(boxes[i].right, c.boxes[i].right) << c.label << " box " << i;
      EXPECT_EQ(boxes[i].top, c.boxes[i].top) << c.label << " box " << i;
    }
  }
}

// Both buffers hold the same bytes, so only address and id set them apart: id 0 counts as a change
// even for the same buffer, and a repeated id is unchanged only with the same buffer.
TEST(DrawChanges, APictureIsUnchangedOnlyWhenTheSameOneComesBackUnderItsId) {
  const std::vector<std::uint8_t> picture(1024 * 768 * 4, 0), other(1024 * 768 * 4, 0);
  const auto frame = [](const std::uint8_t* rgba, std::uint64_t id) {
    draw_recorder().pending.clear();
    record_picture(rgba, id, PrimitiveState{}, whole_window);
    FrameRecord record = draw_recorder().pending;
    draw_recorder().pending.clear();
    return record;
  };
  struct Case {
    const char* label;
    const std::uint8_t *before, *after;
    std::uint64_t before_id, after_id;
    bool changed;
  } cases[] = {
      {"one-off pictures", picture.data(), picture.data(), 0, 0, true},
      {"the same picture under its id", picture.data(), picture.data(), 7, 7, false},
      {"a new id for the same rows", picture.data(), picture.data(), 7, 8, true},
      {"other rows under the same id", picture.data(), other.data(), 7, 7, true},
  };
  for (const Case& c : cases) {
    const std::vector<PixelBox> boxes =
        changed_boxes(frame(c.before, c.before_id), frame(c.after, c.after_id));
    EXPECT_EQ(boxes.size(), c.changed ? 1u : 0u) << c.label;
    if (c.changed && !boxes.empty()) {
      EXPECT_EQ(boxes[0].area(), whole_window.area()) << c.label;
    }
  }
  EXPECT_TRUE(covers_window_first(frame(picture.data(), 0), whole_window));
}

// Covering needs the first quad to span the window, to be unscissored and to be opaque, meaning
// unblended or blended at alpha 1 without a texture; an empty frame does not cover.
TEST(DrawChanges, OnlyAnOpaqueFirstQuadOverTheWholeWindowCoversIt) {
  struct Case {
    const char* label;
    std::vector<Quad> quads;
    bool covers;
  } cases[] = {
      {"opaque picture quad", {{0, 0, 1024, 768, 1, false, true}}, true},
      {"blended fill of alpha 1", {{0, 0, 1024, 768, 1, true}}, true},
      {"larger than the window", {{-10, -10, 2000, 1000}}, true},
      {"translucent fill", {{0, 0, 1024, 768, 0.5f, true}}, false},
      {"blended texture", {{0, 0, 1024, 768, 1, true, true}}, false},
      {"one pixel short", {{0, 0, 1024, 767}}, false},
      {"scissored", {{0, 0, 1024, 768, 1, false, false, true}}, false},
      {"covering, but not first", {{10, 10, 10, 10}, {0, 0, 1024, 768}}, false},
      {"nothing drawn", {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(covers_window_first(record_quads(c.quads), whole_window), c.covers) << c.label;
}

}  // namespace
