// Recording the frame's primitives, finding where two frames differ, and drawing a record whole or
// only where it changed.
//
// [SECTION] boxes   [SECTION] records   [SECTION] changes   [SECTION] drawing
#include "gui/draw_record.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "gui/draw.h"
#include "tex/texture_manager.h"

// [SECTION] boxes ---------------------------------------------------------------------------------
PixelBox intersect(const PixelBox& a, const PixelBox& b) {
  // Boxes that do not overlap give an inverted box; callers detect that with empty().
  return {std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right),
          std::min(a.top, b.top)};
}

// An empty box is skipped so its coordinates cannot stretch the bounds.
PixelBox bounding(const PixelBox& a, const PixelBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
          std::max(a.top, b.top)};
}

// [SECTION] records -------------------------------------------------------------------------------
DrawRecorder& draw_recorder() { return draw_context().record; }

namespace {

// The pixels vertices can reach: their extent rounded outwards, with a pixel to spare for lines
// drawn on pixel centres.
PixelBox vertex_box(const DrawVertex* v, std::uint32_t count) {
  // The bounds start inverted so the first vertex sets all four.
  float left = std::numeric_limits<float>::max(), bottom = left;
  float right = std::numeric_limits<float>::lowest(), top = right;
  for (std::uint32_t i = 0; i < count; ++i) {
    left = std::min(left, v[i].x);
    right = std::max(right, v[i].x);
    bottom = std::min(bottom, v[i].y);
    top = std::max(top, v[i].y);
  }
  // Far outside the window is as good as the window's edge (and keeps the casts in range).
  const auto pixel = [](float f) { return std::clamp(f, -1e6f, 1e6f); };
  // Example: x from 10.5 to 20.5 gives left floor(10.5) - 1 = 9 and right ceil(20.5) + 1 = 22.
  return {int(std::floor(pixel(left))) - 1, int(std::floor(pixel(bottom))) - 1,
          int(std::ceil(pixel(right))) + 1, int(std::ceil(pixel(top))) + 1};
}

PixelBox clip_to_state(PixelBox box, const PrimitiveState& state, const PixelBox& window) {
  box = intersect(box, window);
  if (state.scissored) box = intersect(box, state.scissor);
  return box;
}

}  // namespace

void begin_primitive(PrimitiveKind kind, const PrimitiveState& state) {
  DrawRecorder& r = draw_recorder();
  Primitive p;
  p.kind = kind;
  p.state = state;
  // Vertices are addressed by index into the shared array; end_primitive fills in the count.
  p.first = static_cast<std::uint32_t>(r.pending.vertices.size());
  r.pending.primitives.push_back(p);
}

void add_vertex(float x, float y, float s, float t) {
  draw_recorder().pending.vertices.push_back({x, y, s, t});
}

void end_primitive(const PixelBox& window) {
  DrawRecorder& r = draw_recorder();
  Primitive& p = r.pending.primitives.back();
  // The count is every vertex added since begin_primitive.
  p.count = static_cast<std::uint32_t>(r.pending.vertices.size()) - p.first;
  if (p.count > 0)
    p.box = clip_to_state(vertex_box(&r.pending.vertices[p.first], p.count), p.state, window);
  // What can touch no pixel is left out, in every frame alike.
  if (p.box.empty()) {
    // Truncating to `first` puts the vertex array back where begin_primitive found it.
    r.pending.vertices.resize(p.first);
    r.pending.primitives.pop_back();
  }
}

void record_picture(const std::uint8_t* rgba, std::uint64_t picture_id, const PrimitiveState& state,
                    const PixelBox& window) {
  Primitive p;
  p.kind = PrimitiveKind::picture;
  p.state = state;
  p.picture = rgba;
  p.picture_id = picture_id;
  // A picture spans the whole window, cut only by its scissor.
  p.box = clip_to_state(window, state, window);
  if (!p.box.empty()) draw_recorder().pending.primitives.push_back(p);
}

// [SECTION] changes -------------------------------------------------------------------------------
namespace {

// The texture and its environment are compared only when textured and the scissor only when on;
// the colour is compared bytewise, so values that compare equal as floats but differ in bits count
// as different.
bool same_state(const PrimitiveState& a, const PrimitiveState& b) {
  if (a.blend != b.blend || a.alpha_test != b.alpha_test || a.textured != b.textured ||
      a.scissored != b.scissored)
    return false;
  if (a.textured && (a.texture != b.texture || a.texture_env != b.texture_env)) return false;
  if (std::memcmp(a.colour, b.colour, sizeof a.colour) != 0) return false;
  return !a.scissored || std::memcmp(&a.scissor, &b.scissor, sizeof a.scissor) == 0;
}

bool same_primitive(const FrameRecord& a, const Primitive& p, const FrameRecord& b,
                    const Primitive& q) {
  if (p.kind != q.kind || p.count != q.count || !same_state(p.state, q.state)) return false;
  if (p.kind == PrimitiveKind::picture)
    return p.picture_id != 0 && p.picture_id == q.picture_id && p.picture == q.picture;
  // Positions and texture coordinates are compared bytewise.
  return std::memcmp(&a.vertices[p.first], &b.vertices[q.first], p.count * sizeof(DrawVertex)) == 0;
}

// Two boxes are drawn as one when that costs at most this many pixels more.
constexpr long merge_slack = 64 * 64;

// Merging loops until no box is absorbed, since a grown box may now reach others. Example: two 100
// by 100 boxes side by side join into 200 by 100 = 20,000 pixels, within 10,000 + 10,000 + 4,096.
void add_box(std::vector<PixelBox>& boxes, PixelBox box) {
  if (box.empty()) return;
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const PixelBox both = bounding(boxes[i], box);
      if (both.area() <= boxes[i].area() + box.area() + merge_slack) {
        box = both;
        boxes.erase(boxes.begin() + long(i));
        merged = true;
        break;
      }
    }
  }
  boxes.push_back(box);
}

// Merges the pair whose union grows least until at most `max_boxes` remain.
void limit_boxes(std::vector<PixelBox>& boxes, int max_boxes) {
  // A max_boxes below 1 is treated as 1.
  while (boxes.size() > std::size_t(std::max(1, max_boxes))) {
    std::size_t best_i = 0, best_j = 1;
    long best_growth = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        // Growth is negative for overlapping boxes, so overlapping pairs are merged first.
        const long growth =
            bounding(boxes[i], boxes[j]).area() - boxes[i].area() - boxes[j].area();
        if (growth < best_growth) {
          best_growth = growth;
          best_i = i;
          best_j = j;
        }
      }
    const PixelBox both = bounding(boxes[best_i], boxes[best_j]);
    // best_j is larger than best_i, so erasing it first keeps best_i pointing at the same box.
    boxes.erase(boxes.begin() + long(best_j));
    boxes.erase(boxes.begin() + long(best_i));
    // Goes through add_box, so the merged box may absorb further boxes.
    add_box(boxes, both);
  }
}

}  // namespace

std::vector<PixelBox> changed_boxes(const FrameRecord& before, const FrameRecord& after,
                                    int max_boxes) {
  std::vector<PixelBox> boxes;
  const std::size_t n = std::max(before.primitives.size(), after.primitives.size());
  // Primitives are paired by index, so one inserted or removed early makes every later pair count
  // as changed.
  for (std::size_t i = 0; i < n; ++i) {
    const Primitive* old_one = i < before.primitives.size() ? &before.primitives[i] : nullptr;
    const Primitive* new_one = i < after.primitives.size() ? &after.primitives[i] : nullptr;
    if (old_one && new_one && same_primitive(before, *old_one, after, *new_one)) continue;
    // Both boxes are added: the old one's pixels must be repainted where the primitive left, the
    // new one's where it now draws.
    if (old_one) add_box(boxes, old_one->box);
    if (new_one) add_box(boxes, new_one->box);
  }
  limit_boxes(boxes, max_boxes);
  return boxes;
}

// Change-only drawing repaints only inside boxes and leaves the earlier frame's pixels elsewhere;
// this requires the first primitive to repaint every window pixel opaquely, so nothing old can
// show through inside a box.
bool covers_window_first(const FrameRecord& record, const PixelBox& window) {
  if (record.primitives.empty()) return false;
  const Primitive& p = record.primitives.front();
  const PrimitiveState& s = p.state;
  // Alpha testing can leave pixels unpainted, and blending with a texture or a translucent colour
  // lets old pixels mix in.
  if (s.alpha_test || (s.blend && (s.textured || s.colour[3] < 1.0f))) return false;
  if (intersect(p.box, window).area() != window.area()) return false;
  // A picture is drawn over the whole window and qualifies only without blending.
  if (p.kind == PrimitiveKind::picture) return !s.blend;
  if (p.kind != PrimitiveKind::quads || p.count != 4) return false;
  // An axis-aligned rectangle (each corner once) reaching every edge of the window.
  const DrawVertex* v = &record.vertices[p.first];
  float left = v[0].x, right = v[0].x, bottom = v[0].y, top = v[0].y;
  for (int i = 1; i < 4; ++i) {
    left = std::min(left, v[i].x);
    right = std::max(right, v[i].x);
    bottom = std::min(bottom, v[i].y);
    top = std::max(top, v[i].y);
  }
  // One bit per corner: bit 0 bottom-left, bit 1 bottom-right, bit 2 top-left, bit 3 top-right;
  // 0xF means each corner appears once.
  int corners = 0;
  for (int i = 0; i < 4; ++i) {
    const bool x_edge = v[i].x == left || v[i].x == right;
    const bool y_edge = v[i].y == bottom || v[i].y == top;
    if (!x_edge || !y_edge) return false;
    corners |= 1 << ((v[i].x == right ? 1 : 0) + (v[i].y == top ? 2 : 0));
  }
  return corners == 0xF && left <= float(window.left) && bottom <= float(window.bottom) &&
         right >= float(window.right) && top >= float(window.top);
}

// [SECTION] drawing -------------------------------------------------------------------------------
namespace {

// What the replay has sent to GL so far; -1 where nothing is known yet.
struct ReplayState {
  // -1 matches neither 0 nor 1, so the first set_enabled for each capability always calls GL.
  int blend = -1, alpha_test = -1, textured = -1, scissor_on = -1;
  int texture = -1, texture_env = -1;
  bool scissor_known = false;
  PixelBox scissor;
};

void set_enabled(int& known, GLenum cap, bool on) {
  if (known == int(on)) return;
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
  known = int(on);
}

void apply_state(ReplayState& g, const PrimitiveState& s, const PixelBox* scissor) {
  set_enabled(g.blend, GL_BLEND, s.blend);
  set_enabled(g.alpha_test, GL_ALPHA_TEST, s.alpha_test);
  set_enabled(g.textured, GL_TEXTURE_2D, s.textured);
  if (s.textured && g.texture != s.texture) {
    glBindTexture(GL_TEXTURE_2D, GLuint(s.texture));
    g.texture = s.texture;
  }
  if (s.textured && g.texture_env != s.texture_env) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.texture_env);
    g.texture_env = s.texture_env;
  }
  // The colour is sent for every primitive and not tracked.
  glColor4fv(s.colour);
  set_enabled(g.scissor_on, GL_SCISSOR_TEST, scissor != nullptr);
  if (scissor && (!g.scissor_known || std::memcmp(&g.scissor, scissor, sizeof *scissor) != 0)) {
    // The corner box becomes width and height; an inverted box gives zero size.
    glScissor(scissor->left, scissor->bottom, std::max(0, scissor->right - scissor->left),
              std::max(0, scissor->top - scissor->bottom));
    g.scissor = *scissor;
    g.scissor_known = true;
  }
}

GLenum gl_mode(PrimitiveKind kind) {
  switch (kind) {
    case PrimitiveKind::line_loop: return GL_LINE_LOOP;
    case PrimitiveKind::lines: return GL_LINES;
    // Pictures never reach this, as draw_one handles them first.
    default: return GL_QUADS;
  }
}

void draw_one(const FrameRecord& record, const Primitive& p, const PixelBox& window) {
  if (p.kind == PrimitiveKind::picture) {
    // Byte-packed rows drawn from raster position (0, 0), the window's bottom left under
    // setup_2d's projection.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(0, 0);
    glDrawPixels(window.right - window.left, window.top - window.bottom, GL_RGBA, GL_UNSIGNED_BYTE,
                 p.picture);
    return;
  }
  const DrawVertex* v = &record.vertices[p.first];
  glVertexPointer(2, GL_FLOAT, sizeof(DrawVertex), &v->x);
  if (p.state.textured) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(DrawVertex), &v->s);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDrawArrays(gl_mode(p.kind), 0, GLsizei(p.count));
}

// Draws `record` whole, or, with `boxes`, only inside each of them.
void draw_record(const FrameRecord& record, const std::vector<PixelBox>* boxes,
                 const PixelBox& window) {
  // An empty box list draws nothing and keeps every pixel of the earlier frame.
  if (record.primitives.empty() || (boxes && boxes->empty())) return;
  ReplayState g;
  tex_active_unit(0);
  glEnableClientState(GL_VERTEX_ARRAY);
  if (!boxes) {
    for (const Primitive& p : record.primitives) {
      apply_state(g, p.state, p.state.scissored ? &p.state.scissor : nullptr);
      draw_one(record, p, window);
    }
  } else {
    // Boxes outside, primitives inside: each box replays the whole record in order, so overlap
    // order holds in every box; a primitive inside two boxes is drawn twice, clipped to each.
    for (const PixelBox& box : *boxes)
      for (const Primitive& p : record.primitives) {
        const PixelBox touched = intersect(p.box, box);
        if (touched.empty()) continue;
        // A primitive's own scissor is narrowed to the box so it cannot draw outside either.
        const PixelBox scissor = p.state.scissored ? intersect(p.state.scissor, box) : box;
        apply_state(g, p.state, &scissor);
        draw_one(record, p, window);
      }
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_SCISSOR_TEST);
  // The layer's caches no longer know what is enabled and bound.
  invalidate_gl_state_cache();
  tex_invalidate_bind_cache();
}

}  // namespace

void draw_pending_record(const PixelBox& window) {
  DrawRecorder& r = draw_recorder();
  // The upload count is stored with the record; if it differs from the shown one, textures may
  // hold new pixels under the same names, so the frame is drawn whole.
  r.pending.texture_uploads = tman().uploads;
  const bool changes_only = r.changes_only && r.shown_valid &&
                            r.shown.texture_uploads == r.pending.texture_uploads &&
                            covers_window_first(r.pending, window);
  if (changes_only) {
    const std::vector<PixelBox> boxes = changed_boxes(r.shown, r.pending);
    draw_record(r.pending, &boxes, window);
    r.pixels_redrawn = 0;
    for (const PixelBox& box : boxes) r.pixels_redrawn += box.area();
    r.boxes_redrawn = int(boxes.size());
  } else {
    draw_record(r.pending, nullptr, window);
    r.pixels_redrawn = window.area();
    r.boxes_redrawn = 1;
  }
  // The drawn record becomes the one the next frame is compared with, and the old shown one is
  // emptied for recording.
  std::swap(r.shown, r.pending);
  r.pending.clear();
  // The shown record is valid for comparison only when it opens with a window-covering primitive
  // itself.
  r.shown_valid = covers_window_first(r.shown, window);
}

void draw_pending_now(const PixelBox& window) {
  DrawRecorder& r = draw_recorder();
  // Drawn whole without comparison; the back buffer now differs from the shown record, so it is
  // marked invalid and the next frame is drawn whole.
  if (r.pending.primitives.empty()) return;
  draw_record(r.pending, nullptr, window);
  r.pending.clear();
  r.shown_valid = false;
}

void set_back_buffer_kept(bool kept) {
  // Passing true leaves validity to the shown record's own check.
  if (!kept) draw_recorder().shown_valid = false;
}
