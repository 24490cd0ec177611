// The immediate-mode widgets: every screen calls them in every frame with geometry, a label and a
// pointer to the value they edit. A widget draws itself from the widget skin, tests the input state
// of the current frame and returns 1 when the user acted on it. Nothing outlives a call except the
// drag state of four sliders and, in the pop-up menu record, the open pop-up list and its result.
//
// Labels: a label may carry a second label after its last "|" and a help text after its last "{"
// (the character right after the "{" is a marker and not shown). The help text becomes the tooltip
// while the mouse is over the widget.
//
// Programming errors (bad types, too many sliders, an overlong pop-up list) raise a t_exit alert
// tagged "butn". Main thread only.
#pragma once

#include <string>
#include <vector>

// Bar types of BTN_frame1 (horizontal) and BTN_frame0 (vertical, type 6 only).
enum : int {
  bar_menu = 0,
  bar_title = 1,          // title band of BTN_window inner type 1
  bar_button = 2,         // push button
  bar_button_lit = 3,     // push button, lit
  bar_progress_trough = 4,
  bar_progress_fill = 5,
  bar_vertical = 6,       // BTN_frame0's only type: the slider track
  bar_text_field = 9,
  bar_popup_box = 10,     // closed pop-up list
};

// Panel types of BTN_frame2.
enum : int {
  panel_screen = 11,         // screen background, with close boxes on closable dialogs
  panel_screen_variant = 12,
  panel_alert = 13,
  panel_tooltip = 14,
  panel_untitled = 15,       // progress panels, chooser
  panel_list = 16,
  panel_popup_menu = 17,
  panel_installer = 20,      // from the installer's own artwork
};

// BTN_window's inner type that draws nothing inside the background.
constexpr int window_inner_none = 21;

// One textured rectangle cut from a skin: layout position and size, texture coordinates in 0..1.
struct SkinPiece {
  float x, y, w, h;
  float s_left, t_bottom, s_right, t_top;
};

// The pieces BTN_frame1 draws for a bar (empty for an unknown type). The centre x is rounded to a
// whole pixel; the last middle piece is cut where the right cap starts.
std::vector<SkinPiece> bar_pieces(int type, float x_centre, float y_centre, float width);
// The pieces BTN_frame0 draws for the vertical bar, bottom to top.
std::vector<SkinPiece> vertical_bar_pieces(float x_centre, float y_centre, float length);
// The nine-slice pieces BTN_frame2 draws for a panel over (x, y, w, h) grown by the type's margins
// (empty for an unknown type).
std::vector<SkinPiece> panel_pieces(int type, float x, float y, float w, float h);

void BTN_frame0(int type, float x_centre, float y_centre, float length);
void BTN_frame1(int type, float x_centre, float y_centre, float width, int colour);
void BTN_frame2(int type, float x, float y, float w, float h, const std::string& title);

// The background of the current screen over the whole layout, with the screen's title: type 11
// (front) or 12, then inner type 1 a title band, 21 nothing, any other a panel of that type.
void BTN_window(int front, int inner_type);

struct PanelEnd {
  float right, top;  // where the caller places what follows
};
// An inner panel with defaults: x or y below 0 mean 10, w below 0 reaches 10 short of the layout's
// right edge, h below 0 leaves title height + 28 above it.
PanelEnd BTN_panel(float title_height, int type, float x, float y, float w, float h,
                   const std::string& title);

// The two close boxes of a closable dialog, normal or pressed.
void draw_close_boxes(bool pressed);

// Push button kinds: 0 plain (no pressed flash), 1 flashes lit when pressed, 2 also pulses red
// while lit.
int BTN_push_button(float x, float y, float width, bool lit, int kind, const std::string& label,
                    const std::string& hint);
int BTN_check_box(float x, float y, int* value, const std::string& label, bool round);
int BTN_radio(float x, float y, int* value, int own_value, const std::string& label);

constexpr int slider_count = 4;
// A vertical scroll bar between y_bottom and y_top, the minimum at the top. Returns 1 while its
// thumb is dragged.
int BTN_slider(int index, float x, float y_bottom, float y_top, int minimum, int maximum,
               int* value);

constexpr int text_list_max_items = 300;
// A pop-up list: `items` holds the choices separated by "-". Returns 1 in the frame the selection
// changes by a choice from the pop-up.
int BTN_text_list(float x, float y, int* selection, const std::string& items,
                  const std::string& label);

// The parts of a widget label.
struct LabelParts {
  std::string left, right, help;
};
// Check box and pop-up list labels: left label, right label after the last "|", help text after
// the last "{" and its marker character.
LabelParts split_label(const std::string& label);
// A push button's caption: the label up to its last "|", or else up to its last "{".
std::string button_caption(const std::string& label);
// The automatic width of a push button (width 0 or less): its caption's width + 21.
float push_button_auto_width(const std::string& label);

// The widgets' own state: whether each slider's thumb is being dragged.
struct WidgetState {
  bool slider_dragged[slider_count] = {};
};
WidgetState& widget_state();
