// Finding, clicking and reading back a running program's window (see program_window.h).
#include "program_window.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <time.h>

#include <cmath>
#include <cstring>

#include "../artgen/png.h"

namespace drive {

namespace {

// Byte position and width of a visual's colour channel from its mask.
int channel(unsigned long mask, unsigned long pixel) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  const unsigned long value = (pixel >> shift) & mask;
  return int(value * 255 / mask);
}

// The mapped top-level window titled `title`, searched one level below the root (the program's
// window, or the frame a window manager puts around it).
Window find_titled(Display* display, Window parent, const char* title, int depth) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
    if (!found && depth > 0) found = find_titled(display, children[i], title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

// Errors while the window goes away (a grab racing its destruction) are expected; they must not
// end the driving program.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

ProgramWindow::ProgramWindow(const char* display_name) {
  display_ = XOpenDisplay(display_name);
  XSetErrorHandler(ignore_x_error);
}

ProgramWindow::~ProgramWindow() {
  if (display_) XCloseDisplay(display_);
}

void ProgramWindow::pause(double seconds) {
  timespec t{time_t(seconds), long(std::fmod(seconds, 1.0) * 1e9)};
  nanosleep(&t, nullptr);
}

bool ProgramWindow::find(const char* title, double seconds) {
  if (!display_) return false;
  for (double waited = 0; waited < seconds; waited += poll_seconds) {
    window_ = find_titled(display_, DefaultRootWindow(display_), title, 1);
    if (window_) return true;
    pause(poll_seconds);
  }
  return false;
}

bool ProgramWindow::present() {
  XWindowAttributes attributes;
  return display_ && window_ && XGetWindowAttributes(display_, window_, &attributes) &&
         attributes.map_state == IsViewable;
}

void ProgramWindow::to_window(Layout layout, float x, float y, int& wx, int& wy) {
  XWindowAttributes a{};
  XGetWindowAttributes(display_, window_, &a);
  // The program centres a top window's layout in its window, on whole pixels.
  const float ox = std::max(0.0f, std::round((a.width - layout.width) / 2.0f));
  const float oy = std::max(0.0f, std::round((a.height - layout.height) / 2.0f));
  wx = int(x + ox);
  wy = a.height - int(y + oy);
}

void ProgramWindow::move_pointer(Layout layout, float x, float y) {
  int wx = 0, wy = 0, root_x = 0, root_y = 0;
  Window child = 0;
  to_window(layout, x, y, wx, wy);
  XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), wx, wy, &root_x, &root_y,
                        &child);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
  XSync(display_, False);
}

void ProgramWindow::click(Layout layout, float x, float y, int clicks) {
  move_pointer(layout, x, y);
  // The program reads the pointer's position in one frame and the press in a later one at the
  // earliest; a short pause keeps a real user's order of events.
  pause(0.05);
  for (int i = 0; i < clicks; ++i) {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    pause(0.03);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    pause(0.03);
  }
}

Image ProgramWindow::grab(Layout layout, Rect r) {
  Image image;
  if (!present()) return image;
  int left = 0, top = 0;
  to_window(layout, float(r.x), float(r.y + r.h), left, top);
  XImage* x = XGetImage(display_, window_, left, top, unsigned(r.w), unsigned(r.h), AllPlanes,
                        ZPixmap);
  if (!x) return image;
  image.width = r.w;
  image.height = r.h;
  image.rgb.reserve(std::size_t(r.w) * r.h * 3);
  for (int y = 0; y < r.h; ++y)
    for (int col = 0; col < r.w; ++col) {
      const unsigned long pixel = XGetPixel(x, col, y);
      image.rgb.push_back(std::uint8_t(channel(x->red_mask, pixel)));
      image.rgb.push_back(std::uint8_t(channel(x->green_mask, pixel)));
      image.rgb.push_back(std::uint8_t(channel(x->blue_mask, pixel)));
    }
  XDestroyImage(x);
  return image;
}

Image ProgramWindow::grab_window() {
  XWindowAttributes a{};
  if (!present() || !XGetWindowAttributes(display_, window_, &a)) return {};
  return grab(Layout{a.width, a.height}, Rect{0, 0, a.width, a.height});
}

bool ProgramWindow::wait_for_change(Layout layout, Rect r, const Image& before, double seconds) {
  return wait_for(layout, r, seconds, [&](const Image& now) { return !now.rgb.empty() && !(now == before); });
}

bool ProgramWindow::wait_until_still(Layout layout, Rect r, double still_seconds, double seconds) {
  Image last = grab(layout, r);
  double still = 0;
  for (double waited = 0; waited < seconds; waited += poll_seconds) {
    pause(poll_seconds);
    Image now = grab(layout, r);
    if (now == last && !now.rgb.empty()) {
      still += poll_seconds;
      if (still >= still_seconds) return true;
    } else {
      still = 0;
      last = std::move(now);
    }
  }
  return false;
}

ColourShares colour_shares(const Image& image) {
  ColourShares shares;
  const std::size_t pixels = image.rgb.size() / 3;
  if (pixels == 0) return shares;
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    const int r = image.rgb[i], g = image.rgb[i + 1], b = image.rgb[i + 2];
    shares.red += r > g + 40 && r > b + 40;
    shares.green += g > r + 30 && g > b + 30;
  }
  shares.red /= double(pixels);
  shares.green /= double(pixels);
  return shares;
}

bool write_png(const std::string& path, const Image& image) {
  // The PNG writer takes RGBA rows bottom first.
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t(image.width) * image.height * 4);
  for (int y = image.height - 1; y >= 0; --y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.at(x, y);
      rgba.insert(rgba.end(), {p[0], p[1], p[2], 255});
    }
  return artgen::write_png(path, rgba, image.width, image.width, image.height);
}

}  // namespace drive
