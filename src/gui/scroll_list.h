// The scrolling list widget: rows of names around a centre line, a slider beside them, arrow keys,
// the wheel and type-ahead search, a click selecting the row under the mouse and a double press
// reported to the caller, an optional second column, kind icons and, below the list, an optional
// text field. Main thread only.
#pragma once

#include <functional>
#include <string>

// Kinds of rows that carry an icon.
enum : int {
  list_kind_folder = 1,
};

struct ScrollListItems {
  std::function<std::string(int)> name;           // the row's text
  std::function<std::string(int)> second_column;  // optional: drawn 242 units right of the list
  std::function<int(int)> kind;                   // optional: picks the row's 12 by 12 icon
};

// A text field drawn below the list, or none when `text` is null.
struct ScrollListField {
  std::string* text = nullptr;
  std::string label;
};

// The list at left x around centre line y; width and height of 0 or less mean 290 and 220.
// `scroll` is the index shown on the centre line, lower indices above it. Returns 1 when a row was
// clicked with a double press in this frame.
int BTN_scroll_list(int slider, float x, float y, float width, float height, int* scroll,
                    int* selection, int first, int last, const ScrollListField& field,
                    const ScrollListItems& items);

// Rows shown above and below the centre line for a list height.
int scroll_list_half_rows(float height);

// The type-ahead search shared by all lists: what was typed, when, and for which list.
struct TypeAheadState {
  std::string text;
  float last_typed = -1000;  // program clock
  int list_identity = 0;     // the list the text belongs to
};
TypeAheadState& type_ahead_state();
