// The alert dialog (top window 995): GL clean-up, the dialog loop and its drawing.
#include "gui/alert_dialog.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <GL/glext.h>

#include "app/x11/gl_caps.h"
#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/text.h"
#include "gui/widgets.h"

namespace {

// Line positions in the dialog's layout, from its bottom edge.
constexpr float line_y[4] = {205, 165, 125, 85};
constexpr float location_y = 45;
constexpr float ok_button_y = 18;

template <typename Proc>
Proc gl_proc(const char* name) {
  return reinterpret_cast<Proc>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

WindowAlertDialog& window_alert_dialog() {
  static WindowAlertDialog dialog;
  return dialog;
}

void reset_gl_for_dialog() {
  // An alert can be raised between glBegin and glEnd or while a display list is compiled; both
  // calls are harmless errors otherwise, and the errors are drained just below.
  glEnd();
  glEndList();
  for (int i = 0; i < 30; ++i) glGetError();
  set_blend_normal();
  const GlCaps& caps = gl_caps();
  if (caps.shad_objs_avail) {
    if (auto use_program = gl_proc<PFNGLUSEPROGRAMOBJECTARBPROC>("glUseProgramObjectARB"))
      use_program(0);
  }
  if (caps.framebuf_avail) {
    if (auto bind_framebuffer = gl_proc<PFNGLBINDFRAMEBUFFEREXTPROC>("glBindFramebufferEXT"))
      bind_framebuffer(GL_FRAMEBUFFER_EXT, 0);
  }
  clear_scissor();
}

bool draw_alert_dialog(const AlertRequest& request, const std::string& location) {
  const FrameState& f = frame_state();
  setup_2d();
  BTN_window(1, window_inner_none);
  BTN_panel(0, panel_alert, -1, 35, -1, -1, "");
  const float middle = f.layout_width / 2, wrap = f.layout_width * 0.9f;
  const std::string* lines[4] = {&request.line1, &request.line2, &request.line3, &request.line4};
  for (int i = 0; i < 4; ++i)
    draw_string(col_metal_text, middle, line_y[i], *lines[i], wrap, charset_proportional,
                align_centre);
  if (request.severity == t_exit)
    draw_string(col_metal_text, middle, location_y, location, wrap, charset_proportional,
                align_centre);
  const bool clicked = BTN_push_button(middle, ok_button_y, 0, false, 1, "OK", "-") != 0;
  return clicked || input().enter_pressed;
}

void WindowAlertDialog::run(const AlertRequest& request, const std::string& location) {
  reset_gl_for_dialog();
  const float mouse_x = input().mouse_x, mouse_y = input().mouse_y;
  set_top_window(alert_top_window);
  while (frame_state().top_window == alert_top_window) {
    if (draw_alert_dialog(request, location)) {
      input().enter_pressed = false;
      // A fatal alert ends the program once confirmed; its caller does that.
      if (request.severity == t_exit) break;
      set_top_window(request.return_window);
      input().mouse_x = mouse_x;
      input().mouse_y = mouse_y;
    }
    if (frame_state().top_window == alert_top_window) run_frame();
  }
}
