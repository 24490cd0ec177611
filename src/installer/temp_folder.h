// The run's private download folder, and the removal of the folders that earlier runs left
// behind when they were killed before their exit clean-up could run.
#pragma once
#include <string>
#include <sys/types.h>

// Private folders are named this stem plus six characters chosen by mkdtemp.
constexpr const char* temp_folder_stem = "velmora-";
// The file inside a private folder that holds its run's process id, in decimal.
constexpr const char* temp_owner_file = "owner.pid";

// Creates this run's private download folder (mode 0700) under `parent` (ending in "/"),
// records this process's id in it and makes it the session's temp_dir; it is removed with its
// contents when the program ends. Returns 0 or an error number.
int make_private_temp_dir(const std::string& parent);

// Whether the process `pid` still runs (or may run: one we may not signal counts as alive).
bool process_alive(pid_t pid);

// Removes from `parent` (ending in "/") every private folder of an earlier run whose process is
// gone, and nothing else: the name must follow the pattern, the entry must be a real folder (not
// a link) owned by `owner` with mode 0700, and its owner file must be a regular file naming a
// process that is not alive. Links inside are removed, never followed. Returns how many folders
// were removed.
int sweep_stale_temp_dirs(const std::string& parent, uid_t owner);
