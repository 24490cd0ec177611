// A fresh install through the window, driven as a user would: velmora-installer's start-up, frame
// loop and main screen running the real core, with Install and then Accept in the terms window
// clicked by XTest. Once the scan has planned the install, the idle main screen is watched for a
// few seconds first (CPU seconds per second); that pause is left out of the run's time. Prints
// "bench " lines for bench/window_fresh_install.sh, which serves the release, runs velmora-update
// on it as the baseline and prints the ratio: the run's wall time, the frame times during the
// install (distribution and longest) and the idle CPU. Takes velmora-installer's arguments; with
// VELMORA_BENCH_NO_WAKE=1 the frame's wait wakes on X input only, not on the downloads and the
// expansions.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench_gui_install -path DEST/
//     --pref:_proxy_host=127.0.0.1 --pref:_proxy_port_int=PORT   (one command line)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/shell.h"
#include "app/x11/window.h"
#include "gui/alert_dialog.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/window_startup.h"
#include "installer/context.h"
#include "installer/entry.h"
#include "installer/frontend.h"
#include "installer/phases.h"
#include "installer/screens/main_screen.h"
#include "installer/screens/window_frontend.h"
#include "installer/session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double idle_seconds = 3;
constexpr double give_up_seconds = 900;
// Where the clicks go, in layout units of their screens: the Install picture button's centre and
// the terms window's Accept push button.
constexpr float install_x = 450 + 83 / 2.0f, install_y = 78 + 22 / 2.0f;
constexpr float accept_x = 140, accept_y = 30;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// What the driver waits for or does next; it moves on at the end of a shown frame.
enum class Step {
  wait_for_plan,   // start-up, server list, manifest and scan
  idle,            // the planned main screen left alone, its CPU measured
  press_install,   // the button goes down now; the next frame clicks Install
  release_install, // the button comes up; the terms window opens inside that frame
  press_accept,    // in the terms window
  release_accept,
  installing,      // frames timed until the run ends
  done,
};

struct Driver {
  Clock::time_point start = Clock::now();
  Step step = Step::wait_for_plan;
  Clock::time_point idle_start;
  double idle_cpu_start = 0, idle_cpu_per_second = 0, idle_frames_per_second = 0;
  long idle_frames = 0;
  Clock::time_point last_shown;
  bool shown_before = false;
  std::vector<double> install_frames_ms;
  Clock::time_point install_start, install_end;
  double install_cpu_start = 0, install_cpu = 0;
  Clock::time_point planned_at;
  // Start-up milestones: the first shown frame, and the frame that first saw the manifest.
  Clock::time_point first_frame, manifest_ready;
  bool in_frame_loop = false;
  // Where an install frame's time goes: before the main screen's routine (the wait for input
  // and the events), the routine (recording the drawing and the executor's slice), and showing
  // the frame (where the software GL draws what changed).
  Clock::time_point frame_start, routine_start, show_start;
  double wait_ms = 0, routine_ms = 0, show_ms = 0;
  double redrawn_pixels = 0;  // drawn again, over the install's frames
  double routine_ms_now = 0;  // this frame's routine
  // The longest install frame's parts, as above.
  double longest_ms = 0, longest_wait_ms = 0, longest_routine_ms = 0, longest_show_ms = 0;
};

Driver& driver() {
  static Driver d;
  return d;
}

// Presses or releases the left button at layout position (x, y) of the current screen.
void click_at(float x, float y, bool press) {
  const WindowState& w = window_state();
  const DrawContext& d = draw_context();
  Window child = 0;
  int root_x = 0, root_y = 0;
  XTranslateCoordinates(w.display, w.window, DefaultRootWindow(w.display), int(x + d.ox),
                        w.window_height - int(y + d.oy), &root_x, &root_y, &child);
  XTestFakeMotionEvent(w.display, DefaultScreen(w.display), root_x, root_y, CurrentTime);
  XTestFakeButtonEvent(w.display, 1, press ? True : False, CurrentTime);
  XSync(w.display, False);
}

void stop(const char* why) {
  std::fprintf(stderr, "bench_gui_install: %s\n", why);
  std::fflush(stderr);
  std::_Exit(1);
}

// Runs before and after every frame is shown: times the frames and clicks through the install.
void around_showing(const char* label) {
  Driver& d = driver();
  const Clock::time_point now = Clock::now();
  if (std::string_view(label) == "sb1") d.show_start = now;
  if (std::string_view(label) != "sb2") return;
  if (!d.shown_before) d.first_frame = now;
  if (d.in_frame_loop && d.manifest_ready == Clock::time_point{} &&
      session().phase != phase_fetching)
    d.manifest_ready = now;
  const double frame_ms = d.shown_before
                              ? std::chrono::duration<double, std::milli>(now - d.last_shown).count()
                              : 0;
  d.shown_before = true;
  d.last_shown = now;
  if (seconds_since(d.start) > give_up_seconds) stop("the install did not end in time");
  const InstallerSession& s = session();
  const int top = frame_state().top_window;
  if (top == top_window_alert) stop("an alert came up (see Log.txt)");

  switch (d.step) {
    case Step::wait_for_plan:
      if (top == top_window_main && install_enabled()) {
        d.planned_at = now;
        d.idle_start = now;
        d.idle_cpu_start = cpu_seconds();
        d.step = Step::idle;
      }
      break;
    case Step::idle:
      ++d.idle_frames;
      if (seconds_since(d.idle_start) >= idle_seconds) {
        const double elapsed = seconds_since(d.idle_start);
        d.idle_cpu_per_second = (cpu_seconds() - d.idle_cpu_start) / elapsed;
        d.idle_frames_per_second = double(d.idle_frames) / elapsed;
        d.step = Step::press_install;
      }
      break;
    case Step::press_install:
      click_at(install_x, install_y, true);
      d.step = Step::release_install;
      break;
    case Step::release_install:
      click_at(install_x, install_y, false);
      if (top == top_window_terms) d.step = Step::press_accept;
      break;
    case Step::press_accept:
      if (top != top_window_terms) break;
      click_at(accept_x, accept_y, true);
      d.step = Step::release_accept;
      break;
    case Step::release_accept:
      click_at(accept_x, accept_y, false);
      if (s.run_state == run_installing) {
        d.install_start = now;
        d.install_cpu_start = cpu_seconds();
        d.step = Step::installing;
      } else if (top != top_window_terms) {
        stop("Accept did not start the run");
      }
      break;
    case Step::installing: {
      d.install_frames_ms.push_back(frame_ms);
      const double wait_ms =
          std::chrono::duration<double, std::milli>(d.routine_start - d.frame_start).count();
      const double show_ms = std::chrono::duration<double, std::milli>(now - d.show_start).count();
      d.wait_ms += wait_ms;
      d.show_ms += show_ms;
      d.redrawn_pixels += draw_recorder().pixels_redrawn;
      if (frame_ms > d.longest_ms) {
        d.longest_ms = frame_ms;
        d.longest_wait_ms = wait_ms;
        d.longest_routine_ms = d.routine_ms_now;
        d.longest_show_ms = show_ms;
      }
      if (s.run_state != run_installing) {
        if (installer().outcome != RunOutcome::completed) stop("the run did not complete");
        d.install_end = now;
        d.install_cpu = cpu_seconds() - d.install_cpu_start;
        d.step = Step::done;
        shell().quit_requested = 1;
      }
      break;
    }
    case Step::done:
      break;
  }
}

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const std::size_t i = std::min(sorted.size() - 1, std::size_t(p * double(sorted.size() - 1) + 0.5));
  return sorted[i];
}

}  // namespace

int main(int argc, char** argv) {
  Driver& d = driver();
  app_startup(argc, argv);
  register_frontend(&window_frontend(), &window_alert_dialog());
  installer_startup(argc, argv);
  frame_state().use_max_cpu = session().use_max_cpu;
  set_frame_routine([] {
    Driver& timed = driver();
    timed.routine_start = Clock::now();
    main_screen_frame();
    timed.routine_ms_now =
        std::chrono::duration<double, std::milli>(Clock::now() - timed.routine_start).count();
    if (timed.step == Step::installing) timed.routine_ms += timed.routine_ms_now;
  });
  const char* no_wake = std::getenv("VELMORA_BENCH_NO_WAKE");
  if (!no_wake || std::string_view(no_wake) != "1") set_wait_sources(download_wait_sources);
  draw_context().frame_mark = around_showing;
  d.in_frame_loop = true;
  while (!shell().quit_requested) {
    d.frame_start = Clock::now();
    run_frame();
  }
  draw_context().frame_mark = nullptr;

  if (d.step != Step::done) stop("the window quit before the install ended");
  const double idle_pause =
      std::chrono::duration<double>(d.install_start - d.planned_at).count();
  const double to_plan = std::chrono::duration<double>(d.planned_at - d.start).count();
  const double install = std::chrono::duration<double>(d.install_end - d.install_start).count();
  std::vector<double> frames = d.install_frames_ms;
  std::sort(frames.begin(), frames.end());
  double total_ms = 0;
  for (double ms : frames) total_ms += ms;
  const long over_50 = long(frames.end() - std::upper_bound(frames.begin(), frames.end(), 50.0));
  std::printf("bench run_seconds %.3f\n", to_plan + install);
  std::printf("bench start_to_plan_seconds %.3f\n", to_plan);
  const auto since_start = [&](Clock::time_point t) {
    return std::chrono::duration<double>(t - d.start).count();
  };
  std::printf("bench first_frame_seconds %.3f\n", since_start(d.first_frame));
  std::printf("bench manifest_ready_seconds %.3f\n", since_start(d.manifest_ready));
  std::printf("bench install_seconds %.3f\n", install);
  std::printf("bench install_cpu_seconds %.3f\n", d.install_cpu);
  std::printf("bench idle_pause_seconds %.3f\n", idle_pause);
  std::printf("bench idle_cpu_per_second %.4f\n", d.idle_cpu_per_second);
  std::printf("bench idle_frames_per_second %.1f\n", d.idle_frames_per_second);
  std::printf("bench install_frames %zu\n", frames.size());
  std::printf("bench install_frames_per_second %.1f\n", install > 0 ? double(frames.size()) / install : 0);
  std::printf("bench frame_ms_min %.1f\n", frames.empty() ? 0 : frames.front());
  std::printf("bench frame_ms_mean %.1f\n", frames.empty() ? 0 : total_ms / double(frames.size()));
  std::printf("bench frame_ms_median %.1f\n", percentile(frames, 0.5));
  std::printf("bench frame_ms_p90 %.1f\n", percentile(frames, 0.9));
  std::printf("bench frame_ms_p99 %.1f\n", percentile(frames, 0.99));
  std::printf("bench frame_ms_max %.1f\n", frames.empty() ? 0 : frames.back());
  std::printf("bench frames_over_50ms %ld\n", over_50);
  const double n = frames.empty() ? 1 : double(frames.size());
  std::printf("bench frame_wait_ms_mean %.1f\n", d.wait_ms / n);
  std::printf("bench longest_frame_wait_ms %.1f\n", d.longest_wait_ms);
  std::printf("bench longest_frame_routine_ms %.1f\n", d.longest_routine_ms);
  std::printf("bench longest_frame_show_ms %.1f\n", d.longest_show_ms);
  std::printf("bench frame_routine_ms_mean %.1f\n", d.routine_ms / n);
  std::printf("bench frame_show_ms_mean %.1f\n", d.show_ms / n);
  std::printf("bench frame_redrawn_pixels_mean %.0f\n", d.redrawn_pixels / n);
  std::fflush(stdout);
  app_shutdown(1);
  return 0;
}
