// Free space on the destination's drive: the measurement (the destination, or its nearest
// existing parent folder while the destination is still to be made), a cache that measures each
// destination at most once a second on the program clock, and what the installer makes of the
// figure: two message lines and whether the Install button may start a run.
#pragma once
#include <string>

#include "installer/phases.h"

constexpr const char* not_enough_space_text = "You don't have enough disk space to install this!";
constexpr const char* enough_space_text = "Click Install to begin.";

struct FreeSpace {
  int error = 0;          // 0, or the error number that kept every folder from being measured
  double kilobytes = -1;  // space an ordinary user may fill, in kilobytes of 1000 bytes
  std::string folder;     // the folder measured
};

// Measures the drive holding `folder`; while `folder` does not exist, the drive of its nearest
// existing parent folder (the one the install would create it in).
FreeSpace measure_free_space(const std::string& folder);

// Remembers the latest measurement so that a caller asking in every frame measures the drive at
// most once a second, and at once when the destination changes.
class FreeSpaceCache {
 public:
  using Probe = FreeSpace (*)(const std::string& folder);
  explicit FreeSpaceCache(Probe probe = measure_free_space) : probe_(probe) {}

  // Free kilobytes for `folder` as of the program clock, -1 when it cannot be measured.
  float kilobytes(const std::string& folder);

 private:
  Probe probe_;
  bool measured_ = false;
  std::string folder_;
  float measured_at_ = 0;
  float kilobytes_ = -1;
};

// The program's cache, used by the screen values of every frame.
FreeSpaceCache& destination_free_space();

// Whether an install of `install_kb` fits: 0 when the free space is known (0 or more) and the
// install size is at least that, else 1. An unknown free space never blocks an install.
int install_allowed_for(float free_kb, float install_kb);

// The message lines under "You are about to install ...": how much space the drive has, then
// whether the install fits. Returns false and leaves the lines alone when the free space or the
// install size is not known.
bool free_space_lines(float free_kb, float install_kb, ScreenLine& space, ScreenLine& verdict);
