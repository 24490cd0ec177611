// Event translation into the input state, click handling for closable dialogs and the pop-up
// menu, and the pop-up menu's drawing.
//
// [SECTION] state   [SECTION] translate_event   [SECTION] handle_click   [SECTION] draw_popup
#include "gui/input.h"

#include <X11/XKBlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/shell.h"
#include "app/x11/window.h"
#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/keys.h"
#include "gui/text.h"
#include "gui/widgets.h"

// [SECTION] state ---------------------------------------------------------------------------------
InputState& input() {
  // A function-local static: one state shared by every caller and built on first use.
  static InputState state;
  return state;
}

// Only the one-frame flags are cleared; held, the wheel, the capture owner and the pop-up menu
// carry over into the next frame.
void clear_frame_input_flags() {
  InputState& in = input();
  in.went_down = false;
  in.went_up = false;
  in.key_pressed = false;
  in.enter_pressed = false;
  in.escape_pressed = false;
  in.delete_pressed = false;
}

void close_popup_menu() {
  InputState& in = input();
  in.capture_owner = capture_none;
  // Only the outline is reset: the items, open_identity and any pending result stay as they are.
  in.popup.left = in.popup.bottom = in.popup.right = in.popup.top = -1;
}

// [SECTION] translate_event -----------------------------------------------------------------------
namespace {

// Modifier keys that reach nothing when pressed; on release only the first six are skipped, so a
// released Super, Menu or AltGr key does reach the keyboard handler.
const char* const ignored_presses[] = {"Shift_L", "Shift_R", "Control_L", "Control_R",
                                       "Alt_L",   "Alt_R",   "Super_L",   "Super_R",
                                       "Menu",    "ISO_Level3_Shift"};
// The first six entries are Shift, Control and Alt on both sides; name_in compares only the first
// `count` entries of the table.
constexpr int ignored_release_count = 6;

bool name_in(const char* name, int count) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(name, ignored_presses[i]) == 0) return true;
  return false;
}

void translate_key(XKeyEvent& key, bool press) {
  // Group 0, level 0 is the unshifted symbol, so holding Shift does not change whether a key is
  // ignored.
  const KeySym keysym = XkbKeycodeToKeysym(key.display, static_cast<KeyCode>(key.keycode), 0, 0);
  const char* name = keysym == NoSymbol ? nullptr : XKeysymToString(keysym);
  if (!name) {
    std::printf(
        "LINUX: Warning: X11 gave us a key %s with no keysym string! This isn't so good. Verify "
        "the mapping of whatever key you just hit.\n",
        press ? "press" : "release");
    return;
  }
  if (press) {
    // A press of any listed modifier sets no key_pressed and never reaches handle_key.
    if (name_in(name, int(sizeof ignored_presses / sizeof ignored_presses[0]))) return;
    input().key_pressed = true;
    // key_pressed is set before routing, so a key taken by a focused field still counts as a press
    // this frame.
    handle_key(KeyPress, key.keycode, key.state);
  } else {
    if (name_in(name, ignored_release_count)) return;
    handle_key(KeyRelease, key.keycode, key.state);
  }
}

void set_mouse_from_window(int window_x, int window_y) {
  const DrawContext& d = draw_context();
  InputState& in = input();
  // Subtracting the draw origin turns window x into layout x, so the centred layout starts at 0.
  in.mouse_x = float(window_x) - d.ox;
  // X counts y down from the window's top; flipping by the window height makes y run upwards. For
  // a 768-high window, pointer at y 100 and oy 0, mouse_y is 668.
  in.mouse_y = float(window_state().window_height - window_y) - d.oy;
}

void translate_motion() {
  const WindowState& w = window_state();
  // Without a display or a window the mouse keeps its last position.
  if (!w.display || !w.window) return;
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned mask = 0;
  // XQueryPointer returns False when the pointer is on another screen; the mouse then stays where
  // it was.
  if (!XQueryPointer(w.display, w.window, &root, &child, &root_x, &root_y, &window_x, &window_y,
                     &mask))
    return;
  set_mouse_from_window(window_x, window_y);
}

// A click is placed where it was pressed: by the time a slow frame reads it, the pointer may be
// elsewhere.
void translate_press_position(const XButtonEvent& press) {
  const WindowState& w = window_state();
  // Only a press on this window carries coordinates in its space; any other press asks X where the
  // pointer is now.
  if (w.window && press.window == w.window)
    set_mouse_from_window(press.x, press.y);
  else
    translate_motion();
}

}  // namespace

void translate_event(XEvent& event) {
  InputState& in = input();
  switch (event.type) {
    case KeyPress:
      translate_key(event.xkey, true);
      break;
    case KeyRelease:
      translate_key(event.xkey, false);
      break;
    case ButtonPress:
      // Buttons 4 and 5 are wheel steps: they move the wheel count and set no click flag.
      if (event.xbutton.button == 4) {
        ++in.wheel;
      } else if (event.xbutton.button == 5) {
        --in.wheel;
      } else if (event.xbutton.button >= 1 && event.xbutton.button <= 3) {
        // The position is set before handle_click so the close boxes and menu items are hit-tested
        // where the press happened.
        translate_press_position(event.xbutton);
        in.went_down = true;
        // With force 0 this is a real click, acted on at once during event translation: it may
        // close a closable dialog or choose a menu item.
        handle_click(0);
      }
      break;
    case ButtonRelease:
      // A release only sets went_up; held is left to the frame's click timing.
      if (event.xbutton.button >= 1 && event.xbutton.button <= 3) in.went_up = true;
      break;
    case MotionNotify:
      translate_motion();
      break;
    case VisibilityNotify:
      // Re-selecting the same top window resets its layout, focus, pop-up menu, held flag and
      // wheel whenever visibility changes.
      set_top_window(frame_state().top_window);
      break;
    case DestroyNotify:
      // A destroyed window sends the program back to the main screen.
      set_top_window(top_window_main);
      break;
    // Set-up events that need no action; listing them keeps them from printing the unknown-event
    // line.
    case CreateNotify:
    case ConfigureNotify:
    case UnmapNotify:
    case MapNotify:
    case ReparentNotify:
    case MappingNotify:
      break;
    default:
      std::printf(
          "LINUX: Velmora received an X11 event it does not handle (event type %d). Please "
          "report this to %s.\n",
          event.type, maker_support_address);
      break;
  }
}

bool waits_for_next_frame(const XEvent& event) {
  // Until a click has been read, every event is handled in this frame.
  if (!input().went_down) return false;
  if (event.type == MotionNotify) return true;
  // Wheel steps and keys still pass, since only buttons 1 to 3 are held back.
  return event.type == ButtonPress && event.xbutton.button >= 1 && event.xbutton.button <= 3;
}

// [SECTION] handle_click --------------------------------------------------------------------------
namespace {

// Covers the whole range 995 to 999, which includes the alert, the modified-file question and the
// folder chooser.
bool is_alert_window(int number) { return number >= 995 && number <= 999; }

// The two close boxes of a closable dialog: its top corners, 25 by 20, edges included.
bool in_close_box(float x, float y) {
  const FrameState& f = frame_state();
  // Layout y runs upwards, so the band is the top 20 units: a layout height of 768 gives 748 to
  // 768.
  const bool in_band = y >= f.layout_height - 20 && y <= f.layout_height;
  return in_band && ((x >= 0 && x <= 25) || (x >= f.layout_width - 25 && x <= f.layout_width));
}

void close_dialog_by_box() {
  clear_focus();
  draw_close_boxes(true);
  end_frame();
  // Enter is cleared so that an Enter which forced the close, through handle_key calling
  // handle_click(1), does not act again on the main screen.
  input().enter_pressed = false;
  set_top_window(top_window_main);
}

// Empty items, '-' separators and '=' labels can never be chosen.
bool choosable(const PopupItem& item) {
  return !item.text.empty() && item.text[0] != '-' && item.text[0] != '=';
}

}  // namespace

void handle_click(int force) {
  const FrameState& f = frame_state();
  InputState& in = input();
  // A closable dialog only: not the main screen, not in the alert range, and with the dialog flag
  // set.
  if (f.top_window != top_window_main && f.dialog && !is_alert_window(f.top_window)) {
    // force skips the hit test: Enter on any screen but the main one passes 1, closing a closable
    // dialog as its default action.
    if (force || (in.went_down && in_close_box(in.mouse_x, in.mouse_y))) {
      close_dialog_by_box();
      return;
    }
  }
  // With no menu open the click is left to the widgets.
  if (in.capture_owner == capture_none) return;

  PopupMenu& menu = in.popup;
  // Items are tested in list order with edges inclusive, so on an edge shared by two items the one
  // listed first wins.
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const PopupItem& item = menu.items[i];
    if (!choosable(item)) continue;
    if (in.mouse_x >= item.x1 && in.mouse_x <= item.x2 && in.mouse_y >= item.y1 &&
        in.mouse_y <= item.y2) {
      menu.result_index = int(i);
      // result_owner names the list that opened the menu, so only that list takes result_index;
      // zeroing open_identity marks the menu closed.
      menu.result_owner = menu.open_identity;
      menu.open_identity = 0;
      in.capture_owner = capture_none;
      in.went_down = false;  // the choice is not a click on whatever lies under the menu
      return;
    }
  }
  // Outside every item: the widgets under the menu see the click; the list reopens its menu.
  in.capture_owner = capture_none;
}

// [SECTION] draw_popup ----------------------------------------------------------------------------
void draw_popup() {
  InputState& in = input();
  // Drawn only while the menu owns the mouse; a choice or an outside click in handle_click ends
  // that.
  if (in.capture_owner != capture_popup_menu) return;
  PopupMenu& menu = in.popup;

  // The outline spans every non-empty item, separators and '=' labels included, with 2 units of
  // margin below and above: items at y 100-110 and 110-120 give bottom 98 and top 122.
  bool any = false;
  int left = 0, bottom = 0, right = 0, top = 0;
  for (const PopupItem& item : menu.items) {
    if (item.text.empty()) continue;
    if (!any) {
      left = item.x1;
      bottom = item.y1 - 2;
      right = item.x2;
      top = item.y2 + 2;
      any = true;
    }
    left = std::min(left, int(item.x1));
    bottom = std::min(bottom, item.y1 - 2);
    right = std::max(right, int(item.x2));
    top = std::max(top, item.y2 + 2);
  }
  // With no non-empty item the panel is drawn at (0, 0) with zero size.
  BTN_frame2(17, float(left), float(bottom), float(right - left), float(top - bottom), "");

  for (const PopupItem& item : menu.items) {
    if (!choosable(item)) continue;
    // The highlight stops one unit below an item's top, so a mouse exactly on the edge shared by
    // two stacked items lights only the item above.
    if (in.mouse_x >= item.x1 && in.mouse_x <= item.x2 && in.mouse_y >= item.y1 &&
        in.mouse_y <= item.y2 - 1)
      fill_rect(col_menu_hilite, 0.25f, item.x1, item.y1, item.x2 - item.x1, item.y2 - item.y1);
  }

  for (const PopupItem& item : menu.items) {
    if (item.text.empty()) continue;
    if (item.text[0] == '-') {
      // A separator is two lines one unit apart, in two colours, along the item's bottom edge.
      draw_line(col_menu_rect, 1, item.x1, item.y1 + 1, item.x2 - 1, item.y1 + 1);
      draw_line(col_menu_rect2, 1, item.x1, item.y1, item.x2 - 1, item.y1);
    } else {
      // The text sits 3 units in from the item's left and bottom edges.
      draw_string(col_menu_text, item.x1 + 3, item.y1 + 3, item.text, 9999,
                  item.symbols ? charset_symbols : charset_proportional, align_left);
    }
  }
}
