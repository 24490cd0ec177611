// The installer's preference keys and the session fields they are bound to. One list serves
// reading and writing, so both always cover the same keys in the same order.
#include "installer/prefs_binding.h"

#include "installer/entry.h"
#include "installer/session.h"
#include "net/http.h"

namespace {

constexpr const char* prefs_file_name = "Velmora Installer.prf";

void bind_keys(PrefsPass& pass) {
  InstallerSession& s = session();
  pass.pref_int("_use_max_cpu", s.use_max_cpu);
  pass.pref_int("_rename_folder", s.rename_folder);
  pass.pref_int("_stream_count", s.stream_count);
  pass.pref_int("_log_actions", s.log_actions);
  pass.pref_int("_always_ask_dir", s.always_ask_dir);
  pass.pref_text("_dest_dir_path", s.dest_dir_path);
  pass.pref_text("_proxy_host", s.proxy_host);
  pass.pref_text("_proxy_port", s.proxy_port);
  pass.pref_int("_proxy_port_int", s.proxy_port_int);
}

}  // namespace

std::string prefs_file_path() {
  std::string folder;
  os_dir(os_dir_prefs, folder);
  return folder.empty() ? std::string() : folder + prefs_file_name;
}

void apply_proxy_settings() { http_set_proxy(session().proxy_host, session().proxy_port_int); }

void prefs_io(int direction) {
  // Without HOME there is no folder of the user's to keep settings in. Rather than reading or
  // writing somewhere relative to wherever the program was started, the run uses the defaults
  // and the command line's overrides, and nothing is saved.
  prefs_file_io(prefs_file_path(), direction, bind_keys);
  if (direction == prefs_read) apply_proxy_settings();
}
