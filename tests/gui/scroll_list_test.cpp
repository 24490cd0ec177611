// The scrolling list: arrow keys and the wheel keep the selection in view and the scroll in
// range, a click selects the row under the mouse and reports a double press, and what is drawn
// for an empty list, a full one and a focused one.
#include "gui/scroll_list.h"

#include <gtest/gtest.h>

#include <string>

#include "gl_test_window.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/keys.h"
#include "gui/text_field.h"
#include "tex/builtin_images.h"

namespace {

// The list's anchor point. A mouse at (list_x + 50, list_y) lies over the centre row, the row
// whose index equals the scroll value, as the "centre row" click case shows.
constexpr float list_x = 100, list_y = 400;

// Each draw call is one frame of the list. scroll and selection live in the fixture and are passed
// by pointer, so changes made in one frame carry into the next and the tests can read them back.
class ScrollList : public ::testing::Test {
 protected:
  // Starts each test from a reset frame state with the main window on top.
  void SetUp() override {
    reset_frame_state();
    frame_state().top_window = top_window_main;
  }
  struct Frame {
    // The default mouse position (-100, -100) is left of and below the list, so a frame built from
    // {} hovers nothing and clicks nothing.
    float mx = -100, my = -100;
    bool click = false, double_press = false;
    int wheel = 0;
  };
  // Returns BTN_scroll_list's result, which is 1 for a double press on a row in the click cases.
  // last is the index of the last item, and -1 draws an empty list. A null field pointer draws no
  // name field.
  int draw(int last, const Frame& f, std::string* field = nullptr) {
    clear_frame_input_flags();
    InputState& in = input();
    in.mouse_x = f.mx;
    in.mouse_y = f.my;
    in.double_press = f.double_press;
    in.wheel = f.wheel;
    // A press first clears the focus and then marks went_down, so the list can take the focus in
    // this same frame.
    if (f.click) {
      in.went_down = true;
      clear_focus();
    }
    begin_focus_frame();
    // The three callbacks supply each row's name, its size text and its kind. Every row here is a
    // folder.
    const ScrollListItems items{[](int i) { return "item " + std::to_string(i); },
                                [](int i) { return std::to_string(i * 10) + " MB"; },
                                [](int) { return int(list_kind_folder); }};
    return BTN_scroll_list(1, list_x, list_y, 0, 0, &scroll, &selection, 0, last,
                           ScrollListField{field, "Name:"}, items);
  }
  // With half = 10, a scroll of 20 shows rows 10 to 30.
  int scroll = 20, selection = 20;
};

TEST_F(ScrollList, KeysAndWheelKeepSelectionInViewAndScrollInRange) {
  // The cases below rely on 10 rows above and 10 rows below the scroll row in a list 220 high.
  const int half = scroll_list_half_rows(220);
  ASSERT_EQ(half, 10);
  // Keys only reach the list once it holds the focus, so this click must come before any case.
  draw(39, {list_x + 50, list_y, true});  // a click on the centre row focuses the list
  ASSERT_EQ(focus_state().focused, text_field_identity(list_x, list_y));

  struct Case {
    const char* label;
    int scroll, selection;
    int key_code;  // 0: the wheel instead
    int wheel;
    float my;
    int want_scroll, want_selection;
  } cases[] = {
      {"down inside the view", 20, 25, key_down, 0, 0, 20, 26},
      {"down past the last row shown scrolls", 20, 30, key_down, 0, 0, 21, 31},
      {"up past the first row shown scrolls", 20, 10, key_up, 0, 0, 19, 9},
      {"down at the last item stays", 39, 39, key_down, 0, 0, 39, 39},
      {"wheel up over the list", 20, 20, 0, 3, list_y, 17, 20},
      {"wheel down stops at the last", 38, 20, 0, -5, list_y, 39, 20},
      {"wheel beside the list does nothing", 20, 20, 0, 3, list_y + 200, 20, 20},
  };
  for (const Case& c : cases) {
    scroll = c.scroll;
    selection = c.selection;
    // Character 31 goes with down and 30 with up. The key waits in the queue until the draw below
    // takes it.
    if (c.key_code) route_key(c.key_code == key_down ? 31 : 30, c.key_code, key_press);
    // No click, so the focus from the first click survives every case. Trace: selection 30 moves
    // down to 31, past scroll + half = 30, so the scroll becomes 21. Wheel +3 lowers the scroll
    // from 20 to 17. Wheel -5 from 38 would give 43 but stops at the last item, 39. The wheel
    // never moves the selection, and it does nothing when my = list_y + 200, outside the 220-high
    // list.
    draw(39, {list_x + 50, c.my, false, false, c.wheel});
    EXPECT_EQ(scroll, c.want_scroll) << c.label;
    EXPECT_EQ(selection, c.want_selection) << c.label;
  }
}

TEST_F(ScrollList, ClickSelectsTheRowUnderTheMouse) {
  struct Case {
    const char* label;
    float my;
    bool double_press;
    int want_selection, want_result;
  } cases[] = {
      {"centre row", list_y, false, 20, 0},
      {"two rows up", list_y + 20, false, 18, 0},
      {"double press on a row", list_y - 30, true, 23, 1},
      {"below the last item: no row", list_y - 100, true, 5, 0},
  };
  for (const Case& c : cases) {
    scroll = 20;
    // A selection of 5 lies outside the cases' rows, so a click that hits no row shows up as an
    // unchanged 5.
    selection = 5;
    // Only the "no row" case uses a shorter list. A click at list_y - 100 lands on row 30, past
    // its last item 25.
    const int last = c.want_selection == 5 ? 25 : 39;
    // Rows are 10 pixels high and the index falls as y rises. list_y + 20 gives 20 - 2 = 18, and
    // list_y - 30 gives 23.
    EXPECT_EQ(draw(last, {list_x + 50, c.my, true, c.double_press}), c.want_result) << c.label;
    EXPECT_EQ(selection, c.want_selection) << c.label;
  }
}

TEST_F(ScrollList, EmptyListShowsOnlyItsFieldAndFocusShowsAnOutline) {
  // Counts the pixels in the rectangle that read_frame reports as lit, or whose second channel is
  // above 127.
  const auto lit_in = [](float left, float bottom, float width, float height) {
    const ::Frame f = read_frame();
    long lit = 0;
    for (int y = int(bottom); y < int(bottom + height); ++y)
      for (int x = int(left); x < int(left + width); ++x) lit += f.lit(x, y) || f.at(x, y)[1] > 127;
    return lit;
  };
  std::string name = "new";
  clear_to_black();
  // An empty list with a field draws only the field.
  draw(-1, {}, &name);
  // This 330 x 220 area covers the panel and the slider.
  EXPECT_EQ(lit_in(list_x, list_y - 110, 330, 220), 0) << "no panel, no slider, no rows";
  // The field's 14-pixel band sits below the list area.
  EXPECT_GT(lit_in(list_x + 30, list_y - 135, 260, 14), 0) << "the field is drawn";

  clear_to_black();
  draw(39, {}, &name);
  // The panel is 290 wide and the slider fills the 40 columns to its right.
  EXPECT_GT(lit_in(list_x, list_y - 110, 290, 220), 1000) << "the panel";
  EXPECT_GT(lit_in(list_x + 290, list_y - 110, 40, 220), 0) << "the slider";

  // The outline of a focused list lies on its edge.
  const auto edge = [&] {
    const ::Frame f = read_frame();
    std::vector<int> column;
    // Samples the first channel of column list_x over 200 rows around the list's centre.
    for (int y = int(list_y - 100); y < int(list_y + 100); ++y) column.push_back(f.at(int(list_x), y)[0]);
    return column;
  };
  clear_to_black();
  draw(39, {});
  const std::vector<int> unfocused = edge();
  clear_to_black();
  // The click on the centre row focuses the list. Its left edge must then change.
  draw(39, {list_x + 50, list_y, true});
  EXPECT_NE(edge(), unfocused);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SkinnedWindowEnvironment);
  // The test result becomes the exit code. googletest owns the added environment.
  return RUN_ALL_TESTS();
}
