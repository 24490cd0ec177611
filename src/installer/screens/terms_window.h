// The terms window: top window 1 ("EULA", 500 x 300) with the licence text in a list panel,
// scrolled line by line by a slider and by the wheel when the text is longer than the panel, and
// Accept and Decline buttons. Decline, a close box or Enter leave the terms unaccepted.
#pragma once

#include <string>
#include <vector>

// How many lines the panel shows at once.
constexpr int terms_visible_lines = 18;

// The lines the panel shows for `text`: each paragraph (paragraphs are separated by an empty line)
// joined into one and rewrapped at the panel's text width, with an empty line between paragraphs.
std::vector<std::string> terms_lines(const std::string& text);

struct TermsView {
  std::vector<std::string> lines;
  int scroll = 0;  // the first line shown
};

enum class TermsChoice {
  none,     // nothing chosen in this pass
  accept,   // Accept was clicked
  decline,  // Decline was clicked
};

// One pass of the window's content over its layout: background, panel, text, slider (when the
// text is longer than the panel) and buttons. The wheel over the panel scrolls too.
TermsChoice draw_terms_window(TermsView& view);

// Shows `text` until the user chooses; true only when Accept was clicked. Returns to the main
// screen either way.
bool run_terms_window(const std::string& text);
