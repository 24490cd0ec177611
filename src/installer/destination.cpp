// The destination folder: its problems, its remembered facts and its lock.
#include "installer/destination.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "app/alert.h"
#include "files/paths.h"
#include "installer/entry.h"
#include "installer/manifest.h"
#include "installer/transitions.h"

namespace {

std::string as_folder(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void report_busy_destination(const std::string& folder) {
  show_alert(0, "Another installer is already working on this folder:", folder,
             "Two installers working on one folder would break each other's files.",
             "Wait until the other one has finished, then try again.", t_alert, "main", __LINE__);
}

// mkdir -p without reports; what cannot be made is left for the caller to find out.
void make_folder_chain(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1))
    mkdir(folder.substr(0, slash).c_str(), 0755);
}

}  // namespace

int destination_problem(const std::string& folder) {
  if (folder.empty()) return 0;
  // Refused before anything is read or fetched there, rather than ending the program on the
  // first path that is too long.
  if (as_folder(folder).size() + longest_release_path() > max_path_chars) return ENAMETOOLONG;
  // With the final "/", stat refuses a file as well as any path that runs through one.
  struct stat info {};
  if (stat(as_folder(folder).c_str(), &info) != 0) return errno == ENOTDIR ? ENOTDIR : 0;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

size_t longest_release_path() {
  size_t longest = 0;
  for (const PathGroup& group : manifest().groups)
    for (const ManifestEntry& entry : group.entries)
      longest = std::max(longest, strip_first_component(entry.path).size());
  return longest;
}

const DestinationFacts& destination_facts() {
  DestinationFacts& facts = installer().destination;
  const std::string& folder = session().dest_dir_path;
  if (!facts.known || facts.folder != folder) {
    facts.known = true;
    facts.folder = folder;
    facts.existing_installation = is_existing_installation();
    facts.problem = destination_problem(folder);
  }
  return facts;
}

void forget_destination_facts() { installer().destination.known = false; }

void report_unusable_destination(const std::string& folder) {
  if (destination_problem(folder) == ENAMETOOLONG) {
    show_alert(0, "This folder lies too deep for an installation:", folder,
               "Its files would get paths longer than " + std::to_string(max_path_chars) +
                   " characters, which I cannot work with.",
               "Please choose a folder nearer the top of the disk.", t_alert, "main", __LINE__);
    return;
  }
  show_alert(0, "I cannot install into this folder:", folder,
             "It is a file, or a file stands where one of the folders above it should be.",
             "Please choose another destination.", t_alert, "main", __LINE__);
}

bool claim_destination(bool create_missing) {
  const std::string folder = as_folder(session().dest_dir_path);
  if (destination_problem(folder) != 0) {
    report_unusable_destination(folder);
    set_run_state(run_idle, RunOutcome::destination_unusable);
    return false;
  }
  if (create_missing) make_folder_chain(folder);
  const int error = installer().lock.take(folder);
  if (error == EWOULDBLOCK) {
    report_busy_destination(folder);
    set_run_state(run_idle, RunOutcome::destination_busy);
    return false;
  }
  // Any other error means the folder is not there (yet): the run creates it, and claims it then.
  return true;
}
