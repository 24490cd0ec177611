// The window front end: the scan's progress panel, the modified-file question, the terms window
// and the folder chooser.
#include "installer/screens/window_frontend.h"

#include <algorithm>

#include "app/clock.h"
#include "app/log.h"
#include "app/web_page.h"
#include "app/x11/window.h"
#include "gui/chooser.h"
#include "gui/draw.h"
#include "gui/text.h"
#include "gui/widgets.h"
#include "installer/screens/modified_dialog.h"
#include "installer/screens/terms_window.h"
#include "tex/texture_manager.h"

namespace {

constexpr int panel_text_colour = 49;  // white
constexpr float panel_width = 512, panel_height = 138;
constexpr float bar_left = 30, bar_length = 452;

// A panel is a whole frame, which costs several milliseconds with Mesa's software GL: a scan of a
// few hundred files that drew every panel it asks for would spend most of its time drawing. So a
// panel within 1/30 s of the previous one is skipped, unless it ends its pass or changes its
// state or first line.
constexpr uint64_t least_panel_interval_us = 1000000 / 30;
struct PanelPace {
  bool drawn = false;
  uint64_t drawn_at_us = 0;
  PanelState state = panel_reading;
  std::string line1;
};
PanelPace& panel_pace() {
  static PanelPace pace;
  return pace;
}

bool panel_due(float position, float end, PanelState state, const std::string& line1) {
  PanelPace& pace = panel_pace();
  const uint64_t now = microsecond_clock();
  const bool due = !pace.drawn || position >= end || state != pace.state ||
                   line1 != pace.line1 || now - pace.drawn_at_us >= least_panel_interval_us;
  if (due) pace = PanelPace{true, now, state, line1};
  return due;
}

}  // namespace

WindowFrontend& window_frontend() {
  static WindowFrontend front;
  return front;
}

float progress_panel_fraction(float start, float position, float end) {
  if (end == start) return 0.52f;
  return std::clamp(0.04f + 0.96f * (position - start) / (end - start), 0.04f, 1.0f);
}

void WindowFrontend::progress_panel(float start, float position, float end, PanelState state,
                                    const std::string& line1, const std::string& line3) {
  if (!panel_due(position, end, state, line1)) return;
  const DrawContext& d = draw_context();
  const WindowState& w = window_state();
  // The panel is placed in window pixels; the drawing calls take layout units.
  const float x0 = (w.window_width - panel_width) / 2 - d.ox;
  const float y0 = (w.window_height - panel_height) / 2 - d.oy;

  draw_tex_rect(t_installer_back, panel_text_colour, 1.0f, -d.ox + (w.window_width - 1024) / 2.0f,
                -d.oy + (w.window_height - 768) / 2.0f, 1024, 768, 0, 0, 1, 0.75f, blend_none);
  BTN_frame2(panel_untitled, x0 + 20, y0 + 20, 472, 98, "");
  const float fraction = progress_panel_fraction(start, position, end);
  BTN_frame1(bar_progress_trough, x0 + bar_left + bar_length / 2, y0 + 35, bar_length, 0);
  const float filled = fraction * bar_length;
  BTN_frame1(bar_progress_fill, x0 + bar_left + filled / 2, y0 + 35, filled, 0);
  const char* state_line = state == panel_reading ? "Currently SCANNING the directory text file."
                                      : "Currently EXAMINING the hard disk.";
  draw_string(panel_text_colour, x0 + 32, y0 + 100, line1, bar_length, charset_proportional,
              align_left);
  draw_string(panel_text_colour, x0 + 32, y0 + 80, state_line, bar_length, charset_proportional,
              align_left);
  draw_string(panel_text_colour, x0 + 32, y0 + 60, line3, bar_length, charset_proportional,
              align_left);
  end_frame();
}

ModifiedAnswer WindowFrontend::ask_modified(const std::string& local_path, bool delete_form) {
  return run_modified_dialog(local_path, delete_form);
}

bool WindowFrontend::show_terms() { return run_terms_window(terms_of_use_text); }

bool WindowFrontend::choose_folder(std::string& folder) {
  std::string chosen;
  if (!::choose_folder(folder, chosen)) return false;
  folder = chosen;
  return true;
}

void WindowFrontend::open_web_page(const std::string& address) {
  open_web_page_in_browser(address);
}
