// The 2D drawing layer: layout origin, the cached GL state setter, the colour rule, rectangles,
// lines, textured quads, clearing, scissoring, the 2D projection and showing the frame. The
// primitives are recorded (gui/draw_record.h) and drawn when the frame ends.
//
// [SECTION] context and layout   [SECTION] state cache   [SECTION] primitives   [SECTION] frame
#include "gui/draw.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>

#include "app/x11/gl_caps.h"
#include "app/x11/window.h"
#include "gui/colours.h"
#include "gui/draw_record.h"
#include "tex/texture_manager.h"

// [SECTION] context and layout --------------------------------------------------------------------
DrawContext& draw_context() {
  // A function-local static, so there is one context, built on first use and shared by every
  // caller; the state cache, the recorder, the current colour and the scissor all live in it.
  static DrawContext context;
  return context;
}

// Only the window rectangle and scale are set here; the layout origin ox, oy keeps its value until
// set_layout_origin is called.
void init_2d_layout() {
  DrawContext& d = draw_context();
  const WindowState& w = window_state();
  d.window_left = 0;
  d.window_bottom = 0;
  d.window_right = static_cast<float>(w.window_width);
  d.window_top = static_cast<float>(w.window_height);
  d.scale = 1.0f;
  // A new window's back buffer holds nothing drawn yet.
  set_back_buffer_kept(false);
}

void set_layout_origin(float layout_width, float layout_height) {
  DrawContext& d = draw_context();
  const float window_width = d.window_right - d.window_left;
  const float window_height = d.window_top - d.window_bottom;
  // Example: a window 1280 wide with a layout 1024 wide gives ox = round(256 / 2) = 128; a layout
  // wider than the window gives a negative gap, clamped to 0, so the layout starts at the left
  // edge and runs off the right.
  d.ox = std::max(0.0f, std::round((window_width - layout_width) / 2));
  d.oy = std::max(0.0f, std::round((window_height - layout_height) / 2));
}

// [SECTION] state cache ---------------------------------------------------------------------------
namespace {

// Each call is counted as a change even when GL already had that state; skipping needless calls is
// left to set_gl_state.
void enable(GLenum cap, bool on) {
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
  ++draw_context().gl_state_changes;
}

// At least one unit even when the caps report none, so the unit loops run over unit 0.
int available_texture_units() { return std::max(1, gl_caps().max_texture_units); }

void fill_cache_from_gl(GlStateCache& c) {
  c.fog_off = glIsEnabled(GL_FOG) ? 0 : 1;
  c.texture_units = 0;
  const int units = available_texture_units();
  // Counts the run of enabled units from unit 0 and stops at the first disabled one: units 0 and 1
  // on and 2 off give texture_units = 2, and a unit enabled after the gap is not counted.
  for (int unit = 0; unit < units; ++unit) {
    tex_active_unit(unit);
    if (!glIsEnabled(GL_TEXTURE_2D)) break;
    c.texture_units = unit + 1;
  }
  // Unit 0 is left active, as every set_gl_state branch also leaves it.
  tex_active_unit(0);
  c.lighting = glIsEnabled(GL_LIGHTING) ? lighting_on : lighting_off;
  const bool blend = glIsEnabled(GL_BLEND), test = glIsEnabled(GL_ALPHA_TEST);
  // The two enables are folded into one of the four mode values, the same numbering as
  // set_gl_state's mode argument.
  c.mode = blend ? (test ? blend_and_test : blend_alpha) : (test ? alpha_test : blend_none);
  c.depth_test = glIsEnabled(GL_DEPTH_TEST) ? depth_on : depth_off;
  GLboolean depth_mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
  c.depth_write = depth_mask ? depth_write_on : depth_write_off;
  c.filled = true;
}

bool mode_blends(int mode) { return mode == blend_alpha || mode == blend_and_test; }
bool mode_tests(int mode) { return mode == alpha_test || mode == blend_and_test; }

}  // namespace

void invalidate_gl_state_cache() { draw_context().cache.filled = false; }

void set_gl_state(int fog_off, int texture_units, int lighting, int mode, int depth_test,
                  int depth_write) {
  DrawContext& d = draw_context();
  GlStateCache& c = d.cache;
  if (!c.filled) fill_cache_from_gl(c);
  const bool all = !d.state_cache_enabled;  // without the cache every setting is sent

  if (all || fog_off != c.fog_off) enable(GL_FOG, fog_off == 0);

  // Clamped to the units the GL offers; a negative request still turns all texturing off below.
  int units = std::min(texture_units, available_texture_units());
  if (units <= 0) {
    // Disables from the highest cached unit down to unit 0, and unit 0 alone when the cache says
    // none; a cache of 3 disables units 2, 1 and 0.
    if (all || c.texture_units > 0 || texture_units < 0) {
      for (int unit = std::max(1, c.texture_units) - 1; unit >= 0; --unit) {
        tex_active_unit(unit);
        enable(GL_TEXTURE_2D, false);
      }
      tex_active_unit(0);
    }
    units = 0;
  } else if (all) {
    for (int unit = 0; unit < units; ++unit) {
      tex_active_unit(unit);
      enable(GL_TEXTURE_2D, true);
    }
    for (int unit = units; unit < c.texture_units; ++unit) {
      tex_active_unit(unit);
      enable(GL_TEXTURE_2D, false);
    }
    tex_active_unit(0);
  } else if (units != c.texture_units) {
    for (int unit = c.texture_units; unit < units; ++unit) {
      tex_active_unit(unit);
      enable(GL_TEXTURE_2D, true);
    }
    for (int unit = units; unit < c.texture_units; ++unit) {
      tex_active_unit(unit);
      enable(GL_TEXTURE_2D, false);
    }
    tex_active_unit(0);
  }

  const bool lit = lighting == lighting_on;
  // GL_LIGHT0 follows the same flag as GL_LIGHTING, so lighting always comes with that one light.
  if (all || lit != (c.lighting == lighting_on)) {
    enable(GL_LIGHTING, lit);
    enable(GL_LIGHT0, lit);
  }

  // Blend and alpha test are compared separately, so going from blend_alpha to blend_and_test
  // sends only the alpha-test enable.
  if (all || mode_blends(mode) != mode_blends(c.mode)) enable(GL_BLEND, mode_blends(mode));
  if (all || mode_tests(mode) != mode_tests(c.mode)) enable(GL_ALPHA_TEST, mode_tests(mode));

  const bool depth = depth_test == depth_on;
  if (all || depth != (c.depth_test == depth_on)) enable(GL_DEPTH_TEST, depth);
  const bool writes = depth_write == depth_write_on;
  if (all || writes != (c.depth_write == depth_write_on)) {
    glDepthMask(writes ? GL_TRUE : GL_FALSE);
    ++d.gl_state_changes;
  }

  // The cache keeps the clamped unit count, and any lighting, depth or depth-write value other
  // than the "on" one is stored as off, matching what was sent.
  c.fog_off = fog_off;
  c.texture_units = units;
  c.lighting = lit ? lighting_on : lighting_off;
  c.mode = mode;
  c.depth_test = depth ? depth_on : depth_off;
  c.depth_write = writes ? depth_write_on : depth_write_off;
}

// [SECTION] primitives ----------------------------------------------------------------------------
void apply_colour(int number, float alpha) {
  const Rgb c = colour(number);
  float* current = draw_context().colour;
  current[0] = c.r;
  current[1] = c.g;
  current[2] = c.b;
  // Example: alpha 0.995 becomes exactly 1.0, so covers_window_first sees an opaque colour rather
  // than one just below 1.
  current[3] = alpha <= 0.99f ? alpha : 1.0f;
}

PixelBox window_box() {
  const WindowState& w = window_state();
  return {0, 0, w.window_width, w.window_height};
}

// The state is taken from the cache rather than from GL, because the primitive is drawn only when
// the frame ends, after GL state has moved on.
void begin_recorded(PrimitiveKind kind) {
  DrawContext& d = draw_context();
  const GlStateCache& c = d.cache;
  PrimitiveState s;
  s.blend = mode_blends(c.mode);
  s.alpha_test = mode_tests(c.mode);
  s.textured = c.texture_units > 0;
  // The texture manager's bound name and environment are used when known; a negative entry means
  // unknown, and the value is then read from GL on unit 0.
  if (s.textured) {
    const TextureManager& m = tman();
    GLint value = m.bound_name[0];
    if (value < 0) {
      tex_active_unit(0);
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    }
    s.texture = value;
    if (m.bound_env[0] >= 0) {
      s.texture_env = tex_gl_env_mode(m.bound_env[0]);
    } else {
      tex_active_unit(0);
      glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
      s.texture_env = value;
    }
  }
  std::copy(std::begin(d.colour), std::end(d.colour), s.colour);
  s.scissored = d.scissor_on;
  s.scissor = d.scissor;
  begin_primitive(kind, s);
}

// The primitive's box is clipped to the whole window.
void end_recorded() { end_primitive(window_box()); }

namespace {
// Fog off, no texture units, no lighting, alpha blending, no depth test and no depth writes.
void untextured_state() { set_gl_state(1, 0, lighting_off, blend_alpha, depth_off, depth_write_off); }

// An untextured rectangle's corners in window pixels, in the front-face winding, as `kind`.
void untextured_rect(PrimitiveKind kind, int colour, float alpha, float x, float y, float w,
                     float h) {
  untextured_state();
  apply_colour(colour, alpha);
  begin_recorded(kind);
  // Bottom-left, top-left, top-right, bottom-right: filled as a quad, or traced in that order as a
  // closed outline by a line loop.
  add_vertex(x, y);
  add_vertex(x, y + h);
  add_vertex(x + w, y + h);
  add_vertex(x + w, y);
  end_recorded();
}
}  // namespace

void fill_rect(int colour, float alpha, float x, float y, float w, float h) {
  const DrawContext& d = draw_context();
  untextured_rect(PrimitiveKind::quads, colour, alpha, x + d.ox, y + d.oy, w, h);
}

// The outline runs through pixel centres.
void frame_rect(int colour, float alpha, float x, float y, float w, float h) {
  const DrawContext& d = draw_context();
  // Only the corner is moved by half a pixel, so the outline's right edge lies on pixel centre x +
  // w + 0.5.
  untextured_rect(PrimitiveKind::line_loop, colour, alpha, x + d.ox + 0.5f, y + d.oy + 0.5f, w, h);
}

void draw_line(int colour, float alpha, float x1, float y1, float x2, float y2) {
  const DrawContext& d = draw_context();
  untextured_state();
  apply_colour(colour, alpha);
  begin_recorded(PrimitiveKind::lines);
  add_vertex(x1 + d.ox + 0.5f, y1 + d.oy + 0.5f);
  add_vertex(x2 + d.ox + 0.5f, y2 + d.oy + 0.5f);
  end_recorded();
}

void draw_tex_quad(int texture, int colour, float alpha,
                   float x1, float y1, float s1, float t1,
                   float x2, float y2, float s2, float t2,
                   float x3, float y3, float s3, float t3,
                   float x4, float y4, float s4, float t4,
                   int texture_units, int mode) {
  const DrawContext& d = draw_context();
  // With texture 0 or less nothing is bound, and begin_recorded records whatever unit 0 already
  // has bound.
  if (texture > 0) bind_tex(texture, 0, 0);
  set_gl_state(1, texture_units, lighting_off, mode, depth_off, depth_write_off);
  apply_colour(colour, alpha);
  begin_recorded(PrimitiveKind::quads);
  add_vertex(x1 + d.ox, y1 + d.oy, s1, t1);
  add_vertex(x2 + d.ox, y2 + d.oy, s2, t2);
  add_vertex(x3 + d.ox, y3 + d.oy, s3, t3);
  add_vertex(x4 + d.ox, y4 + d.oy, s4, t4);
  end_recorded();
}

void draw_tex_rect(int texture, int colour, float alpha, float x, float y, float w, float h,
                   float s_left, float t_bottom, float s_right, float t_top, int mode) {
  // Corners in draw_tex_quad's order, each with its matching s, t pair, on one texture unit.
  draw_tex_quad(texture, colour, alpha, x, y, s_left, t_bottom, x, y + h, s_left, t_top, x + w,
                y + h, s_right, t_top, x + w, y, s_right, t_bottom, 1, mode);
}

void clear_screen() {
  const DrawContext& d = draw_context();
  const WindowState& w = window_state();
  // Starts at (-ox, -oy) so that, once the origin is added back, the rectangle covers the window
  // from its corner; recorded first in a frame, this opaque full-window quad lets
  // covers_window_first accept the frame for change-only drawing.
  fill_rect(col_background, 1.0f, -d.ox, -d.oy, static_cast<float>(w.window_width),
            static_cast<float>(w.window_height));
}

void set_scissor(float x, float y, float w, float h) {
  DrawContext& d = draw_context();
  // Casts truncate toward zero; a negative width or height gives a box with no area rather than an
  // inverted one.
  const int left = static_cast<int>(x + d.ox), bottom = static_cast<int>(y + d.oy);
  d.scissor_on = true;
  d.scissor = {left, bottom, left + std::max(0, static_cast<int>(w)),
               bottom + std::max(0, static_cast<int>(h))};
}

void clear_scissor() { draw_context().scissor_on = false; }

// Sent straight to GL: neither recorded with the primitives nor tracked by the state cache.
void set_blend_normal() { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

// [SECTION] frame ---------------------------------------------------------------------------------
void setup_2d() {
  const WindowState& w = window_state();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit per window pixel with the origin at bottom left, the same coordinates the primitives
  // are recorded in.
  glOrtho(0, w.window_width, 0, w.window_height, -1, 1);
  glViewport(0, 0, w.window_width, w.window_height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Pre-increment, so the first id is 1 and 0 keeps its one-off meaning.
std::uint64_t new_picture_id() { return ++draw_context().pictures_named; }

void draw_window_picture(const std::vector<std::uint8_t>& rgba, std::uint64_t picture_id) {
  const WindowState& w = window_state();
  // A picture whose size does not match the window is dropped; an 800 by 600 window needs 800 *
  // 600 * 4 = 1,920,000 bytes.
  if (rgba.empty() || rgba.size() != std::size_t(w.window_width) * w.window_height * 4) return;
  set_gl_state(1, 0, lighting_off, blend_none, depth_off, depth_write_off);
  clear_scissor();
  // Only the pointer is recorded, so the vector must stay alive and unchanged until the frame has
  // been drawn.
  record_picture(rgba.data(), picture_id, PrimitiveState{}, window_box());
}

void draw_pending_primitives() { draw_pending_now(window_box()); }

void end_frame() {
  DrawContext& d = draw_context();
  draw_pending_record(window_box());
  // The current GL colour is left white after the replay.
  glColor4f(1, 1, 1, 1);
  if (d.frame_mark) d.frame_mark("sb1");
  // When show_back_buffer reports the back buffer was not kept, set_back_buffer_kept drops the
  // shown record so the next frame is drawn whole.
  set_back_buffer_kept(show_back_buffer());
  if (d.frame_mark) d.frame_mark("sb2");
}
