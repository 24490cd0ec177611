// The installer context and its reset, and the destination lock.
#include "installer/context.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "installer/frontend.h"

InstallerContext& installer() {
  static InstallerContext the_context;
  return the_context;
}

InstallerSession& session() { return installer().session; }

void reset_installer_context() {
  // Rebuilt in place, so that references taken before the reset still name the live context.
  InstallerContext& context = installer();
  std::destroy_at(&context);
  std::construct_at(&context);
  register_frontend(nullptr, nullptr);
}

int DestinationLock::take(const std::string& folder) {
  if (held() && folder_ == folder) return 0;
  release();
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(descriptor);
    return error;
  }
  descriptor_ = descriptor;
  folder_ = folder;
  return 0;
}

void DestinationLock::release() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  folder_.clear();
}
