// The frame's primitives as the screen asked for them, kept rather than sent to GL at once, so
// that the end of the frame can draw again only where the window would change. Most frames of an
// immediate-mode screen repeat the last one almost everywhere (a progress bar and a few lines of
// text move while an install runs), and with a software GL every pixel of the full-window
// background costs as much as the rest of the frame put together.
//
// A primitive is a run of vertices (quads, a line loop or lines) or a whole-window picture, with
// the GL state it is drawn with and the window pixels it can touch. At the end of a frame the new
// record is compared with the one the window shows, primitive by primitive in drawing order; the
// boxes of those that differ are merged into a few, and every primitive that touches a box is
// drawn again with the scissor on that box. That gives exactly the pixels of a whole redraw as
// long as the back buffer still holds the last frame and each frame begins with a primitive that
// covers the window opaquely; otherwise the frame is drawn whole.
//
// [SECTION] records   [SECTION] changes   [SECTION] drawing
#pragma once

#include <cstdint>
#include <vector>

// Window pixels from (left, bottom) up to (right, top), both exclusive.
struct PixelBox {
  int left = 0, bottom = 0, right = 0, top = 0;
  bool empty() const { return right <= left || top <= bottom; }
  long area() const { return empty() ? 0 : long(right - left) * long(top - bottom); }
};
PixelBox intersect(const PixelBox& a, const PixelBox& b);
PixelBox bounding(const PixelBox& a, const PixelBox& b);

// The GL state a primitive is drawn with: what the 2D layer's state setters had chosen when it
// was recorded.
struct PrimitiveState {
  bool blend = false;       // source-alpha blending
  bool alpha_test = false;  // alpha above 0 passes
  bool textured = false;    // 2D texturing on unit 0
  bool scissored = false;
  int texture = 0;          // GL name bound on unit 0 when textured
  int texture_env = 0;      // GL texture environment mode when textured
  float colour[4] = {1, 1, 1, 1};
  PixelBox scissor;         // when scissored
};

enum class PrimitiveKind : std::uint8_t {
  quads,      // GL_QUADS
  line_loop,  // GL_LINE_LOOP
  lines,      // GL_LINES
  picture,    // a whole-window RGBA picture, drawn with glDrawPixels
};

struct DrawVertex {
  float x, y, s, t;  // window pixels and texture coordinates
};

struct Primitive {
  PrimitiveKind kind = PrimitiveKind::quads;
  PrimitiveState state;
  std::uint32_t first = 0, count = 0;     // its vertices in the record's pool
  const std::uint8_t* picture = nullptr;  // the picture's rows, bottom first
  std::uint64_t picture_id = 0;           // the same id, the same pixels; 0 for a one-off
  PixelBox box;                           // the pixels it can touch
};

// [SECTION] records -------------------------------------------------------------------------------
struct FrameRecord {
  std::vector<Primitive> primitives;
  std::vector<DrawVertex> vertices;
  long texture_uploads = 0;  // the texture manager's upload count when the frame was drawn
  void clear() {
    primitives.clear();
    vertices.clear();
  }
};

struct DrawRecorder {
  FrameRecord pending;  // recorded since the last frame was drawn
  FrameRecord shown;    // what the back buffer holds, when `shown_valid`
  // The back buffer holds exactly `shown` drawn over nothing else: only then can the next frame
  // be drawn where it changed only.
  bool shown_valid = false;
  bool changes_only = true;  // off only to measure or compare with whole frames
  // Measurements of the last drawn frame.
  long pixels_redrawn = 0;  // area of the boxes drawn again (the window's area when drawn whole)
  int boxes_redrawn = 0;    // 0 when nothing changed; 1 when drawn whole
};

// The drawing context's recorder (gui/draw.h).
DrawRecorder& draw_recorder();

// Starts a primitive of `kind` drawn with `state`; vertices follow, then end_primitive. `window`
// is the window's box (what an unscissored primitive can touch).
void begin_primitive(PrimitiveKind kind, const PrimitiveState& state);
void add_vertex(float x, float y, float s = 0, float t = 0);
void end_primitive(const PixelBox& window);
// A whole-window picture; `rgba` must stay unchanged until the frame has been drawn. Drawn again
// with the same nonzero `picture_id` it counts as unchanged.
void record_picture(const std::uint8_t* rgba, std::uint64_t picture_id, const PrimitiveState& state,
                    const PixelBox& window);

// [SECTION] changes -------------------------------------------------------------------------------
// The boxes of the window where `after` would draw other pixels than `before` did, merged into at
// most `max_boxes`. Empty when the records draw the same. A picture is unchanged only when the same
// one is drawn again under the same nonzero id.
std::vector<PixelBox> changed_boxes(const FrameRecord& before, const FrameRecord& after,
                                    int max_boxes = 6);

// Whether the record's first primitive covers the whole window opaquely, so that nothing the back
// buffer held before shows through the frame.
bool covers_window_first(const FrameRecord& record, const PixelBox& window);

// [SECTION] drawing -------------------------------------------------------------------------------
// Draws the pending record into the back buffer: only where it changed when the back buffer still
// holds the shown frame and both frames cover the window first, else whole. The pending record
// becomes the shown one. `window` is the window's box.
void draw_pending_record(const PixelBox& window);

// Draws whatever is pending whole, at once (for reading the back buffer in the middle of a frame);
// the next frame is then drawn whole.
void draw_pending_now(const PixelBox& window);

// Tells the recorder whether the back buffer kept its contents when the last frame was shown.
void set_back_buffer_kept(bool kept);
