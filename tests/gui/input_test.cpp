// Input events under Xvfb: real pointer, button and key input injected with XTest and read back
// from the input state after a frame; synthetic events for what a keyboard or server cannot be
// made to send (keys without a symbol, unknown events, window-manager events); click handling on
// the pop-up menu and the close boxes; what the pop-up menu draws.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <string>

#include "app/clock.h"
#include "gui/colours.h"
#include "gui/frame.h"
#include "gui/gl_test_window.h"
#include "gui/input.h"
#include "gui/keys.h"
#include "support/xtest.h"
#include "tex/builtin_images.h"

namespace {

using namespace test_support;

// Tests how the program's X11 event handling fills the shared input state. Most tests send real
// pointer and key events through XTest and call run_frame, after which input() holds what that
// frame saw. Events no device can send are built as XEvent structs and passed straight to
// translate_event, with printed_for capturing what it writes to stdout. The pop-up menu and
// close-box tests set input() fields by hand and call handle_click, and the drawing test renders
// draw_popup and reads back the back buffer. The environment is added during static
// initialisation, so the window exists before any test's SetUp runs.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new GlWindowEnvironment);

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test in this file drives the server through XTest; without the extension none of them
    // can run.
    ASSERT_TRUE(xtest_available());
    // A function-local static runs make_builtin_images once for the whole program, however many
    // tests use this fixture.
    static const bool images_made = (make_builtin_images(), true);
    (void)images_made;
    // The clock stays overridden for the test and is released again in TearDown.
    clock_set_override(true, 0);
    clock_reset();
    reset_frame_state();
    // No per-frame routine left by an earlier test stays installed.
    set_frame_routine(nullptr);
    // Key events from XTest go to the window that has the input focus, so the window must hold it
    // before any key is sent.
    xtest_focus_window();
    run_frame();  // the first frame selects the main screen
    // Parks the pointer at a known spot and lets a frame consume the motion, so each test starts
    // with no pending pointer events.
    xtest_move(500, 400);
    run_frame();
  }
  void TearDown() override {
    set_frame_routine(nullptr);
    clock_set_override(false);
  }
  // Prints of translate_event for one synthetic event.
  static std::string printed_for(XEvent& event) {
    // fflush pushes out anything still buffered in stdout before gtest's capture is read back.
    testing::internal::CaptureStdout();
    translate_event(event);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(InputTest, PressAndReleaseWithinOneFrameSetBothFlagsForThatFrameOnly) {
  // xtest_click sends the press and the release before the frame runs, so both arrive in the same
  // run_frame.
  xtest_click(1);
  run_frame();
  EXPECT_TRUE(input().went_down);
  EXPECT_TRUE(input().went_up);
  EXPECT_FALSE(input().held) << "released in the same frame";
  // went_down and went_up are per-frame edge flags: the next frame, with no events, clears both.
  run_frame();
  EXPECT_FALSE(input().went_down);
  EXPECT_FALSE(input().went_up);
}

TEST_F(InputTest, ButtonsAboveThreeAreNotClicks) {
  // Button 2, the middle button, still counts as a click, while button 8 is outside the click
  // buttons and sets neither flag.
  xtest_click(2);
  run_frame();
  EXPECT_TRUE(input().went_down) << "middle button";
  xtest_click(8);
  run_frame();
  EXPECT_FALSE(input().went_down);
  EXPECT_FALSE(input().went_up);
}

TEST_F(InputTest, WheelCountsNetSteps) {
  // X reports wheel steps as presses of buttons 4 and 5; three steps one way and one the other net
  // to 2.
  for (int i = 0; i < 3; ++i) xtest_click(4);
  xtest_click(5);
  run_frame();
  EXPECT_EQ(input().wheel, 2);
  EXPECT_FALSE(input().went_down) << "the wheel is not a click";
}

TEST_F(InputTest, MotionIsReadRelativeToTheWindowInLayoutUnits) {
  set_top_window(997);
  xtest_move(10, 20);
  run_frame();
  EXPECT_FLOAT_EQ(input().mouse_x, 10);
  EXPECT_FLOAT_EQ(input().mouse_y, 20);
  xtest_click();
  run_frame();
  EXPECT_FLOAT_EQ(input().mouse_x, 10) << "a press does not move the mouse";
}

TEST_F(InputTest, AClickIsSeenWhereItWasPressedAndWhatFollowsItWaitsForTheNextFrame) {
  set_top_window(997);
  // A click and a move on before the frame reads them, as under a slow frame.
  xtest_move(10, 20);
  xtest_click();
  xtest_move(60, 70);
  xtest_click();
  // Four events are queued before this frame. The frame stops after the first click's release, so
  // the position stays at the press, and the later move and click wait for the next frame.
  run_frame();
  EXPECT_TRUE(input().went_down);
  EXPECT_TRUE(input().went_up) << "the release comes with its press";
  EXPECT_FLOAT_EQ(input().mouse_x, 10) << "at the press, not where the pointer went";
  EXPECT_FLOAT_EQ(input().mouse_y, 20);
  run_frame();
  EXPECT_TRUE(input().went_down) << "the second click, a frame later";
  EXPECT_FLOAT_EQ(input().mouse_x, 60);
  EXPECT_FLOAT_EQ(input().mouse_y, 70);
  run_frame();
  // With the queue drained, a third frame sees no click.
  EXPECT_FALSE(input().went_down);
}

// A field that takes every kind of key, registered every frame, shows what reaches the keyboard
// handler.
class KeyInputTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // The routine runs inside every run_frame, so field 7 stays registered and focused, and each
    // key it takes lands in queue.
    set_frame_routine([this] {
      register_focus(7, &queue, key_queue_capacity, 0x3FF, true);
    });
    run_frame();
    // Zeroed after the registering frame so each test counts only the keys it sends.
    queue.count = 0;
  }
  // The registry is given this queue's address every frame; the queue lives as long as the
  // fixture.
  KeyQueue queue;
};

TEST_F(KeyInputTest, ModifiersReachNothingButReleasedSuperReachesTheHandler) {
  ASSERT_TRUE(xtest_key(XK_Shift_L, true));
  run_frame();
  EXPECT_FALSE(input().key_pressed);
  ASSERT_TRUE(xtest_key(XK_Shift_L, false));
  run_frame();
  EXPECT_EQ(queue.count, 0) << "Shift alone reaches no widget";

  // Whether a Super key exists depends on the server's keyboard map, so its absence skips the test
  // rather than failing it.
  if (!xtest_key(XK_Super_L, true)) GTEST_SKIP() << "no Super key in this keyboard map";
  run_frame();
  EXPECT_FALSE(input().key_pressed);
  EXPECT_EQ(queue.count, 0);
  xtest_key(XK_Super_L, false);
  run_frame();
  ASSERT_EQ(queue.count, 1) << "the release reaches handle_key";
  // Only the press and release bits are compared, so modifier bits that Super sets in the flags do
  // not matter.
  EXPECT_EQ(queue.flags[0] & (key_press | key_release), key_release);
}

TEST_F(KeyInputTest, LettersWithShiftArrive) {
  xtest_key(XK_Shift_L, true);
  xtest_tap(XK_a);
  xtest_key(XK_Shift_L, false);
  run_frame();
  EXPECT_TRUE(input().key_pressed);
  // Shift's own press and release reach no field, so only a's press and release are queued; 65 is
  // the key code the key tables give for a.
  ASSERT_EQ(queue.count, 2) << "press and release";
  EXPECT_EQ(queue.characters[0], 'A');
  EXPECT_EQ(queue.key_codes[0], 65);
  // The flags carry Shift because it was held down when a was pressed.
  EXPECT_EQ(queue.flags[0], key_shift | key_press);
  EXPECT_EQ(queue.targets[0], 7);
}

// No field is registered in this fixture, so keys fall through to the screen flags. Return sets
// enter_pressed but keypad Enter does not, and BackSpace and Delete both set delete_pressed.
TEST_F(InputTest, KeysNoFieldTakesSetTheScreenFlags) {
  struct Case {
    const char* label;
    KeySym keysym;
    bool enter, escape, del;
  } cases[] = {
      {"Return", XK_Return, true, false, false},    {"keypad Enter", XK_KP_Enter, false, false, false},
      {"Escape", XK_Escape, false, true, false},    {"BackSpace", XK_BackSpace, false, false, true},
      {"Delete", XK_Delete, false, false, true},    {"letter", XK_q, false, false, false},
  };
  for (const Case& c : cases) {
    // xtest_tap returns false when the keysym has no key in the server's map, which stops the
    // test.
    ASSERT_TRUE(xtest_tap(c.keysym)) << c.label;
    run_frame();
    EXPECT_TRUE(input().key_pressed) << c.label;
    EXPECT_EQ(input().enter_pressed, c.enter) << c.label;
    EXPECT_EQ(input().escape_pressed, c.escape) << c.label;
    EXPECT_EQ(input().delete_pressed, c.del) << c.label;
  }
}

TEST_F(InputTest, KeysWithoutSymbolAndUnknownEventsPrintOneLine) {
  Display* display = window_state().display;
  int min_code = 0, max_code = 0;
  XDisplayKeycodes(display, &min_code, &max_code);
  int empty_code = 0;
  // Searches from the highest keycode down for one with no symbol at group 0, level 0, since a
  // real key press cannot produce the no-keysym case.
  for (int code = max_code; code >= min_code && !empty_code; --code)
    if (XkbKeycodeToKeysym(display, KeyCode(code), 0, 0) == NoSymbol) empty_code = code;
  ASSERT_NE(empty_code, 0);

  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.display = display;
  event.xkey.keycode = unsigned(empty_code);
  EXPECT_EQ(printed_for(event),
            "LINUX: Warning: X11 gave us a key press with no keysym string! This isn't so good. "
            "Verify the mapping of whatever key you just hit.\n");
  // The unmapped press does not count as a key.
  EXPECT_FALSE(input().key_pressed);
  event.xkey.type = KeyRelease;
  EXPECT_EQ(printed_for(event),
            "LINUX: Warning: X11 gave us a key release with no keysym string! This isn't so "
            "good. Verify the mapping of whatever key you just hit.\n");

  // ClientMessage stands for any event type the handler has no case for; the printed line includes
  // its type number.
  XEvent unknown{};
  unknown.type = ClientMessage;
  EXPECT_EQ(printed_for(unknown),
            "LINUX: Velmora received an X11 event it does not handle (event type 33). Please "
            "report this to support@corvane.example.\n");
  XEvent ignored{};
  // ConfigureNotify is one the handler ignores without printing anything.
  ignored.type = ConfigureNotify;
  EXPECT_EQ(printed_for(ignored), "");
}

TEST_F(InputTest, WindowManagerEventsSetTheScreenUpAgain) {
  set_top_window(998);
  input().wheel = 3;
  XEvent event{};
  event.type = VisibilityNotify;
  // VisibilityNotify keeps the current screen but sets the input state up again, which clears the
  // wheel count.
  translate_event(event);
  EXPECT_EQ(frame_state().top_window, 998);
  EXPECT_EQ(input().wheel, 0) << "set up again";
  // DestroyNotify goes further and returns to the main screen.
  event.type = DestroyNotify;
  translate_event(event);
  EXPECT_EQ(frame_state().top_window, top_window_main);
}

// [SECTION] pop-up menu and close boxes

// A menu of five items as a list would post it, 100 wide, 12 high each, from y 300 down.
void open_menu() {
  InputState& in = input();
  PopupMenu& menu = in.popup;
  menu.items.clear();
  // A plain item, a '-' separator, an '=' heading, an empty item and a second plain item; the
  // click test below shows only the first and last can be chosen.
  const char* texts[] = {"First", "-", "=Heading", "", "Second"};
  for (int j = 0; j < 5; ++j) {
    PopupItem item;
    item.text = texts[j];
    item.x1 = 200;
    item.x2 = 300;
    // Item j spans y from 297 - 12j to 309 - 12j: the first from 297 to 309, the last from 249 to
    // 261, which are the edges the click cases hit.
    item.y1 = short(300 - 12 * j - 3);
    item.y2 = short(300 - 12 * j + 9);
    menu.items.push_back(item);
  }
  // 42 is the identity the owning list checks to find its result; a result_owner of 0 means no
  // choice has been made.
  menu.open_identity = 42;
  menu.result_owner = 0;
  // With the menu holding the capture, handle_click treats the next click as aimed at the menu.
  in.capture_owner = capture_popup_menu;
}

TEST_F(InputTest, ClickOnThePopupChoosesOnlyChoosableItems) {
  struct Case {
    const char* label;
    float x, y;
    int chosen;  // -1: no choice
  } cases[] = {
      {"first item", 250, 300, 0},
      {"second item, top right edge", 300, 261, 4},
      {"second item, bottom left edge", 200, 249, 4},
      {"separator", 250, 288, -1},
      {"= item", 250, 276, -1},
      {"left of the menu", 199, 300, -1},
  };
  for (const Case& c : cases) {
    open_menu();
    InputState& in = input();
    in.mouse_x = c.x;
    in.mouse_y = c.y;
    in.went_down = true;
    handle_click(0);
    // Any click, on an item or not, ends the menu's capture.
    EXPECT_EQ(in.capture_owner, capture_none) << c.label;
    // A choice records owner and index, closes the menu and consumes the click. A miss leaves the
    // result empty and keeps open_identity, which is how the list reopens the menu next frame.
    if (c.chosen >= 0) {
      EXPECT_EQ(in.popup.result_owner, 42) << c.label;
      EXPECT_EQ(in.popup.result_index, c.chosen) << c.label;
      EXPECT_EQ(in.popup.open_identity, 0) << c.label;
      EXPECT_FALSE(in.went_down) << c.label << ": no widget under the menu sees the click";
    } else {
      EXPECT_EQ(in.popup.result_owner, 0) << c.label;
      EXPECT_EQ(in.popup.open_identity, 42) << c.label << ": the list reopens it";
      EXPECT_TRUE(in.went_down) << c.label << ": the widgets under it see the click";
    }
  }
}

TEST_F(InputTest, RealClickOnAnOpenPopupReachesNoWidget) {
  bool widget_saw_click = false;
  set_frame_routine([&] {
    // What a pop-up list does while its menu is open, and a widget under the menu.
    if (input().popup.open_identity == 42) open_menu();
    if (input().went_down && input().capture_owner == capture_none) widget_saw_click = true;
  });
  open_menu();
  // This first frame lets the routine keep the menu open before the real click arrives.
  run_frame();
  xtest_move(250, 300);
  xtest_click();
  run_frame();
  EXPECT_EQ(input().popup.result_owner, 42);
  EXPECT_EQ(input().popup.result_index, 0);
  EXPECT_FALSE(widget_saw_click);
}

TEST_F(InputTest, CloseBoxesCloseTheLicenceScreenOnly) {
  struct Case {
    const char* label;
    int screen;
    float x, y;
    bool closes;
  } cases[] = {
      {"top left corner", 1, 0, 300, true},      {"inner edge of the left box", 1, 25, 280, true},
      {"right box", 1, 475, 290, true},          {"just right of the left box", 1, 26, 290, false},
      {"just below the boxes", 1, 10, 279, false}, {"middle", 1, 250, 150, false},
      {"alert has no close boxes", 995, 0, 250, false},
  };
  // Only screen 1 closes. The left box covers x 0 to 25 at y 280 and above, so x 26 and y 279 are
  // the first points outside it. Screen 995 shows the same spot doing nothing elsewhere.
  for (const Case& c : cases) {
    set_top_window(c.screen);
    input().mouse_x = c.x;
    input().mouse_y = c.y;
    input().went_down = true;
    handle_click(0);
    EXPECT_EQ(frame_state().top_window, c.closes ? 0 : c.screen) << c.label;
  }
}

TEST_F(InputTest, EnterOnTheLicenceScreenCloses) {
  set_top_window(1);
  // The mouse sits in the middle, away from the close boxes, so only the key can close the screen.
  input().mouse_x = input().mouse_y = 150;
  ASSERT_TRUE(xtest_tap(XK_Return));
  run_frame();
  EXPECT_EQ(frame_state().top_window, top_window_main);
  EXPECT_FALSE(input().enter_pressed) << "consumed by the dialog";
}

TEST_F(InputTest, PopupDrawsOnlyWhileOpenAndHighlightsTheItemUnderTheMouse) {
  auto draw_menu_frame = [](float mouse_y) {
    clear_to_black();
    setup_2d();
    input().mouse_x = 250;
    input().mouse_y = mouse_y;
    draw_popup();
    return read_frame();
  };
  // With the menu closed, draw_popup lights no pixel at all.
  close_popup_menu();
  const Frame closed = draw_menu_frame(300);
  EXPECT_EQ(closed.lit_box().count, 0);

  open_menu();
  // A white highlight makes the highlighted row clearly brighter than the same row without it.
  set_colour(col_menu_hilite, 1, 1, 1);
  const Frame over_first = draw_menu_frame(300);
  // At y 276 the mouse is over the heading, off the first item, so the first item's row is drawn
  // without its highlight.
  const Frame over_heading = draw_menu_frame(276);
  // A pixel of the first item's row away from its text: lit only under the highlight.
  const std::uint8_t* hot = over_first.at(290, 305);
  const std::uint8_t* cold = over_heading.at(290, 305);
  EXPECT_GT(int(hot[0]) + hot[1] + hot[2], int(cold[0]) + cold[1] + cold[2]);
}

}  // namespace
