// The modified-file question: top window 997 (700 x 146, no title) naming a file the user changed
// and offering five answers, in an install form (the release has a new version of the file) and a
// delete form (the release dropped it).
#pragma once

#include <string>

#include "installer/decisions.h"

// The question's three lines and five buttons for one pass, over the dialog's layout. Returns the
// answer of the first button clicked in this pass, or 0.
int draw_modified_dialog(const std::string& local_path, bool delete_form);

// Asks about `local_path` until a button is clicked, then returns to the main screen with that
// answer. Losing the top window any other way (the window closed) answers cancel.
ModifiedAnswer run_modified_dialog(const std::string& local_path, bool delete_form);
