// The folder chooser: a modal window that browses folders (a list of the current folder's
// sub-folders, a staircase of its path with a pop-up to jump to any ancestor, a name field with
// "New Folder", and "Cancel" and "Select") and runs the frame loop until the user decides.
// Main thread only.
#pragma once

#include <string>
#include <vector>

constexpr int chooser_max_components = 300;
constexpr std::size_t chooser_max_result = 2047;  // characters of the chosen folder
constexpr std::size_t chooser_max_name = 30;       // characters of a new folder's name

// The sub-folders of `folder` (a folder path, any length), sorted as folder listings are:
// ignoring letter case, a prefix first. Names starting with "." are left out. A folder that
// cannot be read lists nothing.
std::vector<std::string> list_sub_folders(const std::string& folder);

// One step of the path staircase: the name as shown (blanks for the characters the pop-up list
// cannot carry) and the folder it stands for.
struct PathComponent {
  std::string shown;
  std::string path;
};
// The root and every folder on the way to `folder`, at most chooser_max_components.
std::vector<PathComponent> path_components(const std::string& folder);

// What Select hands back for `folder`: one leading "/", at most chooser_max_result characters.
std::string selected_folder_text(const std::string& folder);

// What one pass of the chooser decided.
enum class ChooserOutcome {
  browsing,   // still open
  selected,   // Select: the folder being browsed is the result
  cancelled,  // Cancel
};

struct ChooserState {
  std::string folder;                // being browsed, always ending in "/"
  std::vector<std::string> entries;  // its sub-folders, re-read in every pass
  int scroll = 0, selection = 0;     // the list's centre row and selected row
  std::string name;                  // a new folder's name
  std::vector<PathComponent> components;
  int component_selection = 0;
  int previous_top_window = 0;       // shown again when the chooser closes
};

// Sets up the state for `start` ("/" when empty) without showing anything.
ChooserState open_chooser_state(const std::string& start);
// Draws one pass of the chooser (it must be the top window) and acts on this frame's input.
ChooserOutcome chooser_pass(ChooserState& chooser);

// Opens the chooser on `start` and runs it. Returns true with `result` set to the chosen folder,
// false when cancelled or when something else took the top window away.
bool choose_folder(const std::string& start, std::string& result);
