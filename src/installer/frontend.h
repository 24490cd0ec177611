// The installer core's seam to whoever shows it: the window (widgets), the terminal front end
// (prompts and printed lines) or a test (scripted answers that record what was asked).
//
// Every call that shows something modal (the question, the terms, the chooser, and an alert in the
// dialog registered with the front end) runs frames of its own until it is answered. While such a
// call is open the installer's logic steps and the actions that start or redirect a run do nothing
// (frontend_call_open()), whichever front end runs those frames.
#pragma once
#include <string>

#include "installer/decisions.h"

class AlertDialog;

// What the destination chooser asks, and the label of its confirm button.
constexpr const char* choose_folder_prompt =
    "Pick a folder to install Velmora to! Be sure to pick your existing folder if you already "
    "have one!";
constexpr const char* choose_folder_confirm = "This is my Velmora destination";

// The terms of use every front end shows before the first run. A single line break only ends a
// printed line (a window may rewrap the paragraph); an empty line separates paragraphs.
constexpr const char* terms_of_use_text =
    "TERMS OF USE\n"
    "\n"
    "Velmora 9 is licensed, not sold. You may install it on computers you use and keep it\n"
    "up to date with this program. You may not sell, rent or redistribute the program or its\n"
    "data, or remove its notices. It comes without any warranty: use it at your own risk, and\n"
    "never for real-world navigation. The update servers may be unavailable at any time.\n";

// What the scan's progress panel is doing.
enum PanelState : int {
  panel_reading = 0,    // reading the manifest: "Currently SCANNING the directory text file."
  panel_examining = 1,  // signing the local files: "Currently EXAMINING the hard disk."
};

class Frontend {
 public:
  virtual ~Frontend() = default;

  // One complete frame of the scan's progress panel, drawn and swapped at once; it runs no frame
  // loop of its own.
  virtual void progress_panel(float start, float position, float end, PanelState state,
                              const std::string& line1, const std::string& line3) = 0;

  // The modified-file question for `local_path`; delete_form when the release dropped the file.
  // Anything outside the five answers counts as cancel.
  virtual ModifiedAnswer ask_modified(const std::string& local_path, bool delete_form) = 0;

  // The terms of use; true when accepted.
  virtual bool show_terms() = 0;

  // The folder chooser, starting at `folder`; on true `folder` holds the choice ending in "/".
  // A chooser that shows a prompt and a confirm label uses choose_folder_prompt and
  // choose_folder_confirm.
  virtual bool choose_folder(std::string& folder) = 0;

  // Opening a web page does nothing on this platform; front ends may log it.
  virtual void open_web_page(const std::string& address) = 0;
};

// Registers the front end and the alert dialog that goes with it, together. register_frontend(
// nullptr, nullptr) restores the quiet default (panels are not drawn, the question is answered
// with cancel, the terms are declined, the chooser is cancelled) and the console alert form; a
// front end without a dialog of its own (the terminal's) gets the console alert form. A dialog
// without a front end is a programming error: that front end would silently decline everything.
void register_frontend(Frontend* front, AlertDialog* dialog);

// The front end the core calls: the registered one, with the rule above applied to its modal
// calls.
Frontend& frontend();

// Whether a question, the terms, the chooser or an alert is being shown right now.
bool frontend_call_open();
