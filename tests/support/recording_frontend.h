// The front end for tests of the installer core, and its alert dialog: it answers from a script
// and records every call.
// By default it declines like the quiet front end: the question is cancelled, the terms declined
// and the chooser cancelled. A hook can run inside the modal calls, as the frames of a real
// dialog would.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/alert.h"
#include "installer/frontend.h"

namespace test_support {

struct PanelCall {
  float start, position, end;
  PanelState state;
  std::string line1, line3;
  bool operator==(const PanelCall& other) const {
    return std::tie(start, position, end, state, line1, line3) ==
           std::tie(other.start, other.position, other.end, other.state, other.line1,
                    other.line3);
  }
};

class RecordingFrontend final : public Frontend {
 public:
  // The script: answers to the question in turn (cancel once they run out), the terms answer,
  // and folders for the chooser in turn (std::nullopt or running out: cancelled).
  std::deque<ModifiedAnswer> answers;
  bool accept_terms = false;
  std::deque<std::optional<std::string>> folders;
  // Runs inside each question, terms and chooser call, before it answers.
  std::function<void()> during_modal_call;

  // What was asked.
  std::vector<PanelCall> panels;
  std::vector<std::pair<std::string, bool>> questions;  // local path, delete form
  int terms_shown = 0;
  std::vector<std::string> chooser_opened_at;
  std::vector<std::string> pages;

  void progress_panel(float start, float position, float end, PanelState state,
                      const std::string& line1, const std::string& line3) override {
    panels.push_back({start, position, end, state, line1, line3});
  }
  ModifiedAnswer ask_modified(const std::string& local_path, bool delete_form) override {
    questions.emplace_back(local_path, delete_form);
    if (during_modal_call) during_modal_call();
    if (answers.empty()) return answer_cancel;
    const ModifiedAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool show_terms() override {
    ++terms_shown;
    if (during_modal_call) during_modal_call();
    return accept_terms;
  }
  bool choose_folder(std::string& folder) override {
    chooser_opened_at.push_back(folder);
    if (during_modal_call) during_modal_call();
    if (folders.empty()) return false;
    const std::optional<std::string> choice = folders.front();
    folders.pop_front();
    if (!choice) return false;
    folder = *choice;
    return true;
  }
  void open_web_page(const std::string& address) override { pages.push_back(address); }
};

// The alert dialog that goes with it: records every alert instead of showing it.
class RecordingAlerts final : public AlertDialog {
 public:
  void run(const AlertRequest& request, const std::string&) override {
    seen.push_back(request);
    if (during_alert) during_alert();
  }
  std::vector<AlertRequest> seen;
  std::function<void()> during_alert;  // runs inside each alert, as the dialog's frames would
};

}  // namespace test_support
