// The preferences file format: the common file header (version 9002) followed by one "key value"
// line per setting. A program walks its own list of keys with a PrefsPass, in either direction, so
// reading and writing always cover the same keys in the same order. When reading, a command-line
// override --pref:<key>=<value> wins over the file.
#pragma once
#include <functional>
#include <map>
#include <string>

class MemFile;

enum PrefsDirection : int {
  prefs_read = 0,
  prefs_write = 1,
};

// One pass over a program's keys: reads each key's value (override first, then the file) into its
// variable, or writes the variable's line to the output file.
class PrefsPass {
 public:
  PrefsPass(int direction, const std::map<std::string, std::string>& file_values)
      : writing_(direction == prefs_write), file_values_(file_values) {}

  // A number: read by prefs_int_value, written in decimal.
  void pref_int(const char* key, int& variable);
  // A text running to the line end: an empty text is not written, so it reads back unchanged.
  void pref_text(const char* key, std::string& variable);

 private:
  // The command line wins over the file; a key found in neither leaves its variable alone.
  bool lookup(const char* key, std::string& text) const;

  bool writing_;
  const std::map<std::string, std::string>& file_values_;
};

// Reads the file at `path` through `bind_keys`, or writes it. An empty path stands for "no
// preferences file": reading applies only the overrides, writing does nothing. A file that cannot
// be written is reported by the file layer's save alert.
void prefs_file_io(const std::string& path, int direction,
                   const std::function<void(PrefsPass&)>& bind_keys);

// Every "key value" setting line of an opened preferences file whose header is acceptable (an
// empty map otherwise): blanks before the key and between key and value are skipped, the value
// runs to the line end, and a key given twice keeps its last value.
std::map<std::string, std::string> read_prefs_settings(MemFile& file);

// The number in a setting's value by the C library's atoi rule (blanks, a sign, the digits that
// follow; 0 without digits), held to the range of an int instead of overflowing.
int prefs_int_value(const std::string& text);
