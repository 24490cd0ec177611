// The scrolling list: focus and keys, the optional field, the panel and slider, wheel and click,
// the rows with their icons and highlight, and the focus outline.
//
// [SECTION] state   [SECTION] keys   [SECTION] BTN_scroll_list
#include "gui/scroll_list.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/clock.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/keys.h"
#include "gui/text.h"
#include "gui/text_field.h"
#include "gui/widgets.h"
#include "tex/texture_manager.h"

// [SECTION] state ---------------------------------------------------------------------------------
TypeAheadState& type_ahead_state() {
  static TypeAheadState state;
  return state;
}

int scroll_list_half_rows(float height) { return int(std::lround(height * 0.05f)) - 1; }

namespace {

constexpr float default_width = 290, default_height = 220;
constexpr float row_pitch = 10;
constexpr int row_text_colour = 45;
constexpr int highlight_colour = 12;
constexpr int outline_colour = 45;
// Keys a list takes: navigation, letters, digits, plus and minus, other printable characters.
constexpr int list_accept_mask = 496;
constexpr float type_ahead_pause = 1.0f;  // seconds of program clock that start a new search

// Each list keeps its own queue, found by its identity.
KeyQueue& list_queue(int identity) {
  static std::map<int, KeyQueue> queues;
  return queues[identity];
}

struct KindIcon {
  int kind;
  float s_left;  // texels; every icon spans 12 texels across and t 82 to 94
};
constexpr KindIcon kind_icons[] = {
    {1, 34}, {3, 48}, {4, 62}, {5, 90}, {7, 146}, {9, 104}, {10, 118}, {11, 132},
};
constexpr float icon_t_bottom = 82, icon_size = 12, skin_texels = 512;

bool mouse_in(float left, float right, float bottom, float top) {
  const InputState& in = input();
  return in.mouse_x >= left && in.mouse_x <= right && in.mouse_y >= bottom && in.mouse_y <= top;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(name[i]) != lower(prefix[i])) return false;
  return true;
}

// [SECTION] keys ----------------------------------------------------------------------------------
// Keeps the selection within the rows shown, scrolling as little as it takes.
void follow_selection(int* scroll, int selection, int half_rows) {
  if (selection > *scroll + half_rows) *scroll = selection - half_rows;
  if (selection < *scroll - half_rows) *scroll = selection + half_rows;
}

// A key that types a character into the search: not a navigation or command key.
bool is_typed_character(int character, int key_code) {
  if (key_code >= 33 && key_code <= 47) return false;
  if (key_code >= 112 && key_code <= 135) return false;
  return character >= 32 && character != 127 && character <= 255;
}

void take_list_keys(int identity, int* scroll, int* selection, int first, int last,
                    int half_rows, const ScrollListItems& items) {
  KeyQueue& queue = list_queue(identity);
  TypeAheadState& search = type_ahead_state();
  for (int i = 0; i < queue.count; ++i) {
    const int character = queue.characters[i], key_code = queue.key_codes[i];
    if (queue.targets[i] != identity || !(queue.flags[i] & key_press)) continue;
    if (key_code == key_down) {
      ++*selection;
      follow_selection(scroll, *selection, half_rows);
    } else if (key_code == key_up) {
      --*selection;
      follow_selection(scroll, *selection, half_rows);
    } else if (is_typed_character(character, key_code)) {
      const float now = program_clock();
      if (now - search.last_typed > type_ahead_pause) search.text.clear();
      search.last_typed = now;
      search.text.push_back(char(character));
      for (int index = first; index <= last; ++index) {
        if (!starts_with_ignoring_case(items.name(index), search.text)) continue;
        *selection = index;
        follow_selection(scroll, *selection, half_rows);
        break;
      }
    }
  }
  queue.count = 0;
}

}  // namespace

// [SECTION] BTN_scroll_list -----------------------------------------------------------------------
int BTN_scroll_list(int slider, float x, float y, float width, float height, int* scroll,
                    int* selection, int first, int last, const ScrollListField& field,
                    const ScrollListItems& items) {
  if (width <= 0) width = default_width;
  if (height <= 0) height = default_height;
  const float bottom = y - height / 2, top = y + height / 2;
  const int half_rows = scroll_list_half_rows(height);
  const int identity = text_field_identity(x, y);
  InputState& in = input();

  const bool over_list = mouse_in(x, x + width, bottom, top);
  const bool wants_focus = in.capture_owner == capture_none && in.went_down && over_list;
  const bool focused = register_focus(identity, &list_queue(identity), key_queue_capacity,
                                      list_accept_mask, wants_focus);
  TypeAheadState& search = type_ahead_state();
  if (focused && search.list_identity != identity) {
    search.text.clear();
    search.list_identity = identity;
  }
  take_list_keys(identity, scroll, selection, first, last, half_rows, items);

  if (field.text) BTN_text_field(x + 35, y - 131, field.text, 36, field.label, 252, true);

  if (last < first) return 0;

  BTN_frame2(panel_list, x, bottom, width, height, "");
  if (last > first) BTN_slider(slider, x + width + 16, bottom, top, first, last, scroll);

  if (over_list && in.wheel != 0) {
    *scroll -= in.wheel;
    in.wheel = 0;
  }
  *scroll = std::clamp(*scroll, first, last);

  // A click selects the row under the mouse; below the last row or above the first there is none.
  int double_clicked = 0;
  if (in.went_down && in.capture_owner == capture_none && over_list) {
    const int row = *scroll - int(std::lround((in.mouse_y - y) * 0.1f));
    if (row >= first && row <= last) {
      *selection = row;
      double_clicked = in.double_press ? 1 : 0;
    }
  }
  *selection = std::clamp(*selection, first, last);

  // Rows stay inside the list: long names are cut at its right edge.
  set_scissor(x, bottom, width, height);
  for (int k = -half_rows; k <= half_rows; ++k) {
    const int index = *scroll + k;
    if (index < first || index > last) continue;
    const float row_y = y - row_pitch * float(k);
    draw_string(row_text_colour, x + 20, row_y - 3, items.name(index), wrap_none,
                charset_proportional, align_left);
    if (items.second_column)
      draw_string(row_text_colour, x + 242, row_y - 3, items.second_column(index), wrap_none,
                  charset_proportional, align_left);
    if (items.kind) {
      const int kind = items.kind(index);
      for (const KindIcon& icon : kind_icons) {
        if (icon.kind != kind) continue;
        draw_tex_rect(t_gui_skin, 0, 1, x + 10 - icon_size / 2, row_y - icon_size / 2, icon_size,
                      icon_size, icon.s_left / skin_texels, icon_t_bottom / skin_texels,
                      (icon.s_left + icon_size) / skin_texels,
                      (icon_t_bottom + icon_size) / skin_texels, blend_alpha);
      }
    }
    if (index == *selection)
      fill_rect(highlight_colour, 0.25f, x + 18, row_y - 5, width - 22, 10);
  }
  clear_scissor();

  if (focused) frame_rect(outline_colour, 1, x, bottom, width, height);
  return double_clicked;
}
