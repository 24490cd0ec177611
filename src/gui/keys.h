// The keyboard: X key events turned into (character, key code, flags), routed to the focused
// field of this frame's focus registry, Tab moving the focus between registered fields, and the
// Enter, Escape and Delete flags for keys no field takes. Main thread only.
#pragma once

#include <vector>

// Flags that accompany a key.
enum : int {
  key_shift = 0x1,
  key_alt = 0x2,
  key_control = 0x4,
  key_press = 0x8,
  key_release = 0x10,
};

// Key codes the program acts on (the key table gives the rest).
enum : int {
  key_backspace = 8,
  key_tab = 9,
  key_return = 13,
  key_escape = 27,
  key_left = 37,
  key_up = 38,
  key_right = 39,
  key_down = 40,
  key_delete = 46,
  key_keypad_enter = 188,
};

// Accept-mask bits: the kinds of keys a focused field takes.
enum : int {
  accept_tab = 0x1,
  accept_return = 0x2,
  accept_delete = 0x4,
  accept_escape = 0x8,
  accept_navigation = 0x10,
  accept_letters = 0x20,
  accept_digits = 0x40,
  accept_plus_minus = 0x80,
  accept_printable = 0x100,
  accept_other = 0x200,
  accept_text_field = 0x1F4,
};

constexpr int key_queue_capacity = 64;

// Keys routed to fields, tagged with the field they were routed to. A field takes its entries
// when it is drawn.
struct KeyQueue {
  int characters[key_queue_capacity] = {};
  int key_codes[key_queue_capacity] = {};
  int flags[key_queue_capacity] = {};
  int targets[key_queue_capacity] = {};
  int count = 0;
};

struct FocusRecord {
  int identity = 0;
  KeyQueue* queue = nullptr;
  int capacity = 0;
  int accept_mask = 0;
};

struct FocusState {
  std::vector<FocusRecord> registry;  // this frame's focusable widgets, in drawing order
  int focused = 0;                    // identity of the focused widget; 0 none
};

FocusState& focus_state();

// Empties the registry; once per frame, after the events and before the screen is drawn.
void begin_focus_frame();
// No widget has the focus (every mouse press, every screen switch).
void clear_focus();
// Adds a focusable widget; returns whether it has the focus.
bool register_focus(int identity, KeyQueue* queue, int capacity, int accept_mask, bool wants_focus);
// Gives the key to the focused widget if it takes it; Tab moves the focus. True when handled.
bool route_key(int character, int key_code, int flags);

// The keyboard handler for one X key press or release (KeyPress or KeyRelease).
void handle_key(int event_type, unsigned x_key_code, unsigned modifier_state);

// The key table (unshifted symbols) and the digit table (shifted digits): 0 when not listed.
int key_code_for_keysym(unsigned long keysym);
int key_code_for_shifted_digit(unsigned long keysym);
// The character a key gives, from its key code, its typed symbol and its flags.
int character_for_key(int key_code, unsigned long typed_keysym, int flags);
