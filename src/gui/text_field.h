// The one-line text field widget: drawn every frame with its position, width, maximum length,
// label and the string it edits. A click or Tab gives it the keyboard focus; the keys routed to it
// wait in the key queue all text fields share, tagged with the field they were routed to, until
// the field is drawn again and hands them to the edit engine. Main thread only.
#pragma once

#include <string>

#include "gui/keys.h"

// The focused field as the edit engine's callbacks see it.
struct FieldGlobals {
  float x = 0, y = 0;  // left edge and baseline
  float width = 0;
  std::string* text = nullptr;
  float scroll_x = 0, scroll_y = 0;
  bool changed = false;  // set whenever the engine replaces text
  bool dragging = false;  // the mouse went down in the focused field and is still held
};

FieldGlobals& field_globals();

struct EditEngine;
// The edit engine, set up with the text field's callbacks.
EditEngine& field_engine();

// The key queue of all text fields.
KeyQueue& text_field_queue();

// The field's identity in the focus registry and the key queue.
int text_field_identity(float x, float y);

// Draws and operates a field at left x, baseline y. `auto_focus` takes the focus when no widget
// has it. Returns 1 when the string changed this frame; a string grown past `max_length` is cut
// back to it before the call returns.
int BTN_text_field(float x, float y, std::string* text, int max_length, const std::string& label,
                   float width, bool auto_focus);
