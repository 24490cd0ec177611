// The text-edit engine behind the focused text field: selection and caret, line layout, clicks and
// drags, editing keys, keeping the caret in view and drawing. It knows nothing of the string it
// edits or how text looks: it measures, draws and edits through a table of thirteen callbacks
// that the field fills in. Only one field is edited at a time, so there is one engine, attached
// to whichever field has the focus. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct EditRect {
  float left = 0, bottom = 0, right = 0, top = 0;
};

// How the engine reaches the edited text and the screen, in the order the engine knows them.
struct EditCallbacks {
  void (*visible_frame)(EditRect& frame);                      // what the user sees
  void (*content_frame)(EditRect& frame);                      // the text's frame, scrolled
  void (*content_height_changed)(float height);
  void (*set_scroll)(float dx, float dy);
  std::string_view (*text_range)();                            // the whole text
  void (*replace_range)(int from, int to, std::string_view bytes);
  float (*line_height)();
  float (*measure)(int from, int to);                          // width of the bytes
  int (*fitting_forward)(int from, int to, float width);       // bytes starting before `width`
  int (*fitting_backward)(int from, int to, float width);
  void (*draw_run)(int from, int to, float x, float y);        // one line's bytes at a pen position
  void (*draw_mark)(const EditRect& rect);                     // selection, or a zero-width caret
  int (*next_word_end)(int from, int to);
};

struct EditEngine {
  EditCallbacks callbacks{};
  int selection_start = 0;  // byte offsets, start <= end
  int selection_end = 0;
  bool caret_at_end = true;     // the caret is the selection's end (else its start)
  float desired_x = -1;         // kept across up and down moves; -1 none
  std::vector<int> line_starts{0};
  int attached_identity = 0;    // the field the engine last worked for; 0 none

  void set_selection(int start, int end);
  int caret() const { return caret_at_end ? selection_end : selection_start; }
  void relayout();
  void click(float mx, float my);
  void drag(float mx, float my);
  // One key: the character code the keyboard gives (28 to 31 for the arrows) and the key code,
  // which tells Home, End, Delete and the page keys apart from typed bytes.
  void key(int character, int key_code, bool shift);
  void draw(bool focused);

 private:
  int text_length() const;
  int line_of(int offset) const;
  int line_end(int line) const;  // offset after the line's last byte that is not a line break
  int offset_in_line(int line, float x) const;
  void move_caret(int offset, bool extend);
  void move_vertically(int lines, bool extend);
  void clamp();
  void scroll_to_caret();
};

// The one engine of the program, created with its callbacks on first use.
EditEngine& edit_engine(const EditCallbacks& callbacks);
