// The installer's preferences: its keys, in file order, bound to the installer session's fields,
// kept between runs in HOME/.velmora/Velmora Installer.prf. Read once at start and written at a
// normal quit of the window program (velmora-update only reads them). Any key can be overridden
// for the run with --pref:<key>=<value>.
#pragma once
#include <string>

#include "files/prefs_file.h"

// Reads the file into the bound session fields, or writes them out, walking the same keys in the
// same order. Without HOME there is no preferences folder: only the command line's overrides
// are read, and nothing is written. After reading, the HTTP client uses the proxy settings.
void prefs_io(int direction);

// The file's path, or "" when HOME is not set. Creates the preferences folder when missing.
std::string prefs_file_path();

// Hands the session's proxy settings to the HTTP client; called whenever they change.
void apply_proxy_settings();
