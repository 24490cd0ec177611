// The alert as a dialog in the program's own window: top window 995, a 420 x 250 layout centred
// in the window, the four lines of the alert, the location for a fatal one, and an OK button that
// Enter also presses. It runs its own loop of frames until it is confirmed.
#pragma once

#include <string>

#include "app/alert.h"

constexpr int alert_top_window = 995;

class WindowAlertDialog final : public AlertDialog {
 public:
  void run(const AlertRequest& request, const std::string& location) override;
};

// The dialog's content for one frame, drawn over the current layout (the dialog's, once the top
// window is 995). Returns true when OK was clicked or Enter was pressed in this frame.
bool draw_alert_dialog(const AlertRequest& request, const std::string& location);

// Leaves any GL drawing that was under way in a clean state before the dialog draws: ends an open
// primitive and display list, discards pending GL errors, restores the normal blend function, the
// fixed pipeline and the window's own frame buffer, and turns scissoring off.
void reset_gl_for_dialog();

// The dialog the window program registers with the alerts.
WindowAlertDialog& window_alert_dialog();
