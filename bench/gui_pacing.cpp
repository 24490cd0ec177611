// Pacing of the frame loop: frames per second and CPU seconds per second for the idle main screen
// (a main-screen-like frame, waiting up to 16 ms for input), the alert dialog up (waiting up to
// 160 ms) and the main screen with _use_max_cpu (no wait). The unpaced run is the baseline: the
// ratios show how much of the machine the paced loops leave alone. The same pair with an empty frame
// shows the pacing alone, without the software renderer's cost of a full-screen picture. Run under Xvfb/llvmpipe:
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench_gui_pacing [seconds per case]
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/clock.h"
#include "app/x11/gl_caps.h"
#include "app/x11/window.h"
#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/text.h"
#include "gui/widgets.h"
#include "gui/window_startup.h"
#include "tex/builtin_images.h"
#include "tex/texture_manager.h"

namespace {

// The background picture, the status line and a few panels and bars, as the main screen draws.
void main_screen_like_frame() {
  setup_2d();
  draw_tex_rect(t_installer_back, 49, 1.0f, 0, 0, 1024, 768, 0, 0, 1, 0.75f, blend_none);
  BTN_frame2(20, 135, 600, 790, 72, "NET: Velmora 9.00");
  BTN_frame2(20, 135, 32, 880, 40, "");
  BTN_frame1(4, 574, 15, 884, 0);
  draw_string(46, 154, 615, "Looking for servers... you need internet for this...", 700,
              charset_proportional, align_left);
}

// What the alert dialog draws in each pass of its loop, before the pass's frame.
void alert_like_pass() {
  setup_2d();
  BTN_window(1, 21);
  BTN_panel(0, 13, -1, 35, -1, -1, "");
  draw_string(col_metal_text, 210, 205, "A problem to tell the user about.", 378,
              charset_proportional, align_centre);
}

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Pacing {
  double frames_per_second;
  double cpu_per_second;
};

void empty_frame() { setup_2d(); }

// Runs frames for `seconds` of wall time on top window `screen`.
Pacing run(double seconds, int screen, int use_max_cpu, void (*routine)() = main_screen_like_frame) {
  FrameState& f = frame_state();
  f.use_max_cpu = use_max_cpu;
  set_top_window(screen);
  set_frame_routine(routine);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  long frames = 0;
  double elapsed = 0;
  while (elapsed < seconds) {
    if (screen == top_window_alert) alert_like_pass();
    run_frame();
    ++frames;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return {double(frames) / elapsed, (cpu_seconds() - cpu_start) / elapsed};
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  if (!open_drawing_window()) {
    std::fprintf(stderr, "bench_gui_pacing: no window (is DISPLAY set?)\n");
    return 1;
  }
  run_frame();  // the first frame selects the main screen

  const Pacing unpaced = run(seconds, top_window_main, 1);
  const Pacing idle = run(seconds, top_window_main, 0);
  const Pacing alert = run(seconds, top_window_alert, 0);
  const Pacing empty_unpaced = run(seconds, top_window_main, 1, empty_frame);
  const Pacing empty_idle = run(seconds, top_window_main, 0, empty_frame);
  std::printf("seconds per case                 : %.1f\n", seconds);
  std::printf("_use_max_cpu (baseline)          : %7.1f frames/s, %.3f CPU s/s\n",
              unpaced.frames_per_second, unpaced.cpu_per_second);
  std::printf("idle main screen                 : %7.1f frames/s, %.3f CPU s/s\n",
              idle.frames_per_second, idle.cpu_per_second);
  std::printf("alert up                         : %7.1f frames/s, %.3f CPU s/s\n",
              alert.frames_per_second, alert.cpu_per_second);
  std::printf("ratio idle/baseline frames, CPU  : %.3f, %.3f\n",
              idle.frames_per_second / unpaced.frames_per_second,
              idle.cpu_per_second / unpaced.cpu_per_second);
  std::printf("ratio alert/baseline frames, CPU : %.3f, %.3f\n",
              alert.frames_per_second / unpaced.frames_per_second,
              alert.cpu_per_second / unpaced.cpu_per_second);
  std::printf("empty frame, _use_max_cpu (base) : %7.1f frames/s, %.3f CPU s/s\n",
              empty_unpaced.frames_per_second, empty_unpaced.cpu_per_second);
  std::printf("empty frame, idle                : %7.1f frames/s, %.3f CPU s/s\n",
              empty_idle.frames_per_second, empty_idle.cpu_per_second);
  std::printf("ratio empty idle/base frames, CPU: %.3f, %.3f\n",
              empty_idle.frames_per_second / empty_unpaced.frames_per_second,
              empty_idle.cpu_per_second / empty_unpaced.cpu_per_second);
  destroy_window();
  return 0;
}
