// The terms window and the modified-file question, driven through their own loops by real input
// (XTest at the dialog's layout positions) injected between the frames: every way out of each,
// scrolling a long text, and that the installer stays still while either is open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/alert_dialog.h"
#include "gui/colours.h"
#include "gui/frame.h"
#include "gui/gl_test_window.h"
#include "gui/input.h"
#include "gui/text.h"
#include "installer/context.h"
#include "installer/frontend.h"
#include "installer/phases.h"
#include "installer/screens/modified_dialog.h"
#include "installer/screens/terms_window.h"
#include "installer/screens/window_frontend.h"
#include "support/xtest.h"
#include "tex/builtin_images.h"
#include "tex/texture_manager.h"

namespace {

using namespace test_support;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new GlWindowEnvironment);

// What a test does after the frame numbered `pass` of an open dialog was drawn (from 0), and
// what the test saw meanwhile.
std::function<void(int pass)> script;
int passes = 0;
bool call_open_in_every_pass = true;
void run_script(const char* mark) {
  if (std::string(mark) != "sb1") return;
  call_open_in_every_pass = call_open_in_every_pass && frontend_call_open();
  if (script) script(passes);
  ++passes;
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xtest_available());
    static const bool images_made =
        (make_builtin_images(), sample_interface_palette(scratch_pixels(), 512), true);
    (void)images_made;
    reset_installer_context();
    register_frontend(&window_frontend(), &window_alert_dialog());
    reset_frame_state();
    set_top_window(top_window_main);
    set_frame_routine([this] { ++routine_calls; });
    xtest_focus_window();
    passes = 0;
    call_open_in_every_pass = true;
    draw_context().frame_mark = run_script;
  }
  void TearDown() override {
    draw_context().frame_mark = nullptr;
    script = nullptr;
    set_frame_routine(nullptr);
    reset_installer_context();
  }
  // Clicks at layout position (x, y) of the open dialog after its first frame; the hard stop
  // closes a dialog that ignored the click, so a fault fails instead of hanging.
  static void click_after_first_frame(float x, float y) {
    script = [x, y](int pass) {
      if (pass == 0) {
        xtest_move(x, y);
        xtest_click();
      }
      if (pass == 30) set_top_window(top_window_main);
    };
  }
  int routine_calls = 0;
};

// [SECTION] the terms window ----------------------------------------------------------------------

TEST_F(DialogsTest, TermsAreAcceptedOnlyByAccept) {
  struct Case {
    const char* label;
    float x, y;  // where to click; Enter when x is below 0
    bool accepted;
    // The frame loop closes the dialog by a close box or Enter and goes on with that frame as
    // the main screen's, whose logic steps the still open call keeps idle.
    int main_screen_frames;
  } cases[] = {
      {"Accept", 140, 30, true, 0},
      {"Decline", 360, 30, false, 0},
      {"left close box", 10, 290, false, 1},
      {"right close box", 490, 290, false, 1},
      {"Enter", -1, 0, false, 1},
      {"beside the buttons", 250, 30, false, 0},  // ends by the hard stop: no answer from a miss
  };
  for (const Case& c : cases) {
    reset_installer_context();
    register_frontend(&window_frontend(), &window_alert_dialog());
    passes = 0;
    routine_calls = 0;
    if (c.x < 0) {
      script = [](int pass) {
        if (pass == 0) xtest_tap(XK_Return);
        if (pass == 30) set_top_window(top_window_main);
      };
    } else {
      click_after_first_frame(c.x, c.y);
    }
    EXPECT_EQ(show_terms(), c.accepted) << c.label;
    EXPECT_EQ(terms_were_accepted(), c.accepted) << c.label;
    EXPECT_EQ(frame_state().top_window, top_window_main) << c.label;
    EXPECT_GE(passes, 1) << c.label;
    if (c.x != 250) {
      EXPECT_LT(passes, 30) << c.label << ": answered by the input, not the stop";
    }
    EXPECT_TRUE(call_open_in_every_pass) << c.label << ": the installer was not held";
    EXPECT_EQ(routine_calls, c.main_screen_frames) << c.label << ": the main screen ran under it";
  }
}

TEST_F(DialogsTest, AcceptedTermsAreNotAskedAgain) {
  click_after_first_frame(140, 30);
  ASSERT_TRUE(show_terms());
  passes = 0;
  EXPECT_TRUE(show_terms());
  EXPECT_EQ(passes, 0) << "no window the second time";
}

TEST_F(DialogsTest, TermsTextIsRewrappedIntoPanelLines) {
  const std::vector<std::string> lines = terms_lines(terms_of_use_text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "TERMS OF USE");
  EXPECT_EQ(lines[1], "") << "paragraphs stay apart";
  EXPECT_EQ(lines[2].rfind("Velmora 9 is licensed, not sold.", 0), 0u);
  for (const std::string& line : lines) {
    EXPECT_LE(string_width(line), 400) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << "breaks inside a paragraph are rewrapped";
  }
  EXPECT_LE(lines.size(), std::size_t(terms_visible_lines)) << "our own terms need no slider";
}

// A text of 40 one-word paragraphs: 79 lines, 61 more than the panel shows.
std::string long_text() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Paragraph" + std::to_string(i) + "\n\n";
  return text;
}

// Frames of the terms window over `view`, the given input injected after the first.
void terms_frames(TermsView& view, int frames, const std::function<void()>& input_after_first) {
  for (int i = 0; i < frames; ++i) {
    draw_terms_window(view);
    run_frame();
    if (i == 0) input_after_first();
  }
}

TEST_F(DialogsTest, SliderAndWheelScrollALongTextLineByLine) {
  draw_context().frame_mark = nullptr;
  set_top_window(top_window_terms);
  struct Case {
    const char* label;
    float x, y;
    unsigned button;
    int start, scroll;
  } cases[] = {
      {"wheel down over the panel", 240, 150, 5, 0, 1},
      {"wheel up over the panel", 240, 150, 4, 5, 4},
      {"wheel up at the top", 240, 150, 4, 0, 0},
      {"wheel beside the panel", 240, 40, 5, 0, 0},
      {"slider's down arrow", 476, 45, 1, 0, 1},
      {"slider's up arrow", 476, 262, 1, 5, 4},
  };
  for (const Case& c : cases) {
    TermsView view{terms_lines(long_text()), c.start};
    terms_frames(view, 3, [&] {
      xtest_move(c.x, c.y);
      xtest_click(c.button);
    });
    EXPECT_EQ(view.scroll, c.scroll) << c.label;
  }
  TermsView view{terms_lines(long_text()), 1000};
  draw_terms_window(view);
  EXPECT_EQ(view.scroll, 79 - terms_visible_lines) << "the last line shows at the bottom";
  set_top_window(top_window_main);
}

TEST_F(DialogsTest, ScrolledTextMovesInsideThePanelOnly) {
  draw_context().frame_mark = nullptr;
  set_top_window(top_window_terms);
  const DrawContext& d = draw_context();
  auto drawn = [](int scroll) {
    TermsView view{terms_lines(long_text()), scroll};
    clear_to_black();
    draw_terms_window(view);
    return read_frame();
  };
  const Frame top = drawn(0), scrolled = drawn(3);
  auto differs = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (int k = 0; k < 3; ++k)
          if (top.at(x, y)[k] != scrolled.at(x, y)[k]) return true;
    return false;
  };
  const int ox = int(d.ox), oy = int(d.oy);
  EXPECT_TRUE(differs(ox + 30, oy + 64, ox + 200, oy + 246)) << "the lines moved";
  EXPECT_FALSE(differs(ox + 20, oy + 10, ox + 460, oy + 56)) << "nothing shows below the panel";
  EXPECT_FALSE(differs(ox + 20, oy + 254, ox + 460, oy + 270)) << "nor above it";
  set_top_window(top_window_main);
}

// [SECTION] the modified-file question -----------------------------------------------------------

TEST_F(DialogsTest, EachButtonGivesItsAnswerInBothForms) {
  struct Case {
    const char* label;
    float x, y;
    ModifiedAnswer answer;
  } cases[] = {
      {"overwrite or delete", 96, 53, answer_replace},
      {"keep", 96, 28, answer_keep},
      {"every file in the folder", 308, 53, answer_replace_every},
      {"keep every file in the folder", 308, 28, answer_keep_every},
      {"cancel", 584, 28, answer_cancel},
  };
  for (bool delete_form : {false, true}) {
    for (const Case& c : cases) {
      passes = 0;
      routine_calls = 0;
      click_after_first_frame(c.x, c.y);
      EXPECT_EQ(ask_modified("Resources/plugins/a.txt", delete_form), c.answer)
          << c.label << (delete_form ? ", delete form" : ", install form");
      EXPECT_LT(passes, 30) << c.label;
      EXPECT_EQ(frame_state().top_window, top_window_main) << c.label;
      EXPECT_TRUE(call_open_in_every_pass) << c.label << ": the installer was not held";
      EXPECT_EQ(routine_calls, 0) << c.label << ": the main screen ran under the dialog";
    }
  }
}

TEST_F(DialogsTest, LosingTheQuestionCancels) {
  script = [](int pass) {
    if (pass == 2) set_top_window(top_window_main);
  };
  EXPECT_EQ(ask_modified("Resources/a.txt", false), answer_cancel);
  EXPECT_EQ(passes, 3);
}

TEST_F(DialogsTest, TheFormsDrawTheirOwnTexts) {
  draw_context().frame_mark = nullptr;
  set_top_window(top_window_modified);
  auto drawn = [](bool delete_form) {
    clear_to_black();
    draw_modified_dialog("Resources/a.txt", delete_form);
    return read_frame();
  };
  const Frame install = drawn(false), remove = drawn(true);
  const DrawContext& d = draw_context();
  auto row_differs = [&](int y) {
    for (int x = int(d.ox) + 20; x < int(d.ox) + 680; ++x)
      for (int k = 0; k < 3; ++k)
        if (install.at(x, int(d.oy) + y)[k] != remove.at(x, int(d.oy) + y)[k]) return true;
    return false;
  };
  EXPECT_TRUE(row_differs(103)) << "first line";
  EXPECT_FALSE(row_differs(93)) << "the path is the same";
  EXPECT_TRUE(row_differs(83)) << "third line";
  set_top_window(top_window_main);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
