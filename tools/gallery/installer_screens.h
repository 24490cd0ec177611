// The installer's screens for review: the start-up progress screens, every state of the main
// screen, the scan's progress panel, the terms window, the modified-file question, the alert
// dialog and the folder chooser, one PNG each.
#pragma once

#include <string>

// Writes every picture into `folder` (which must exist), each state entered from a fresh
// installer session. Returns "" or a line saying which picture failed and why.
std::string write_installer_screens(const std::string& folder);
