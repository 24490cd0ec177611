// The run's private download folder and the sweep of the folders killed runs left behind.
// Everything below /tmp is shared with other users, so the sweep works on open descriptors and
// never follows a link: a folder is checked through the descriptor it is then emptied through.
//
// [SECTION] Creating this run's folder
// [SECTION] Sweeping earlier runs' folders
#include "installer/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/log.h"
#include "app/shell.h"
#include "installer/session.h"

// ---- [SECTION] Creating this run's folder ------------------------------------------------------

int make_private_temp_dir(const std::string& parent) {
  // Downloads are stored under fixed names; in a folder of our own, with no access for anyone
  // else, nobody can put a link in their place.
  std::string pattern = parent + temp_folder_stem + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return errno;
  const std::string folder = std::string(buffer.data()) + "/";

  // The process id lets a later run tell a folder whose run was killed from one in use. Without
  // it the folder is simply never swept, so a failure here does not stop the run.
  const std::string owner_path = folder + temp_owner_file;
  const int fd = ::open(owner_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
  if (fd >= 0) {
    const std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      app_log() << "Could not record the owner of " << folder << "\n";
    ::close(fd);
  }

  session().temp_dir = folder;
  add_exit_cleanup([folder] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return 0;
}

// ---- [SECTION] Sweeping earlier runs' folders --------------------------------------------------

namespace {

// Nothing the program writes there nests deeper; a deeper tree is left alone.
constexpr int max_sweep_depth = 16;

bool has_temp_name(const char* name) {
  const size_t stem = std::strlen(temp_folder_stem);
  if (std::strncmp(name, temp_folder_stem, stem) != 0) return false;
  const char* suffix = name + stem;
  if (std::strlen(suffix) != 6) return false;
  for (const char* c = suffix; *c; ++c) {
    const bool letter_or_digit =
        (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (!letter_or_digit) return false;
  }
  return true;
}

// The names in the folder open at `folder_fd`, without "." and "..".
bool list_names(int folder_fd, std::vector<std::string>& names) {
  const int listing_fd = ::dup(folder_fd);
  if (listing_fd < 0) return false;
  DIR* dir = ::fdopendir(listing_fd);
  if (!dir) {
    ::close(listing_fd);
    return false;
  }
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return true;
}

// The process id in the owner file of the folder open at `folder_fd`; 0 when the file is
// missing, is not a regular file, or holds anything but a positive decimal number.
pid_t recorded_owner(int folder_fd) {
  const int fd = ::openat(folder_fd, temp_owner_file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat status;
  char text[24] = {};
  ssize_t length = -1;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      status.st_size < static_cast<off_t>(sizeof text))
    length = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (length <= 0) return 0;
  if (text[length - 1] == '\n') text[--length] = '\0';
  long pid = 0;
  for (ssize_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (text[i] - '0');
  }
  return static_cast<pid_t>(pid);
}

// Removes everything inside the folder open at `folder_fd`. Links are removed as links.
bool empty_folder(int folder_fd, int depth) {
  std::vector<std::string> names;
  if (depth > max_sweep_depth || !list_names(folder_fd, names)) return false;
  bool emptied = true;
  for (const std::string& name : names) {
    struct stat status;
    if (::fstatat(folder_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      emptied = false;
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      const int inner =
          ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0 || !empty_folder(inner, depth + 1)) emptied = false;
      if (inner >= 0) ::close(inner);
      if (::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR) != 0) emptied = false;
    } else if (::unlinkat(folder_fd, name.c_str(), 0) != 0) {
      emptied = false;
    }
  }
  return emptied;
}

// Whether the folder open at `folder_fd` is a private folder of `owner` whose run is gone.
bool is_stale_private_folder(int folder_fd, uid_t owner) {
  struct stat status;
  if (::fstat(folder_fd, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  if (status.st_uid != owner || (status.st_mode & 07777) != 0700) return false;
  const pid_t pid = recorded_owner(folder_fd);
  return pid > 0 && pid != getpid() && !process_alive(pid);
}

}  // namespace

bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

int sweep_stale_temp_dirs(const std::string& parent, uid_t owner) {
  const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return 0;
  std::vector<std::string> names;
  list_names(parent_fd, names);
  int removed = 0;
  for (const std::string& name : names) {
    if (!has_temp_name(name.c_str())) continue;
    // O_NOFOLLOW: a link with a private folder's name is never opened, whatever it points to.
    const int fd =
        ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    const bool stale = is_stale_private_folder(fd, owner);
    const bool emptied = stale && empty_folder(fd, 0);
    ::close(fd);
    if (emptied && ::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) == 0) {
      app_log() << "Removed the download folder of an earlier run: " << parent << name << "/\n";
      ++removed;
    }
  }
  ::close(parent_fd);
  return removed;
}
