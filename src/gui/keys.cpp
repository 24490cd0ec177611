// The keyboard handler, the two key tables and the focus registry with key routing.
//
// [SECTION] key tables   [SECTION] focus registry   [SECTION] routing   [SECTION] keyboard handler
#include "gui/keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstring>

#include "app/x11/window.h"
#include "gui/frame.h"
#include "gui/input.h"

// [SECTION] key tables ----------------------------------------------------------------------------
namespace {

// Pairs an X keysym with the program's own key code.
struct KeyTableEntry {
  KeySym keysym;
  int key_code;
};

// Unshifted symbols that are not letters, digits, keypad digits or function keys.
const KeyTableEntry named_keys[] = {
    {XK_BackSpace, 8},     {XK_Tab, 9},          {XK_Clear, 12},       {XK_Return, 13},
    {XK_Escape, 27},       {XK_space, 32},       {XK_Prior, 33},       {XK_Next, 34},
    {XK_End, 35},          {XK_Home, 36},        {XK_Left, 37},        {XK_Up, 38},
    {XK_Right, 39},        {XK_Down, 40},        {XK_Select, 41},      {XK_Print, 42},
    {XK_Execute, 43},      {XK_Insert, 45},      {XK_Delete, 46},      {XK_Help, 47},
    {XK_KP_Multiply, 106}, {XK_KP_Add, 107},     {XK_KP_Separator, 108}, {XK_KP_Subtract, 109},
    {XK_KP_Decimal, 110},  {XK_KP_Divide, 111},  {XK_equal, 176},      {XK_minus, 177},
    {XK_braceright, 178},  {XK_braceleft, 179},  {XK_apostrophe, 180}, {XK_semicolon, 181},
    {XK_backslash, 182},   {XK_comma, 183},      {XK_slash, 184},      {XK_period, 185},
    {XK_grave, 186},       {XK_KP_Enter, 188},   {XK_KP_Equal, 189},
};

// The shifted symbols of the digit keys on keyboards whose digits need Shift.
const KeyTableEntry shifted_digits[] = {
    {XK_0, 48}, {XK_1, 49}, {XK_2, 50}, {XK_3, 51}, {XK_4, 52},
    {XK_5, 53}, {XK_6, 54}, {XK_7, 55}, {XK_8, 56}, {XK_9, 57},
};

}  // namespace

// Ranges come first: digits give 48-57, letters 65-90 (lower-case symbols give upper-case codes),
// keypad digits 96-105, F1-F24 112-135; XK_c gives 67. Other symbols go through named_keys, and
// one not listed gives 0.
int key_code_for_keysym(unsigned long keysym) {
  if (keysym >= XK_0 && keysym <= XK_9) return 48 + int(keysym - XK_0);
  if (keysym >= XK_a && keysym <= XK_z) return 65 + int(keysym - XK_a);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return 96 + int(keysym - XK_KP_0);
  if (keysym >= XK_F1 && keysym <= XK_F24) return 112 + int(keysym - XK_F1);
  for (const KeyTableEntry& entry : named_keys)
    if (entry.keysym == keysym) return entry.key_code;
  return 0;
}

// Consulted by handle_key only when the unshifted symbol gave 0, as on keyboards whose digits sit
// on the shifted level; XK_7 there gives 55.
int key_code_for_shifted_digit(unsigned long keysym) {
  for (const KeyTableEntry& entry : shifted_digits)
    if (entry.keysym == keysym) return entry.key_code;
  return 0;
}

int character_for_key(int key_code, unsigned long typed_keysym, int flags) {
  switch (key_code) {
    case key_backspace:
    case key_tab:
    case key_return:
    case key_escape:
      return key_code;
    case key_left:
      // The arrows give characters 28 to 31 whatever modifiers are held.
      return 28;
    case key_right:
      return 29;
    case key_up:
      return 30;
    case key_down:
      return 31;
    // The keypad decimal always types '.', whatever symbol the layout gives it.
    case 110:
      return '.';
    // The keypad's operators type what they show; the low byte of their symbols would be
    // unrelated Latin-1 letters ("+" would type 0xAB).
    case 106:
      return '*';
    case 107:
      return '+';
    case 108:
      return ',';
    case 109:
      return '-';
    case 111:
      return '/';
    case 189:
      return '=';
    default:
      break;
  }
  // Keypad digits type their digit even with Control or Alt held: key code 99 gives '3'.
  if (key_code >= 96 && key_code <= 105) return '0' + (key_code - 96);
  // With Control or Alt held, every other key types nothing (0).
  if (flags & (key_control | key_alt)) return 0;
  // Otherwise the low byte of the typed symbol: Latin-1 keysyms equal their character, so XK_A
  // (0x41) gives 'A'.
  return int(typed_keysym & 0xFF);
}

// [SECTION] focus registry ------------------------------------------------------------------------
FocusState& focus_state() {
  // A function-local static shared by every caller.
  static FocusState state;
  return state;
}

// Only the registry is emptied; the focused identity survives, so a field keeps the focus as long
// as it registers again each frame.
void begin_focus_frame() { focus_state().registry.clear(); }

void clear_focus() { focus_state().focused = 0; }

bool register_focus(int identity, KeyQueue* queue, int capacity, int accept_mask,
                    bool wants_focus) {
  FocusState& focus = focus_state();
  // Registration order is drawing order, which Tab follows.
  focus.registry.push_back(FocusRecord{identity, queue, capacity, accept_mask});
  // A later widget that wants the focus in the same frame takes it from an earlier one, which has
  // already been told it has it.
  if (wants_focus) focus.focused = identity;
  return focus.focused == identity;
}

// [SECTION] routing -------------------------------------------------------------------------------
namespace {

// Maps a key to exactly one accept bit. The tests run in order, so Backspace and Delete count as
// delete before any character test.
int key_class(int character, int key_code) {
  if (key_code == key_backspace || key_code == key_delete) return accept_delete;
  if (key_code == key_tab) return accept_tab;
  // Key code 187 is treated exactly like key_return, here and in handle_key.
  if (key_code == key_return || key_code == 187) return accept_return;
  if (key_code == key_escape) return accept_escape;
  // Codes 33 to 40 are Page Up, Page Down, End, Home and the four arrows from the key table.
  if (key_code >= 33 && key_code <= 40) return accept_navigation;
  if (character == '+' || character == '-') return accept_plus_minus;
  if (character >= '0' && character <= '9') return accept_digits;
  if ((character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z'))
    return accept_letters;
  // Printable ASCII and anything from 160 up; control characters and 127 to 159 fall to
  // accept_other.
  if ((character >= 32 && character < 127) || character >= 160) return accept_printable;
  return accept_other;
}

// A Tab release never moves the focus; it is routed like any other key.
bool is_tab_press(int key_code, int flags) { return key_code == key_tab && (flags & key_press); }

}  // namespace

bool route_key(int character, int key_code, int flags) {
  FocusState& focus = focus_state();
  // On the alert no key is routed, so its keys fall through to the Enter, Escape and Delete flags.
  if (frame_state().top_window == top_window_alert) return false;

  const bool tab_press = is_tab_press(key_code, flags);
  int index = -1;
  // If an identity was registered twice in the frame, its last record is used.
  if (focus.focused != 0) {
    for (std::size_t i = 0; i < focus.registry.size(); ++i)
      if (focus.registry[i].identity == focus.focused) index = int(i);
    // The focused widget was not drawn in the last frame: it has lost the focus.
    if (index < 0) focus.focused = 0;
  }
  // With no focused widget only a Tab press does anything: it focuses the first registered widget
  // and is consumed. Any other key returns false and reaches the flags.
  if (index < 0) {
    if (!tab_press || focus.registry.empty()) return false;
    focus.focused = focus.registry.front().identity;
    return true;
  }

  const FocusRecord& record = focus.registry[std::size_t(index)];
  // A field whose mask takes Tab receives it as a key; otherwise Tab cycles the focus.
  if (tab_press && !(record.accept_mask & accept_tab)) {
    const int count = int(focus.registry.size());
    // Wraps both ways: with 3 records, Tab from index 2 goes to 0, and Shift+Tab from 0 goes to (0
    // + 3 - 1) % 3 = 2.
    const int next = (flags & key_shift) ? (index + count - 1) % count : (index + 1) % count;
    focus.focused = focus.registry[std::size_t(next)].identity;
    return true;
  }

  // A key outside the field's mask is not handled and falls through to the flags.
  if (!(record.accept_mask & key_class(character, key_code))) return false;
  KeyQueue* queue = record.queue;
  // A full queue drops the key: it is handled (nothing else should act on a key typed into a
  // field) but lost, as the field has not been drawn to take the keys before it.
  if (queue && queue->count < record.capacity && queue->count < key_queue_capacity) {
    // The fill is bounded both by the capacity registered for the field and by the arrays' size.
    const int slot = queue->count++;
    queue->characters[slot] = character;
    queue->key_codes[slot] = key_code;
    queue->flags[slot] = flags;
    // Each entry records which widget had the focus, so a widget reading a queue can skip keys
    // meant for another.
    queue->targets[slot] = focus.focused;
  }
  // Handled even when the queue was null or full.
  return true;
}

// [SECTION] keyboard handler ----------------------------------------------------------------------
namespace {

// Lock keys are recognised by their keysym names.
bool is_lock_key(KeySym keysym) {
  const char* name = XKeysymToString(keysym);
  if (!name) return false;
  return std::strcmp(name, "Num_Lock") == 0 || std::strcmp(name, "Caps_Lock") == 0 ||
         std::strcmp(name, "Scroll_Lock") == 0;
}

}  // namespace

void handle_key(int event_type, unsigned x_key_code, unsigned modifier_state) {
  Display* display = window_state().display;
  if (!display) return;
  const KeyCode code = static_cast<KeyCode>(x_key_code);
  const KeySym unshifted = XkbKeycodeToKeysym(display, code, 0, 0);
  const bool shift = (modifier_state & ShiftMask) != 0;
  // Only ShiftMask selects the second level (group 0, level 1); Caps Lock plays no part here.
  KeySym typed = shift ? XkbKeycodeToKeysym(display, code, 0, 1) : unshifted;
  // A key without a second level types its first.
  if (typed == NoSymbol) typed = unshifted;
  // Lock keys are dropped entirely: no key code, no routing and no flags.
  if (is_lock_key(typed)) return;

  // The key code comes from the unshifted symbol, so a and Shift+a share code 65; the typed symbol
  // decides the character.
  int key_code = key_code_for_keysym(unshifted);
  // Falls back to the typed symbol for keys whose unshifted level is in neither table, such as a
  // digit reached only with Shift.
  if (key_code == 0) key_code = key_code_for_shifted_digit(typed);

  int flags = 0;
  if (shift) flags |= key_shift;
  if (modifier_state & Mod1Mask) flags |= key_alt;
  if (modifier_state & ControlMask) flags |= key_control;
  // Exactly one of key_press and key_release is set on every key.
  flags |= event_type == KeyPress ? key_press : key_release;

  const int character = character_for_key(key_code, typed, flags);
  // A key the focused field takes sets none of the flags below.
  if (route_key(character, key_code, flags)) return;
  // The flags are set on presses only; releases end here.
  if (event_type != KeyPress) return;

  InputState& in = input();
  if (key_code == key_return || key_code == 187) in.enter_pressed = true;
  if (key_code == key_backspace || key_code == key_delete) in.delete_pressed = true;
  if (key_code == key_escape) in.escape_pressed = true;
  // On any screen but the main one, Enter runs handle_click(1): a closable dialog closes, and on
  // other screens nothing happens unless a pop-up menu is open, where the mouse position picks the
  // item.
  if (frame_state().top_window != top_window_main && in.enter_pressed) handle_click(1);
}
