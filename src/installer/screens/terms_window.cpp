// The terms window's loop and drawing.
#include "installer/screens/terms_window.h"

#include <algorithm>

#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/text.h"
#include "gui/widgets.h"

namespace {

// The list panel, the text inside it and the slider beside it, in the window's layout units.
constexpr float panel_x = 20, panel_y = 60, panel_w = 440, panel_h = 190;
// The first line sits 14 units below the panel's top edge, at 60 + 190 - 14 = 236, and each later
// line is drawn one text_line_pitch lower.
constexpr float text_x = 30, first_line_y = panel_y + panel_h - 14, wrap_width = 400;
constexpr float slider_x = 476;
constexpr int slider_index = 1;
constexpr float button_y = 30, button_width = 120, accept_x = 140, decline_x = 360;

}  // namespace

std::vector<std::string> terms_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string paragraph;
  auto flush = [&] {
    // Several empty lines in a row add only one paragraph break, because an empty paragraph adds
    // nothing.
    if (paragraph.empty()) return;
    // The blank separator goes only before the second and later paragraphs.
    if (!lines.empty()) lines.emplace_back();
    for (std::string& line : wrap_lines(paragraph, wrap_width, charset_proportional)) {
      while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
      lines.push_back(line);
    }
    paragraph.clear();
  };
  std::size_t start = 0;
  // Using <= also reads the text after the last newline. When the text ends in '\n', the final
  // pass reads an empty line at start == size, which flushes the last paragraph.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.empty()) {
      flush();
    } else {
      if (!paragraph.empty()) paragraph += ' ';
      paragraph += line;
    }
    start = end + 1;
  }
  flush();
  return lines;
}

TermsChoice draw_terms_window(TermsView& view) {
  setup_2d();
  BTN_window(1, window_inner_none);
  BTN_frame2(panel_list, panel_x, panel_y, panel_w, panel_h, "");

  // With 30 lines and 18 visible this is 12. With 18 lines or fewer it is 0, so no slider is drawn
  // and the wheel does nothing.
  const int last_scroll = std::max(0, int(view.lines.size()) - terms_visible_lines);
  if (last_scroll > 0) {
    BTN_slider(slider_index, slider_x, panel_y, panel_y + panel_h, 0, last_scroll, &view.scroll);
    InputState& in = input();
    const bool over_panel = in.mouse_x >= panel_x && in.mouse_x <= panel_x + panel_w &&
                            in.mouse_y >= panel_y && in.mouse_y <= panel_y + panel_h;
    if (over_panel && in.wheel != 0) {
      view.scroll -= in.wheel;
      // The wheel is zeroed so nothing drawn later in this pass reacts to the same movement.
      in.wheel = 0;
    }
  }
  // The slider and the wheel can both push the scroll past the range, so it is clamped after both.
  view.scroll = std::clamp(view.scroll, 0, last_scroll);

  // The scissor stops the last shown line from drawing past the panel's edge.
  set_scissor(panel_x, panel_y, panel_w, panel_h);
  const int shown_end = std::min(int(view.lines.size()), view.scroll + terms_visible_lines);
  for (int i = view.scroll; i < shown_end; ++i)
    draw_string(col_list_text, text_x, first_line_y - text_line_pitch * float(i - view.scroll),
                view.lines[std::size_t(i)], wrap_width, charset_proportional, align_left);
  clear_scissor();

  if (BTN_push_button(accept_x, button_y, button_width, false, 1, "Accept", "-"))
    return TermsChoice::accept;
  if (BTN_push_button(decline_x, button_y, button_width, false, 1, "Decline", "-"))
    return TermsChoice::decline;
  return TermsChoice::none;
}

bool run_terms_window(const std::string& text) {
  set_top_window(top_window_terms);
  keep_backdrop();
  TermsView view{terms_lines(text), 0};
  // A close box or Enter switches the top window back to the main screen inside run_frame.
  while (frame_state().top_window == top_window_terms) {
    const TermsChoice choice = draw_terms_window(view);
    if (choice != TermsChoice::none) {
      // Setting the main screen before returning matters because the loop's condition ends on any
      // other top window.
      set_top_window(top_window_main);
      return choice == TermsChoice::accept;
    }
    run_frame();
  }
  // This is reached only when run_frame switched the top window away, so the terms count as
  // unaccepted.
  return false;
}
