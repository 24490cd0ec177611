// Free space on the destination's drive, its once-a-second cache and the lines it gives.
#include "installer/free_space.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cmath>

#include "app/clock.h"
#include "files/paths.h"
#include "installer/streams.h"

namespace {

constexpr float remeasure_seconds = 1.0f;

}  // namespace

FreeSpace measure_free_space(const std::string& folder) {
  FreeSpace result;
  std::string candidate = folder;
  for (;;) {
    // A relative destination ends its walk at the current folder.
    const std::string asked = candidate.empty() ? "." : candidate;
    struct statvfs drive {};
    if (statvfs(asked.c_str(), &drive) == 0) {
      const double bytes = static_cast<double>(drive.f_bavail) * static_cast<double>(drive.f_frsize);
      result.error = 0;
      result.kilobytes = bytes / 1000;
      result.folder = asked;
      return result;
    }
    result.error = errno;
    // Only a folder that is not there yet sends the walk upwards; any other failure (no
    // permission, an unreachable drive) would say nothing true about the drive either.
    if ((errno != ENOENT && errno != ENOTDIR) || candidate.empty() || candidate == "/")
      return result;
    candidate = parent_folder(candidate);
  }
}

float FreeSpaceCache::kilobytes(const std::string& folder) {
  const float now = program_clock();
  if (!measured_ || folder != folder_ || std::fabs(now - measured_at_) >= remeasure_seconds) {
    const FreeSpace measured = probe_(folder);
    measured_ = true;
    folder_ = folder;
    measured_at_ = now;
    kilobytes_ = measured.error == 0 ? static_cast<float>(measured.kilobytes) : -1.0f;
  }
  return kilobytes_;
}

FreeSpaceCache& destination_free_space() {
  static FreeSpaceCache cache;
  return cache;
}

int install_allowed_for(float free_kb, float install_kb) {
  return free_kb >= 0 && install_kb > 0 && install_kb >= free_kb ? 0 : 1;
}

bool free_space_lines(float free_kb, float install_kb, ScreenLine& space, ScreenLine& verdict) {
  if (free_kb < 0 || install_kb <= 0) return false;
  space = {"You have " + size_text(free_kb) + " of drive space available for the selected directory.",
           46};
  if (install_allowed_for(free_kb, install_kb))
    verdict = {enough_space_text, 13};
  else
    verdict = {not_enough_space_text, 1};
  return true;
}
