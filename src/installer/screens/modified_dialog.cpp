// The modified-file question's loop and drawing.
#include "installer/screens/modified_dialog.h"

#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/text.h"
#include "gui/widgets.h"

namespace {

constexpr float text_x = 20, wrap_width = 660;
constexpr float first_line_y = 100, path_y = 90, third_line_y = 80;

// One answer button: its place and width, the label for each form of the question, and the answer
// it returns.
struct AnswerButton {
  float x, y, width;
  const char* install_label;
  const char* delete_label;
  ModifiedAnswer answer;
};

// In drawing order; the first that reports a click answers.
constexpr AnswerButton answer_buttons[] = {
    {96, 53, 160, "OVERWRITE THE OLD FILE", "DELETE THE OLD FILE", answer_replace},
    {96, 28, 160, "KEEP THE OLD FILE", "KEEP THE OLD FILE", answer_keep},
    {308, 53, 260, "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY",
     "DELETE EVERY OLD FILE IN THIS DIRECTORY", answer_replace_every},
    {308, 28, 260, "KEEP EVERY OLD FILE IN THIS DIRECTORY", "KEEP EVERY OLD FILE IN THIS DIRECTORY",
     answer_keep_every},
    {584, 28, 200, "CANCEL THE WHOLE INSTALLATION!", "CANCEL THE WHOLE INSTALLATION!",
     answer_cancel},
};

void draw_line(float y, const std::string& text) {
  draw_string(col_metal_text, text_x, y, text, wrap_width, charset_proportional, align_left);
}

}  // namespace

// Draws one frame of the question and returns the answer of the button clicked in this frame, or 0
// when none was, so the caller keeps looping until it gets a nonzero value.
int draw_modified_dialog(const std::string& local_path, bool delete_form) {
  setup_2d();
  BTN_window(1, window_inner_none);
  draw_line(first_line_y, delete_form ? "I am about to DELETE:" : "I am about to install:");
  draw_line(path_y, local_path);
  draw_line(third_line_y,
            delete_form
                ? "because we no longer use this file, but it appears you have modified it. What "
                  "to do?"
                : "but it appears you have modified this file. What to do?");
  // Buttons are tested in drawing order and the first click returns at once, so a frame yields at
  // most one answer.
  for (const AnswerButton& b : answer_buttons) {
    const char* label = delete_form ? b.delete_label : b.install_label;
    if (BTN_push_button(b.x, b.y, b.width, false, 1, label, "-")) return b.answer;
  }
  return 0;
}

ModifiedAnswer run_modified_dialog(const std::string& local_path, bool delete_form) {
  set_top_window(top_window_modified);
  keep_backdrop();
  while (frame_state().top_window == top_window_modified) {
    const int answer = draw_modified_dialog(local_path, delete_form);
    if (answer != 0) {
      // The main window is put back on top before returning, so the next frame draws the main
      // screen rather than the question.
      set_top_window(top_window_main);
      return ModifiedAnswer(answer);
    }
    run_frame();
  }
  // Something else took the top window without an answer being given; that counts as cancelling
  // the whole installation.
  return answer_cancel;
}
