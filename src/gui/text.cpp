// Measuring and drawing text in the interface font.
#include "gui/text.h"

#include <GL/gl.h>

#include <cmath>

#include "app/alert.h"
#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/font_widths.h"
#include "tex/texture_manager.h"

namespace {

// Texture coordinates in draw_string_line are pixel positions divided by this, whatever the
// charset.
constexpr float skin_size = 512;

// draw_string_line skips these bytes without drawing them or moving the pen, but string_width
// still adds their font_widths entries.
bool is_line_control(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }
// Space, hyphen and slash are where wrap_lines may end a line (the break character stays at the
// end of the earlier line) and where label_lines splits a label (the break character is dropped).
bool is_break_char(unsigned char c) { return c == ' ' || c == '-' || c == '/'; }

// Halves away from zero, so glyphs always land on whole pixels.
float round_pixel(float v) { return std::round(v); }

}  // namespace

// Sums the per-byte advances from font_widths, so the result matches the proportional charset.
// Bytes are read unsigned, so values above 127 index the upper half of the table.
float string_width(const std::string& text) {
  float width = 0;
  for (unsigned char c : text) width += font_widths[c];
  return width;
}

// The byte that crosses the limit is still counted, because the remaining width is checked before
// each byte is subtracted. Example: byte widths 5, 5, 5 and a width of 8 take byte 0 (3 left) and
// byte 1 (-2 left), then stop and return 2. Empty text or a width of 0 or less returns 0.
int chars_fitting(const std::string& text, float width) {
  if (text.empty() || width <= 0) return 0;
  float left = width;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (left <= 0) return static_cast<int>(i);
    left -= font_widths[static_cast<unsigned char>(text[i])];
  }
  return static_cast<int>(text.size());
}

// Mirrors chars_fitting from the end of the string. For non-empty text at least one byte is always
// counted, even when the width is 0 or negative.
int chars_fitting_back(const std::string& text, float width) {
  if (text.empty()) return 0;
  float left = width;
  int count = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    if (left <= 0 && count > 0) return count;
    left -= font_widths[static_cast<unsigned char>(text[i])];
    ++count;
  }
  return count;
}

// An unknown charset raises an alert and returns info with valid unset, so callers must check
// valid before drawing. On success it sets the GL state, colour and texture, so it must run before
// any vertices are recorded. An advance of 0 means the proportional advance is taken from
// font_widths.
CharsetInfo begin_string(int charset, int colour) {
  CharsetInfo info;
  switch (charset) {
    case charset_proportional:
    case charset_fixed:
      info.texture = t_gui_skin;
      info.cell_width = font_cell_width;
      info.cell_height = font_cell_height;
      info.columns = font_grid_columns;
      info.fixed_advance = charset == charset_fixed ? 10 : 0;
      break;
    case charset_symbols:
      info.texture = t_symbol_font;
      info.cell_width = 13;
      info.cell_height = 13;
      info.columns = 40;
      info.fixed_advance = 15;
      break;
    default:
      show_alert(0, "String proc with bad charset!", "", "", "", t_exit, "oglp", __LINE__);
      return info;
  }
  set_gl_state(1, 1, lighting_off, blend_alpha, depth_off, depth_write_off);
  apply_colour(colour, 1.0f);
  bind_tex(info.texture, 0, 0);
  info.valid = true;
  return info;
}

// Draws a single line with no wrapping. Centre and right alignment move x back by the string_width
// of the whole text.
void draw_string_line(int colour, float x, float y, const std::string& text, int charset,
                      int alignment) {
  const CharsetInfo set = begin_string(charset, colour);
  if (!set.valid) return;
  if (alignment == align_centre)
    x -= string_width(text) / 2;
  else if (alignment == align_right)
    x -= string_width(text);

  const float cw = static_cast<float>(set.cell_width), ch = static_cast<float>(set.cell_height);
  begin_recorded(PrimitiveKind::quads);
  for (unsigned char c : text) {
    if (is_line_control(c)) continue;
    int column, row;
    // Symbol cells are laid out in byte order, 40 per row; the interface font looks its cell up in
    // font_cells.
    if (charset == charset_symbols) {
      column = c % set.columns;
      row = c / set.columns;
    } else {
      column = font_cells[c].column;
      row = font_cells[c].row;
    }
    // Each quad starts on a whole pixel by truncating the pen position, while the pen keeps its
    // fractional advances. The quad's bottom edge sits 4 below the baseline.
    const float left = static_cast<float>(static_cast<int>(x));
    const float bottom = static_cast<float>(static_cast<int>(y)) - 4;
    const float s0 = (set.origin_x + column * cw) / skin_size, s1 = s0 + cw / skin_size;
    const float t0 = (set.origin_y + row * ch) / skin_size, t1 = t0 + ch / skin_size;
    add_vertex(left, bottom, s0, t0);
    add_vertex(left, bottom + ch, s0, t1);
    add_vertex(left + cw, bottom + ch, s1, t1);
    add_vertex(left + cw, bottom, s1, t0);
    x += charset == charset_proportional ? font_widths[c] : set.fixed_advance;
  }
  end_recorded();
}

// A newline ends its line and is kept in it, and the last byte flushes the final line, so empty
// text gives no lines. After a break character the line ends if the pen plus the estimated next
// word exceeds wrap_width. Example: pen 50 at a space followed by a 5-byte word, with wrap_width
// 70: 50 + 30 = 80 > 70, so the line ends.
std::vector<std::string> wrap_lines(const std::string& text, float wrap_width, int charset) {
  // Uses the same advances as begin_string.
  const float fixed_advance = charset == charset_fixed ? 10 : charset == charset_symbols ? 15 : 0;
  std::vector<std::string> lines;
  std::string line;
  float pen = 0;
  auto flush = [&] {
    lines.push_back(line);
    line.clear();
    pen = 0;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    line.push_back(static_cast<char>(c));
    if (c == '\n') {
      flush();
      continue;
    }
    pen += charset == charset_proportional ? font_widths[c] : fixed_advance;
    if (i + 1 == text.size()) {
      flush();
    } else if (is_break_char(c)) {
      // The next word is estimated at 6 pixels per byte.
      std::size_t end = i + 1;
      while (end < text.size() && !is_break_char(static_cast<unsigned char>(text[end]))) ++end;
      if (pen + 6.0f * static_cast<float>(end - (i + 1)) > wrap_width) flush();
    }
  }
  return lines;
}

float draw_string(int colour, float x, float y, const std::string& text, float wrap_width,
                  int charset, int alignment) {
  const CharsetInfo set = begin_string(charset, colour);
  if (!set.valid) return y;
  const DrawContext& d = draw_context();
  const float X = round_pixel(x + d.ox);
  // The position is shifted by the draw context origin and rounded to whole pixels. The baseline
  // is placed 2 lower, and the return value adds those 2 back.
  float Y = round_pixel(y + d.oy - 2);

  // A wrap width of 0 or less, or 9999 or more, draws everything as one line, skipping any
  // newlines. The returned y is then the caller's y, rounded.
  if (wrap_width <= 0 || wrap_width >= 9999) {
    draw_string_line(colour, X, Y, text, charset, alignment);
    return Y - d.oy + 2;
  }

  for (const std::string& line : wrap_lines(text, wrap_width, charset)) {
    draw_string_line(colour, X, Y, line, charset, alignment);
    // Each wrapped line moves down by text_line_pitch. The returned y lies one pitch below the
    // last line, in the caller's coordinates.
    Y -= text_line_pitch;
  }
  return Y - d.oy + 2;
}

// A leading hyphen is stripped and keeps the label on one line. The centred layout (1) and labels
// of 12 bytes or fewer are never split. Example: "Export selected" (15 bytes) has its middle at 7;
// distance 1 finds the space at 6, giving "Export" and "selected".
LabelLines label_lines(const std::string& label, int layout) {
  LabelLines out;
  if (!label.empty() && label[0] == '-') {
    out.first = label.substr(1);
    return out;
  }
  out.first = label;
  const int length = static_cast<int>(label.size());
  if (layout == 1 || length <= 12) return out;
  // The break character nearest the middle; on a tie the earlier one.
  const int middle = length / 2;
  int split = -1;
  for (int distance = 0; distance <= length && split < 0; ++distance) {
    if (middle - distance >= 0 && is_break_char(static_cast<unsigned char>(label[middle - distance])))
      split = middle - distance;
    else if (middle + distance < length &&
             is_break_char(static_cast<unsigned char>(label[middle + distance])))
      split = middle + distance;
  }
  // A break character at the first or last position gives no split.
  if (split > 0 && split < length - 1) {
    out.first = label.substr(0, split);
    out.second = label.substr(split + 1);
    out.split = true;
  }
  return out;
}

void draw_label(float x, float y, int layout, const std::string& label, bool alert) {
  const int colour = alert ? 81 : col_metal_text;
  const int alignment = layout == 0 ? align_right : layout == 1 ? align_centre : align_left;
  const LabelLines lines = label_lines(label, layout);
  if (lines.split) {
    draw_string(colour, x, y + 5, lines.first, 0, charset_proportional, alignment);
    draw_string(colour, x, y - 5, lines.second, 0, charset_proportional, alignment);
  } else {
    draw_string(colour, x, y, lines.first, 0, charset_proportional, alignment);
  }
}
