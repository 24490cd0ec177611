// MemFile: a whole file mapped read-only, a byte cursor over it, the tokenizer that every
// line-oriented format of the program is parsed with, and check_file for the common header.
// Nothing is copied out of the mapping until a token is extracted as a string.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

enum : int {
  header_binary = 10000,
  header_text = 10001,
};

// Where a path handed to MemFile comes from, which decides what a bad path means.
enum class PathOrigin {
  // Formed by the program itself: a backslash, a colon or an over-long path is a programming
  // error and ends the program.
  formed,
  // Chosen by the user or found on disk (the destination and what lies under it, a mount
  // point): every name Linux allows is taken as it is, and a path that cannot be opened is an
  // ordinary failure.
  outside,
};

class MemFile {
 public:
  MemFile() = default;
  // An empty path gives no file and no message.
  explicit MemFile(const std::string& path, PathOrigin origin = PathOrigin::formed);
  ~MemFile();
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  // Releases what the object holds and maps `path` (see the constructor). Only regular files
  // (or links to them) are opened; a pipe, a device or a folder gives no file, without waiting.
  void open(const std::string& path, PathOrigin origin = PathOrigin::formed);
  void close();

  bool exists() const { return begin_ != nullptr; }
  // Why the last open gave no file: a system error number (EINVAL for something that is not a
  // regular file, ENAMETOOLONG for an outside path over the length limit); 0 after a success.
  int open_error() const { return open_error_; }
  const char* begin() const { return begin_; }
  const char* end() const { return end_; }
  const char* cursor() const { return cursor_; }
  size_t size() const { return static_cast<size_t>(end_ - begin_); }
  size_t offset() const { return static_cast<size_t>(cursor_ - begin_); }
  bool at_end() const { return cursor_ >= end_; }
  void seek(const char* position) { cursor_ = position; }
  bool swap_words() const { return swap_words_; }

  // Returns the version read, or 0 when the header is not acceptable. `versions` is a list of
  // positive integers ended by 0; `keyword` and `rest` may be null.
  int check_file(int header_type, const int* versions, const char* keyword, std::string* rest);

  void read_n_rev(void* destination, size_t n);

  void skip_blanks();
  void skip_white();
  void skip_line();
  void next_line();
  bool match_word(std::string_view keyword);
  int read_int();
  std::string read_word();
  std::string read_rest();
  // The same tokens as views into the mapping, for parsers that copy only what they keep.
  std::string_view read_word_view();
  std::string_view read_rest_view();

 private:
  int descriptor_ = -1;
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  const char* cursor_ = nullptr;
  bool mapped_ = false;
  bool swap_words_ = false;
  int open_error_ = 0;
};

// Opens `path` for reading by the rules MemFile opens by (the path checks of its origin, the
// letter-case lookup, regular files only, no waiting on a pipe) without mapping it. Returns the
// descriptor, or -1 with the reason in `error` (as MemFile::open_error gives it). For readers
// that take a file's bytes in blocks instead of from a mapping.
int open_data_file(const std::string& path, PathOrigin origin, int& error);

// Walks `full_path` component by component and replaces each with the spelling found in its
// parent folder when the path does not exist as given and the names differ only in case.
void resolve_case(std::string& full_path);
