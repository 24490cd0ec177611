// The main screen's per-frame routine. Each frame redraws the whole screen from the installer
// session; the only changes it makes to the session go through the installer's actions
// (installer/phases.h). The logic steps sit between the drawing so that a click acts on what the
// user saw, a new destination is scanned before the screen shows its totals, and the progress
// shown is the one after this frame's executor slice.
//
// [SECTION] Geometry
// [SECTION] Drawing steps
// [SECTION] The frame
#include "installer/screens/main_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/image_button.h"
#include "gui/text.h"
#include "gui/widgets.h"
#include "installer/executor.h"
#include "installer/frontend.h"
#include "installer/phases.h"
#include "installer/screens/destination_controls.h"
#include "installer/session.h"
#include "installer/streams.h"
#include "net/http.h"
#include "tex/texture_manager.h"

// ---- [SECTION] Geometry --------------------------------------------------------------------------

namespace {

constexpr float bar_left = 132, bar_length = 884;
constexpr float bar_y = 15;
constexpr int colour_white = 49;  // the background picture as drawn
// Below this fraction the fill would be thinner than its own end caps.
constexpr float least_fraction_filled = 0.02f;

}  // namespace

ProgressFill progress_fill(float fraction) {
  const float right = std::trunc(bar_left + bar_length * fraction);
  return {2 * std::round((bar_left + right) / 4), 4 * std::round((right - bar_left) / 4)};
}

const char* store_page_address() { return VELMORA_STORE_ADDRESS; }

// ---- [SECTION] Drawing steps ---------------------------------------------------------------------

namespace {

bool button_clicked(const ScreenRect& r, float u, float v, bool hover, int tint) {
  return image_button(r.x, r.y, u, v, r.w, r.h, hover, tint);
}

// The Install button shows only while no run is going; disabled, it is red, never lit by the
// mouse and ignores clicks.
void install_button() {
  if (session().run_state != run_idle) return;
  const bool enabled = install_enabled();
  if (button_clicked(install_button_rect, 640, 166, enabled, enabled ? tint_green : tint_red) &&
      enabled)
    start_install();
}

void progress_bar() {
  const InstallerSession& s = session();
  BTN_frame1(bar_progress_trough, bar_left + bar_length / 2, bar_y, bar_length, 0);
  if (s.run_state != run_installing || s.shown_fraction <= least_fraction_filled) return;
  const ProgressFill fill = progress_fill(s.shown_fraction);
  BTN_frame1(bar_progress_fill, fill.centre_x, bar_y, fill.width, 0);
}

}  // namespace

void draw_screen_background() {
  setup_2d();
  draw_tex_rect(t_installer_back, colour_white, 1, 0, 0, 1024, 768, 0, 0, 1, 0.75f, blend_none);
}

void draw_screen_overview() {
  InstallerSession& s = session();
  image_button(0, 595, 644, 33, 128, 86, false, tint_none);
  draw_globe(29, 608, s.spinner_frame);

  for (int i = 0; i < s.server_count; ++i) {
    int chosen = s.server_index;
    if (BTN_radio(142, 578 - 20.0f * i, &chosen, i, s.server_names[i])) select_server(chosen);
  }

  const bool release_known = s.release_name != "Not Yet Scanned";
  BTN_frame2(panel_installer, 135, 600, 790, 72, release_known ? "NET: " + s.release_name : "");
  BTN_frame2(panel_installer, 935, 600, 80, 72, "Download");
  draw_string(col_pen_line, 954, 635, size_text(s.download_kb_total), 700, charset_proportional,
              align_left);

  const ScreenLine status = status_line();
  draw_string(status.colour, 154, 615, status.text, 700, charset_proportional, align_left);
}

void screen_buttons() {
  install_button();
  if (button_clicked(store_button_rect, 822, 235, true, tint_green))
    frontend().open_web_page(store_page_address());
  if (button_clicked(quit_button_rect, 780, 166, true, tint_green)) quit_installer();
}

void draw_screen_bottom() {
  BTN_frame2(panel_installer, 135, 32, 880, 40, "");
  ScreenLine lines[3];
  message_lines(lines);
  for (int i = 0; i < 3; ++i)
    draw_string(lines[i].colour, 144, 58 - 10.0f * i, lines[i].text, wrap_none,
                charset_proportional, align_left);
  progress_bar();
}

// ---- [SECTION] The frame -------------------------------------------------------------------------

void main_screen_frame() {
  frame_state().use_max_cpu = session().use_max_cpu;
  draw_screen_background();
  frame_fetch_steps();
  destination_controls();
  frame_scan_step();
  draw_screen_overview();
  screen_buttons();
  frame_time_slice();
  frame_screen_values();
  draw_screen_bottom();
}

int download_wait_sources(pollfd* fds, int capacity, int& timeout_ms) {
  // Only when this frame's executor slice steps the downloads: a descriptor that wakes the frame
  // is then taken care of in that same frame, instead of staying ready and waking every frame at
  // once. Even so a frame lasts at least its 10 ms slice while a run installs.
  if (session().run_state != run_installing || frontend_call_open() || capacity < 1) return 0;
  // The slice sleeps on the same descriptors when it has nothing to do, so the frame's own wait
  // gives way to it: between frames with nothing to do the pause stays as long as without a run,
  // and a frame with nothing to do is not the longer for it.
  timeout_ms = std::max(0, timeout_ms - int(time_slice_microseconds / 1000));
  // An expansion that ended frees its stream for the next download.
  fds[0] = pollfd{payload_job_wakeup_fd(), POLLIN, 0};
  return 1 + http_poll_fds(fds + 1, capacity - 1);
}
