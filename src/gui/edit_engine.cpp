// The text-edit engine: selection, layout, pointer, keys, scrolling and drawing of the focused
// field, all through the field's callbacks.
//
// [SECTION] selection   [SECTION] layout   [SECTION] pointer   [SECTION] keys
// [SECTION] scrolling   [SECTION] drawing
#include "gui/edit_engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gui/keys.h"

EditEngine& edit_engine(const EditCallbacks& callbacks) {
  static EditEngine* engine = nullptr;
  if (!engine) {
    engine = new EditEngine;
    engine->callbacks = callbacks;
  }
  return *engine;
}

// [SECTION] selection -----------------------------------------------------------------------------
int EditEngine::text_length() const { return int(callbacks.text_range().size()); }

// Reversed ends are swapped so start <= end holds, and caret_at_end flips so the caret stays on
// the offset passed as `end`. For example, with the caret at the end, set_selection(5, 2) gives
// start 2, end 5 and caret_at_end false, so caret() is 2.
void EditEngine::set_selection(int start, int end) {
  if (start > end) {
    std::swap(start, end);
    caret_at_end = !caret_at_end;
  }
  selection_start = start;
  selection_end = end;
  clamp();
}

// Both ends are clamped to the same range 0..length, so start <= end survives. This is what pulls
// a move past either end of the text, or a selection left beyond a shortened text, back inside.
void EditEngine::clamp() {
  const int length = text_length();
  selection_start = std::clamp(selection_start, 0, length);
  selection_end = std::clamp(selection_end, 0, length);
}

// Moves the caret to `offset`: alone it collapses the selection there, extending it keeps the
// other end (the ends swap when they cross).
void EditEngine::move_caret(int offset, bool extend) {
  if (!extend) {
    // The collapsed offset is not clamped here; key and click clamp after calling this.
    selection_start = selection_end = offset;
    caret_at_end = true;
    return;
  }
  if (caret_at_end)
    set_selection(selection_start, offset);
  else
    set_selection(offset, selection_end);
}

// [SECTION] layout --------------------------------------------------------------------------------
namespace {

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

}  // namespace

// Rebuilds line_starts, the offset of each line's first byte, always beginning with 0. The text is
// walked a word at a time, and every word is at least one byte so the loop always advances. A line
// break inside the word starts the next line just after the break byte. A word that makes the line
// too wide starts the next line at the word. The content height is then the line count times the
// line height, for example 3 lines of 14 give 42.
void EditEngine::relayout() {
  const std::string_view text = callbacks.text_range();
  const int length = int(text.size());
  EditRect content;
  callbacks.content_frame(content);
  const float width = content.right - content.left;

  line_starts.assign(1, 0);
  int line_start = 0;
  int position = 0;
  while (position < length) {
    int word_end = std::max(callbacks.next_word_end(position, length), position + 1);
    const auto brk = std::find_if(text.begin() + position, text.begin() + word_end, is_line_break);
    if (brk != text.begin() + word_end) {
      position = int(brk - text.begin()) + 1;
      line_start = position;
      line_starts.push_back(line_start);
      continue;
    }
    // A word that would pass the width starts the next line, unless it is the line's first.
    if (position > line_start && callbacks.measure(line_start, word_end) > width) {
      line_start = position;
      line_starts.push_back(line_start);
      continue;
    }
    position = word_end;
  }
  callbacks.content_height_changed(float(line_starts.size()) * callbacks.line_height());
}

int EditEngine::line_of(int offset) const {
  const auto after = std::upper_bound(line_starts.begin(), line_starts.end(), offset);
  return std::max(0, int(after - line_starts.begin()) - 1);
}

int EditEngine::line_end(int line) const {
  const std::string_view text = callbacks.text_range();
  int end = line + 1 < int(line_starts.size()) ? line_starts[std::size_t(line) + 1] : int(text.size());
  end = std::min(end, int(text.size()));
  if (end > line_starts[std::size_t(line)] && is_line_break(text[std::size_t(end) - 1])) --end;
  return end;
}

int EditEngine::offset_in_line(int line, float x) const {
  const int start = line_starts[std::size_t(line)];
  // fitting_forward counts the line's bytes that start before x, and that count is added to the
  // line's start to give a text offset.
  return start + callbacks.fitting_forward(start, line_end(line), x);
}

// [SECTION] pointer -------------------------------------------------------------------------------
void EditEngine::click(float mx, float my) {
  EditRect content;
  callbacks.content_frame(content);
  const int line = std::clamp(int(std::floor((content.top - my) / callbacks.line_height())), 0,
                              int(line_starts.size()) - 1);
  const float x = std::clamp(mx, content.left, content.right) - content.left;
  selection_start = selection_end = offset_in_line(line, x);
  caret_at_end = true;
  // Clearing desired_x makes the next up or down move measure the column afresh from the new
  // caret.
  desired_x = -1;
  clamp();
  scroll_to_caret();
}

void EditEngine::drag(float mx, float my) {
  EditRect content;
  callbacks.content_frame(content);
  const int line = std::clamp(int(std::floor((content.top - my) / callbacks.line_height())), 0,
                              int(line_starts.size()) - 1);
  const float x = std::clamp(mx, content.left, content.right) - content.left;
  // This uses the same mapping as click, but it extends the selection from the end that is not the
  // caret, so the selection follows the drag.
  move_caret(offset_in_line(line, x), true);
  scroll_to_caret();
}

// [SECTION] keys ----------------------------------------------------------------------------------
namespace {

// Keys that edit or move but never type: their character is only the low byte of the key's
// symbol. Page Up and Page Down have nothing to page in a one-line field.
enum : int {
  key_page_up = 33,
  key_page_down = 34,
  key_end = 35,
  key_home = 36,
};

// Keys whose symbol is not a character: clear, select, print, execute, insert, help and the
// function keys.
bool is_command_key(int key_code) {
  return key_code == 12 || (key_code >= 41 && key_code <= 47) ||
         (key_code >= 112 && key_code <= 135);
}

}  // namespace

void EditEngine::move_vertically(int lines, bool extend) {
  if (!extend && selection_start != selection_end) {
    // A selection collapses towards the move without moving.
    move_caret(lines < 0 ? selection_start : selection_end, false);
    return;
  }
  const int from = caret();
  const int line = line_of(from);
  // The column is measured only on the first of a run of vertical moves. key clears it for every
  // other key, so passing through a short line returns to the same x on longer lines after it.
  if (desired_x < 0) desired_x = callbacks.measure(line_starts[std::size_t(line)], from);
  const int target = line + lines;
  int offset;
  // Moving above the first line goes to offset 0, and below the last line to the text's end.
  if (target < 0)
    offset = 0;
  else if (target >= int(line_starts.size()))
    offset = text_length();
  else
    offset = offset_in_line(target, desired_x);
  move_caret(offset, extend);
}

void EditEngine::key(int character, int key_code, bool shift) {
  // The four arrow keys arrive as characters 28 to 31: left and right are handled first, up and
  // down through move_vertically.
  const bool vertical = character == 30 || character == 31;
  if (character == key_backspace) {
    if (selection_start != selection_end) {
      callbacks.replace_range(selection_start, selection_end, {});
      selection_end = selection_start;
    } else if (selection_start > 0) {
      callbacks.replace_range(selection_start - 1, selection_start, {});
      // Both ends land on the deleted byte's offset, which leaves the caret where that byte was.
      selection_end = --selection_start;
    }
    caret_at_end = true;
    relayout();
  } else if (key_code == key_delete) {
    if (selection_start != selection_end) {
      callbacks.replace_range(selection_start, selection_end, {});
      selection_end = selection_start;
    } else if (selection_start < text_length()) {
      // A forward delete leaves the caret in place and only shortens the text after it.
      callbacks.replace_range(selection_start, selection_start + 1, {});
    }
    caret_at_end = true;
    relayout();
  } else if (character == 28 || character == 29) {
    const bool left = character == 28;
    // With shift the caret moves one byte and extends the selection. Without shift, a selection
    // collapses to its left or right end and the caret does not move past it.
    if (shift)
      move_caret(caret() + (left ? -1 : 1), true);
    else if (selection_start != selection_end)
      move_caret(left ? selection_start : selection_end, false);
    else
      move_caret(caret() + (left ? -1 : 1), false);
  } else if (vertical) {
    move_vertically(character == 30 ? -1 : 1, shift);
  } else if (key_code == key_home || key_code == key_end) {
    const int line = line_of(caret());
    move_caret(key_code == key_home ? line_starts[std::size_t(line)] : line_end(line), shift);
  } else if (key_code == key_page_up || key_code == key_page_down || is_command_key(key_code)) {
    // Nothing to do, and nothing to type.
  } else if (character >= 32 && character != 127 && character <= 255) {
    const char byte = char(character);
    callbacks.replace_range(selection_start, selection_end, std::string_view(&byte, 1));
    selection_end = ++selection_start;
    caret_at_end = true;
    // Every text change relays out before the clamp and scroll below, so line_of and line_end read
    // line starts that match the new text.
    relayout();
  }
  if (!vertical) desired_x = -1;
  // The clamp here also catches a left arrow at offset 0 or a right arrow at the end, which asked
  // move_caret for -1 or length + 1.
  clamp();
  scroll_to_caret();
}

// [SECTION] scrolling -----------------------------------------------------------------------------
void EditEngine::scroll_to_caret() {
  EditRect visible, content;
  callbacks.visible_frame(visible);
  callbacks.content_frame(content);
  // The scroll is the visible frame's edge minus the content's edge. The new values below put the
  // caret at the view's left or right edge when it is outside horizontally, and put its line's top
  // or bottom at the view's top or bottom when it is outside vertically.
  const float scroll_x = visible.left - content.left;
  const float scroll_y = visible.top - content.top;
  const float line_height = callbacks.line_height();
  const int offset = caret();
  const int line = line_of(offset);
  const float caret_x = callbacks.measure(line_starts[std::size_t(line)], offset);
  const float x = content.left + caret_x;
  const float top = content.top - float(line) * line_height;

  float new_x = scroll_x, new_y = scroll_y;
  if (x < visible.left) new_x = caret_x;
  if (x > visible.right) new_x = caret_x - (visible.right - visible.left);
  if (top > visible.top) new_y = -float(line) * line_height;
  // A line taller than the view passes both tests. This later test wins, so the line's bottom is
  // shown.
  if (top - line_height < visible.bottom)
    new_y = (visible.top - visible.bottom) - float(line + 1) * line_height;
  // set_scroll is called only when the scroll would actually change.
  if (new_x != scroll_x || new_y != scroll_y) callbacks.set_scroll(new_x, new_y);
}

// [SECTION] drawing -------------------------------------------------------------------------------
void EditEngine::draw(bool focused) {
  EditRect visible, content;
  callbacks.visible_frame(visible);
  callbacks.content_frame(content);
  const float line_height = callbacks.line_height();
  for (int line = 0; line < int(line_starts.size()); ++line) {
    const float top = content.top - float(line) * line_height;
    const float bottom = top - line_height;
    // Lines wholly above or below the view, or only touching its edge, are skipped.
    if (bottom >= visible.top || top <= visible.bottom) continue;
    const int start = line_starts[std::size_t(line)];
    const int end = line_end(line);
    const int from = std::max(selection_start, start);
    const int to = std::min(selection_end, end);
    // The selected part of the line is drawn before the text, so the text lies over the mark.
    if (from < to)
      callbacks.draw_mark({content.left + callbacks.measure(start, from), bottom,
                           content.left + callbacks.measure(start, to), top});
    callbacks.draw_run(start, end, content.left, bottom);
  }
  // The caret is drawn only in a focused field with no selection, as a zero-width mark the height
  // of its line.
  if (focused && selection_start == selection_end) {
    const int line = line_of(selection_start);
    const int start = line_starts[std::size_t(line)];
    const float x = content.left + callbacks.measure(start, selection_start);
    const float top = content.top - float(line) * line_height;
    callbacks.draw_mark({x, top - line_height, x, top});
  }
}
