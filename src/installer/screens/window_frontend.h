// The installer core's front end in the window: the scan's progress panel drawn as one complete
// frame per call, at most 30 a second (a pass's end and a change of its state or first line are
// always drawn); the modified-file question, the terms window and the folder chooser, each
// running its own loop of frames until answered.
#pragma once

#include <string>

#include "installer/frontend.h"

class WindowFrontend final : public Frontend {
 public:
  void progress_panel(float start, float position, float end, PanelState state,
                      const std::string& line1, const std::string& line3) override;
  ModifiedAnswer ask_modified(const std::string& local_path, bool delete_form) override;
  bool show_terms() override;
  bool choose_folder(std::string& folder) override;
  void open_web_page(const std::string& address) override;
};

// The progress panel's bar fraction: 0.52 when start equals end, else the position's share of the
// range mapped onto 0.04 .. 1.
float progress_panel_fraction(float start, float position, float end);

WindowFrontend& window_frontend();
