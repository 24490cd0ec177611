// The picture button drawn from the installer's artwork.
#include "gui/image_button.h"

#include "gui/colours.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "tex/texture_manager.h"

namespace {

constexpr float artwork_texel = 1.0f / 1024;

struct Tint {
  float r, g, b;
};
constexpr Tint tints[] = {{1, 1, 1}, {0.8f, 1, 0.8f}, {1, 0.8f, 0.8f}};

}  // namespace

bool image_button(float x, float y, float u, float v, float w, float h, bool hover, int tint) {
  // Any tint outside 0 to 2 is drawn as tint_none, so the table is never read past its three rows.
  const Tint& t = tints[(tint >= 0 && tint <= 2) ? tint : 0];
  set_colour(col_button_scratch, t.r, t.g, t.b);
  const InputState& in = input();
  const bool inside =
      in.mouse_x >= x && in.mouse_x <= x + w && in.mouse_y >= y && in.mouse_y <= y + h;
  // v counts up from the artwork's bottom, so lower rows mean subtracting: for h = 30 and v = 200,
  // hovering gives v = 169 and a held button v = 138.
  if (hover && inside) v -= in.held ? 2 * (h + 1) : h + 1;
  draw_tex_rect(t_installer_skin, col_button_scratch, 1, x, y, w, h, u * artwork_texel,
                v * artwork_texel, (u + w) * artwork_texel, (v + h) * artwork_texel, blend_alpha);
  return in.went_down && inside;
}

void draw_globe(float x, float y, int frame) {
  // Frame 10 is column 2 of row 1, so u = 64 * 2 = 128 and v = 66 + 64 = 130.
  image_button(x, y, 64.0f * (frame % 8), 66 + 64.0f * (frame / 8), 64, 64, false, tint_none);
}
