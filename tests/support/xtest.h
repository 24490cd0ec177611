// Real input for GUI tests: pointer moves, button and key presses injected into the test's X
// server with the XTest extension, at layout coordinates of the current top window. Each call
// waits until the server has delivered the resulting events to the program's event queue.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "app/x11/window.h"
#include "gui/draw.h"

namespace test_support {

inline bool xtest_available() {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  Display* display = window_state().display;
  return display && XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
}

// Moves the pointer to layout position (x, y) (origin bottom left, y up) of the current screen.
inline void xtest_move(float x, float y) {
  const WindowState& w = window_state();
  const DrawContext& d = draw_context();
  const int window_x = int(x + d.ox);
  const int window_y = w.window_height - int(y + d.oy);
  Window child = 0;
  int root_x = 0, root_y = 0;
  XTranslateCoordinates(w.display, w.window, DefaultRootWindow(w.display), window_x, window_y,
                        &root_x, &root_y, &child);
  XTestFakeMotionEvent(w.display, DefaultScreen(w.display), root_x, root_y, CurrentTime);
  XSync(w.display, False);
}

inline void xtest_button(unsigned button, bool press) {
  Display* display = window_state().display;
  XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
  XSync(display, False);
}

inline void xtest_click(unsigned button = 1) {
  xtest_button(button, true);
  xtest_button(button, false);
}

// Presses or releases the key that carries `keysym`; false when the keyboard map has none.
inline bool xtest_key(KeySym keysym, bool press) {
  Display* display = window_state().display;
  const KeyCode code = XKeysymToKeycode(display, keysym);
  if (code == 0) return false;
  XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
  XSync(display, False);
  return true;
}

inline bool xtest_tap(KeySym keysym) { return xtest_key(keysym, true) && xtest_key(keysym, false); }

// Keys go to the window whatever the pointer does.
inline void xtest_focus_window() {
  const WindowState& w = window_state();
  XSetInputFocus(w.display, w.window, RevertToParent, CurrentTime);
  XSync(w.display, False);
}

}  // namespace test_support
