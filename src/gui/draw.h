// The 2D drawing layer: with the frame record it keeps (gui/draw_record.h), the only code that
// talks to OpenGL for the user interface. Primitives take layout coordinates (origin bottom left,
// y up) and colour numbers; the layout origin that centres the current screen in the window is
// added to every position. They are recorded with the GL state chosen for them and drawn when the
// frame ends, only where the frame changed when that can be done. A small cache of GL enable state
// keeps the hundreds of primitives per frame from re-issuing enables. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/draw_record.h"

// Values of set_gl_state's last four arguments, from one numbering so they cannot be confused.
enum GlStateValue : int {
  lighting_on = 2,
  lighting_off = 3,
  blend_none = 4,       // blending and alpha test off
  blend_alpha = 5,      // blending on, alpha test off
  alpha_test = 6,       // blending off, alpha test on
  blend_and_test = 7,   // both on
  depth_on = 8,
  depth_off = 9,
  depth_write_on = 10,
  depth_write_off = 11,
};

struct GlStateCache {
  bool filled = false;  // read from the GL on the first set_gl_state
  int fog_off = 1;
  int texture_units = 0;
  int lighting = lighting_off;
  int mode = blend_none;
  int depth_test = depth_off;
  int depth_write = depth_write_off;
};

struct DrawContext {
  float ox = 0, oy = 0;  // layout origin in window pixels
  float window_left = 0, window_bottom = 0, window_right = 1024, window_top = 768;
  float scale = 1.0f;
  GlStateCache cache;
  bool state_cache_enabled = true;  // off only to measure what the cache saves
  long gl_state_changes = 0;        // enables, disables and depth-mask calls sent, for measurements
  // The colour and scissor the next primitive is recorded with.
  float colour[4] = {1, 1, 1, 1};
  bool scissor_on = false;
  PixelBox scissor;
  DrawRecorder record;  // the frame being recorded and the one shown
  std::uint64_t pictures_named = 0;  // the last id new_picture_id gave
  // Called by end_frame with "sb1" before and "sb2" after the frame is shown (the frame timer).
  void (*frame_mark)(const char* label) = nullptr;
};

DrawContext& draw_context();

// Records the window's 2D rectangle (0, 0, window width, window height) and sets the scale to 1;
// the next frame is drawn whole.
void init_2d_layout();
// Centres a layout of the given size in the window: ox = max(0, round((window width - w) / 2)),
// likewise oy.
void set_layout_origin(float layout_width, float layout_height);

void set_gl_state(int fog_off, int texture_units, int lighting, int mode, int depth_test,
                  int depth_write);
// Forgets the cached enables; the next set_gl_state reads them from the GL again.
void invalidate_gl_state_cache();

// The colour of the primitives that follow: the colour's RGB with `alpha`, or opaque when alpha is
// above 0.99.
void apply_colour(int colour, float alpha);

// The window's pixels as a box.
PixelBox window_box();

// For a layer that sends its own vertices (the text): begins a primitive with the GL state the
// setters above have chosen; add_vertex (gui/draw_record.h) follows, then end_recorded.
void begin_recorded(PrimitiveKind kind);
void end_recorded();
void fill_rect(int colour, float alpha, float x, float y, float w, float h);
void frame_rect(int colour, float alpha, float x, float y, float w, float h);
void draw_line(int colour, float alpha, float x1, float y1, float x2, float y2);
// Corners bottom-left, top-left, top-right, bottom-right (clockwise, the front-face winding).
void draw_tex_quad(int texture, int colour, float alpha,
                   float x1, float y1, float s1, float t1,
                   float x2, float y2, float s2, float t2,
                   float x3, float y3, float s3, float t3,
                   float x4, float y4, float s4, float t4,
                   int texture_units, int mode);
// An axis-aligned textured rectangle at (x, y) of size (w, h) on one texture unit, with texture
// coordinates s_left .. s_right across and t_bottom .. t_top up.
void draw_tex_rect(int texture, int colour, float alpha, float x, float y, float w, float h,
                   float s_left, float t_bottom, float s_right, float t_top, int mode);
void clear_screen();
void set_scissor(float x, float y, float w, float h);
void clear_scissor();
void set_blend_normal();
void setup_2d();
// Draws the frame's recorded primitives into the back buffer (only where they differ from the
// shown frame when it can) and shows it, between the frame marks.
void end_frame();
// Draws what has been recorded so far at once, for reading the back buffer before the frame ends.
void draw_pending_primitives();

// Draws a picture of the whole window (RGBA rows from the bottom up, as read_window_pixels gives
// them) over it, without blending or texture. A picture drawn frame after frame unchanged gets an
// id from new_picture_id, so that only what is drawn over it is drawn again; 0 is a one-off.
void draw_window_picture(const std::vector<std::uint8_t>& rgba, std::uint64_t picture_id = 0);
std::uint64_t new_picture_id();
