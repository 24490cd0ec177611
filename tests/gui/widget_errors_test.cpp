// The widgets' programming errors: each ends the program with its "butn" alert before anything is
// drawn, so these run without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "gui/widgets.h"

namespace {

TEST(WidgetErrors, EndTheProgramWithTheirAlert) {
  struct Case {
    const char* label;
    void (*call)();
    const char* title;
  } cases[] = {
      {"vertical bar type", [] { BTN_frame0(5, 10, 10, 40); }, "Bad BTN_frame0 call!"},
      {"vertical bar x", [] { BTN_frame0(6, 10.5f, 10, 40); }, "BTN_frame0 non-int x_center!"},
      {"vertical bar y", [] { BTN_frame0(6, 10, 10.5f, 40); }, "BTN_frame0 non-int y_center!"},
      {"bar type 6", [] { BTN_frame1(6, 10, 10, 40, 0); }, "Bad BTN_frame1 call!"},
      {"bar type 11", [] { BTN_frame1(11, 10, 10, 40, 0); }, "Bad BTN_frame1 call!"},
      {"panel type", [] { BTN_frame2(21, 10, 10, 40, 40, ""); }, "Bad BTN_frame2 call!"},
      {"slider index", [] {
         int v = 0;
         BTN_slider(4, 10, 10, 100, 0, 5, &v);
       }, "Too many sliders!"},
      {"negative slider index", [] {
         int v = 0;
         BTN_slider(-1, 10, 10, 100, 0, 5, &v);
       }, "Too many sliders!"},
      {"list overflow", [] {
         int s = 0;
         BTN_text_list(10, 10, &s, std::string(300, '-'), "Label");
       }, "BTN_text_list overflow!\n\n-{300}\n\n\n\nLabel"},
      {"bar in list", [] {
         int s = 0;
         BTN_text_list(10, 10, &s, "a|b", "Label");
       }, "Found \\| char in text string!\n\na\\|b\n\n\n\nLabel"},
  };
  for (const Case& c : cases) {
    // The console form goes to standard output; the death test reads standard error.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          c.call();
        },
        ::testing::ExitedWithCode(1), c.title)
        << c.label;
  }
}

}  // namespace
