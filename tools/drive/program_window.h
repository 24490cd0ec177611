// Driving a running velmora-installer from outside, as a user would: find its window on an X
// display, click at layout coordinates of whatever top window it shows (injected with
// XTest, so the program sees real input), and read back what its window shows (XGetImage), to
// wait for a screen to appear or settle and to save screenshots. Used by the end-to-end tests and
// by the demo's window form.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace drive {

// The size of a top window's layout; it is centred in the program's window.
struct Layout {
  int width, height;
};
constexpr Layout main_layout{1024, 768};
constexpr Layout terms_layout{500, 300};
constexpr Layout modified_layout{700, 146};
constexpr Layout chooser_layout{561, 474};

// A rectangle in layout units: left, bottom, width, height (y up from the layout's bottom).
struct Rect {
  int x, y, w, h;
};

// Pixels read back from the window, top row first, 3 bytes (R, G, B) each.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool operator==(const Image& other) const = default;
  const std::uint8_t* at(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

class ProgramWindow {
 public:
  // Opens the display (nullptr: $DISPLAY); check ok() before use.
  explicit ProgramWindow(const char* display_name = nullptr);
  ~ProgramWindow();
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Waits up to `seconds` for a mapped top-level window titled `title`; false when none came.
  bool find(const char* title, double seconds);
  // Whether the window found is still there and mapped.
  bool present();

  // The pointer to layout point (x, y) of `layout`, then a press and release of button 1 (twice
  // for a double click).
  void click(Layout layout, float x, float y, int clicks = 1);

  // What the window shows in `r` of `layout`; an empty image when it cannot be read.
  Image grab(Layout layout, Rect r);
  // The whole window.
  Image grab_window();

  // Waits up to `seconds` until `r` of `layout` differs from `before`; false on time-out.
  bool wait_for_change(Layout layout, Rect r, const Image& before, double seconds);
  // Waits up to `seconds` until `r` of `layout` has stayed the same for `still_seconds`.
  bool wait_until_still(Layout layout, Rect r, double still_seconds, double seconds);
  // Waits up to `seconds` until `test` holds for the image of `r`.
  template <typename Test>
  bool wait_for(Layout layout, Rect r, double seconds, Test test) {
    for (double waited = 0; waited < seconds; waited += poll_seconds) {
      if (test(grab(layout, r))) return true;
      pause(poll_seconds);
    }
    return false;
  }

  static void pause(double seconds);
  static constexpr double poll_seconds = 0.05;

 private:
  // The pointer to layout point (x, y) of `layout`.
  void move_pointer(Layout layout, float x, float y);
  // Window coordinates of layout point (x, y); y measured down from the window's top.
  void to_window(Layout layout, float x, float y, int& wx, int& wy);

  Display* display_ = nullptr;
  Window window_ = 0;
};

// How an image's pixels lean: the share of clearly red pixels and of clearly green ones (a
// disabled button's pink counts as red).
struct ColourShares {
  double red = 0, green = 0;
};
ColourShares colour_shares(const Image& image);

// Writes `image` as a PNG; false when it cannot be written.
bool write_png(const std::string& path, const Image& image);

}  // namespace drive
