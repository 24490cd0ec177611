// File helpers shared by the tests: a private scratch folder removed with its contents when the
// test ends, and whole-file reads and writes.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

// A folder of its own under /tmp for one test; `path()` ends in "/".
//
// A death test run in a fresh copy of the test program builds its fixture again and then ends
// without running destructors, so its folder would stay behind. Such a child names its folder
// after the parent's process id, and the parent removes its children's folders with its own.
class TempDir {
 public:
  explicit TempDir(const std::string& stem = "velmora-test") : stem_(stem) {
    std::string pattern = "/tmp/" + stem + "-XXXXXX";
    if (in_death_test_child())
      pattern = "/tmp/" + children_prefix(stem, getppid()) + "XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
  }
  ~TempDir() {
    if (path_.empty()) return;
    remove_folder(path_);
    if (in_death_test_child()) return;
    std::error_code ignored;
    const std::string children = children_prefix(stem_, getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ignored))
      if (entry.path().filename().string().rfind(children, 0) == 0)
        remove_folder(entry.path().string());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  // A forked child, or a copy of the program started to run one death test (whatever style the
  // test sets later).
  static bool in_death_test_child() {
    return ::testing::internal::InDeathTestChild() ||
           !GTEST_FLAG_GET(internal_run_death_test).empty();
  }
  static std::string children_prefix(const std::string& stem, pid_t parent) {
    return stem + "-child-of-" + std::to_string(parent) + "-";
  }
  static void remove_folder(const std::string& path) {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
  }

  std::string stem_;
  std::string path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Writes `bytes` to `path`, creating its folders.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::path target(path);
  if (target.has_parent_path()) {
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline bool file_exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::symlink_status(path, ignored).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace test_support
