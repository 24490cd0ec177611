// Cost of a frame of 50 widgets (push buttons, check boxes, radio buttons, sliders, pop-up lists,
// panels and progress bars over the background picture) against the empty frame (the background
// alone), both drawn whole (every frame here repeats the last, which would otherwise not be drawn
// again at all) and shown. The empty frame is the baseline measured in the same run; the ratio
// and the cost per widget show what the widgets add. Under Xvfb/llvmpipe:
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench_gui_widgets [frames]
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/x11/gl_caps.h"
#include "app/x11/window.h"
#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/widgets.h"
#include "gui/window_startup.h"
#include "tex/builtin_images.h"
#include "tex/texture_manager.h"

namespace {

constexpr int widgets_per_frame = 50;

void draw_background() {
  draw_tex_rect(t_installer_back, 0, 1.0f, 0, 0, 1024, 768, 0, 0, 1, 0.75f, blend_none);
}

// Ten rows of five widgets, one kind per column.
void draw_widgets() {
  static int checks[10], radio = 0, slider_values[4] = {10, 40, 70, 90}, lists[10];
  for (int row = 0; row < 10; ++row) {
    const float y = 60 + row * 70.0f;
    BTN_push_button(120, y, 0, row % 2 == 1, 1, "Install", "-");
    BTN_check_box(330, y, &checks[row], "Log actions|on", false);
    BTN_radio(480, y, &radio, row, "Stream");
    if (row < 4) {
      BTN_slider(row, 600 + row * 40, y - 30, y + 30, 0, 100, &slider_values[row]);
    } else {
      BTN_frame1(bar_progress_trough, 700, y, 200, 0);
      BTN_frame1(bar_progress_fill, 650, y, 100, 0);
    }
    BTN_text_list(900, y, &lists[row], "First server-Second server-Third", "Server");
  }
}

double ms_per_frame(int frames, bool with_widgets) {
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    draw_background();
    if (with_widgets) draw_widgets();
    end_frame();
  }
  glFinish();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
             .count() /
         frames;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
  if (!open_drawing_window()) {
    std::fprintf(stderr, "bench_gui_widgets: no window (is DISPLAY set?)\n");
    return 1;
  }
  draw_recorder().changes_only = false;
  set_top_window(0);
  input().mouse_x = input().mouse_y = -100;  // over nothing

  ms_per_frame(20, true);  // warm-up
  const double empty = ms_per_frame(frames, false);
  const double full = ms_per_frame(frames, true);
  std::printf("frames per run             : %d\n", frames);
  std::printf("empty frame (baseline)     : %.3f ms\n", empty);
  std::printf("frame of %d widgets        : %.3f ms\n", widgets_per_frame, full);
  std::printf("ratio widgets/empty        : %.2f\n", full / empty);
  std::printf("added per widget           : %.4f ms\n", (full - empty) / widgets_per_frame);
  destroy_window();
  return 0;
}
