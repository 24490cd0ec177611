// The desktop icon of velmora-installer: a rounded sky tile with a distant ridge, an aircraft
// climbing across it with its contrails, and a green badge with a downward arrow for "install".
// Drawn on a 256-unit design grid scaled to the size asked for, so every size is drawn afresh
// rather than shrunk from a larger picture.
#include <cmath>
#include <vector>

#include "artwork.h"

namespace artgen {

namespace {

constexpr float grid = 256.0f;
constexpr float tile_x0 = 10, tile_y0 = 12, tile_x1 = 246, tile_y1 = 248, tile_radius = 46;

float tile_distance(float x, float y, float k) {
  return sd_round_rect(x, y, tile_x0 * k, tile_y0 * k, tile_x1 * k, tile_y1 * k, tile_radius * k);
}

// Height of the distant ridge at design x: a few gentle overlapping swells.
float ridge_height(float x) {
  return 74 + 9 * std::sin(x * 0.031f + 0.6f) + 6 * std::sin(x * 0.083f + 2.1f) +
         3 * std::sin(x * 0.19f + 0.4f);
}

void paint_tile(Canvas& c, float k) {
  const int size = c.width();
  // A soft shadow under the tile, then the sky.
  c.fill_sdf(0, 0, size, size,
             [=](float x, float y) { return tile_distance(x, y + 3 * k, k); },
             [](float, float) { return rgb(0x000000, 0.35f); }, 6 * k);
  c.fill_sdf(0, 0, size, size, [=](float x, float y) { return tile_distance(x, y, k); },
             vertical_gradient(tile_y0 * k, tile_y1 * k, rgb(0x2c6aab), rgb(0x9dd0f2)));
  // The ridge, kept inside the tile: the larger of the two distances is their intersection.
  c.fill_sdf(0, 0, size, size,
             [=](float x, float y) {
               return std::max(tile_distance(x, y, k), y - ridge_height(x / k) * k);
             },
             vertical_gradient(tile_y0 * k, 90 * k, rgb(0x2f5a4a), rgb(0x6f9a86)));
  // A thin light rim along the top edge of the tile.
  c.stroke_round_rect(tile_x0 * k, tile_y0 * k, tile_x1 * k, tile_y1 * k, tile_radius * k,
                      std::max(1.0f, 2 * k), rgb(0xffffff, 0.25f));
}

void paint_aircraft(Canvas& c, float k) {
  const float cx = 118 * k, cy = 150 * k, scale = 1.2f * k;
  const float heading = 38 * 3.14159265f / 180;  // nose direction, counter-clockwise from +x
  const float hc = std::cos(heading), hs = std::sin(heading);
  auto place = [&](float along, float across) {
    return Vec2{cx + (along * hc - across * hs) * scale, cy + (along * hs + across * hc) * scale};
  };
  auto shape = [&](std::initializer_list<std::pair<float, float>> points) {
    std::vector<Vec2> out;
    for (auto [along, across] : points) out.push_back(place(along, across));
    return out;
  };
  // Contrails from the two engines, fading toward the tile's lower left.
  for (float side : {-1.0f, 1.0f}) {
    const Vec2 start = place(-10, side * 26);
    const Vec2 end = place(-95, side * 30);
    const float width = std::max(1.0f, 3.5f * k);
    c.fill_sdf(0, 0, c.width(), c.height(),
               [=](float x, float y) {
                 return std::max(sd_segment(x, y, start.x, start.y, end.x, end.y) - width * 0.5f,
                                 tile_distance(x, y, k));
               },
               [=](float x, float y) {
                 const float along = std::hypot(x - start.x, y - start.y) /
                                     std::hypot(end.x - start.x, end.y - start.y);
                 return rgb(0xffffff, 0.7f * (1 - clamp01(along)));
               });
  }
  const Colour shade = rgb(0x8796a8), body = rgb(0xf2f5f8);
  c.fill_polygon(shape({{8, 0}, {-22, 68}, {-32, 68}, {-14, 0}, {-32, -68}, {-22, -68}}), shade);
  c.fill_polygon(shape({{6, 0}, {-22, 65}, {-29, 65}, {-12, 0}, {-29, -65}, {-22, -65}}), body);
  c.fill_polygon(shape({{-52, 0}, {-64, 24}, {-70, 24}, {-64, 0}, {-70, -24}, {-64, -24}}), body);
  c.fill_polygon(shape({{46, 0}, {40, 6}, {20, 7}, {-50, 6}, {-70, 2}, {-72, 0}, {-70, -2},
                        {-50, -6}, {20, -7}, {40, -6}}),
                 body);
}

void paint_install_badge(Canvas& c, float k) {
  const float bx = 188 * k, by = 70 * k, radius = 50 * k;
  c.fill_circle(bx, by - 3 * k, radius + 1 * k, rgb(0x000000, 0.3f));
  c.fill_circle(bx, by, radius, rgb(0xffffff));
  c.fill_circle(bx, by, radius - std::max(1.5f, 5 * k),
                vertical_gradient(by - radius, by + radius, rgb(0x23863f), rgb(0x62cc74)));
  // The arrow: a shaft and a head pointing down into a tray.
  const Colour ink = rgb(0xffffff);
  c.fill_polygon({{bx - 9 * k, by + 30 * k}, {bx + 9 * k, by + 30 * k}, {bx + 9 * k, by + 2 * k},
                  {bx + 24 * k, by + 2 * k}, {bx, by - 22 * k}, {bx - 24 * k, by + 2 * k},
                  {bx - 9 * k, by + 2 * k}},
                 ink);
  c.fill_rect(bx - 26 * k, by - 33 * k, bx + 26 * k, by - 26 * k, ink);
}

}  // namespace

Canvas paint_icon(int size) {
  Canvas c(size, size);
  const float k = static_cast<float>(size) / grid;
  paint_tile(c, k);
  paint_aircraft(c, k);
  paint_install_badge(c, k);
  return c;
}

}  // namespace artgen
