// The installer context: everything the installer core keeps for the whole process (the session,
// the manifest, whether the terms were accepted, the registered front end, the outcome of the
// latest run, what is known about the destination folder and its lock), in one record so that
// tests can put it back to its initial state with one call. Main thread only.
#pragma once
#include <string>

#include "installer/manifest.h"
#include "installer/session.h"

class Frontend;

// What is known about one destination folder; recomputed when the destination changes or a run
// ends, so that the screen does not list the folder in every frame.
struct DestinationFacts {
  bool known = false;
  std::string folder;                  // the dest_dir_path these facts describe
  bool existing_installation = false;  // is_existing_installation() for it
  int problem = 0;                     // destination_problem() for it: 0 or ENOTDIR
};

// The exclusive lock a run holds on its destination folder, so that two runs on one folder
// cannot break each other. It is an flock on the folder's own descriptor: nothing is added to
// the folder, and the lock goes away with the process however it ends.
class DestinationLock {
 public:
  DestinationLock() = default;
  DestinationLock(const DestinationLock&) = delete;
  DestinationLock& operator=(const DestinationLock&) = delete;
  ~DestinationLock() { release(); }

  // Locks `folder`, an existing folder. Returns 0 when held (also when already held on that
  // folder), EWOULDBLOCK when another process holds it, or the error of opening it.
  int take(const std::string& folder);
  void release();
  bool held() const { return descriptor_ >= 0; }
  const std::string& folder() const { return folder_; }

 private:
  int descriptor_ = -1;
  std::string folder_;
};

struct InstallerContext {
  InstallerSession session;
  Manifest manifest;
  bool terms_accepted = false;  // once accepted, the terms are not asked again in this process
  Frontend* front = nullptr;    // the registered front end; nullptr: the quiet default
  int open_frontend_calls = 0;  // questions, terms or chooser being shown right now
  RunOutcome outcome = RunOutcome::none;
  std::string outcome_file;     // with RunOutcome::failed: the server path of the failed item
  DestinationFacts destination;
  DestinationLock lock;
};

// The one installer context of the process.
InstallerContext& installer();

// Puts the context back to its initial state: a fresh session and an empty manifest, terms not
// accepted, no outcome, the lock released, and the quiet front end with the console alert form.
// For tests, and for anything that must start over as if the program had just been loaded.
void reset_installer_context();
