// The destination folder as a whole: whether it can take an install at all, what the screen
// remembers about it, and the lock that keeps two runs off one folder.
#pragma once
#include <string>

#include "installer/context.h"

// Why `folder` cannot take an install: ENOTDIR when it is a file or lies below one,
// ENAMETOOLONG when the release's files would get paths longer than the file layer takes (known
// once the manifest is read), 0 otherwise. A folder that does not exist yet is fine: the run
// creates it.
int destination_problem(const std::string& folder);

// The longest path below the destination that the release writes; 0 before its manifest is read.
size_t longest_release_path();

// The facts about the session's dest_dir_path, looked up when the destination has changed since
// the last call or a run has ended (forget_destination_facts), and remembered otherwise.
const DestinationFacts& destination_facts();
void forget_destination_facts();

// Shows the one alert about a destination that cannot take an install, worded for its problem.
void report_unusable_destination(const std::string& folder);

// Claims the session's destination for a run, before anything of the run is fetched or changed:
// refuses it when it is a file, lies below one or too deep, or when another run holds its lock, with one
// alert and the outcome recorded (run_state stays idle). With create_missing the destination
// folder and those above it are made first (quietly: the folder creation of the run reports what
// fails); without it a missing destination is left unlocked for the run to claim later. The lock
// is kept until the run ends. Returns false when refused.
bool claim_destination(bool create_missing);
