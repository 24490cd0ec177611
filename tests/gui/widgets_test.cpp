// The widgets on a real context: bar and panel slicing, where bars land, push buttons, check boxes
// and radio buttons, the slider's drag, steps and repeats, the pop-up list and the pop-up menu.
// Input is set directly in the input state, as the event translator would leave it for the frame.
#include "gui/widgets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/clock.h"
#include "gl_test_window.h"
#include "gui/colours.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/text.h"
#include "tex/builtin_images.h"
#include "tex/texture_manager.h"

namespace {

// The widget skin replaced by opaque white, so every drawn piece lights its whole rectangle.
void load_solid_skin() {
  set_scratch_size(512, 512);
  std::memset(scratch_pixels(), 255, 512 * 512 * 4);
  load_tex(builtin_image_category, t_gui_skin, builtin_image_flags, builtin_image_load_time,
           builtin_image_texture_name);
}

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_frame_state();
    make_builtin_images();
    sample_interface_palette(scratch_pixels(), 512);
    set_top_window(top_window_main);
    widget_state() = WidgetState{};
    clear_to_black();
  }
  static void mouse_at(float x, float y) {
    input().mouse_x = x;
    input().mouse_y = y;
  }
  static void click_at(float x, float y) {
    mouse_at(x, y);
    input().went_down = true;
  }
};

float pieces_left(const std::vector<SkinPiece>& pieces) {
  float left = 1e9f;
  for (const SkinPiece& p : pieces) left = std::min(left, p.x);
  return left;
}
float pieces_right(const std::vector<SkinPiece>& pieces) {
  float right = -1e9f;
  for (const SkinPiece& p : pieces) right = std::max(right, p.x + p.w);
  return right;
}

// [SECTION] slicing ---------------------------------------------------------------------------------

TEST_F(Widgets, BarsSpanTheirRoundedWidthAndStretchOnlyTheCutPiece) {
  struct Case {
    const char* label;
    int type;
    float x, width;
    float left, right;  // drawn extent
    int pieces;
  } cases[] = {
      {"width 15 is drawn 16 wide", bar_button, 100, 15, 92, 108, 2},
      {"centre x rounds half away from zero", bar_button, 100.5f, 64, 69, 133, 4},
      {"text field box is 4 wider", bar_text_field, 200, 100, 148, 252, 5},
      {"exact multiple ends in a whole piece", bar_progress_trough, 50, 36, 32, 68, 4},
  };
  for (const Case& c : cases) {
    const std::vector<SkinPiece> pieces = bar_pieces(c.type, c.x, 300, c.width);
    EXPECT_FLOAT_EQ(pieces_left(pieces), c.left) << c.label;
    EXPECT_FLOAT_EQ(pieces_right(pieces), c.right) << c.label;
    EXPECT_EQ(int(pieces.size()), c.pieces) << c.label;
  }

  // Width 60 push button: caps of 10, a whole middle piece of 32 and a piece cut to 8 pixels that
  // shows 8 x 32 / 42 texels of the middle segment.
  const std::vector<SkinPiece> bar = bar_pieces(bar_button, 100, 300, 60);
  ASSERT_EQ(bar.size(), 4u);
  EXPECT_FLOAT_EQ(bar[2].x, 112);
  EXPECT_FLOAT_EQ(bar[2].w, 8);
  EXPECT_NEAR((bar[2].s_right - bar[2].s_left) * 512, 8.0f * 32 / 42, 1e-3);
  EXPECT_NEAR((bar[1].s_right - bar[1].s_left) * 512, 32, 1e-3);

  // The vertical bar's cut piece shows two thirds of its visible height in texels.
  const std::vector<SkinPiece> vbar = vertical_bar_pieces(40, 100, 50);
  ASSERT_EQ(vbar.size(), 4u);
  EXPECT_FLOAT_EQ(vbar[2].h, 10);
  EXPECT_NEAR((vbar[2].t_top - vbar[2].t_bottom) * 512, 10.0f * 2 / 3, 1e-3);
  EXPECT_FLOAT_EQ(vbar.back().y + vbar.back().h, 125);
}

TEST_F(Widgets, PanelsGrowByTheirMarginsAndCutMiddlesTexelForPixel) {
  // Type 13: margins 9 / 14 / 4, rows of 30 and a middle of 40, columns of 35 and a middle of 30.
  const std::vector<SkinPiece> panel = panel_pieces(panel_alert, 100, 100, 200, 90);
  EXPECT_FLOAT_EQ(pieces_left(panel), 91);
  EXPECT_FLOAT_EQ(pieces_right(panel), 309);
  float bottom = 1e9f, top = -1e9f;
  for (const SkinPiece& p : panel) {
    bottom = std::min(bottom, p.y);
    top = std::max(top, p.y + p.h);
    // No piece is stretched: its texel span equals its size.
    EXPECT_NEAR((p.s_right - p.s_left) * 512, p.w, 1e-3);
    EXPECT_NEAR((p.t_top - p.t_bottom) * 512, p.h, 1e-3);
  }
  EXPECT_FLOAT_EQ(bottom, 86);
  EXPECT_FLOAT_EQ(top, 194);

  // The pop-up menu panel has a 26-texel bottom row and a 14-texel top row.
  const std::vector<SkinPiece> menu = panel_pieces(panel_popup_menu, 0, 100, 60, 40);
  EXPECT_FLOAT_EQ(menu.front().h, 26);
  EXPECT_FLOAT_EQ(menu.back().h, 14);
  EXPECT_FLOAT_EQ(menu.back().y + menu.back().h, 142);
  EXPECT_TRUE(panel_pieces(21, 0, 0, 10, 10).empty());
}

TEST_F(Widgets, Frame1OfWidth15LightsSixteenColumns) {
  load_solid_skin();
  BTN_frame1(bar_button, 100, 300, 15, 0);
  const Frame::Box box = read_frame().lit_box();
  EXPECT_EQ(box.left, 92);
  EXPECT_EQ(box.right, 108);
  EXPECT_EQ(box.bottom, 287);
  EXPECT_EQ(box.top, 313);
}

TEST_F(Widgets, CloseBoxesOnlyOnClosableDialogs) {
  // The close box of the left corner is drawn over the background's corner piece, so the pixels
  // there differ between a closable dialog and the screens without close boxes.
  auto corner_after = [](int top_window) {
    set_top_window(top_window);
    clear_to_black();
    BTN_window(1, window_inner_none);
    const Frame frame = read_frame();
    const DrawContext& d = draw_context();
    const float layout_top = frame_state().layout_height;
    std::vector<std::uint8_t> corner;
    for (int y = 2; y < 16; ++y)
      for (int x = 10; x < 22; ++x) {
        const std::uint8_t* p = frame.at(int(d.ox) + x, int(d.oy + layout_top) - 19 + y);
        corner.insert(corner.end(), p, p + 3);
      }
    return corner;
  };
  const auto terms = corner_after(top_window_terms);
  const auto alert = corner_after(top_window_alert);
  EXPECT_NE(terms, alert);
  set_top_window(top_window_terms);
  clear_to_black();
  draw_close_boxes(false);
  const Frame normal = read_frame();
  clear_to_black();
  draw_close_boxes(true);
  EXPECT_NE(read_frame().pixels, normal.pixels) << "the pressed look differs";
}

TEST_F(Widgets, PanelDefaultsFillTheLayout) {
  set_top_window(top_window_alert);  // 420 x 250
  const PanelEnd end = BTN_panel(0, panel_alert, -1, 35, -1, -1, "");
  EXPECT_FLOAT_EQ(end.right, 420);
  EXPECT_FLOAT_EQ(end.top, 250 - 28 + 10);
}

// [SECTION] buttons ---------------------------------------------------------------------------------

TEST_F(Widgets, PushButtonHitEdgesAreInclusive) {
  EXPECT_FLOAT_EQ(push_button_auto_width("Cancel"), string_width("Cancel") + 21);
  EXPECT_FLOAT_EQ(push_button_auto_width("Install|{hInstalls the release"),
                  string_width("Install") + 21);
  struct Case {
    const char* label;
    float x, y;
    bool clicked;
  } cases[] = {
      {"left edge", 450, 300, true},     {"right edge", 550, 300, true},
      {"bottom edge", 500, 290, true},   {"top edge", 500, 310, true},
      {"left of it", 449.5f, 300, false}, {"above it", 500, 310.5f, false},
  };
  for (const Case& c : cases) {
    click_at(c.x, c.y);
    EXPECT_EQ(BTN_push_button(500, 300, 100, false, 0, "Go", "-"), c.clicked ? 1 : 0) << c.label;
  }
  // A hover alone is no click, but shows the help text.
  input().went_down = false;
  mouse_at(500, 300);
  EXPECT_EQ(BTN_push_button(500, 300, 100, false, 0, "Go{hStarts it", "-"), 0);
  EXPECT_EQ(frame_state().help_text, "Starts it");
  // A button of width 0 takes its width from the label.
  const float auto_width = push_button_auto_width("Cancel");
  click_at(500 + auto_width / 2, 300);
  EXPECT_EQ(BTN_push_button(500, 300, 0, false, 0, "Cancel", "-"), 1);
}

int swaps = 0;
void count_swap(const char* mark) {
  if (std::string(mark) == "sb1") ++swaps;
}

TEST_F(Widgets, PushedButtonShowsItsPressAtOnce) {
  // Kind 1 and 2 buttons that are not lit already swap a lit frame before the caller acts.
  struct Case {
    const char* label;
    bool lit;
    int kind;
    int swaps;
  } cases[] = {
      {"kind 1", false, 1, 1}, {"kind 2", false, 2, 1}, {"kind 0", false, 0, 0}, {"already lit", true, 1, 0},
  };
  draw_context().frame_mark = count_swap;
  for (const Case& c : cases) {
    swaps = 0;
    click_at(500, 300);
    EXPECT_EQ(BTN_push_button(500, 300, 100, c.lit, c.kind, "Go", "-"), 1) << c.label;
    EXPECT_EQ(swaps, c.swaps) << c.label;
  }
  draw_context().frame_mark = nullptr;
}

TEST_F(Widgets, CheckBoxAndRadio) {
  const LabelParts parts = split_label("Log actions|on the right{hWrites every file");
  EXPECT_EQ(parts.left, "Log actions");
  EXPECT_EQ(parts.right, "on the right");
  EXPECT_EQ(parts.help, "Writes every file");
  EXPECT_EQ(split_label("server.example.net").left, "server.example.net");
  EXPECT_EQ(split_label("server.example.net").right, "");

  int value = 0;
  click_at(208, 312);  // top right corner of the hit area
  EXPECT_EQ(BTN_check_box(200, 300, &value, "Box{hHelp", false), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(frame_state().help_text, "Help");
  EXPECT_EQ(BTN_check_box(200, 300, &value, "Box", false), 1);
  EXPECT_EQ(value, 0);
  click_at(200, 295.9f);
  EXPECT_EQ(BTN_check_box(200, 300, &value, "Box", false), 0);

  int server = 2;
  click_at(200, 300);
  EXPECT_EQ(BTN_radio(200, 300, &server, 5, "Five"), 1);
  EXPECT_EQ(server, 5);
  EXPECT_EQ(BTN_radio(200, 300, &server, 5, "Five"), 1) << "a selected radio reports the click";
  EXPECT_EQ(server, 5) << "and stays selected";
}

// [SECTION] slider ----------------------------------------------------------------------------------

TEST_F(Widgets, SliderWithEmptyRangeDrawsOnlyItsTrack) {
  load_solid_skin();
  int value = 7;
  click_at(100, 200);
  input().held = true;
  EXPECT_EQ(BTN_slider(0, 100, 100, 300, 5, 5, &value), 0);
  EXPECT_EQ(value, 7);
  const Frame::Box box = read_frame().lit_box();
  EXPECT_EQ(box.left, 90);
  EXPECT_EQ(box.right, 110);
  EXPECT_EQ(box.bottom, 100);
  EXPECT_EQ(box.top, 300) << "no arrows beyond the track";
}

TEST_F(Widgets, SliderStepsPagesAndClamps) {
  // Track from 100 to 300, range 0 .. 100: the thumb of value 50 sits at 290 + (109 - 290) / 2.
  struct Case {
    const char* label;
    float x, y;
    int before, after;
  } cases[] = {
      {"up arrow", 100, 310, 50, 49},
      {"down arrow", 100, 90, 50, 51},
      {"track below the thumb pages down", 100, 150, 50, 60},
      {"track above the thumb pages up", 100, 250, 50, 40},
      {"top end both steps and pages", 100, 300, 50, 39},
      {"bottom end both steps and pages", 100, 100, 50, 61},
      {"right edge of the hit column", 111, 150, 50, 60},
      {"clamped at the minimum", 100, 310, 0, 0},
      {"beside the slider", 111.5f, 150, 50, 50},
  };
  for (const Case& c : cases) {
    int value = c.before;
    click_at(c.x, c.y);
    EXPECT_EQ(BTN_slider(1, 100, 100, 300, 0, 100, &value), 0) << c.label;
    EXPECT_EQ(value, c.after) << c.label;
  }
  // Out of range without any input: clamped on the next call.
  input().went_down = false;
  int value = 250;
  BTN_slider(1, 100, 100, 300, 0, 100, &value);
  EXPECT_EQ(value, 100);
}

TEST_F(Widgets, SliderDragFollowsTheMouseUntilReleased) {
  int value = 0;  // thumb at 290
  mouse_at(100, 290);
  input().held = true;
  EXPECT_EQ(BTN_slider(2, 100, 100, 300, 0, 100, &value), 1);
  // Halfway down the drag span (289 .. 111) and far to the side: still dragging.
  mouse_at(400, 200);
  EXPECT_EQ(BTN_slider(2, 100, 100, 300, 0, 100, &value), 1);
  EXPECT_EQ(value, 50);
  mouse_at(400, 0);
  BTN_slider(2, 100, 100, 300, 0, 100, &value);
  EXPECT_EQ(value, 100);
  input().held = false;
  EXPECT_EQ(BTN_slider(2, 100, 100, 300, 0, 100, &value), 0);
  EXPECT_FALSE(widget_state().slider_dragged[2]);
}

TEST_F(Widgets, SliderRepeatsOnTheTickWhileHeldLong) {
  clock_reset();
  clock_set_override(true, 1000000);
  clock_frame(top_window_main);
  int value = 50;
  mouse_at(100, 310);  // up arrow
  input().held = true;
  input().held_long = true;
  int steps = 0;
  // 1.05 s in frames of 50 ms: the 0.2 s tick fires about five times.
  for (int frame = 1; frame <= 21; ++frame) {
    clock_set_override(true, 1000000 + frame * 50000);
    clock_frame(top_window_main);
    const int before = value;
    BTN_slider(3, 100, 100, 300, 0, 100, &value);
    steps += before - value;
  }
  clock_set_override(false);
  EXPECT_GE(steps, 4);
  EXPECT_LE(steps, 5);
}

// [SECTION] pop-up list -----------------------------------------------------------------------------

TEST_F(Widgets, PopupListClampsItsSelection) {
  int selection = 5;
  input().went_down = false;
  EXPECT_EQ(BTN_text_list(300, 300, &selection, "a-b", ""), 0);
  EXPECT_EQ(selection, 1);
  selection = -3;
  BTN_text_list(300, 300, &selection, "a-b", "");
  EXPECT_EQ(selection, 0);
  selection = 400;
  BTN_text_list(300, 300, &selection, std::string(299, '-'), "");  // 300 items are allowed
  EXPECT_EQ(selection, 299);
}

TEST_F(Widgets, PopupMenuOwnsTheClickItChooses) {
  const std::string items = "Alpha-Beta-Gamma";
  int selection = 0;
  // Open it with a click on its box.
  click_at(310, 304);
  EXPECT_EQ(BTN_text_list(300, 300, &selection, items, "Server"), 0);
  EXPECT_EQ(input().capture_owner, capture_popup_menu);
  ASSERT_EQ(input().popup.items.size(), 3u);
  EXPECT_EQ(input().popup.items[0].y1, 297) << "the selected item lies on the list's own line";
  EXPECT_EQ(input().popup.items[2].y1, 273);

  // While it is open, buttons and check boxes under it ignore clicks.
  click_at(300, 276);
  int box = 0;
  EXPECT_EQ(BTN_push_button(300, 276, 80, false, 0, "Under", "-"), 0);
  EXPECT_EQ(BTN_check_box(300, 276, &box, "Under", false), 0);

  // The click chooses "Gamma": the list takes it, the button under it never sees it.
  handle_click(0);
  EXPECT_FALSE(input().went_down);
  EXPECT_EQ(BTN_push_button(300, 276, 80, false, 0, "Under", "-"), 0);
  EXPECT_EQ(BTN_text_list(300, 300, &selection, items, "Server"), 1);
  EXPECT_EQ(selection, 2);
  EXPECT_EQ(input().capture_owner, capture_none);

  // Opened again, a click outside every item reaches the widgets, and the menu comes back.
  click_at(310, 304);
  BTN_text_list(300, 300, &selection, items, "Server");
  click_at(600, 100);
  handle_click(0);
  EXPECT_TRUE(input().went_down);
  EXPECT_EQ(BTN_push_button(600, 100, 80, false, 0, "Elsewhere", "-"), 1);
  BTN_text_list(300, 300, &selection, items, "Server");
  EXPECT_EQ(input().capture_owner, capture_popup_menu);
}

TEST_F(Widgets, PopupNearTheBottomIsMovedUpWithoutChangingTheSelection) {
  std::string items = "0";
  for (int i = 1; i < 10; ++i) items += "-" + std::to_string(i);
  int selection = 0;
  click_at(310, 34);
  BTN_text_list(300, 30, &selection, items, "");
  ASSERT_EQ(input().popup.items.size(), 10u);
  EXPECT_GE(input().popup.items.back().y1, 0);
  EXPECT_EQ(selection, 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GlWindowEnvironment);
  return RUN_ALL_TESTS();
}
