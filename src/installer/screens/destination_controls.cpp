// The destination field and the Destination button of the main screen.
#include "installer/screens/destination_controls.h"

#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/image_button.h"
#include "gui/input.h"
#include "gui/text.h"
#include "gui/widgets.h"
#include "installer/phases.h"
#include "installer/session.h"

namespace {

// The field: a text-field bar centred at (285, 89), 300 wide, that takes clicks over all of it.
constexpr float field_left = 135, field_right = 435, field_bottom = 79, field_top = 99;

bool clicked_in_field() {
  const InputState& in = input();
  return in.went_down && in.capture_owner == capture_none && in.mouse_x >= field_left &&
         in.mouse_x <= field_right && in.mouse_y >= field_bottom && in.mouse_y <= field_top;
}

}  // namespace

bool destination_controls() {
  BTN_frame1(bar_text_field, 285, 89, 300, 0);
  // A long destination is cut at the field's edge rather than running under the buttons.
  set_scissor(field_left + 2, field_bottom, field_right - field_left - 4, field_top - field_bottom);
  draw_string(col_list_text, 142, 86, session().dest_dir_path, wrap_none, charset_proportional,
              align_left);
  clear_scissor();

  if (!destination_changeable()) return false;
  const bool button = image_button(10, 78, 513, 166, 126, 22, true, tint_green);
  if (!button && !clicked_in_field()) return false;
  return choose_new_destination();
}
