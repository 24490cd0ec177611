// The main screen's destination controls: a click in the field or on the Destination button opens
// the chooser on the destination and applies the choice; during an install neither reacts.
#include "installer/screens/destination_controls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/gl_test_window.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "installer/context.h"
#include "installer/frontend.h"
#include "installer/session.h"
#include "support/files.h"
#include "support/installer_state.h"
#include "support/recording_frontend.h"
#include "tex/builtin_images.h"

namespace {

class DestinationControls : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_frame_state();
    // The controls are checked with the main window on top, the state they expect outside any
    // dialog.
    frame_state().top_window = top_window_main;
    reset_installer_context();
    // The recording front end notes each folder the chooser opens on and hands back the folders
    // listed in front_.folders.
    register_frontend(&front_, nullptr);
    session().dest_dir_path = "/start/here/";
  }
  void TearDown() override {
    register_frontend(nullptr, nullptr);
    reset_installer_context();
  }
  bool click(float x, float y) {
    // Clearing the flags before each press keeps input from an earlier click from affecting this
    // one; the return value tells whether the controls reacted.
    clear_frame_input_flags();
    input().mouse_x = x;
    input().mouse_y = y;
    input().went_down = true;
    return destination_controls();
  }

  // The chooser hands back this folder, and the controls append "Velmora 9/" to it to form the new
  // destination.
  test_support::TempDir parent_{"velmora-destination"};
  test_support::RecordingFrontend front_;
};

TEST_F(DestinationControls, FieldAndButtonOpenTheChooser) {
  struct Case {
    const char* label;
    float x, y;
    bool opens;
  } cases[] = {
      {"in the field", 300, 89, true},
      {"field's left edge", 135, 79, true},
      {"Destination button", 20, 85, true},
      {"right of the field", 440, 89, false},
      {"above the field", 300, 101, false},
  };
  for (const Case& c : cases) {
    // The destination, the folder to hand back and the chooser record are reset for every case, so
    // each click starts from the same state.
    session().dest_dir_path = "/start/here/";
    front_.folders = {parent_.path()};
    front_.chooser_opened_at.clear();
    EXPECT_EQ(click(c.x, c.y), c.opens) << c.label;
    ASSERT_EQ(front_.chooser_opened_at.size(), c.opens ? 1u : 0u) << c.label;
    if (!c.opens) continue;
    EXPECT_EQ(front_.chooser_opened_at[0], "/start/here/") << c.label;
    EXPECT_EQ(session().dest_dir_path, parent_.path() + "Velmora 9/") << c.label;
  }
}

TEST_F(DestinationControls, NothingOpensDuringAnInstall) {
  // While an install runs, a click in the field and a click on the button both leave the chooser
  // closed and the destination as it was.
  test_support::enter_run_state(run_installing);
  front_.folders = {parent_.path()};
  EXPECT_FALSE(click(300, 89));
  EXPECT_FALSE(click(20, 85));
  EXPECT_TRUE(front_.chooser_opened_at.empty());
  EXPECT_EQ(session().dest_dir_path, "/start/here/");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SkinnedWindowEnvironment);
  return RUN_ALL_TESTS();
}
