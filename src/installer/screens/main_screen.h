// The installer's main screen: its per-frame routine, which interleaves the installer's logic
// steps with the screen's drawing in a fixed order (the background, the downloads' steps, the
// destination controls, the scan, the pictures, server choice, boxes and status line, the
// buttons, the executor's slice, then the screen values, message lines and progress bar), and the
// geometry other code and tests need.
#pragma once

#include <poll.h>

// One frame of the main screen; run_frame calls it while no dialog is up.
void main_screen_frame();

// The frame's wait sources (set_wait_sources): while a run is installing, the download sockets and
// the end of an expansion, so a frame starts as soon as the executor has something to do instead
// of after the whole idle wait; and the wait shortened by the executor's slice, which sleeps on
// the same descriptors.
int download_wait_sources(pollfd* fds, int capacity, int& timeout_ms);

// The screen's steps in the order main_screen_frame takes them between the logic steps.
void draw_screen_background();  // the background picture
void draw_screen_overview();    // corner picture, globe, server choice, release and download
                                // boxes, download size, status line
void screen_buttons();          // Install (only while idle; red and inert when disabled), Store,
                                // Quit: each acts on this frame's click
void draw_screen_bottom();      // message box and lines, progress bar

// A rectangle in layout units (left, bottom, width, height).
struct ScreenRect {
  float x, y, w, h;
};
constexpr ScreenRect install_button_rect{450, 78, 83, 22};
constexpr ScreenRect store_button_rect{700, 78, 116, 22};
constexpr ScreenRect quit_button_rect{960, 78, 51, 22};

// The progress bar's fill for a fraction done: it covers x 132 to R = 132 + 884 x fraction
// (truncated) as a bar centred on an even pixel with a width that is a multiple of 4.
struct ProgressFill {
  float centre_x, width;
};
ProgressFill progress_fill(float fraction);

// Where the Store button sends the user.
const char* store_page_address();
