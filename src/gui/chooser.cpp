// The folder chooser: listing folders, the path staircase, one pass of the window and the loop
// that runs it.
//
// [SECTION] folders and paths   [SECTION] one pass   [SECTION] the chooser's loop
#include "gui/chooser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "gui/draw.h"
#include "gui/frame.h"
#include "gui/input.h"
#include "gui/scroll_list.h"
#include "gui/text.h"
#include "gui/widgets.h"

// [SECTION] folders and paths ---------------------------------------------------------------------
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Ignoring letter case, a prefix first; names equal but for case in byte order.
bool name_before(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = static_cast<unsigned char>(upper(a[i]));
    const unsigned char cb = static_cast<unsigned char>(upper(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The pop-up list separates its items with "-" and refuses "|": both show as blanks.
std::string shown_name(std::string name) {
  std::replace(name.begin(), name.end(), '-', ' ');
  std::replace(name.begin(), name.end(), '|', ' ');
  return name;
}

}  // namespace

std::vector<std::string> list_sub_folders(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat status;
    if (::stat((folder + name).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), name_before);
  return names;
}

std::vector<PathComponent> path_components(const std::string& folder) {
  // The root has no name of its own; the pop-up shows it as "/" so that it can be chosen.
  std::vector<PathComponent> components{{"/", "/"}};
  std::size_t start = 0;
  while (components.size() < std::size_t(chooser_max_components)) {
    const std::size_t slash = folder.find('/', start);
    if (slash == std::string::npos) break;
    // Empty steps between repeated slashes are no folders.
    if (slash > start)
      components.push_back({shown_name(folder.substr(start, slash - start)), folder.substr(0, slash + 1)});
    start = slash + 1;
  }
  return components;
}

std::string selected_folder_text(const std::string& folder) {
  std::size_t leading = 0;
  while (leading < folder.size() && folder[leading] == '/') ++leading;
  std::string text = leading > 0 ? folder.substr(leading - 1) : folder;
  if (text.size() > chooser_max_result) text.resize(chooser_max_result);
  return text;
}

// [SECTION] one pass ------------------------------------------------------------------------------
namespace {

constexpr int staircase_colour = 47;
constexpr int name_colour = 45;

void show_folder(ChooserState& c, const std::string& folder) {
  c.folder = folder;
  c.entries = list_sub_folders(folder);
  c.selection = c.scroll = int(c.entries.size()) / 2;
}

void draw_staircase(const ChooserState& c) {
  // The staircase stays on its panel; the pop-up above it names the current folder in any case.
  set_scissor(10, 300, 520, 120);
  for (std::size_t i = 1; i < c.components.size(); ++i) {
    const float n = float(i + 1);
    draw_string(staircase_colour, 20 + 10 * n, 415 - 10 * n, c.components[i].shown, wrap_none,
                charset_proportional, align_left);
  }
  clear_scissor();
}

std::string popup_items(const ChooserState& c) {
  std::string items;
  for (std::size_t i = 0; i < c.components.size(); ++i) {
    if (i > 0) items += "-";
    items += c.components[i].shown;
  }
  return items;
}

}  // namespace

ChooserState open_chooser_state(const std::string& start) {
  ChooserState c;
  std::string folder = start.empty() ? "/" : start;
  // A destination typed without its final "/" names the same folder.
  if (folder.back() != '/') folder += "/";
  show_folder(c, folder);
  c.previous_top_window = frame_state().top_window;
  return c;
}

ChooserOutcome chooser_pass(ChooserState& c) {
  clear_screen();
  BTN_window(1, window_inner_none);

  c.entries = list_sub_folders(c.folder);
  const ScrollListItems items{
      [&c](int index) { return c.entries[std::size_t(index)]; },
      nullptr,
      [](int) { return int(list_kind_folder); },
  };
  const bool double_clicked =
      BTN_scroll_list(0, 10, 180, 520, 0, &c.scroll, &c.selection, 0, int(c.entries.size()) - 1,
                      ScrollListField{&c.name, "File:"}, items) != 0;

  BTN_frame2(panel_untitled, 10, 300, 520, 120, "");
  BTN_frame1(bar_text_field, 270, 52, 520, 0);
  if (c.name.size() > chooser_max_name) c.name.resize(chooser_max_name);
  const float caret_x = 26 + string_width(c.name);
  draw_line(name_colour, 1, caret_x, 48, caret_x, 55);
  draw_string(name_colour, 25, 49, c.name, 440, charset_proportional, align_left);

  if (BTN_push_button(430, 28, 0, false, 1, "New Folder", "-")) {
    // A folder that cannot be made simply does not appear in the list.
    ::mkdir((c.folder + c.name).c_str(), 0777);
  }

  c.components = path_components(c.folder);
  draw_staircase(c);
  const int current = int(c.components.size()) - 1;
  c.component_selection = current;
  const bool picked = BTN_text_list(frame_state().layout_width / 2, 438, &c.component_selection,
                                    popup_items(c), "") != 0;
  const bool has_selected_entry =
      c.selection >= 0 && c.selection < int(c.entries.size());
  if (picked && c.component_selection != current) {
    show_folder(c, c.components[std::size_t(c.component_selection)].path);
  } else if ((double_clicked || input().enter_pressed) && has_selected_entry) {
    show_folder(c, c.folder + c.entries[std::size_t(c.selection)] + "/");
  }

  if (BTN_push_button(35, 28, 0, false, 1, "Cancel", "-")) return ChooserOutcome::cancelled;
  if (BTN_push_button(510, 28, 0, false, 1, "Select", "-")) return ChooserOutcome::selected;
  return ChooserOutcome::browsing;
}

// [SECTION] the chooser's loop --------------------------------------------------------------------
bool choose_folder(const std::string& start, std::string& result) {
  ChooserState c = open_chooser_state(start);
  // Before the first frame there is no screen to go back to but the main one.
  const int back_to =
      c.previous_top_window == top_window_none ? top_window_main : c.previous_top_window;
  set_top_window(top_window_chooser);
  while (frame_state().top_window == top_window_chooser) {
    const ChooserOutcome outcome = chooser_pass(c);
    if (outcome != ChooserOutcome::browsing) {
      if (outcome == ChooserOutcome::selected) result = selected_folder_text(c.folder);
      set_top_window(back_to);
      return outcome == ChooserOutcome::selected;
    }
    run_frame();
  }
  return false;
}
