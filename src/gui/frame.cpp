// One frame of the program, the top window with its layout, the time keeping that belongs to the
// frame (click timing, activity, pulse colours), the tooltip and cursor overlays, and the
// start-up progress screen.
//
// [SECTION] state   [SECTION] top window   [SECTION] time keeping   [SECTION] overlays
// [SECTION] run_frame   [SECTION] progress screen
#include "gui/frame.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/alert.h"
#include "app/clock.h"
#include "app/reports.h"
#include "app/shell.h"
#include "app/x11/window.h"
#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/keys.h"
#include "gui/text.h"
#include "gui/widgets.h"
#include "tex/texture_manager.h"

// [SECTION] state ---------------------------------------------------------------------------------
FrameState& frame_state() {
  static FrameState state;
  return state;
}

bool dialog_shown() { return frame_state().dialog != 0; }

// The window's pixels are read only when no backdrop is held, under a fresh picture id. The
// recorder then sees the picture change once and treats it as unchanged on later frames drawn with
// the same id.
void keep_backdrop() {
  FrameState& f = frame_state();
  // A dialog after another in the same main-screen frame (the question after the terms) goes
  // over the same picture: the window still shows the first dialog.
  if (f.backdrop.empty()) {
    read_window_pixels(f.backdrop);
    f.backdrop_id = new_picture_id();
  }
  f.backdrop_window = f.top_window;
  draw_window_picture(f.backdrop, f.backdrop_id);
}

void set_frame_routine(std::function<void()> routine) {
  frame_state().per_frame = std::move(routine);
}

void set_wait_sources(std::function<int(pollfd* fds, int capacity, int& timeout_ms)> sources) {
  frame_state().wait_sources = std::move(sources);
}

void set_help_text(const std::string& text) { frame_state().help_text = text; }

// The per-frame routine and the wait sources survive the reset. All other frame state, the input
// state and the focus state return to their defaults.
void reset_frame_state() {
  FrameState& f = frame_state();
  std::function<void()> routine = std::move(f.per_frame);
  auto sources = std::move(f.wait_sources);
  f = FrameState{};
  f.per_frame = std::move(routine);
  f.wait_sources = std::move(sources);
  input() = InputState{};
  focus_state() = FocusState{};
}

namespace {

void draw_overlays(int number);

// Layout size, title and dialog flag of the top windows; any other number gets the whole window.
struct TopWindowLayout {
  int number;
  float width, height;
  const char* title;
};
const TopWindowLayout top_window_layouts[] = {
    {top_window_terms, 500, 300, "EULA"},
    {top_window_alert, 420, 250, ""},
    {top_window_modified, 700, 146, ""},
    {top_window_chooser, 561, 474, ""},
};

}  // namespace

// [SECTION] top window ----------------------------------------------------------------------------
void set_top_window(int number) {
  FrameState& f = frame_state();
  const WindowState& w = window_state();
  f.window_set_up = true;
  // The overlays are drawn for the number being set, and they clear the help text, before the 2D
  // state is set up for the new window.
  draw_overlays(number);
  setup_2d();

  f.dialog = 0;
  // The layout defaults to the whole window and not a dialog. A matching table entry then sets the
  // title and size and marks the window a dialog.
  f.layout_width = float(w.window_width);
  f.layout_height = float(w.window_height);
  for (const TopWindowLayout& layout : top_window_layouts) {
    if (layout.number != number) continue;
    f.title = layout.title;
    f.layout_width = layout.width;
    f.layout_height = layout.height;
    f.dialog = 1;
  }

  clear_focus();
  begin_focus_frame();
  close_popup_menu();
  f.top_window = number;
  set_layout_origin(f.layout_width, f.layout_height);

  InputState& in = input();
  // Held, went_down and the wheel are cleared, so the new window's first frame sees no press or
  // wheel motion still under way.
  in.held = false;
  in.went_down = false;
  in.wheel = 0;
}

TooltipBox tooltip_box(std::size_t length, float mouse_x, float mouse_y) {
  const WindowState& w = window_state();
  const DrawContext& d = draw_context();
  TooltipBox box;
  // The height grows 10 for each whole 50 characters above a base of 20, clamped to 60..300. For
  // example, 130 characters give 40, which is raised to 60, and 300 characters give 80.
  box.height = std::clamp(10.0f * float(length / 50) + 20.0f, 60.0f, 300.0f);
  // Left of and above the mouse, kept inside the window.
  box.x = 10 - d.ox;
  // The box goes 415 left of the mouse unless that passes the left margin, and it is capped so its
  // 410 width ends inside the window. In both tests the draw context's origin is taken off.
  if (mouse_x - 415 >= box.x) box.x = std::min(mouse_x - 415, float(w.window_width) - d.ox - 410);
  box.y = 10 - d.oy;
  if (mouse_y + 15 >= box.y)
    box.y = std::min(mouse_y + 15, float(w.window_height) - d.oy - box.height - 20);
  return box;
}

// [SECTION] time keeping --------------------------------------------------------------------------
namespace {

// Click timing, activity and the pulsing colours, after the clocks have moved for this frame.
void keep_frame_time() {
  FrameState& f = frame_state();
  InputState& in = input();
  const float t = program_clock();

  // Both tests use the previous press's time, so they must run before last_press_time is set to
  // this frame's press. Otherwise double_press would always hold. A new press within 0.25 s of the
  // last one counts as double.
  in.held_long = in.held && t > in.last_press_time + 0.25f;
  in.double_press = in.went_down && t < in.last_press_time + 0.25f;
  if (in.went_down) {
    f.last_activity = t;
    in.held = true;
    in.last_press_time = t;
    // Any new press clears the focus before widgets run, so only a widget pressed in this frame
    // can take it.
    clear_focus();
  }
  if (in.went_up) {
    in.held = false;
    in.held_long = false;
  }

  // A mouse move of more than half a pixel on either axis also counts as activity, which holds off
  // the tooltip and the hidden cursor.
  if (std::fabs(in.mouse_x - f.previous_mouse_x) > 0.5f ||
      std::fabs(in.mouse_y - f.previous_mouse_y) > 0.5f)
    f.last_activity = t;
  f.previous_mouse_x = in.mouse_x;
  f.previous_mouse_y = in.mouse_y;

  // p swings between 0.4 and 1.0 at 20 radians a second, which is about 0.31 s a cycle. Six
  // palette slots are rescaled from it every frame.
  const float p = 0.7f + 0.3f * std::sin(20 * t);
  f.pulse = p;
  set_colour(79, p, p, p);
  set_colour(80, p, 0.5f * p, 0);
  set_colour(81, p, 0.3f * p, 0.3f * p);
  set_colour(82, 0.3f * p, 0.3f * p, p);
  set_colour(83, 0.2f * p, 0.8f * p, 0.2f * p);
  set_colour(84, 0.7f * p, 0.7f * p, 0.2f * p);
}

// [SECTION] overlays ------------------------------------------------------------------------------
void draw_tooltip() {
  const FrameState& f = frame_state();
  const InputState& in = input();
  // A tooltip needs help text set in this frame and more than one second without activity.
  if (f.help_text.empty() || program_clock() - f.last_activity <= 1.0f) return;
  const TooltipBox box = tooltip_box(f.help_text.size(), in.mouse_x, in.mouse_y);
  BTN_frame2(14, box.x - 10, box.y - 10, 420, box.height + 20, "");
  draw_string(col_glass_help_text, box.x + 3, box.y + box.height - 10, f.help_text, 394,
              charset_proportional, align_left);
}

void apply_cursor(int mode) {
  FrameState& f = frame_state();
  const WindowState& w = window_state();
  const bool hide = mode == cursor_hidden;
  // X is called only when the hidden state changes and a display and window exist. The remembered
  // state keeps later frames from defining the cursor again.
  if (hide == f.cursor_hidden || !w.display || !w.window) return;
  if (hide)
    XDefineCursor(w.display, w.window, make_blank_cursor(w.display, w.window));
  else
    XUndefineCursor(w.display, w.window);
  XFlush(w.display);
  f.cursor_hidden = hide;
}

void draw_overlays(int number) {
  FrameState& f = frame_state();
  draw_tooltip();
  // The help text is cleared once drawn, so a widget must set it again in each frame it is wanted.
  f.help_text.clear();
  // The cursor hides after 10 s without activity on the main screen only. Numbers 993 to 999 force
  // the default cursor.
  if (program_clock() - f.last_activity > 10.0f && number == top_window_main)
    f.cursor_mode = cursor_hidden;
  if (number >= 993 && number <= 999) f.cursor_mode = cursor_default;
  apply_cursor(f.cursor_mode);
}

}  // namespace

// [SECTION] run_frame -----------------------------------------------------------------------------
FrameWait plan_frame_wait() {
  const WindowState& w = window_state();
  const FrameState& f = frame_state();
  FrameWait wait;
  // The wait is 16 ms, or 160 ms on the alert window, or 0 when use_max_cpu is set and the alert
  // is not shown. Without a display no descriptor is added, and wait_for_frame then returns at
  // once.
  wait.timeout_ms = 16;
  if (f.top_window == top_window_alert)
    wait.timeout_ms = 160;
  else if (f.use_max_cpu)
    wait.timeout_ms = 0;
  if (!w.display) return wait;
  wait.fds[wait.count++] = pollfd{ConnectionNumber(w.display), POLLIN, 0};
  if (f.wait_sources && f.top_window == top_window_main && !f.dialog) {
    int timeout_ms = wait.timeout_ms;
    // The wait sources run only on the main screen with no dialog, and they may fill the slots
    // left after the X connection. Their count is clamped to those slots, and their timeout may
    // only shorten the wait, never below 0.
    const int added =
        f.wait_sources(wait.fds + wait.count, frame_wait_capacity - wait.count, timeout_ms);
    wait.count += std::clamp(added, 0, frame_wait_capacity - wait.count);
    wait.timeout_ms = std::clamp(timeout_ms, 0, wait.timeout_ms);
  }
  return wait;
}

int wait_for_frame(FrameWait& wait) {
  if (wait.count == 0) return 0;
  return poll(wait.fds, nfds_t(wait.count), wait.timeout_ms);
}

namespace {

void wait_for_input() {
  const WindowState& w = window_state();
  if (!w.display) return;
  // Events already read into Xlib's queue would not wake the wait.
  if (XPending(w.display) > 0) return;
  FrameWait wait = plan_frame_wait();
  wait_for_frame(wait);
}

void translate_pending_events() {
  const WindowState& w = window_state();
  if (!w.display) return;
  XEvent event;
  while (XPending(w.display) > 0) {
    // Each event is peeked first, so one that waits_for_next_frame holds back stays queued for the
    // next frame.
    XPeekEvent(w.display, &event);
    if (waits_for_next_frame(event)) return;
    XNextEvent(w.display, &event);
    translate_event(event);
  }
}

struct MissingTextureAlert {
  // A pointer to one of the texture manager's flags, so one loop can test and clear each kind in
  // turn.
  bool TextureManager::*flag;
  int line;
  const char* line1;
  const char* line2;
};
const MissingTextureAlert missing_texture_alerts[] = {
    {&TextureManager::missing_scenery, 1556, "Some scenery textures could not be loaded.",
     "This may be an installation problem or you may have a damaged add-on scenery package."},
    {&TextureManager::missing_aircraft, 1557,
     "Some textures for the aircraft you selected could not be loaded.",
     "This may be an installation problem or you may have a damaged add-on aircraft package."},
    {&TextureManager::missing_other, 1558, "Some textures could not be loaded.",
     "This may be an installation problem.  Run the installer/updater again to get these missing "
     "textures."},
};

void report_missing_textures() {
  TextureManager& textures = tman();
  for (const MissingTextureAlert& alert : missing_texture_alerts) {
    if (!(textures.*alert.flag)) continue;
    show_alert(0, alert.line1, alert.line2,
               "Please see the log.txt file for a detailed list of missing files.", "", t_alert,
               "ck_mnw", alert.line);
    // The flag is cleared once its alert is shown, so the same alert appears again only after the
    // flag is set again.
    textures.*alert.flag = false;
  }
}

}  // namespace

void run_frame() {
  FrameState& f = frame_state();
  clear_frame_input_flags();
  // A frame with no top window runs the main screen. The first frame sets up that window, because
  // no other call has done so yet.
  if (f.top_window == top_window_none) f.top_window = top_window_main;
  if (!f.first_frame_done) {
    f.first_frame_done = true;
    set_top_window(f.top_window);
  }

  wait_for_input();
  translate_pending_events();

  if (f.top_window == top_window_main) {
    drain_reports(true);
    // The top window is checked again after the reports are drained, so missing-texture alerts are
    // raised only while the main screen is still on top.
    if (f.top_window == top_window_main) report_missing_textures();
  }

  // The clocks move before keep_frame_time reads program_clock. The cursor is reset to default
  // each frame before any widget or overlay can change it.
  clock_frame(f.top_window);
  keep_frame_time();
  f.cursor_mode = cursor_default;
  begin_focus_frame();

  // The per-frame routine runs only outside dialogs. A dialog frame draws just its own window,
  // over the backdrop.
  if (!f.dialog && f.per_frame) f.per_frame();

  draw_overlays(f.top_window);
  draw_popup();
  end_frame();
  // While the window the backdrop was kept for stays on top, its picture is recorded again under
  // the same id after each frame. The first whole main-screen frame after a dialog drops it, so
  // the next dialog reads fresh pixels.
  if (f.top_window == f.backdrop_window) {
    draw_window_picture(f.backdrop, f.backdrop_id);
  } else if (f.top_window == top_window_main && f.backdrop_window != top_window_none) {
    // A whole main-screen frame is shown: the next dialog keeps that.
    f.backdrop = {};
    f.backdrop_window = top_window_none;
  }
}

// [SECTION] progress screen -----------------------------------------------------------------------
void show_progress(const std::string& message, float fraction) {
  FrameState& f = frame_state();
  // Nothing is drawn before a top window has been set up.
  if (!f.window_set_up) return;
  setup_2d();
  BTN_frame2(15, 10, 31, 460, 200, "");
  draw_string(49, 22, 210, maker_host_name, 440, charset_proportional, align_left);
  // A negative fraction advances 1% per call, so the fifth such call shows 0.04. Every value is
  // then clamped to 0.02..1, which keeps a sliver of the bar always visible.
  float shown = fraction >= 0 ? fraction : 0.01f * float(f.progress_calls);
  ++f.progress_calls;
  shown = std::clamp(shown, 0.02f, 1.0f);
  BTN_frame1(4, 512, 15, 1008, 0);
  const float fill = shown * 1008;
  // The fill's width is that share of the bar's 1008. It is placed at 8 plus half its width, the
  // same relation the bar's 512 has to 1008, so both start at 8. For example, 0.5 gives a 504-wide
  // fill at 260.
  BTN_frame1(5, 8 + fill / 2, 15, fill, 0);
  draw_string(61, 22, 60, message, 440, charset_proportional, align_left);
  end_frame();
}
