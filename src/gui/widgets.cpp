// The immediate-mode widgets: skin bars and panels, screen backgrounds and close boxes, push
// buttons, check boxes and radio buttons, the vertical slider and the pop-up list.
//
// [SECTION] frame and input access   [SECTION] skin tables   [SECTION] bars   [SECTION] panels
// [SECTION] window and close boxes   [SECTION] labels   [SECTION] buttons   [SECTION] slider
// [SECTION] pop-up list
#include "gui/widgets.h"

#include <algorithm>
#include <cmath>

#include "app/alert.h"
#include "app/clock.h"
#include "app/x11/window.h"
#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/text.h"
#include "tex/texture_manager.h"

// Holds the per-slider drag flags, which must persist from frame to frame.
WidgetState& widget_state() {
  static WidgetState state;
  return state;
}

// [SECTION] frame and input access ----------------------------------------------------------------
namespace {

constexpr const char* source_tag = "butn";

bool mouse_in(float left, float right, float bottom, float top) {
  const InputState& in = input();
  return in.mouse_x >= left && in.mouse_x <= right && in.mouse_y >= bottom && in.mouse_y <= top;
}

// The mouse is free when no widget or menu has captured it.
bool mouse_free() { return input().capture_owner == capture_none; }

void request_help(const std::string& help) { set_help_text(help); }

// Raises an alert tagged with this file's source tag and the caller's line.
void widget_error(int line, const std::string& title, const std::string& line2 = "",
                  const std::string& line3 = "", const std::string& line4 = "") {
  show_alert(0, title, line2, line3, line4, t_exit, source_tag, line);
}

// [SECTION] skin tables ---------------------------------------------------------------------------
constexpr float gui_texel = 1.0f / 512;
// The installer skin is addressed as 1024 texels square, unlike the 512 of the interface skin.
constexpr float installer_texel = 1.0f / 1024;

// A horizontal bar is a left cap, repeated middle steps and a right cap, laid side by side in the
// skin region. extra_width widens the drawn total, and y_shift moves the bar up or down from its
// centre.
struct BarType {
  bool valid;
  float cap, step, height;  // c, m, h in texels (= pixels)
  float s0, t0;             // skin origin of the region, bottom left
  float extra_width, y_shift;
};

// Type 6 (the vertical bar) and any unlisted type return an invalid entry.
BarType bar_type(int type) {
  switch (type) {
    case 0: return {true, 10, 80, 26, 1, 487, 0, -3};
    case 1: return {true, 20, 60, 26, 102, 487, 0, -3};
    case 2: return {true, 10, 32, 26, 304, 486, 0, 0};
    case 3: return {true, 10, 32, 26, 304, 459, 0, 0};
    case 4: return {true, 10, 8, 16, 112, 161, 0, 0};
    case 5: return {true, 10, 8, 16, 83, 161, 0, 0};
    case 7: return {true, 10, 45, 24, 240, 242, 0, 0};
    case 8: return {true, 7, 2, 16, 289, 219, 0, 0};
    case 9: return {true, 10, 31, 26, 262, 133, 4, 0};
    case 10: return {true, 26, 16, 24, 357, 488, 4, 0};
    default: return {false, 0, 0, 0, 0, 0, 0, 0};
  }
}

// A panel is cut from a square skin region of `side` texels: corner caps, edges of repeated middle
// segments and a middle area. The margins extend the panel outside the caller's rectangle.
struct PanelType {
  bool valid;
  int texture;
  float texel;
  float s0, t0, side;
  float row_bottom, row_top, column;  // p (bottom and top rows may differ) and q, in texels
  float margin_side, margin_bottom, margin_top;  // o, b, u
  int title_colour;                              // -1: untitled
};

// A title colour of -1 means the panel never draws a title.
PanelType panel_type(int type) {
  const auto gui = [](float s0, float t0, float side, float p, float q, float o, float b, float u,
                      int colour) {
    return PanelType{true, t_gui_skin, gui_texel, s0, t0, side, p, p, q, o, b, u, colour};
  };
  switch (type) {
    case 11: return gui(1, 358, 100, 30, 35, 9, 14, 4, col_subtitle_bar_text);
    case 12: return gui(102, 358, 100, 30, 35, 9, 14, 4, col_metal_text);
    case 13: return gui(203, 358, 100, 30, 35, 9, 14, 4, col_metal_text);
    case 14: return gui(304, 358, 100, 30, 35, 9, 14, 4, col_metal_text);
    case 15: return gui(405, 358, 100, 30, 35, 9, 14, 4, -1);
    case 16: return gui(1, 289, 68, 20.4f, 23.8f, 2, 2, 2, col_metal_text);
    case 17: {
      // The pop-up menu panel has a deep bottom row (26) and a shallow top row (14).
      PanelType t = gui(70, 315, 42, 26, 20, 8, 13, 2, col_metal_text);
      t.row_top = 14;
      return t;
    }
    case 18: return gui(113, 315, 42, 12.6f, 14.7f, 8, 13, 2, col_metal_text);
    case 19: return gui(440, 12, 44, 13.2f, 15.4f, 6, 9, 4, col_metal_text);
    case 20:
      // The installer panel takes its pieces from its own texture, at 1/1024 per texel.
      return PanelType{true, t_installer_skin, installer_texel, 774, 78, 41, 12.3f, 12.3f, 14.35f,
                       1, 1, 1, col_metal_text};
    default: return PanelType{};
  }
}

// Vertical bar (type 6): 20 wide, caps of 10 and a middle step of 20.
constexpr float vbar_s_left = 102, vbar_s_right = 122, vbar_t0 = 248;
constexpr float vbar_cap = 10, vbar_step = 20, vbar_width = 20;

// Close boxes, 18 x 18, in the top corners of a closable dialog's layout.
constexpr float close_box_s = 120, close_box_t_normal = 178, close_box_t_pressed = 197;

// Check box and radio pieces (s left, t bottom of the 18 x 18 box; the mark sits above it).
constexpr float check_s = 139, check_t = 178, check_mark_t = 197;
constexpr float radio_s = 83, radio_t = 123, radio_mark_t = 142;

// Slider pieces, all from s 83 to 101.
constexpr float slider_s = 83;
constexpr float slider_up_t = 266, slider_thumb_t = 240, slider_down_t = 216;

// draw_label layouts.
constexpr int label_right_aligned = 0, label_centred = 1, label_left_aligned = 2;

// Half-away-from-zero rounding, as everywhere in the drawing layer.
float round_half_away(float v) { return std::round(v); }

// Every piece is drawn with alpha blending and the given colour tint.
void draw_pieces(int texture, int colour, const std::vector<SkinPiece>& pieces) {
  for (const SkinPiece& p : pieces)
    draw_tex_rect(texture, colour, 1.0f, p.x, p.y, p.w, p.h, p.s_left, p.t_bottom, p.s_right,
                  p.t_top, blend_alpha);
}

// Maps one texel to one pixel: s and t are the skin's bottom-left texel, and w and h are used as
// both the pixel size and the texel span.
void draw_skin_rect(int colour, float x, float y, float w, float h, float s, float t) {
  draw_tex_rect(t_gui_skin, colour, 1.0f, x, y, w, h, s * gui_texel, t * gui_texel,
                (s + w) * gui_texel, (t + h) * gui_texel, blend_alpha);
}

// Cuts one run of repeated middle segments: `count` pieces of `step` starting at `start`, the last
// one ending at `end`. `texels_for` gives the texels shown for a visible length.
template <typename Emit, typename Texels>
void middle_run(float start, float end, float step, Emit emit, Texels texels_for) {
  // The count can reach one step past `end`; that extra piece has no visible length and stops the
  // loop. Example: start 10, end 100, step 80 gives a count of 2, a full piece at 10 and a 10-long
  // cut piece at 90.
  const int count = static_cast<int>(std::floor((end - start) / step)) + 1;
  for (int k = 0; k < count; ++k) {
    const float from = start + k * step;
    const float visible = std::min(step, end - from);
    if (visible <= 0) break;
    // Full pieces show the whole step; a cut piece shows only the texels that texels_for gives for
    // its length.
    emit(from, visible, visible < step ? texels_for(visible) : step);
  }
}

}  // namespace

// [SECTION] bars ----------------------------------------------------------------------------------
std::vector<SkinPiece> bar_pieces(int type, float x_centre, float y_centre, float width) {
  std::vector<SkinPiece> pieces;
  const BarType b = bar_type(type);
  if (!b.valid) return pieces;
  // The width is made even by doubling its rounded half. Example: 101 gives 2 * 51 = 102, plus
  // extra_width.
  const float total = 2 * round_half_away(width / 2) + b.extra_width;
  const float left = round_half_away(x_centre) - total / 2;
  // y_centre is used as given; only x is rounded.
  const float bottom = y_centre + b.y_shift - b.height / 2;
  const float t_bottom = b.t0 * gui_texel, t_top = (b.t0 + b.height) * gui_texel;
  const auto piece = [&](float x, float w, float s_from, float s_texels) {
    pieces.push_back({left + x, bottom, w, b.height, (b.s0 + s_from) * gui_texel, t_bottom,
                      (b.s0 + s_from + s_texels) * gui_texel, t_top});
  };
  piece(0, b.cap, 0, b.cap);
  // A cut middle piece shows a proportionally shorter span of the middle segment, so it is drawn
  // slightly stretched rather than ending on a hard edge.
  middle_run(
      b.cap, total - b.cap, b.step,
      [&](float x, float visible, float texels) { piece(x, visible, b.cap, texels); },
      [&](float visible) { return visible * b.step / (b.cap + b.step); });
  // The right cap is read from just past the middle segment, at texel cap + step.
  piece(total - b.cap, b.cap, b.cap + b.step, b.cap);
  return pieces;
}

std::vector<SkinPiece> vertical_bar_pieces(float x_centre, float y_centre, float length) {
  std::vector<SkinPiece> pieces;
  const float left = x_centre - vbar_width / 2, bottom = y_centre - length / 2;
  const float s_left = vbar_s_left * gui_texel, s_right = vbar_s_right * gui_texel;
  const auto piece = [&](float y, float h, float t_from, float t_texels) {
    pieces.push_back({left, bottom + y, vbar_width, h, s_left, (vbar_t0 + t_from) * gui_texel,
                      s_right, (vbar_t0 + t_from + t_texels) * gui_texel});
  };
  piece(0, vbar_cap, 0, vbar_cap);
  middle_run(
      vbar_cap, length - vbar_cap, vbar_step,
      [&](float y, float visible, float texels) { piece(y, visible, vbar_cap, texels); },
      [&](float visible) { return visible * vbar_step / (vbar_cap + vbar_step); });
  // The top cap comes from the texels just past the middle step, like the right cap of a
  // horizontal bar.
  piece(length - vbar_cap, vbar_cap, vbar_cap + vbar_step, vbar_cap);
  return pieces;
}

// Only the vertical bar is accepted, and its centre must lie on whole pixels; otherwise an alert
// is raised and nothing is drawn.
void BTN_frame0(int type, float x_centre, float y_centre, float length) {
  if (type != bar_vertical) return widget_error(__LINE__, "Bad BTN_frame0 call!");
  if (x_centre != std::floor(x_centre)) return widget_error(__LINE__, "BTN_frame0 non-int x_center!");
  if (y_centre != std::floor(y_centre)) return widget_error(__LINE__, "BTN_frame0 non-int y_center!");
  draw_pieces(t_gui_skin, 0, vertical_bar_pieces(x_centre, y_centre, length));
}

void BTN_frame1(int type, float x_centre, float y_centre, float width, int colour) {
  if (!bar_type(type).valid) return widget_error(__LINE__, "Bad BTN_frame1 call!");
  draw_pieces(t_gui_skin, colour, bar_pieces(type, x_centre, y_centre, width));
}

// [SECTION] panels --------------------------------------------------------------------------------
std::vector<SkinPiece> panel_pieces(int type, float x, float y, float w, float h) {
  std::vector<SkinPiece> pieces;
  const PanelType p = panel_type(type);
  if (!p.valid) return pieces;
  // The margins are added outside the given rectangle, so the panel surrounds its content area.
  const float left = x - p.margin_side, bottom = y - p.margin_bottom;
  const float total_w = w + 2 * p.margin_side, total_h = h + p.margin_bottom + p.margin_top;

  // Each axis: a start cap, repeated middle segments (the last one cut to what is visible, one
  // texel per pixel) and an end cap. A slice is (position, length, texel offset, texel length).
  struct Slice {
    float at, length, texel_from, texels;
  };
  const auto slices = [](float total, float start_cap, float end_cap, float side) {
    std::vector<Slice> out;
    out.push_back({0, start_cap, 0, start_cap});
    const float middle = side - start_cap - end_cap;
    // The middle segment is whatever the caps leave of the region, e.g. 100 - 35 - 35 = 30 texels
    // for type 11. Cut pieces show exactly their visible texels, so they are clipped rather than
    // stretched.
    middle_run(
        start_cap, total - end_cap, middle,
        [&](float at, float visible, float texels) {
          out.push_back({at, visible, start_cap, texels});
        },
        [](float visible) { return visible; });
    // The end cap is read from the far end of the region, at texel side - end_cap.
    out.push_back({total - end_cap, end_cap, side - end_cap, end_cap});
    return out;
  };
  const std::vector<Slice> columns = slices(total_w, p.column, p.column, p.side);
  const std::vector<Slice> rows = slices(total_h, p.row_bottom, p.row_top, p.side);
  // Each row slice is crossed with each column slice, giving a grid of pieces from the
  // bottom-left.
  for (const Slice& r : rows)
    for (const Slice& c : columns)
      pieces.push_back({left + c.at, bottom + r.at, c.length, r.length,
                        (p.s0 + c.texel_from) * p.texel, (p.t0 + r.texel_from) * p.texel,
                        (p.s0 + c.texel_from + c.texels) * p.texel,
                        (p.t0 + r.texel_from + r.texels) * p.texel});
  return pieces;
}

void BTN_frame2(int type, float x, float y, float w, float h, const std::string& title) {
  const PanelType p = panel_type(type);
  if (!p.valid) return widget_error(__LINE__, "Bad BTN_frame2 call!");
  draw_pieces(p.texture, 0, panel_pieces(type, x, y, w, h));
  if (type == panel_screen) {
    const int top = frame_state().top_window;
    // The screen panel also draws the close boxes, except when no window is on top or the top
    // window's number is 995 to 999.
    if (top != 0 && !(top >= 995 && top <= 999)) draw_close_boxes(false);
  }
  if (title.empty() || p.title_colour < 0) return;
  // Installer titles are left-aligned 10 pixels in from the left edge. Other titles are centred,
  // 13 below the top on the screen panel and 16 on the rest.
  if (type == panel_installer)
    draw_string(p.title_colour, x + 10, y + h - 16, title, wrap_none, charset_proportional,
                align_left);
  else
    draw_string(p.title_colour, x + w / 2, y + h - (type == panel_screen ? 13 : 16), title,
                wrap_none, charset_proportional, align_centre);
}

// [SECTION] window and close boxes ----------------------------------------------------------------
void BTN_window(int front, int inner_type) {
  const FrameState& f = frame_state();
  const float w = f.layout_width, h = f.layout_height;
  // `front` chooses between the two screen panels. Inner type 1 adds a title bar 50 below the top;
  // any other type except none adds a panel inset by 10 on three sides and 30 from the top.
  BTN_frame2(front ? panel_screen : panel_screen_variant, 0, 0, w, h, f.title);
  if (inner_type == 1)
    BTN_frame1(bar_title, w / 2, h - 50, w, 0);
  else if (inner_type != window_inner_none)
    BTN_frame2(inner_type, 10, 10, w - 20, h - 40, "");
}

PanelEnd BTN_panel(float title_height, int type, float x, float y, float w, float h,
                   const std::string& title) {
  const FrameState& f = frame_state();
  // Negative values select defaults that fill the layout with 10-pixel margins, leaving room at
  // the top for the title. Example: layout width 640 and x 10 give a width of 620.
  if (x < 0) x = 10;
  if (y < 0) y = 10;
  if (w < 0) w = f.layout_width - x - 10;
  if (h < 0) h = f.layout_height - y - title_height - 28;
  BTN_frame2(type, x, y, w, h, title);
  // Returns the point 10 beyond the panel's right and top edges, so the caller can place the next
  // panel there.
  return {x + w + 10, y + h + 10};
}

void draw_close_boxes(bool pressed) {
  const FrameState& f = frame_state();
  const float t = pressed ? close_box_t_pressed : close_box_t_normal;
  // Both boxes sit 19 below the layout's top, 7 in from the left and 25 in from the right.
  const float y = f.layout_height - 19;
  draw_skin_rect(0, 7, y, 18, 18, close_box_s, t);
  draw_skin_rect(0, f.layout_width - 25, y, 18, 18, close_box_s, t);
}

// [SECTION] labels --------------------------------------------------------------------------------
LabelParts split_label(const std::string& label) {
  LabelParts parts;
  std::string text = label;
  const std::size_t brace = label.rfind('{');
  if (brace != std::string::npos) {
    // The character after the "{" marks the kind of help; it is not shown.
    if (brace + 2 <= label.size()) parts.help = label.substr(brace + 2);
    text = label.substr(0, brace);
  }
  const std::size_t bar = text.rfind('|');
  if (bar != std::string::npos) {
    parts.left = text.substr(0, bar);
    parts.right = text.substr(bar + 1);
  } else {
    parts.left = text;
  }
  return parts;
}

std::string button_caption(const std::string& label) {
  // The cut is made at the last '|' when there is one, otherwise at the last '{'. A right-hand
  // part is therefore never shown on a button.
  std::size_t cut = label.rfind('|');
  if (cut == std::string::npos) cut = label.rfind('{');
  return cut == std::string::npos ? label : label.substr(0, cut);
}

float push_button_auto_width(const std::string& label) {
  // Adds 21 pixels of padding to the caption's width.
  return string_width(button_caption(label)) + 21;
}

// [SECTION] buttons -------------------------------------------------------------------------------
int BTN_push_button(float x, float y, float width, bool lit, int kind, const std::string& label,
                    const std::string& hint) {
  const std::string caption = button_caption(label);
  if (width <= 0) width = push_button_auto_width(label);
  // Draws the base bar, then the lit overlay on top; only kind 2 shows its caption in the alert
  // colour, and only while lit.
  const auto draw_face = [&](bool face_lit) {
    BTN_frame1(bar_button, x, y, width, 0);
    if (face_lit) BTN_frame1(bar_button_lit, x, y, width, 0);
    draw_label(x, y - 3, label_centred, caption, kind == 2 && face_lit);
  };
  draw_face(lit);
  // A hint of "-" means none. Other hints are drawn to the right of the button and wrap at 500.
  if (hint != "-")
    draw_string(col_list_text, x + width / 2 + 10, y + 7, hint, 500, charset_proportional,
                align_left);

  // The hot area spans the button's full width and 10 above and below its centre. Help is
  // requested on hover, before any press.
  if (!mouse_free() || !mouse_in(x - width / 2, x + width / 2, y - 10, y + 10)) return 0;
  const std::size_t brace = label.rfind('{');
  if (brace != std::string::npos && brace + 2 <= label.size())
    request_help(label.substr(brace + 2));
  if (!input().went_down) return 0;
  // An unlit button of non-zero kind redraws itself lit and ends the frame at once, so the press
  // shows on screen before the caller's work starts.
  if (!lit && kind != 0) {
    // Show the press before the caller acts on it (it may open a dialog or work for a while).
    draw_face(true);
    end_frame();
  }
  return 1;
}

int BTN_check_box(float x, float y, int* value, const std::string& label, bool round) {
  const LabelParts parts = split_label(label);
  const float s = round ? radio_s : check_s;
  // The 18-pixel box is centred on x and 3 above y.
  const float box_left = x - 9, box_bottom = y + 3 - 9;
  draw_skin_rect(0, box_left, box_bottom, 18, 18, s, round ? radio_t : check_t);
  if (*value) draw_skin_rect(0, box_left, box_bottom, 18, 18, s, round ? radio_mark_t : check_mark_t);
  if (!parts.left.empty()) draw_label(x - 12, y, label_right_aligned, parts.left, false);
  if (!parts.right.empty()) draw_label(x + 12, y, label_left_aligned, parts.right, false);

  // The hot area is 16 wide and 16 tall; a press inside it toggles the value between 0 and 1.
  if (!mouse_free() || !mouse_in(x - 8, x + 8, y - 4, y + 12)) return 0;
  request_help(parts.help);
  if (!input().went_down) return 0;
  *value = *value ? 0 : 1;
  return 1;
}

int BTN_radio(float x, float y, int* value, int own_value, const std::string& label) {
  // The radio is drawn as a round check box that is on when the value equals own_value. Pressing
  // an already-on radio still returns 1 but leaves the value unchanged.
  int on = *value == own_value ? 1 : 0;
  const int acted = BTN_check_box(x, y, &on, label, true);
  if (acted && on) *value = own_value;
  return acted;
}

// [SECTION] slider --------------------------------------------------------------------------------
int BTN_slider(int index, float x, float y_bottom, float y_top, int minimum, int maximum,
               int* value) {
  // An out-of-range index raises an alert, because each slider keeps its own drag flag.
  if (index < 0 || index >= slider_count) {
    widget_error(__LINE__, "Too many sliders!");
    return 0;
  }
  const float l = y_bottom, t = y_top;
  BTN_frame0(bar_vertical, x, (t + l) / 2, t - l);
  bool& dragged = widget_state().slider_dragged[index];
  // With an empty range only the track is drawn; the value and the drag flag are left untouched.
  if (minimum >= maximum) return 0;

  const float range = static_cast<float>(maximum - minimum);
  const float thumb_top = t - 10, thumb_bottom = l + 9;
  // The minimum sits at the top and the maximum at the bottom. Example: t 200, l 100, range 0 to
  // 10 and value 5 put the thumb at 190 + (109 - 190) * 0.5 = 149.5.
  float thumb = thumb_top + (thumb_bottom - thumb_top) * (*value - minimum) / range;
  thumb = std::clamp(thumb, std::min(thumb_top, thumb_bottom), std::max(thumb_top, thumb_bottom));

  const InputState& in = input();
  // A drag ends on release and starts with a press inside the 22-by-22 square around the thumb.
  if (!in.held) dragged = false;
  if (in.held && mouse_free() && mouse_in(x - 11, x + 11, thumb - 11, thumb + 11))
    dragged = true;

  if (dragged) {
    // The mouse maps linearly from t - 11 (minimum) to l + 11 (maximum), so span is negative on
    // any track taller than 22. A zero span sets the midpoint.
    const float span = (l + 11) - (t - 11);
    if (span == 0) {
      *value = (minimum + maximum) / 2;
    } else {
      const float v = minimum + range * (in.mouse_y - (t - 11)) / span;
      *value = static_cast<int>(std::clamp(v, float(minimum), float(maximum)));
    }
  } else {
    // Holding the button long repeats the step on each 200 ms tick.
    const bool repeat = in.held_long && tick_200ms();
    if ((in.went_down || repeat) && mouse_free() && in.mouse_x >= x - 11 &&
        in.mouse_x <= x + 11) {
      // Bounds are inclusive on purpose: a y exactly at an end of the track both steps and pages.
      const float my = in.mouse_y;
      // Above the track steps toward the minimum, below it steps toward the maximum, and a press
      // on the track pages 10 toward the mouse.
      if (my >= t && my <= t + 20) *value -= 1;
      if (my >= l - 20 && my <= l) *value += 1;
      if (my >= l && my <= t) *value += my < thumb ? 10 : -10;
    }
  }
  *value = std::clamp(*value, minimum, maximum);

  // All three pieces are tinted while the thumb is being dragged.
  const int tint = dragged ? col_glass_help_text : 0;
  draw_tex_rect(t_gui_skin, tint, 1.0f, x - 9, t + 8 - 11, 18, 22, slider_s * gui_texel,
                slider_up_t * gui_texel, (slider_s + 18) * gui_texel, (slider_up_t + 22) * gui_texel,
                blend_alpha);
  draw_tex_rect(t_gui_skin, tint, 1.0f, x - 9, thumb - 12, 18, 24, slider_s * gui_texel,
                slider_thumb_t * gui_texel, (slider_s + 18) * gui_texel,
                (slider_thumb_t + 24) * gui_texel, blend_alpha);
  draw_tex_rect(t_gui_skin, tint, 1.0f, x - 9, l - 10 - 11, 18, 22, slider_s * gui_texel,
                slider_down_t * gui_texel, (slider_s + 18) * gui_texel,
                (slider_down_t + 22) * gui_texel, blend_alpha);
  // Returns 1 only while dragging; a click that steps or pages still returns 0.
  return dragged ? 1 : 0;
}

// [SECTION] pop-up list ---------------------------------------------------------------------------
int BTN_text_list(float x, float y, int* selection, const std::string& items,
                  const std::string& label) {
  // A '|' is rejected because it would clash with the label syntax of split_label.
  if (items.find('|') != std::string::npos) {
    widget_error(__LINE__, "Found | char in text string!", items, "", label);
    return 0;
  }
  // Items are split on '-'. Example: "Low-Medium-High" gives three choices; empty items give one
  // empty choice, and doubled hyphens give empty choices.
  std::vector<std::string> choices(1);
  for (char c : items) {
    if (c == '-')
      choices.emplace_back();
    else
      choices.back().push_back(c);
  }
  if (choices.size() > text_list_max_items) {
    widget_error(__LINE__, "BTN_text_list overflow!", items, "", label);
    return 0;
  }
  const int count = static_cast<int>(choices.size());
  *selection = std::clamp(*selection, 0, count - 1);

  float widest = 0;
  for (const std::string& c : choices) widest = std::max(widest, string_width(c));
  const LabelParts parts = split_label(label);
  BTN_frame1(bar_popup_box, x + 10, y + 5, widest + 28, 0);
  if (!parts.left.empty()) draw_label(x - widest / 2 - 5, y, label_right_aligned, parts.left, false);
  if (!parts.right.empty()) draw_label(x + widest / 2 + 25, y, label_left_aligned, parts.right, false);

  PopupMenu& popup = input().popup;
  // The identity is built from the truncated position, in a different form from
  // text_field_identity.
  const int identity = static_cast<int>(x) + 1024 * static_cast<int>(y);
  const bool over_box =
      mouse_in(x + 10 - widest / 2 - 15, x + 10 + widest / 2 + 15, y - 2, y + 8);
  // A press over the closed box opens the menu for this list.
  if (input().went_down && popup.open_identity != identity && over_box)
    popup.open_identity = identity;

  // The menu hands a chosen index back through result_owner; it is consumed once, clamped and
  // reported as a change.
  if (popup.result_owner == identity) {
    *selection = std::clamp(popup.result_index, 0, count - 1);
    popup.result_owner = 0;
    return 1;
  }

  if (popup.open_identity != identity) {
    draw_string(col_menu_text, x, y, choices[*selection], wrap_none, charset_proportional,
                align_centre);
    if (over_box) request_help(parts.help);
    return 0;
  }

  // Open: place the menu so that the selected item lies on the list's own line, then shift it
  // a row at a time until it fits between the bottom of the layout and the top of the window.
  // The shift only places the menu; the selection itself changes only by a choice.
  int anchor = *selection;
  // The top limit is the window height, while the bottom limit is 0.
  const float window_top = static_cast<float>(window_state().window_height);
  // The guard caps the shifting at `count` steps, so conflicting limits cannot loop forever.
  for (int guard = 0; guard < count; ++guard) {
    // These are the bottom of the last item and the top of the first. Example: 5 items, anchor 0,
    // y 20 gives lowest 20 - 48 - 3 = -31. The anchor moves down to 3, where lowest is 5.
    const float lowest = y - 12.0f * (count - 1 - anchor) - 3;
    const float highest = y + 12.0f * anchor + 9;
    if (lowest < 0 && anchor < count - 1)
      ++anchor;
    else if (highest > window_top && anchor > 0)
      --anchor;
    else
      break;
  }
  // Capturing the mouse makes every other widget ignore it while the menu is open.
  input().capture_owner = capture_popup_menu;
  popup.items.clear();
  const short left = static_cast<short>(x - widest / 2 - 2);
  const short right = static_cast<short>(x + widest / 2 + 4);
  for (int j = 0; j < count; ++j) {
    // Rows are 12 apart, with the anchor item on y and higher indices below it.
    const float row = y - 12.0f * (j - anchor);
    popup.items.push_back({choices[j], false, left, static_cast<short>(row - 3), right,
                           static_cast<short>(row + 9)});
  }
  popup.left = left;
  popup.right = right;
  // The menu's bounds run from the bottom of its last row up by 12 per item.
  popup.bottom = static_cast<short>(y - 12.0f * (count - 1 - anchor));
  popup.top = static_cast<short>(popup.bottom + 12 * count);
  return 0;
}
