// Text fields and their edit engine: the editing keys as a table of (selection, key, selection and
// text), focus by Tab and by click, the shared key queue and its bound, the maximum length, the
// caret kept in view, and what a focused field draws.
#include "gui/text_field.h"

#include <gtest/gtest.h>

#include <string>

#include "gl_test_window.h"
#include "gui/colours.h"
#include "gui/edit_engine.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/text.h"
#include "tex/builtin_images.h"

namespace {

constexpr float field_x = 100, field_y = 200, field_width = 120;

class TextField : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_frame_state();
    frame_state().top_window = top_window_main;
    text_field_queue() = KeyQueue{};
    field_engine().attached_identity = 0;
    field_globals() = FieldGlobals{};
  }

  // One frame: the input flags of the frame (a press clears the focus first, as the frame loop
  // does), then the fields drawn in order. Returns the first field's result.
  int frame(std::string* first, std::string* second = nullptr, bool click = false, float mx = 0,
            float my = 0) {
    clear_frame_input_flags();
    InputState& in = input();
    in.mouse_x = mx;
    in.mouse_y = my;
    if (click) {
      in.went_down = true;
      in.held = true;
      clear_focus();
    }
    begin_focus_frame();
    const int result = BTN_text_field(field_x, field_y, first, max_length, label, field_width, false);
    if (second) BTN_text_field(field_x, field_y - 30, second, max_length, "", field_width, false);
    in.held = false;
    return result;
  }
  void press(int character, int key_code, int flags = 0) {
    route_key(character, key_code, key_press | flags);
    route_key(character, key_code, key_release | flags);
  }
  void type(const std::string& text) {
    for (char c : text) press(c, 0);
  }
  // Focuses the first field with Tab (it then selects all its text).
  void tab_in(std::string* text) {
    frame(text);
    press(9, key_tab);
    frame(text);
  }

  int max_length = 100;
  std::string label = "Name:";
};

TEST_F(TextField, EditingKeys) {
  struct Case {
    const char* label;
    int start, end;
    bool caret_at_end;
    int character, key_code;
    bool shift;
    const char* text;  // after the key, from "hello"
    int want_start, want_end;
  } cases[] = {
      {"typing replaces the selection", 1, 4, true, 'J', 'J', false, "hJo", 2, 2},
      {"typing at the caret", 5, 5, true, '!', 0, false, "hello!", 6, 6},
      {"backspace at 0 does nothing", 0, 0, true, 8, 8, false, "hello", 0, 0},
      {"backspace deletes the byte before", 3, 3, true, 8, 8, false, "helo", 2, 2},
      {"backspace deletes the selection", 1, 3, true, 8, 8, false, "hlo", 1, 1},
      {"delete removes the byte after", 1, 1, true, 0xFF, 46, false, "hllo", 1, 1},
      {"delete at the end does nothing", 5, 5, true, 0xFF, 46, false, "hello", 5, 5},
      {"delete removes the selection", 0, 2, true, 0xFF, 46, false, "llo", 0, 0},
      {"left moves one byte", 3, 3, true, 28, 37, false, "hello", 2, 2},
      {"left stops at 0", 0, 0, true, 28, 37, false, "hello", 0, 0},
      {"left collapses to the start", 1, 4, true, 28, 37, false, "hello", 1, 1},
      {"right collapses to the end", 1, 4, true, 29, 39, false, "hello", 4, 4},
      {"shift left extends", 3, 3, true, 28, 37, true, "hello", 2, 3},
      {"shift right from the start end crosses", 2, 3, false, 29, 39, true, "hello", 3, 3},
      {"shift right stops at the end", 5, 5, true, 29, 39, true, "hello", 5, 5},
      {"up goes to the start", 3, 3, true, 30, 38, false, "hello", 0, 0},
      {"down goes to the end", 3, 3, true, 31, 40, false, "hello", 5, 5},
      {"up collapses a selection to its start", 1, 4, true, 30, 38, false, "hello", 1, 1},
      {"shift down extends to the end", 2, 2, true, 31, 40, true, "hello", 2, 5},
      {"home", 3, 3, true, 0x50, 36, false, "hello", 0, 0},
      {"end", 1, 1, true, 0x57, 35, false, "hello", 5, 5},
      {"shift home extends to the start", 3, 3, true, 0x50, 36, true, "hello", 0, 3},
      {"shift end extends to the end", 2, 2, true, 0x57, 35, true, "hello", 2, 5},
      {"page up does nothing", 2, 4, true, 0x55, 33, false, "hello", 2, 4},
      {"page down does nothing", 2, 2, true, 0x56, 34, false, "hello", 2, 2},
      {"F1 types nothing", 2, 2, true, 0xBE, 112, false, "hello", 2, 2},
      {"insert types nothing", 2, 2, true, 0x63, 45, false, "hello", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    std::string text = "hello";
    tab_in(&text);
    EditEngine& engine = field_engine();
    engine.selection_start = c.start;
    engine.selection_end = c.end;
    engine.caret_at_end = c.caret_at_end;
    press(c.character, c.key_code, c.shift ? key_shift : 0);
    const int changed = frame(&text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(changed, text != "hello" ? 1 : 0);
    EXPECT_EQ(engine.selection_start, c.want_start);
    EXPECT_EQ(engine.selection_end, c.want_end);
  }
}

TEST_F(TextField, TabSelectsAllAndAClickPlacesTheCaret) {
  std::string text = "hello", other = "world";
  frame(&text, &other);
  press(9, key_tab);
  frame(&text, &other);
  EXPECT_EQ(focus_state().focused, text_field_identity(field_x, field_y));
  EXPECT_EQ(field_engine().selection_start, 0);
  EXPECT_EQ(field_engine().selection_end, 5);

  // Shift+Tab from the first field goes to the last one, which selects all its text.
  press(9, key_tab, key_shift);
  frame(&text, &other);
  EXPECT_EQ(focus_state().focused, text_field_identity(field_x, field_y - 30));
  EXPECT_EQ(field_engine().selection_end, 5);

  // A click after "he" puts the caret there, with nothing selected.
  frame(&text, &other, true, field_x + string_width("he"), field_y + 4);
  EXPECT_EQ(focus_state().focused, text_field_identity(field_x, field_y));
  EXPECT_EQ(field_engine().selection_start, 2);
  EXPECT_EQ(field_engine().selection_end, 2);
  type("y");
  frame(&text, &other);
  EXPECT_EQ(text, "heyllo");

  // Dragging while held selects from the click to the mouse.
  frame(&text, &other, true, field_x, field_y + 4);
  input().held = true;
  frame(&text, &other, false, field_x + string_width("hey"), field_y + 4);
  EXPECT_EQ(field_engine().selection_start, 0);
  EXPECT_EQ(field_engine().selection_end, 3);
}

TEST_F(TextField, TabBackIntoAFieldSelectsAllAgain) {
  std::string text = "hello";
  tab_in(&text);
  press(0x57, 35);  // End
  frame(&text);
  frame(&text, nullptr, true, 500, 500);  // a click elsewhere takes the focus away
  EXPECT_EQ(focus_state().focused, 0);
  press(9, key_tab);
  frame(&text);
  EXPECT_EQ(field_engine().selection_start, 0);
  EXPECT_EQ(field_engine().selection_end, 5);
}

TEST_F(TextField, KeysTheFieldLeavesToTheScreen) {
  std::string text = "hello";
  tab_in(&text);
  EXPECT_FALSE(route_key(13, key_return, key_press)) << "Return reaches the screen";
  EXPECT_FALSE(route_key(27, key_escape, key_press)) << "Escape reaches the screen";
  EXPECT_TRUE(route_key('a', 65, key_press));
  // A frame without the field: the next key finds it gone and clears the focus.
  begin_focus_frame();
  EXPECT_FALSE(route_key('b', 66, key_press));
  EXPECT_EQ(focus_state().focused, 0);
}

TEST_F(TextField, StringGrownPastTheMaximumIsCutInTheSameFrame) {
  max_length = 5;
  std::string text = "abcd";
  tab_in(&text);
  press(0x57, 35);  // End
  type("xyz");
  EXPECT_EQ(frame(&text), 1);
  EXPECT_EQ(text, "abcdx");
  EXPECT_LE(field_engine().selection_end, 5);
}

TEST_F(TextField, QueueDropsKeysBeyondItsCapacity) {
  std::string text;
  tab_in(&text);
  type(std::string(key_queue_capacity + 6, 'k'));
  EXPECT_EQ(text_field_queue().count, key_queue_capacity);
  frame(&text);
  EXPECT_EQ(text, std::string(key_queue_capacity / 2, 'k'))
      << "each press and its release take an entry; the releases type nothing";
  EXPECT_EQ(text_field_queue().count, 0) << "the queue empties once its keys are taken";
}

TEST_F(TextField, KeysForAFieldThatLostTheFocusDoNotBlockTheQueue) {
  std::string text = "one", other = "two";
  frame(&text, &other);
  press(9, key_tab);
  type("x");
  press(9, key_tab);  // focus moves on before the first field ran
  type("y");
  frame(&text, &other);
  EXPECT_EQ(text, "one") << "keys for a field that lost the focus are dropped";
  EXPECT_EQ(other, "y") << "Tab into the second field selected all of it";
  EXPECT_EQ(text_field_queue().count, 0);
}

TEST_F(TextField, CaretStaysInView) {
  std::string text(60, 'w');
  tab_in(&text);
  press(0x57, 35);  // End
  frame(&text);
  const float whole = string_width(text);
  ASSERT_GT(whole, field_width);
  EXPECT_FLOAT_EQ(field_globals().scroll_x, whole - field_width);
  press(0x50, 36);  // Home
  frame(&text);
  EXPECT_FLOAT_EQ(field_globals().scroll_x, 0);
}

TEST_F(TextField, DrawsSelectionClippedTextAndPulsingCaret) {
  set_colour(45, 1, 1, 1);
  label.clear();
  std::string text = "abcdef";
  tab_in(&text);
  field_engine().set_selection(1, 3);
  clear_to_black();
  frame(&text);
  Frame f = read_frame();
  // The selection colour shows between the ends of "bc" and nowhere else.
  const int from = int(field_x + string_width("a")), to = int(field_x + string_width("abc"));
  int inside = 0, outside = 0;
  for (int y = int(field_y) - 3; y < int(field_y) + 10; ++y)
    for (int x = int(field_x) - 20; x < int(field_x + field_width) + 20; ++x) {
      const std::uint8_t* p = f.at(x, y);
      if (!(p[0] > 200 && p[1] > 150 && p[1] < 230 && p[2] < 120)) continue;
      (x >= from && x <= to ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 10);
  EXPECT_EQ(outside, 0);

  // Text longer than the field is cut at its box: right of it nothing differs from an empty field.
  const auto right_of_field = [](const Frame& frame) {
    std::vector<int> reds;
    for (int y = int(field_y) - 3; y < int(field_y) + 9; ++y)
      for (int x = int(field_x + field_width) + 1; x < int(field_x + field_width) + 80; ++x)
        reds.push_back(frame.at(x, y)[0]);
    return reds;
  };
  std::string empty, long_text(80, 'm');
  frame(&empty, nullptr, true, 600, 600);  // nothing focused: the field draws its plain text
  clear_to_black();
  frame(&empty);
  const std::vector<int> plain = right_of_field(read_frame());
  clear_to_black();
  frame(&long_text);
  EXPECT_EQ(right_of_field(read_frame()), plain);

  // An empty selection shows the caret (red here, over the white box), as strong as the pulse.
  set_colour(45, 1, 0, 0);
  const auto caret_strength = [&](float pulse) {
    frame_state().pulse = pulse;
    clear_to_black();
    frame(&text);
    const Frame shown = read_frame();
    const int caret_x = int(field_x + string_width(text));
    int strongest = 0;
    for (int y = int(field_y) - 2; y < int(field_y) + 9; ++y)
      strongest = std::max<int>(strongest, shown.at(caret_x, y)[0] - shown.at(caret_x, y)[1]);
    return strongest;
  };
  press(9, key_tab);
  frame(&text);
  press(0x57, 35);  // End
  const int full = caret_strength(1.0f);
  const int dim = caret_strength(0.4f);
  EXPECT_GT(full, 200);
  EXPECT_GT(full, dim + 60);
}

// The window with the program's own pictures as textures.
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SkinnedWindowEnvironment);
  return RUN_ALL_TESTS();
}
