// Reading the window back, catching swapped frames, writing PNGs, and the gallery's scratch
// folder.
#include "gallery_capture.h"

#include <GL/gl.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/x11/window.h"
#include "gui/draw.h"

// Draws whatever is still queued and calls glFinish before reading, so the copy holds the whole
// frame; the buffer is sized from the window's current width and height, and rows come out bottom
// first as glReadPixels gives them.
std::vector<std::uint8_t> read_back_buffer() {
  const WindowState& w = window_state();
  std::vector<std::uint8_t> pixels(std::size_t(w.window_width) * w.window_height * 4);
  draw_pending_primitives();
  glFinish();
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w.window_width, w.window_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

namespace {

// Big-endian, as PNG stores its integers: 300 (0x12C) becomes the bytes 00 00 01 2C.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so it starts after the length is
  // written.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

// False when rgba is not exactly width * height * 4 bytes, when compression fails, or when the
// file cannot be fully written and closed.
bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (rgba.size() != std::size_t(width) * height * 4) return false;
  std::vector<std::uint8_t> raw;
  raw.reserve(std::size_t(height) * (width * 4 + 1));
  // Taking rows from the last in the buffer to the first turns bottom-first rows into PNG's
  // top-first order; each row gets filter byte 0 ahead of it, so a 2 x 3 image gives 3 * (8 + 1) =
  // 27 bytes.
  for (int y = height - 1; y >= 0; --y) {
    raw.push_back(0);  // no filter
    const std::uint8_t* row = &rgba[std::size_t(y) * width * 4];
    raw.insert(raw.end(), row, row + width * 4);
  }
  // compressBound gives room for the worst case; packed_size is then cut to what compress2 wrote.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  packed.resize(packed_size);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});

  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}

// ---- swapped frames -------------------------------------------------------------------------------

namespace {

// Kept outside the class because the frame_mark hook is a plain function; each SwappedFrames
// constructor resets both.
int swapped_count = 0;
std::vector<std::uint8_t> swapped_last;

void keep_frame_before_swap(const char* mark) {
  // Only the "sb1" mark is read back and counted; other marks are ignored.
  if (std::strcmp(mark, "sb1") != 0) return;
  swapped_last = read_back_buffer();
  ++swapped_count;
}

}  // namespace

SwappedFrames::SwappedFrames() {
  swapped_count = 0;
  swapped_last.clear();
  draw_context().frame_mark = keep_frame_before_swap;
}

SwappedFrames::~SwappedFrames() { draw_context().frame_mark = nullptr; }

int SwappedFrames::count() const { return swapped_count; }

const std::vector<std::uint8_t>& SwappedFrames::last() const { return swapped_last; }

// ---- scratch folder --------------------------------------------------------------------------

ScratchFolder::ScratchFolder() {
  char pattern[] = "/tmp/velmora-gallery-XXXXXX";
  // mkdtemp fills in the Xs in place and creates the folder; on failure path_ stays empty and ok()
  // is false.
  if (mkdtemp(pattern)) path_ = std::string(pattern) + "/";
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}
