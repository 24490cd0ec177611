// The layers of src/ point down only. The README's layout section holds the table of which folder
// may include which; this test reads that table and every `#include "..."` line under src/, and
// reports each include the table does not allow. Folders whose code must run without a display
// may not include X11 or GL headers either.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// Folder (below src/) -> the folders it may include besides itself.
using LayerTable = std::map<std::string, std::set<std::string>>;

// [SECTION] reading the table ---------------------------------------------------------------------

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t`");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t`");
  return text.substr(first, last - first + 1);
}

// Rows look like "| src/net (what it holds) | app, files |". The second cell is a comma list of
// folders, "nothing else", or "everything".
LayerTable read_layer_table(const std::string& readme, std::string& error) {
  LayerTable table;
  std::vector<std::pair<std::string, std::string>> rows;
  std::istringstream lines(readme);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("| src/", 0) != 0) continue;
    const size_t second = line.find('|', 1);
    if (second == std::string::npos) continue;
    const size_t third = line.find('|', second + 1);
    std::string folder = trim(line.substr(1, second - 1)).substr(4);
    folder = folder.substr(0, folder.find(' '));
    const std::string allowed = trim(line.substr(second + 1, third - second - 1));
    rows.emplace_back(folder, allowed);
    table[folder];
  }
  for (const auto& [folder, allowed] : rows) {
    if (allowed == "nothing else") continue;
    if (allowed == "everything") {
      for (const auto& [other, ignored] : table) table[folder].insert(other);
      continue;
    }
    std::istringstream names(allowed);
    std::string name;
    while (std::getline(names, name, ',')) {
      name = trim(name);
      if (!table.count(name)) error += "row " + folder + " names an unknown folder " + name + "\n";
      table[folder].insert(name);
    }
  }
  if (table.empty()) error += "no layer table found\n";
  return table;
}

// [SECTION] checking the includes -----------------------------------------------------------------

// The table's folder that holds `path` (relative to src/): the longest folder that is a prefix.
std::string layer_of(const LayerTable& table, const std::string& path) {
  std::string best;
  for (const auto& [folder, ignored] : table)
    if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
  return best;
}

// The window folder is the table's folder named "x11". Folders that neither are it nor may include
// it (the core's) must build without a display.
bool is_display_free(const LayerTable& table, const std::string& folder) {
  if (folder == "main") return false;
  auto is_window = [](const std::string& name) {
    return name == "x11" || (name.size() > 4 && name.compare(name.size() - 4, 4, "/x11") == 0);
  };
  if (is_window(folder)) return false;
  for (const std::string& allowed : table.at(folder))
    if (is_window(allowed)) return false;
  return true;
}

// One line per offending include: "file:line: text (reason)".
std::vector<std::string> offending_includes(const LayerTable& table, const fs::path& src) {
  std::vector<std::string> problems;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(src))
    if (entry.is_regular_file() &&
        (entry.path().extension() == ".h" || entry.path().extension() == ".cpp"))
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  for (const fs::path& file : files) {
    const std::string relative = fs::relative(file, src).generic_string();
    const std::string from = layer_of(table, relative);
    if (from.empty()) {
      problems.push_back(relative + ": its folder is not in the layer table");
      continue;
    }
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string text = trim(line);
      if (text.rfind("#include", 0) != 0) continue;
      const std::string where = relative + ":" + std::to_string(number) + ": " + text;
      const size_t open = text.find_first_of("\"<");
      if (open == std::string::npos) continue;
      const size_t close = text.find(text[open] == '"' ? '"' : '>', open + 1);
      const std::string target = text.substr(open + 1, close - open - 1);
      if (text[open] == '<') {
        if (is_display_free(table, from) &&
            (target.rfind("X11/", 0) == 0 || target.rfind("GL/", 0) == 0))
          problems.push_back(where + " (no display headers in src/" + from + ")");
        continue;
      }
      if (target.find('/') == std::string::npos) continue;  // beside the including file
      const std::string to = layer_of(table, target);
      if (to.empty()) {
        problems.push_back(where + " (not a folder of the layer table)");
      } else if (to != from && !table.at(from).count(to)) {
        problems.push_back(where + " (src/" + from + " may not include src/" + to + ")");
      }
    }
  }
  return problems;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// [SECTION] tests ---------------------------------------------------------------------------------

TEST(IncludeLayers, SourceTreeFollowsTheReadmeTable) {
  const std::string root = VELMORA_SOURCE_DIR;
  std::string error;
  const LayerTable table = read_layer_table(test_support::read_file(root + "/README.md"), error);
  ASSERT_EQ(error, "");
  for (const char* folder : {"app", "app/x11", "files", "net", "installer", "installer/screens",
                             "tex", "gui", "main"})
    EXPECT_TRUE(table.count(folder)) << folder << " has a row";
  const std::vector<std::string> problems = offending_includes(table, root + "/src");
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// A small tree with a table of three layers: every bad line is reported, the good ones are not.
TEST(IncludeLayers, ReportsEveryOffendingLine) {
  test_support::TempDir dir("velmora-layers");
  ASSERT_TRUE(dir.ok());
  const std::string readme =
      "| folder | may include |\n"
      "|---|---|\n"
      "| src/base (clock, log) | nothing else |\n"
      "| src/base/x11 (window) | base |\n"
      "| src/top | base, base/x11 |\n"
      "| src/main (programs) | everything |\n";
  std::string error;
  const LayerTable table = read_layer_table(readme, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(table.at("main"), (std::set<std::string>{"base", "base/x11", "main", "top"}));

  struct File {
    const char* path;
    const char* text;
  } files[] = {
      {"base/a.cpp", "#include \"base/a.h\"\n#include \"top/t.h\"\n#include <string>\n"},
      {"base/b.h", "#include <GL/gl.h>\n  #include \"base/x11/w.h\"\n#include \"b_part.h\"\n"},
      {"base/x11/w.cpp", "#include <X11/Xlib.h>\n#include \"base/a.h\"\n#include \"top/t.h\"\n"},
      {"top/t.cpp", "#include \"base/x11/w.h\"\n#include \"other/x.h\"\n"},
      {"main/m.cpp", "#include \"top/t.h\"\n#include \"base/x11/w.h\"\n"},
      {"stray/s.cpp", "#include \"base/a.h\"\n"},
  };
  for (const File& f : files) test_support::write_file(dir / ("src/" + std::string(f.path)), f.text);

  EXPECT_EQ(joined(offending_includes(table, dir / "src")),
            "base/a.cpp:2: #include \"top/t.h\" (src/base may not include src/top)\n"
            "base/b.h:1: #include <GL/gl.h> (no display headers in src/base)\n"
            "base/b.h:2: #include \"base/x11/w.h\" (src/base may not include src/base/x11)\n"
            "base/x11/w.cpp:3: #include \"top/t.h\" (src/base/x11 may not include src/top)\n"
            "stray/s.cpp: its folder is not in the layer table\n"
            "top/t.cpp:2: #include \"other/x.h\" (not a folder of the layer table)\n");
}

TEST(IncludeLayers, TableNamingAnUnknownFolderIsAnError) {
  std::string error;
  read_layer_table("| src/base | nothing else |\n| src/top | base, bsae |\n", error);
  EXPECT_EQ(error, "row top names an unknown folder bsae\n");
}

}  // namespace
