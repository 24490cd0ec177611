// The gallery program draws its frames under a private X server and writes 1024 x 768 PNGs: the
// artwork page, with a second path the widget page, and with --screens one picture per state of
// the installer's screens, each full-size, not blank and unlike the others.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/files.h"
#include "support/xvfb.h"

// Checks the gallery program's output by reading the files' bytes directly, with zlib as the only
// library. The first test runs the program under the shared Xvfb server with two output paths. It
// checks the PNG signature and IHDR header of both pictures, and that running with no path fails.
// read_picture inflates a whole PNG and reduces it to a PngPicture: its size, its count of
// distinct RGBA values and the share of the most frequent one, or a problem string. The second
// test runs --screens into a fresh folder, checks each expected file through read_picture, rejects
// byte-identical duplicates and requires the folder to hold exactly those files.
TEST(Gallery, WritesThePngOfTheWindow) {
  // The gallery child draws on this one server for the whole test program, so nothing is run if it
  // did not start.
  XvfbServer& server = program_xvfb();
  ASSERT_TRUE(server.running());
  const test_support::TempDir dir("velmora-gallery");
  ASSERT_TRUE(dir.ok());
  const std::string png = dir / "gallery.png", widgets_png = dir / "widgets.png";
  // The binary comes from the build folder macro; stdout is discarded because only the exit status
  // and the written files are checked.
  const std::string command = std::string(VELMORA_BUILD_DIR) + "/velmora-gallery " + png + " " +
                              widgets_png + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string widgets_file = test_support::read_file(widgets_png);
  // 24 bytes covers the 8-byte signature, the IHDR length and type, and the width and height
  // fields compared next.
  ASSERT_GT(widgets_file.size(), 24u) << "the widget page is written";
  // Bytes 16 to 23 are the IHDR width and height, four bytes each, big-endian; comparing them as
  // one 8-byte string checks both at once.
  EXPECT_EQ(widgets_file.substr(16, 8),
            std::string("\0\0\x04\0\0\0\x03\0", 8))
      << "the widget page is 1024 x 768 too";

  const std::string file = test_support::read_file(png);
  const std::vector<unsigned char> bytes(file.begin(), file.end());
  // 33 bytes is the signature (8) plus a whole IHDR chunk: length 4, type 4, 13 data bytes and a
  // 4-byte CRC, so every index read below is in range.
  ASSERT_GT(bytes.size(), 33u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
  // Reads the four bytes starting at offset at as one big-endian integer, the byte order PNG uses.
  auto u32 = [&bytes](std::size_t at) {
    return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
  };
  // The first chunk starts right after the signature: its length takes bytes 8 to 11 and its type
  // bytes 12 to 15.
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
  EXPECT_EQ(u32(16), 1024);
  EXPECT_EQ(u32(20), 768);
  EXPECT_EQ(bytes[24], 8);  // bit depth
  EXPECT_EQ(bytes[25], 6);  // RGBA

  // Run with no argument at all, the program must exit non-zero; stderr is silenced because the
  // message is not checked.
  EXPECT_NE(std::system((std::string(VELMORA_BUILD_DIR) + "/velmora-gallery 2>/dev/null").c_str()), 0)
      << "the output path is required";
}

// What the screens test reads back from a picture.
struct PngPicture {
  std::string problem;  // empty when the file is a PNG the gallery writes
  // These are set from IHDR before the depth and pixel checks, so a picture returned with a later
  // problem still carries the size it declared.
  std::uint32_t width = 0, height = 0;
  std::size_t colours = 0;       // distinct RGBA values
  // Starts at 1, the value for a single-colour picture, so a picture returned before its pixels
  // are counted would also fail the share check.
  double commonest_share = 1;    // of all pixels, taken by the most frequent value
};

// Reads a PNG as the gallery writes it: 8-bit RGBA, one IDAT stream, no row filters.
PngPicture read_picture(const std::string& file) {
  PngPicture picture;
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The file must hold the signature and a complete IHDR chunk (8 + 25 = 33 bytes), and IHDR must
  // come first, because width, height, depth and colour type are read at fixed offsets.
  if (file.size() < 33 || file.compare(0, 8, reinterpret_cast<const char*>(signature), 8) != 0 ||
      file.compare(12, 4, "IHDR") != 0) {
    picture.problem = "not a PNG";
    return picture;
  }
  // Builds a uint32_t byte by byte, casting each char to unsigned char first so bytes above 127 do
  // not sign-extend.
  auto u32 = [&file](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(file[at + i]);
    return v;
  };
  picture.width = u32(16);
  picture.height = u32(20);
  // Byte 24 is the bit depth and byte 25 the colour type; 8 and 6 mean four bytes per pixel, which
  // the row size below relies on.
  if (file[24] != 8 || file[25] != 6) {
    picture.problem = "not 8-bit RGBA";
    return picture;
  }
  std::string packed;
  // Walks the chunks from just after the signature. Each chunk is a 4-byte length, a 4-byte type,
  // its data and a 4-byte CRC, hence the step of 12 plus length. IDAT data is joined because one
  // zlib stream may be split over several IDAT chunks; CRCs are not checked.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = u32(at);
    if (file.compare(at + 4, 4, "IDAT") == 0) packed += file.substr(at + 8, length);
    at += 12 + std::size_t(length);
  }
  // Each row is one filter-type byte followed by 4 bytes per pixel, so 1024 pixels give 4097 bytes
  // a row and 768 rows give 3,146,496 raw bytes.
  const std::size_t row_bytes = std::size_t(picture.width) * 4 + 1;
  std::vector<unsigned char> raw(row_bytes * picture.height);
  uLongf raw_size = raw.size();
  // uncompress needs the output room up front and writes back how much it produced. Data too long
  // for the declared size makes it fail with Z_BUF_ERROR, and data too short is caught by the size
  // comparison.
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK ||
      raw_size != raw.size()) {
    picture.problem = "pixel data does not inflate to the picture's size";
    return picture;
  }
  std::unordered_map<std::uint32_t, std::size_t> counts;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const unsigned char* row = &raw[y * row_bytes];
    // Filter type 0 stores the bytes as they are; any other filter would make the raw bytes differ
    // from the pixels and spoil the colour count.
    if (row[0] != 0) {
      picture.problem = "a row uses a filter";
      return picture;
    }
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const unsigned char* p = row + 1 + x * 4;
      // Packs R, G, B and A into one 32-bit key, red in the top byte, so each distinct RGBA value
      // gets exactly one counter.
      ++counts[(std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]];
    }
  }
  std::size_t commonest = 0;
  for (const auto& entry : counts) commonest = std::max(commonest, entry.second);
  picture.colours = counts.size();
  // For example, a 1024 x 768 picture whose background covers 700,000 of its 786,432 pixels gets a
  // share of about 0.89.
  picture.commonest_share = double(commonest) / (double(picture.width) * picture.height);
  return picture;
}

// The names list is the full set of expected states, and the folder count at the end fails the
// test for any file written beyond them.
TEST(Gallery, ScreensWritesEveryStateAsItsOwnFullPicture) {
  ASSERT_TRUE(program_xvfb().running());
  const test_support::TempDir dir("velmora-gallery-screens");
  ASSERT_TRUE(dir.ok());
  const std::string folder = dir / "screens";
  const std::string command =
      std::string(VELMORA_BUILD_DIR) + "/velmora-gallery --screens " + folder + " >/dev/null";
  // The screens folder does not exist yet inside the temporary folder, so a zero status with
  // readable pictures means the program created it and wrote there.
  ASSERT_EQ(std::system(command.c_str()), 0);

  const char* const names[] = {
      "startup-plugins.png",         "startup-application.png",
      "main-looking-for-servers.png", "main-no-servers.png",
      "main-checking-37.png",        "scan-reading.png",
      "scan-examining.png",          "main-no-release.png",
      "main-planned.png",            "main-too-little-space.png",
      "main-nothing-to-install.png", "main-installing.png",
      "main-trouble.png",            "main-ended-error.png",
      "main-ended-complete.png",     "terms.png",
      "terms-scrolled.png",          "modified-install.png",
      "modified-delete.png",         "alert.png",
      "alert-fatal.png",             "chooser.png",
  };
  // Keyed by the whole file content, so two states drawn to identical bytes collide, and the later
  // one can name the earlier.
  std::map<std::string, std::string> first_with_content;
  for (const char* name : names) {
    const std::string file = test_support::read_file(folder + "/" + name);
    const PngPicture picture = read_picture(file);
    ASSERT_EQ(picture.problem, "") << name;
    EXPECT_EQ(picture.width, 1024u) << name;
    EXPECT_EQ(picture.height, 768u) << name;
    // A cleared window is one colour; every screen has text, panels and pictures on it.
    EXPECT_GT(picture.colours, 64u) << name;
    // Besides the colour count, no single colour may cover 90% of the 786,432 pixels, so 707,789
    // pixels of one colour already fail.
    EXPECT_LT(picture.commonest_share, 0.9) << name;
    // emplace inserts nothing when the same content is already present and returns that entry,
    // whose value is the first name with those bytes.
    const auto [earlier, added] = first_with_content.emplace(file, name);
    EXPECT_TRUE(added) << name << " is the same picture as " << earlier->second;
  }
  // Counts every entry in the folder against the 22 names above; std::ssize gives a signed count
  // to match the type of distance.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            std::ssize(names))
      << "every picture written is checked here";

  // --screens with no folder after it must make the program exit non-zero.
  EXPECT_NE(std::system((std::string(VELMORA_BUILD_DIR) + "/velmora-gallery --screens 2>/dev/null").c_str()), 0)
      << "--screens needs its folder";
}
