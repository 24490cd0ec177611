// The key tables, the character a key gives, and key routing through the focus registry: Tab
// moving between fields, the accept mask, a field that was not drawn losing the focus.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "gui/keys.h"

#include "gui/frame.h"
#include "gui/input.h"

namespace {

// Tests the key functions and the focus registry without a window or X server. The table tests map
// keysyms to the program's key codes, and key codes to the characters widgets receive. The Routing
// fixture registers fields each frame through begin_focus_frame followed by register_focus calls,
// all into one shared KeyQueue. route_key then returns whether the focused field took a key and
// appends each taken key to that queue. Registration order is the Tab order.
TEST(KeyTables, SymbolsMapToKeyCodes) {
  struct Case {
    const char* label;
    unsigned long keysym;
    int key_code;
  } cases[] = {
      {"backspace", XK_BackSpace, 8}, {"return", XK_Return, 13},   {"page up", XK_Prior, 33},
      {"down", XK_Down, 40},          {"help", XK_Help, 47},       {"digit 0", XK_0, 48},
      {"digit 9", XK_9, 57},          {"a", XK_a, 65},             {"z", XK_z, 90},
      {"keypad 0", XK_KP_0, 96},      {"keypad 9", XK_KP_9, 105},  {"keypad /", XK_KP_Divide, 111},
      {"F1", XK_F1, 112},             {"F24", XK_F24, 135},        {"equal", XK_equal, 176},
      {"grave", XK_grave, 186},       {"keypad enter", XK_KP_Enter, 188},
      {"keypad equal", XK_KP_Equal, 189},
      {"capital A is not unshifted", XK_A, 0},  {"exclam", XK_exclam, 0},
  };
  // Letters and digits map to the codes of their capital letters and digits, so a gives 65 and 9
  // gives 57, and keypad digits run from 96; shifted symbols give 0.
  for (const Case& c : cases) EXPECT_EQ(key_code_for_keysym(c.keysym), c.key_code) << c.label;
  // The digit's own keysym gives its code, 55 for 7, while the shifted symbol & gives 0.
  EXPECT_EQ(key_code_for_shifted_digit(XK_7), 55);
  EXPECT_EQ(key_code_for_shifted_digit(XK_ampersand), 0);
}

TEST(KeyTables, CharacterCodes) {
  struct Case {
    const char* label;
    int key_code;
    unsigned long typed;
    int flags;
    int character;
  } cases[] = {
      {"backspace", 8, XK_BackSpace, 0, 8},     {"escape", 27, XK_Escape, 0, 27},
      {"left", 37, XK_Left, 0, 28},             {"right", 39, XK_Right, 0, 29},
      {"up", 38, XK_Up, 0, 30},                 {"down", 40, XK_Down, 0, 31},
      {"keypad 5", 101, XK_KP_5, 0, '5'},       {"keypad point", 110, XK_KP_Decimal, 0, '.'},
      {"shifted a", 65, XK_A, key_shift, 'A'},  {"control a", 65, XK_a, key_control, 0},
      {"alt x", 88, XK_x, key_alt, 0},          {"home gives its low byte", 36, XK_Home, 0, 0x50},
      {"keypad times", 106, XK_KP_Multiply, 0, '*'}, {"keypad plus", 107, XK_KP_Add, 0, '+'},
      {"keypad comma", 108, XK_KP_Separator, 0, ','}, {"keypad minus", 109, XK_KP_Subtract, 0, '-'},
      {"keypad slash", 111, XK_KP_Divide, 0, '/'},   {"keypad equals", 189, XK_KP_Equal, 0, '='},
  };
  // Arrows become the control codes 28 to 31, Control or Alt with a letter gives 0, and Home, with
  // no character of its own, gives the low byte of its keysym.
  for (const Case& c : cases)
    EXPECT_EQ(character_for_key(c.key_code, c.typed, c.flags), c.character) << c.label;
}

class Routing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts on the main screen with an empty registry, because routing is off on the
    // alert screen.
    reset_frame_state();
    frame_state().top_window = top_window_main;
  }
  // A frame in which fields 1, 2 and 3 are drawn; field 2 takes Tab as input.
  void draw_fields(bool with_second = true) {
    // Starts a new round of registration; a focused field missing from the round loses the focus,
    // as FieldNotDrawnLosesTheFocus shows.
    begin_focus_frame();
    register_focus(1, &queue, key_queue_capacity, accept_text_field, false);
    // All three fields share the fixture's queue, so queue.targets tells which field took each
    // key.
    if (with_second) register_focus(2, &queue, key_queue_capacity, accept_text_field | accept_tab, false);
    register_focus(3, &queue, key_queue_capacity, accept_text_field, false);
  }
  KeyQueue queue;
};

TEST_F(Routing, TabMovesBetweenFieldsAndWraps) {
  draw_fields(false);
  EXPECT_FALSE(route_key('a', 65, key_press)) << "no field focused";
  // With field 2 left out, Tab moves 1 then 3 and wraps back to 1.
  EXPECT_TRUE(route_key(9, key_tab, key_press));
  EXPECT_EQ(focus_state().focused, 1);
  EXPECT_TRUE(route_key(9, key_tab, key_press));
  EXPECT_EQ(focus_state().focused, 3);
  EXPECT_TRUE(route_key(9, key_tab, key_press));
  EXPECT_EQ(focus_state().focused, 1) << "wraps at the end";
  EXPECT_TRUE(route_key(9, key_tab, key_press | key_shift));
  EXPECT_EQ(focus_state().focused, 3) << "Shift+Tab from the first goes to the last";
  // Tab only moves the focus; none of these presses is queued.
  EXPECT_EQ(queue.count, 0);
}

TEST_F(Routing, AcceptMaskDecidesWhatTheFieldTakes) {
  draw_fields();
  focus_state().focused = 2;
  struct Case {
    const char* label;
    int character, key_code;
    bool handled;
  } cases[] = {
      {"letter", 'q', 81, true},      {"digit", '4', 52, true},     {"minus", '-', 177, true},
      {"printable", '!', 0, true},    {"backspace", 8, 8, true},    {"left", 28, 37, true},
      {"return refused", 13, 13, false}, {"escape refused", 27, 27, false},
      {"control byte refused", 0, 65, false}, {"tab taken as input", 9, 9, true},
  };
  // The field takes letters, digits, printable characters, editing keys and Tab, but refuses
  // Return, Escape and a zero character. Seven of the ten cases are taken, which is the queue
  // count checked next.
  for (const Case& c : cases)
    EXPECT_EQ(route_key(c.character, c.key_code, key_press), c.handled) << c.label;
  EXPECT_EQ(queue.count, 7);
  EXPECT_EQ(queue.targets[0], 2);
  EXPECT_EQ(queue.characters[0], 'q');
  EXPECT_EQ(focus_state().focused, 2) << "Tab stayed in the field that takes it";
}

TEST_F(Routing, FieldNotDrawnLosesTheFocus) {
  draw_fields();
  focus_state().focused = 2;
  // This second frame leaves out field 2 while it still holds the focus.
  draw_fields(false);
  EXPECT_FALSE(route_key('a', 65, key_press));
  EXPECT_EQ(focus_state().focused, 0);
}

TEST_F(Routing, NothingIsRoutedOnTheAlertScreen) {
  draw_fields();
  // The fields were registered before the switch, yet route_key refuses everything on the alert
  // screen and clears the focus.
  frame_state().top_window = top_window_alert;
  EXPECT_FALSE(route_key(9, key_tab, key_press));
  EXPECT_EQ(focus_state().focused, 0);
}

TEST_F(Routing, FullQueueDropsKeys) {
  draw_fields();
  focus_state().focused = 1;
  // route_key still reports each key as handled after the queue is full; the five extra keys are
  // dropped, and count stays at capacity.
  for (int i = 0; i < key_queue_capacity + 5; ++i) EXPECT_TRUE(route_key('x', 88, key_press));
  EXPECT_EQ(queue.count, key_queue_capacity);
}

}  // namespace
