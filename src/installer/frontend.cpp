// The front end in use: the registered one behind a guard that marks its modal calls (and the
// alert dialog registered with it) as open, and
// the quiet default that stands in until one is registered. The quiet default draws nothing and
// refuses everything, so nothing is changed without somebody having agreed to it.
#include "installer/frontend.h"

#include "app/alert.h"
#include "installer/context.h"

namespace {

class QuietFrontend final : public Frontend {
 public:
  void progress_panel(float, float, float, PanelState, const std::string&,
                      const std::string&) override {}
  ModifiedAnswer ask_modified(const std::string&, bool) override { return answer_cancel; }
  bool show_terms() override { return false; }
  bool choose_folder(std::string&) override { return false; }
  void open_web_page(const std::string&) override {}
};

// Marks a modal call as open for as long as it runs (calls may nest: an alert's frames can run
// inside a question's).
class OpenCall {
 public:
  OpenCall() { ++installer().open_frontend_calls; }
  ~OpenCall() { --installer().open_frontend_calls; }
  OpenCall(const OpenCall&) = delete;
  OpenCall& operator=(const OpenCall&) = delete;
};

// What frontend() hands out: forwards to the registered front end. The progress panel and the
// web page run no frames, so only the three modal calls are marked.
class GuardedFrontend final : public Frontend {
 public:
  void progress_panel(float start, float position, float end, PanelState state,
                      const std::string& line1, const std::string& line3) override {
    target().progress_panel(start, position, end, state, line1, line3);
  }
  ModifiedAnswer ask_modified(const std::string& local_path, bool delete_form) override {
    OpenCall open;
    return target().ask_modified(local_path, delete_form);
  }
  bool show_terms() override {
    OpenCall open;
    return target().show_terms();
  }
  bool choose_folder(std::string& folder) override {
    OpenCall open;
    return target().choose_folder(folder);
  }
  void open_web_page(const std::string& address) override { target().open_web_page(address); }

 private:
  Frontend& target() {
    static QuietFrontend quiet;
    Frontend* front = installer().front;
    return front ? *front : quiet;
  }
};

// The alert dialog runs frames of its own too, so an alert is an open call like the others.
class GuardedAlertDialog final : public AlertDialog {
 public:
  void run(const AlertRequest& request, const std::string& location) override {
    OpenCall open;
    target->run(request, location);
  }
  AlertDialog* target = nullptr;
};

}  // namespace

void register_frontend(Frontend* front, AlertDialog* dialog) {
  static GuardedAlertDialog guarded_dialog;
  if (!front && dialog)
    show_alert(0, "A window registered its alert dialog without its front end!",
               "Every question would be declined without being shown.", "", "", t_exit, "main",
               __LINE__);
  installer().front = front;
  guarded_dialog.target = dialog;
  set_alert_dialog(dialog ? &guarded_dialog : nullptr);
}

Frontend& frontend() {
  static GuardedFrontend guarded;
  return guarded;
}

bool frontend_call_open() { return installer().open_frontend_calls > 0; }
