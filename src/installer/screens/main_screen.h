// The installer's per-frame routine on the main screen: the installer's logic step, then the
// screen's drawing. For now the screen shows the background picture, the status line, the
// destination controls and the Quit button; the server choice, sizes and progress come with the
// full screen.
#pragma once

// One frame of the main screen; run_frame calls it while no dialog is up.
void main_screen_frame();

// The Quit button's rectangle in layout units (left, bottom, width, height).
struct ScreenRect {
  float x, y, w, h;
};
constexpr ScreenRect quit_button_rect{960, 78, 51, 22};
