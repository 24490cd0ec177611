// velmora-drive: clicks through a fresh install in a running velmora-installer's window, as a
// user would, and leaves a screenshot of each step. The demo's window form runs it beside the
// installer:
//
//   velmora-drive install <screenshot folder> [<seconds allowed for the install>]
//
// It waits for the main screen to offer Install (green), clicks it, accepts the terms, waits for
// the run to end (the screen settles), then clicks Quit. Exit status 0 when every step was seen,
// 1 with the step that did not happen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "program_window.h"

namespace {

using drive::Layout;
using drive::Rect;

constexpr Rect install_button{450, 78, 83, 22};
constexpr Rect quit_button{960, 78, 51, 22};
constexpr Rect terms_window{0, 0, 500, 300};
// The message lines, the progress bar and the turning globe: everything a run moves.
constexpr Rect run_activity{0, 0, 1024, 690};

bool fail(const char* step) {
  std::fprintf(stderr, "velmora-drive: %s\n", step);
  return false;
}

bool shot(drive::ProgramWindow& w, const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  if (!drive::write_png(path, w.grab_window())) return fail(("could not write " + path).c_str());
  std::printf("screenshot %s\n", path.c_str());
  return true;
}

void click_centre(drive::ProgramWindow& w, Layout layout, Rect r) {
  w.click(layout, r.x + r.w / 2.0f, r.y + r.h / 2.0f);
}

bool drive_install(const std::string& folder, double install_seconds) {
  drive::ProgramWindow w;
  if (!w.ok()) return fail("cannot open the display (is DISPLAY set?)");
  if (!w.find("Skybase", 60)) return fail("the installer's window did not appear");
  const auto install_offered = [](const drive::Image& i) {
    return drive::colour_shares(i).green > 0.2;
  };
  if (!w.wait_for(drive::main_layout, install_button, 120, install_offered))
    return fail("the Install button was not offered");
  if (!shot(w, folder, "1-ready.png")) return false;

  const drive::Image main_there = w.grab(drive::terms_layout, terms_window);
  click_centre(w, drive::main_layout, install_button);
  if (!w.wait_for_change(drive::terms_layout, terms_window, main_there, 20) ||
      !w.wait_until_still(drive::terms_layout, terms_window, 0.3, 10))
    return fail("the terms window did not open");
  if (!shot(w, folder, "2-terms.png")) return false;

  w.click(drive::terms_layout, 140, 30);  // Accept
  drive::ProgramWindow::pause(1.0);
  if (!shot(w, folder, "3-installing.png")) return false;
  if (!w.wait_until_still(drive::main_layout, run_activity, 2.0, install_seconds))
    return fail("the install did not end in time");
  if (!shot(w, folder, "4-ended.png")) return false;

  click_centre(w, drive::main_layout, quit_button);
  for (double waited = 0; waited < 20 && w.present(); waited += 0.1) drive::ProgramWindow::pause(0.1);
  if (w.present()) return fail("the installer did not quit");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || std::strcmp(argv[1], "install") != 0) {
    std::fprintf(stderr, "usage: velmora-drive install <screenshot folder> [<seconds>]\n");
    return 2;
  }
  const double seconds = argc == 4 ? std::atof(argv[3]) : 600;
  return drive_install(argv[2], seconds > 0 ? seconds : 600) ? 0 : 1;
}
