// The folder chooser on a fixture tree: folders only and re-read in every pass, single click,
// double click and Enter, type-ahead, the focus between the name field and the list, New Folder,
// the staircase and its pop-up (hyphens, "|", UTF-8 and deep paths), Cancel and Select, and the
// chooser's own loop ended by Select or by losing the top window.
#include "gui/chooser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
// After GoogleTest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/x11/window.h"
#include "gl_test_window.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/keys.h"
#include "gui/scroll_list.h"
#include "gui/text_field.h"
#include "support/files.h"
#include "tex/builtin_images.h"

namespace {

using test_support::TempDir;

const std::string utf8_name = "caf\xC3\xA9 \xE2\x9C\x88";  // a name the font has no glyphs for

// The input of one chooser pass: the mouse, a press, a double press, Enter.
struct Pass {
  float mx = -100, my = -100;
  bool click = false, double_press = false, enter = false;
};

class Chooser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.ok());
    for (const char* name : {"alpha-beta", "Apple", "apricot", "Banana", "berry", "photos.txt",
                             "pipe|name"})
      make(name);
    make(utf8_name);
    for (int i = 0; i < 30; ++i) make("f" + std::to_string(10 + i));
    test_support::write_file(tree / "notes.txt", "not a folder");
    std::string deep = "deep";
    for (int i = 0; i < 16; ++i) deep += "/level-" + std::to_string(i);
    std::filesystem::create_directories(tree / deep);
    deep_folder = tree / deep + "/";

    reset_frame_state();
    set_top_window(top_window_chooser);
    text_field_queue() = KeyQueue{};
    clock_set_override(true, 1000000);
    clock_tick();
  }
  void TearDown() override { clock_set_override(false); }

  void make(const std::string& name) { ASSERT_EQ(mkdir((tree / name).c_str(), 0755), 0); }

  // One pass as the chooser's loop runs it after a frame of the frame loop has read this input.
  ChooserOutcome pass(ChooserState& c, const Pass& p = {}) {
    clear_frame_input_flags();
    InputState& in = input();
    in.mouse_x = p.mx;
    in.mouse_y = p.my;
    in.enter_pressed = p.enter;
    in.double_press = p.double_press;
    if (p.click) {
      in.went_down = true;
      in.held = true;
      clear_focus();
    }
    begin_focus_frame();
    const ChooserOutcome outcome = chooser_pass(c);
    in.held = false;
    return outcome;
  }
  void type(const std::string& text) {
    for (char c : text) route_key(c, 0, key_press);
  }
  void wait_seconds(double seconds) {
    static uint64_t now = 1000000;
    now += uint64_t(seconds * 1e6);
    clock_set_override(true, now);
    clock_tick();
  }
  // The list's row y for an index, the list's centre line being 180.
  static float row_y(const ChooserState& c, int index) { return 180 - 10.0f * (index - c.scroll); }
  int list_identity() const { return text_field_identity(10, 180); }
  int name_identity() const { return text_field_identity(45, 49); }

  TempDir tree{"velmora-chooser"};
  std::string deep_folder;
};

TEST_F(Chooser, ListsFoldersOnlyReadAgainInEveryPass) {
  ChooserState c = open_chooser_state(tree.path());
  std::vector<std::string> expected = {"alpha-beta", "Apple", "apricot", "Banana", "berry",
                                       utf8_name, "deep"};
  for (int i = 0; i < 30; ++i) expected.push_back("f" + std::to_string(10 + i));
  for (const char* name : {"photos.txt", "pipe|name"}) expected.push_back(name);
  EXPECT_EQ(c.entries, expected) << "no files; a folder named like a file still lists";
  EXPECT_EQ(c.selection, int(expected.size()) / 2);
  EXPECT_EQ(c.scroll, int(expected.size()) / 2);

  make("fresh");
  pass(c);
  EXPECT_NE(std::find(c.entries.begin(), c.entries.end(), "fresh"), c.entries.end());
}

TEST_F(Chooser, SingleClickSelectsDoubleClickAndEnterEnter) {
  ChooserState c = open_chooser_state(tree.path());
  const int apple = 1;
  c.scroll = 3;
  pass(c, {10 + 100, row_y(c, apple), true});
  EXPECT_EQ(c.selection, apple);
  EXPECT_EQ(c.folder, tree.path()) << "a single click only selects";

  pass(c, {10 + 100, row_y(c, apple), true, true});
  EXPECT_EQ(c.folder, tree / "Apple/") << "a double click enters";
  EXPECT_TRUE(c.entries.empty());

  c = open_chooser_state(tree.path());
  c.selection = int(std::find(c.entries.begin(), c.entries.end(), utf8_name) - c.entries.begin());
  pass(c, {.enter = true});
  EXPECT_EQ(c.folder, tree / utf8_name + "/") << "Enter enters; the UTF-8 name stays exact";
  EXPECT_EQ(pass(c, {510, 28, true}), ChooserOutcome::selected);
  EXPECT_EQ(selected_folder_text(c.folder), tree / utf8_name + "/");
}

TEST_F(Chooser, TypeAheadAndTheFocusBetweenNameAndList) {
  ChooserState c = open_chooser_state(tree.path());
  pass(c);
  EXPECT_EQ(focus_state().focused, name_identity()) << "the name field takes the focus by itself";
  type("ab");
  pass(c);
  EXPECT_EQ(c.name, "ab");

  // A click in the list gives it the focus in that pass: letters now search.
  pass(c, {200, 180, true});
  EXPECT_EQ(focus_state().focused, list_identity());
  type("AP");
  pass(c);
  EXPECT_EQ(c.entries[std::size_t(c.selection)], "Apple") << "two letters, case ignored";
  EXPECT_EQ(c.name, "ab");
  wait_seconds(0.5);
  type("r");
  pass(c);
  EXPECT_EQ(c.entries[std::size_t(c.selection)], "apricot") << "within a second the search goes on";
  wait_seconds(1.5);
  type("b");
  pass(c);
  EXPECT_EQ(c.entries[std::size_t(c.selection)], "Banana") << "after a pause a new search starts";
  const int shown_from = c.scroll - scroll_list_half_rows(220);
  EXPECT_LE(shown_from, c.selection) << "the selection is scrolled into view";

  route_key(31, key_down, key_press);
  pass(c);
  EXPECT_EQ(c.entries[std::size_t(c.selection)], "berry");

  // A click outside the list gives the focus back to the name field in the same pass.
  pass(c, {300, 400, true});
  EXPECT_EQ(focus_state().focused, name_identity());
}

TEST_F(Chooser, NewFolderIsMadeAndListedAndAFailureIsSilent) {
  ChooserState c = open_chooser_state(tree.path());
  pass(c);
  type("made here");
  pass(c);
  pass(c, {430, 28, true});
  pass(c);
  EXPECT_TRUE(std::filesystem::is_directory(tree / "made here"));
  EXPECT_NE(std::find(c.entries.begin(), c.entries.end(), "made here"), c.entries.end());

  c.name = "missing/parent";
  pass(c, {430, 28, true});
  EXPECT_FALSE(std::filesystem::exists(tree / "missing"));
  EXPECT_EQ(c.folder, tree.path());

  c.name = std::string(40, 'n');
  pass(c);
  EXPECT_EQ(c.name.size(), chooser_max_name);
}

TEST_F(Chooser, StaircaseAndItsPopUp) {
  ChooserState c = open_chooser_state(tree / "alpha-beta/");
  pass(c);
  ASSERT_GE(c.components.size(), 3u);
  EXPECT_EQ(c.components.front().path, "/");
  EXPECT_EQ(c.components.back().shown, "alpha beta");
  EXPECT_EQ(c.components.back().path, tree / "alpha-beta/");
  EXPECT_EQ(c.component_selection, int(c.components.size()) - 1);

  // Open the pop-up on its box, then choose the tree's own folder from it.
  const float popup_x = frame_state().layout_width / 2;
  pass(c, {popup_x + 10, 440, true});
  ASSERT_EQ(input().capture_owner, capture_popup_menu);
  const std::size_t tree_index = c.components.size() - 2;
  const PopupItem item = input().popup.items.at(tree_index);
  clear_frame_input_flags();
  input().mouse_x = float(item.x1 + item.x2) / 2;
  input().mouse_y = float(item.y1 + item.y2) / 2;
  input().went_down = true;
  handle_click(0);
  pass(c, {input().mouse_x, input().mouse_y});
  EXPECT_EQ(c.folder, tree.path());

  // A "|" in a name reaches the pop-up as a blank; the path stays exact.
  c = open_chooser_state(tree / "pipe|name/");
  pass(c);
  EXPECT_EQ(c.components.back().shown, "pipe name");
  EXPECT_EQ(pass(c, {510, 28, true}), ChooserOutcome::selected);
  EXPECT_EQ(selected_folder_text(c.folder), tree / "pipe|name/");

  // Deeper than the staircase shows: every step is in the pop-up.
  c = open_chooser_state(deep_folder);
  pass(c);
  EXPECT_EQ(c.components.back().path, deep_folder);
  EXPECT_EQ(c.components.back().shown, "level 15");
}

TEST(ChooserPaths, ComponentsAndTheSelectedText) {
  const std::vector<PathComponent> root = path_components("/");
  ASSERT_EQ(root.size(), 1u) << "the root alone";
  EXPECT_EQ(root[0].path, "/");

  std::string many;
  for (int i = 0; i < 350; ++i) many += "/c" + std::to_string(i);
  many += "/";
  const std::vector<PathComponent> kept = path_components(many);
  ASSERT_EQ(kept.size(), std::size_t(chooser_max_components));
  EXPECT_EQ(kept.back().shown, "c298") << "the first 300, the root among them";

  const std::vector<PathComponent> slashes = path_components("///usr//lib/");
  ASSERT_EQ(slashes.size(), 3u);
  EXPECT_EQ(slashes[1].path, "///usr/");
  EXPECT_EQ(slashes[2].path, "///usr//lib/");

  struct Case {
    const char* label;
    std::string folder, text;
  } cases[] = {
      {"root", "/", "/"},
      {"several leading slashes", "///usr/lib/", "/usr/lib/"},
      {"one slash kept as it is", "/usr/", "/usr/"},
      {"longer than the result holds", "/" + std::string(3000, 'x') + "/",
       "/" + std::string(chooser_max_result - 1, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(selected_folder_text(c.folder), c.text) << c.label;
}

TEST_F(Chooser, OpenedOnTheRootSelectReturnsTheRoot) {
  ChooserState c = open_chooser_state("");
  EXPECT_EQ(c.folder, "/");
  pass(c);
  EXPECT_EQ(c.components.size(), 1u);
  EXPECT_EQ(pass(c, {35, 28, true}), ChooserOutcome::cancelled);
  EXPECT_EQ(pass(c, {510, 28, true}), ChooserOutcome::selected);
  EXPECT_EQ(selected_folder_text(c.folder), "/");
}

// The chooser's own loop with X events sent to the window, as the server would deliver them.
void send_event(XEvent event) {
  const WindowState& w = window_state();
  event.xany.display = w.display;
  event.xany.window = w.window;
  XSendEvent(w.display, w.window, False, 0, &event);
  XFlush(w.display);
}

// Moves the pointer to layout position (x, y) of the current layout origin and clicks there.
void send_click(float x, float y) {
  const WindowState& w = window_state();
  const DrawContext& d = draw_context();
  const int window_x = int(x + d.ox), window_y = w.window_height - int(y + d.oy);
  XWarpPointer(w.display, None, w.window, 0, 0, 0, 0, window_x, window_y);
  XEvent event{};
  event.xbutton.button = 1;
  event.xbutton.x = window_x;
  event.xbutton.y = window_y;
  event.type = MotionNotify;
  send_event(event);
  event.type = ButtonPress;
  send_event(event);
  event.type = ButtonRelease;
  send_event(event);
}

TEST_F(Chooser, LoopEndsWithSelectOrWhenTheTopWindowGoes) {
  set_top_window(top_window_main);
  std::string result = "unchanged";
  // The chooser's layout is centred in the window: send the click where Select will be.
  set_layout_origin(561, 474);
  send_click(510, 28);
  set_layout_origin(frame_state().layout_width, frame_state().layout_height);
  EXPECT_TRUE(choose_folder("//" + tree.path(), result));
  EXPECT_EQ(result, tree.path()) << "one leading slash";
  EXPECT_EQ(frame_state().top_window, top_window_main) << "the screen before is shown again";

  XEvent destroyed{};
  destroyed.type = DestroyNotify;
  send_event(destroyed);
  result = "unchanged";
  EXPECT_FALSE(choose_folder(tree.path(), result));
  EXPECT_EQ(result, "unchanged");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SkinnedWindowEnvironment);
  return RUN_ALL_TESTS();
}
