// What the gallery's pages share: reading the window back, catching the frame a drawing routine
// swaps on its own, writing PNGs, and a private scratch folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// RGBA pixels of the window's back buffer, bottom row first.
std::vector<std::uint8_t> read_back_buffer();

// RGBA pixels bottom row first (as read_back_buffer gives them) to an 8-bit RGBA PNG.
bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

// While it lives, every frame ended with end_frame is read back just before its buffer swap, so
// routines that draw and swap a frame themselves (the frame loop, the progress screens) can be
// pictured.
class SwappedFrames {
 public:
  SwappedFrames();
  ~SwappedFrames();
  SwappedFrames(const SwappedFrames&) = delete;
  SwappedFrames& operator=(const SwappedFrames&) = delete;

  int count() const;                             // frames swapped since this was made
  const std::vector<std::uint8_t>& last() const;  // the latest of them
};

// A folder of the gallery's own under /tmp, removed with its contents at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }  // ends in "/"

 private:
  std::string path_;
};
