// The text field: its identity and focus, the shared key queue, the callbacks that let the edit
// engine measure, draw and edit the focused field's string, and the widget itself.
//
// [SECTION] field state   [SECTION] engine callbacks   [SECTION] BTN_text_field
#include "gui/text_field.h"

#include <algorithm>

#include "gui/draw.h"
#include "gui/edit_engine.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/text.h"
#include "gui/widgets.h"

// [SECTION] field state ---------------------------------------------------------------------------
FieldGlobals& field_globals() {
  // Holds the one focused field's position, string and scroll for the edit engine's callbacks.
  // BTN_text_field refreshes it each frame while its field has the focus.
  static FieldGlobals globals;
  return globals;
}

KeyQueue& text_field_queue() {
  // One queue serves every text field; each entry carries the identity of the field it was routed
  // to.
  static KeyQueue queue;
  return queue;
}

// Built from the truncated position, so two fields at the same whole-pixel position share an
// identity. Example: x 100, y 40 gives 40 + 819200 = 819240.
int text_field_identity(float x, float y) { return int(y) + 8192 * int(x); }

// [SECTION] engine callbacks ----------------------------------------------------------------------
namespace {

constexpr float field_line_height = 11;
constexpr int field_text_colour = 45;
constexpr int selection_colour = 8;
// draw_label layouts.
constexpr int label_right = 0, label_left = 2;

// Returns an empty view until a field has attached its string, so the callbacks never dereference
// a null pointer.
std::string_view field_text() {
  const FieldGlobals& g = field_globals();
  return g.text ? std::string_view(*g.text) : std::string_view();
}

// Clamps both ends to the text, and a `to` below `from` gives an empty string. Example: on
// "hello", from 5 and to 3 become 5 and 5, which returns "".
std::string field_bytes(int from, int to) {
  const std::string_view text = field_text();
  from = std::clamp(from, 0, int(text.size()));
  to = std::clamp(to, from, int(text.size()));
  return std::string(text.substr(std::size_t(from), std::size_t(to - from)));
}

void visible_frame(EditRect& frame) {
  const FieldGlobals& g = field_globals();
  // The visible box is one line of 11 pixels, starting 2 below the baseline.
  frame = {g.x, g.y - 2, g.x + g.width, g.y - 2 + field_line_height};
}

// The text never wraps: its frame reaches well past the field's right edge.
void content_frame(EditRect& frame) {
  const FieldGlobals& g = field_globals();
  visible_frame(frame);
  // Scrolling moves the content frame back by the scroll amounts, so the engine draws the text
  // shifted left when it is scrolled right.
  frame.left -= g.scroll_x;
  frame.right -= g.scroll_x;
  frame.bottom -= g.scroll_y;
  frame.top -= g.scroll_y;
  frame.right += 1024;
}

// A single-line field never changes height, so this notification is ignored.
void content_height_changed(float) {}

void set_scroll(float dx, float dy) {
  FieldGlobals& g = field_globals();
  g.scroll_x = dx;
  g.scroll_y = dy;
}

// Marks the field as changed. The max_length cut happens later, in BTN_text_field after drawing,
// so the string may briefly be longer than its limit.
void replace_range(int from, int to, std::string_view bytes) {
  FieldGlobals& g = field_globals();
  if (!g.text) return;
  from = std::clamp(from, 0, int(g.text->size()));
  to = std::clamp(to, from, int(g.text->size()));
  g.text->replace(std::size_t(from), std::size_t(to - from), bytes);
  g.changed = true;
}

float line_height() { return field_line_height; }

float measure(int from, int to) { return string_width(field_bytes(from, to)); }

int fitting_forward(int from, int to, float width) {
  return chars_fitting(field_bytes(from, to), width);
}

int fitting_backward(int from, int to, float width) {
  return chars_fitting_back(field_bytes(from, to), width);
}

// The engine gives each line's bottom-left corner; the baseline sits 2 above it.
void draw_run(int from, int to, float x, float bottom) {
  draw_string(field_text_colour, x, bottom + 2, field_bytes(from, to), wrap_none,
              charset_proportional, align_left);
}

// A rectangle with width is a selection and is filled. A zero-width rectangle is the caret, drawn
// as a vertical line with the frame's pulse value.
void draw_mark(const EditRect& rect) {
  if (rect.right > rect.left)
    fill_rect(selection_colour, 1, rect.left, rect.bottom, rect.right - rect.left,
              rect.top - rect.bottom);
  else
    draw_line(field_text_colour, frame_state().pulse, rect.left, rect.bottom, rect.left, rect.top);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Skips blanks, then non-blanks, and returns the index just past that word. Example: in "  ab cd",
// from 0 returns 4.
int next_word_end(int from, int to) {
  const std::string_view text = field_text();
  to = std::min(to, int(text.size()));
  int at = std::max(from, 0);
  while (at < to && is_blank(text[std::size_t(at)])) ++at;
  while (at < to && !is_blank(text[std::size_t(at)])) ++at;
  return at;
}

// The initialiser is positional, so these entries must stay in the order of EditCallbacks'
// members.
const EditCallbacks field_callbacks = {
    visible_frame, content_frame, content_height_changed, set_scroll, field_text,
    replace_range, line_height,   measure,                fitting_forward, fitting_backward,
    draw_run,      draw_mark,     next_word_end,
};

bool mouse_in(float left, float right, float bottom, float top) {
  const InputState& in = input();
  return in.mouse_x >= left && in.mouse_x <= right && in.mouse_y >= bottom && in.mouse_y <= top;
}

// Hands the keys routed to this field to the engine. Keys for a field that no longer has the
// focus can never be delivered and are cleared too, so the queue empties once every field has run.
void take_queued_keys(int identity, bool focused, EditEngine& engine) {
  KeyQueue& queue = text_field_queue();
  const int focused_identity = focus_state().focused;
  bool all_taken = true;
  for (int i = 0; i < queue.count; ++i) {
    // Slots already taken this round are zeroed and skipped.
    if (queue.characters[i] == 0 && queue.key_codes[i] == 0) continue;
    const int target = queue.targets[i];
    // Key releases are never delivered to the engine, but they are still cleared below.
    if (target == identity && focused && !(queue.flags[i] & key_release))
      engine.key(queue.characters[i], queue.key_codes[i], (queue.flags[i] & key_shift) != 0);
    // Entries waiting for a different field that still holds the focus are kept, and they stop the
    // count from being reset so they survive until that field runs.
    if (target == identity || target != focused_identity) {
      queue.characters[i] = 0;
      queue.key_codes[i] = 0;
    } else {
      all_taken = false;
    }
  }
  if (all_taken) queue.count = 0;
}

}  // namespace

// Every call hands back the engine set up with this file's callbacks.
EditEngine& field_engine() { return edit_engine(field_callbacks); }

// [SECTION] BTN_text_field ------------------------------------------------------------------------
int BTN_text_field(float x, float y, std::string* text, int max_length, const std::string& label,
                   float width, bool auto_focus) {
  const int identity = text_field_identity(x, y);
  const InputState& in = input();
  FocusState& focus = focus_state();
  FieldGlobals& g = field_globals();
  EditEngine& engine = field_engine();

  // A click counts only when no widget has captured the mouse and the press lands in the field,
  // from its baseline up to 8 above.
  const bool clicked = in.capture_owner == capture_none && in.went_down &&
                       mouse_in(x, x + width, y, y + 8);
  // Auto focus takes effect only while no widget at all holds the focus.
  const bool wants_focus = clicked || (auto_focus && focus.focused == 0);
  const bool focused =
      register_focus(identity, &text_field_queue(), key_queue_capacity, accept_text_field,
                     wants_focus);
  // Cleared every frame, so `changed` reports only this frame's edits.
  g.changed = false;

  if (focused) {
    g.x = x;
    g.y = y;
    g.width = width;
    g.text = text;
    // When the engine first attaches to this field, the scroll is reset and all the text is
    // selected. A click skips the select-all because engine.click places the caret itself.
    if (engine.attached_identity != identity) {
      g.scroll_x = g.scroll_y = 0;
      if (!clicked) engine.set_selection(0, int(text->size()));
      engine.relayout();
      engine.attached_identity = identity;
      g.dragging = false;
    }
    engine.set_selection(engine.selection_start, engine.selection_end);
    if (clicked) {
      engine.click(in.mouse_x, in.mouse_y);
      g.dragging = true;
    } else if (g.dragging && in.held) {
      engine.drag(in.mouse_x, in.mouse_y);
    }
    // Releasing the button ends any drag.
    if (!in.held) g.dragging = false;
  } else if (engine.attached_identity == identity) {
    // Coming back to this field later starts afresh (Tab selects all again).
    engine.attached_identity = 0;
  }
  // Runs even when unfocused, so keys meant for this field no longer pile up in the shared queue.
  take_queued_keys(identity, focused, engine);

  const LabelParts parts = split_label(label);
  BTN_frame1(bar_text_field, x + width / 2 - 2, y + 3, width + 10, 0);
  if (!parts.left.empty()) draw_label(x - 12, y, label_right, parts.left, false);
  if (!parts.right.empty()) draw_label(x + width + 6, y, label_left, parts.right, false);
  // The scissor clips the text to the field's box, one pixel wider on each side.
  set_scissor(x - 1, y - 3, width + 2, 11);
  if (focused)
    engine.draw(true);
  else
    draw_string(field_text_colour, x, y, *text, wrap_none, charset_proportional, align_left);
  clear_scissor();

  const bool changed = focused && g.changed;
  // The engine is laid out again and its selection re-applied, so its state matches the shortened
  // string. A negative max_length empties the string.
  if (changed && int(text->size()) > max_length) {
    text->resize(std::size_t(std::max(max_length, 0)));
    engine.relayout();
    engine.set_selection(engine.selection_start, engine.selection_end);
  }
  return changed ? 1 : 0;
}
