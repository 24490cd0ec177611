// The frame loop: one frame of waiting for X input, translating it, showing queued reports,
// advancing the clocks, running the screen's per-frame routine unless a dialog is up, drawing the
// tooltip, cursor and pop-up overlays and swapping the buffers. Also the top window (the screen
// or dialog shown), its layout size and the origin that centres it in the window. Dialog loops
// re-enter run_frame once per pass. The frame's wait can also wake on a program's own file
// descriptors (its downloads' sockets, say) through a registered wait-sources function. Main
// thread only.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Top windows.
enum : int {
  top_window_none = -1,        // before the first frame
  top_window_main = 0,         // the installer's main screen
  top_window_terms = 1,        // the licence text, a closable dialog
  top_window_alert = 995,      // the alert dialog
  top_window_modified = 997,   // the modified-file question
  top_window_chooser = 998,    // the folder chooser
};

// Values of the cursor mode.
enum : int {
  cursor_default = 0,
  cursor_hidden = 2,
};

struct FrameState {
  int top_window = top_window_none;
  float layout_width = 1024, layout_height = 768;
  int dialog = 0;             // 1 while a dialog is on top: no per-frame routine, no reports
  // What was shown when a dialog opened over the main screen, drawn at the start of each of the
  // dialog's frames; empty when none is kept. Kept until the main screen's next whole frame.
  std::vector<std::uint8_t> backdrop;
  std::uint64_t backdrop_id = 0;  // its picture id (gui/draw.h)
  int backdrop_window = top_window_none;  // the dialog it is kept for
  std::string title;          // drawn by the screen background
  bool window_set_up = false;  // a top window has been selected at least once
  bool first_frame_done = false;

  std::string help_text;  // set by the widget under the mouse this frame; emptied every frame
  int cursor_mode = cursor_default;
  bool cursor_hidden = false;  // what the window currently shows
  float last_activity = 0;     // program clock of the last press or movement
  float previous_mouse_x = 999, previous_mouse_y = 999;
  float pulse = 1;  // 0.7 + 0.3 sin(20 t), also the caret's alpha

  int use_max_cpu = 0;  // no wait for input: as many frames as the processor allows
  std::function<void()> per_frame;  // the main screen's routine; none before it is set
  // Fills up to `capacity` entries with descriptors that should end the frame's wait early
  // (events as for poll) and returns how many it filled; may lower `timeout_ms`, the wait's
  // length. None when not set.
  std::function<int(pollfd* fds, int capacity, int& timeout_ms)> wait_sources;
  int progress_calls = 0;           // start-up progress screens drawn so far
};

FrameState& frame_state();

// One frame. Re-entered by dialog loops, which draw their content first.
void run_frame();

// Shows screen `number`: its layout size, origin, title and dialog flag, with the keyboard focus,
// the pop-up menu, the held flag and the wheel reset.
void set_top_window(int number);

bool dialog_shown();

// For a dialog that opens in the middle of a main-screen frame (from one of its buttons) and does
// not clear the screen, called right after set_top_window: keeps the picture the window shows,
// the last whole frame, and starts each of the dialog's frames with it. Otherwise the dialog would
// be drawn over what that frame had drawn so far, and its translucent shadow over its own previous
// frames. A second dialog in the same main-screen frame gets the same picture; the main screen's
// next whole frame forgets it.
void keep_backdrop();

// The routine run_frame calls on the main screen (the installer's logic and drawing).
void set_frame_routine(std::function<void()> routine);

// What the frame's wait also wakes on. Consulted only on the main screen, where the per-frame
// routine runs and can take what woke it: with a dialog up nothing would, and a descriptor that
// stayed ready would turn the wait into a busy loop. The sources wake the frame early, and may
// shorten the wait (when the routine itself waits on them for a while); they never lengthen it.
void set_wait_sources(std::function<int(pollfd* fds, int capacity, int& timeout_ms)> sources);

// The wait at the start of a frame: the X connection and any wait sources, and how long to wait
// for them (160 ms with the alert up, 0 with use_max_cpu, else 16 ms). The X connection comes
// first; without a display there is nothing to wait on.
constexpr int frame_wait_capacity = 16;
struct FrameWait {
  pollfd fds[frame_wait_capacity];
  int count = 0;
  int timeout_ms = 0;
};
FrameWait plan_frame_wait();
// Waits as planned; returns poll's result (a failure is ignored by the frame).
int wait_for_frame(FrameWait& wait);

// The tooltip text for this frame; widgets call it while the mouse is over them.
void set_help_text(const std::string& text);

// Where the tooltip of a help text of `length` characters goes for the mouse at (x, y): the text's
// left and bottom, and its height (the panel is 10 larger all round).
struct TooltipBox {
  float x, y, height;
};
TooltipBox tooltip_box(std::size_t length, float mouse_x, float mouse_y);

// The start-up progress screen, one frame drawn and swapped; a negative fraction counts calls.
// Does nothing before a top window has been selected.
void show_progress(const std::string& message, float fraction = -1);

// Where the start-up progress screens send users.
constexpr const char* maker_host_name = "www.corvane.example";

// Forgets the frame state and the input state between tests (the window stays).
void reset_frame_state();
