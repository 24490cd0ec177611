// The main screen's per-frame routine: runs the installer's logic, then draws the background,
// the status line, the destination controls and the Quit button.
#include "installer/screens/main_screen.h"

#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/image_button.h"
#include "gui/text.h"
#include "installer/phases.h"
#include "installer/screens/destination_controls.h"
#include "installer/session.h"
#include "tex/texture_manager.h"

void main_screen_frame() {
  installer_logic_frame();
  frame_state().use_max_cpu = session().use_max_cpu;

  setup_2d();
  draw_tex_rect(t_installer_back, 49, 1, 0, 0, 1024, 768, 0, 0, 1, 0.75f, blend_none);
  const ScreenLine status = status_line();
  draw_string(status.colour, 154, 615, status.text, 700, charset_proportional, align_left);
  destination_controls();
  const ScreenRect& quit = quit_button_rect;
  if (image_button(quit.x, quit.y, 780, 166, quit.w, quit.h, true, 1)) quit_installer();
}
