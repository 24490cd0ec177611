// velmora-installer: the window program. It starts the shell (log, options, threads, window, GL,
// built-in images, the start-up progress screens) and the installer session, then runs frames
// until the installer asks to quit, and shuts down with the preferences saved.
#include "app/shell.h"
#include "gui/alert_dialog.h"
#include "gui/frame.h"
#include "gui/window_startup.h"
#include "installer/entry.h"
#include "installer/frontend.h"
#include "installer/prefs_binding.h"
#include "installer/screens/main_screen.h"
#include "installer/screens/window_frontend.h"
#include "installer/session.h"

int main(int argc, char** argv) {
  app_startup(argc, argv);
  add_shutdown_step("save preferences", [] { prefs_io(prefs_write); });
  // From here alerts are dialogs in the window, and the scan draws its panel there.
  register_frontend(&window_frontend(), &window_alert_dialog());
  installer_startup(argc, argv);
  frame_state().use_max_cpu = session().use_max_cpu;
  set_frame_routine(main_screen_frame);
  set_wait_sources(download_wait_sources);
  while (!shell().quit_requested) run_frame();
  // A normal quit: preferences saved (unless --fps_test), workers stopped, window and log closed.
  // A fatal alert never comes back here; it ends the process with its own reduced shutdown.
  app_shutdown(1);
  return 0;
}
