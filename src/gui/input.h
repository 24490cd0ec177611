// The input state the widgets read during a frame, filled from the X events of that frame: the
// mouse in layout units, one-frame press and release flags, the wheel, the key flags, the capture
// owner, and the shared pop-up menu that a pop-up list opens over the screen. Main thread only.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

// Values of the capture owner.
enum : int {
  capture_none = -1,       // nothing owns the mouse; widgets hit-test as usual
  capture_popup_menu = 1,  // the pop-up menu is open; other widgets ignore the mouse
};

struct PopupItem {
  std::string text;      // "-..." separator, "=..." shown but not choosable, "" skipped
  bool symbols = false;  // drawn in the symbol character set instead of the interface font
  short x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // layout units, edges included
};

struct PopupMenu {
  short left = -1, bottom = -1, right = -1, top = -1;  // outline; all -1 out of reach
  std::vector<PopupItem> items;                        // refilled by the open list every frame
  int open_identity = 0;                               // the list whose menu is open; 0 none
  int result_owner = 0;  // the list whose menu produced a choice; cleared by that list
  int result_index = 0;  // the chosen item
};

struct InputState {
  float mouse_x = 0, mouse_y = 0;  // layout units of the current top window, y upwards
  // One-frame flags, cleared at the start of every frame.
  bool went_down = false;       // a button 1 to 3 was pressed (the click flag)
  bool went_up = false;         // a button 1 to 3 was released
  bool key_pressed = false;     // a non-modifier key was pressed
  bool enter_pressed = false;   // Return (not keypad Enter)
  bool escape_pressed = false;
  bool delete_pressed = false;  // Delete or Backspace
  // Kept across frames.
  bool held = false;          // a button is down (set by the frame's click timing)
  bool held_long = false;     // held for more than 0.25 s
  bool double_press = false;  // this press came within 0.25 s of the previous one
  float last_press_time = 0;  // program clock of the last press
  int wheel = 0;              // +1 per step up, -1 per step down; consumed by the widget that scrolls
  int capture_owner = capture_none;
  PopupMenu popup;
};

InputState& input();

// Start of a frame: clears went_down, went_up, key_pressed and the Enter, Escape and Delete flags.
void clear_frame_input_flags();

// Applies one X event to the input state (motion, buttons, wheel, keys, screen set-up events).
// Unknown event types and keys without a keysym name print one line on standard output.
void translate_event(XEvent& event);

// True for an event that the frame leaves queued for the next one: once a click has been read,
// pointer motion and further clicks wait, so that the widgets see the click where it was pressed
// (a release still arrives in the same frame).
bool waits_for_next_frame(const XEvent& event);

// A click, or with force 1 a dialog's default action: the close boxes of a closable dialog, then
// the open pop-up menu's items. A chosen item is handed to its list and the click is consumed.
void handle_click(int force);

// The open pop-up menu with its outline panel, highlight, separators and items.
void draw_popup();

// Forgets the pop-up menu's outline (all edges -1) and closes it for the mouse.
void close_popup_menu();
