// The gallery program draws its frames under a private X server and writes 1024 x 768 PNGs: the
// artwork page, with a second path the widget page, and with --screens the dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/xvfb.h"

TEST(Gallery, WritesThePngOfTheWindow) {
  XvfbServer& server = program_xvfb();
  ASSERT_TRUE(server.running());
  const test_support::TempDir dir("velmora-gallery");
  ASSERT_TRUE(dir.ok());
  const std::string png = dir / "gallery.png", widgets_png = dir / "widgets.png";
  const std::string command = std::string(VELMORA_BUILD_DIR) + "/velmora-gallery " + png + " " +
                              widgets_png + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string widgets_file = test_support::read_file(widgets_png);
  ASSERT_GT(widgets_file.size(), 24u) << "the widget page is written";
  EXPECT_EQ(widgets_file.substr(16, 8),
            std::string("\0\0\x04\0\0\0\x03\0", 8))
      << "the widget page is 1024 x 768 too";

  const std::string file = test_support::read_file(png);
  const std::vector<unsigned char> bytes(file.begin(), file.end());
  ASSERT_GT(bytes.size(), 33u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
  auto u32 = [&bytes](std::size_t at) {
    return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
  };
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
  EXPECT_EQ(u32(16), 1024);
  EXPECT_EQ(u32(20), 768);
  EXPECT_EQ(bytes[24], 8);  // bit depth
  EXPECT_EQ(bytes[25], 6);  // RGBA

  EXPECT_NE(std::system((std::string(VELMORA_BUILD_DIR) + "/velmora-gallery 2>/dev/null").c_str()), 0)
      << "the output path is required";
}

TEST(Gallery, ScreensWritesEachDialogAsItsOwnPicture) {
  ASSERT_TRUE(program_xvfb().running());
  const test_support::TempDir dir("velmora-gallery-screens");
  ASSERT_TRUE(dir.ok());
  const std::string folder = dir / "screens";
  const std::string command =
      std::string(VELMORA_BUILD_DIR) + "/velmora-gallery --screens " + folder + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> files;
  for (const char* name :
       {"terms.png", "terms-scrolled.png", "modified-install.png", "modified-delete.png"}) {
    files.push_back(test_support::read_file(folder + "/" + name));
    ASSERT_GT(files.back().size(), 24u) << name;
    EXPECT_EQ(files.back().substr(16, 8), std::string("\0\0\x04\0\0\0\x03\0", 8)) << name;
    // A window with nothing drawn compresses to a few kilobytes.
    EXPECT_GT(files.back().size(), 8000u) << name << " shows a dialog";
  }
  for (std::size_t i = 1; i < files.size(); ++i)
    EXPECT_NE(files[i], files[i - 1]) << "each picture shows its own state";
}
