// The preferences file format: reading the setting lines through the mapped reader, writing them
// through the shared output stream, and the pass that walks a program's keys in either direction.
#include "files/prefs_file.h"

#include <climits>
#include <cstdlib>

#include "app/options.h"
#include "files/mem_file.h"
#include "files/paths.h"

namespace {

constexpr int prefs_version = 9002;

}  // namespace

void PrefsPass::pref_int(const char* key, int& variable) {
  if (writing_) {
    ouf() << key << " " << variable << "\n";
    return;
  }
  std::string text;
  if (lookup(key, text)) variable = prefs_int_value(text);
}

void PrefsPass::pref_text(const char* key, std::string& variable) {
  if (writing_) {
    if (!variable.empty()) ouf() << key << " " << variable << "\n";
    return;
  }
  std::string text;
  if (lookup(key, text)) variable = text;
}

bool PrefsPass::lookup(const char* key, std::string& text) const {
  const std::string option = std::string("--pref:") + key;
  if (has_option(option)) {
    text = option_value(option);
    return true;
  }
  auto found = file_values_.find(key);
  if (found == file_values_.end()) return false;
  text = found->second;
  return true;
}

// Unknown keys are kept in the map too; they are simply never looked up.
std::map<std::string, std::string> read_prefs_settings(MemFile& file) {
  std::map<std::string, std::string> values;
  const int versions[] = {prefs_version, 0};
  if (!file.exists() || file.check_file(header_text, versions, nullptr, nullptr) == 0)
    return values;
  while (!file.at_end()) {
    file.skip_blanks();
    std::string key = file.read_word();
    if (!key.empty()) values[key] = file.read_rest();
    file.skip_white();
  }
  return values;
}

int prefs_int_value(const std::string& text) {
  // strtol follows the same rule as atoi, but gives its limits instead of overflowing.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void prefs_file_io(const std::string& path, int direction,
                   const std::function<void(PrefsPass&)>& bind_keys) {
  if (direction == prefs_write) {
    if (path.empty() || !ouf_open(path, header_text, prefs_version)) return;
    const std::map<std::string, std::string> no_values;
    PrefsPass pass(direction, no_values);
    bind_keys(pass);
    ouf().close();
    return;
  }

  // An empty path opens nothing. The path lies under HOME, the user's: a colon or a backslash
  // in it is legal.
  MemFile file(path, PathOrigin::outside);
  const std::map<std::string, std::string> values = read_prefs_settings(file);
  PrefsPass pass(direction, values);
  bind_keys(pass);
}
