// The texture manager: the texture table indexed by reference, the name table, the scratch image
// that producers of pixels fill, load_tex (size rules, formats, wrap, filters, mip-maps) and
// bind_tex with its per-unit cache. Every error here is a programming error and ends the program
// through a t_exit alert.
//
// [SECTION] manager and scratch   [SECTION] alerts   [SECTION] load_tex   [SECTION] bind_tex
#include "tex/texture_manager.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/alert.h"
#include "app/x11/gl_caps.h"

// [SECTION] manager and scratch -------------------------------------------------------------------
TextureManager::TextureManager() {
  // Every unit starts at -1 so that the first bind and the first environment mode sent on each
  // unit always reach GL, because no GL texture name or mode is -1.
  std::fill(std::begin(bound_name), std::end(bound_name), -1);
  std::fill(std::begin(bound_env), std::end(bound_env), -1);
}

// A function-local static, so there is one manager for the whole program, built on the first call.
TextureManager& tman() {
  static TextureManager manager;
  return manager;
}

std::uint8_t* scratch_pixels() {
  TextureManager& m = tman();
  // The buffer is allocated only on the first call: 2048 x 2048 x 4 = 16,777,216 zeroed bytes.
  // Later calls return the same buffer, so pixels a producer writes stay there until load_tex
  // reads them.
  if (m.scratch.empty()) m.scratch.assign(std::size_t(scratch_max_size) * scratch_max_size * 4, 0);
  return m.scratch.data();
}

// Only records the size. The producer writes the pixels and sets this size before calling
// load_tex, which reads both through prepare_scratch_pixels.
void set_scratch_size(int width, int height) {
  tman().scratch_width = width;
  tman().scratch_height = height;
}

// For example, 600 gives 1024, 1024 stays 1024, and 0 or 1 give 1. The loop stops at 2^30 so that
// the shift cannot overflow an int.
int next_power_of_two(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

namespace {

// [SECTION] alerts --------------------------------------------------------------------------------
void fatal(const std::string& headline, const std::string& line2, const std::string& line3,
           const std::string& line4, int line) {
  // Every manager error goes through t_exit and carries the line of the caller's check.
  show_alert(0, headline, line2, line3, line4, t_exit, "tman", line);
}

std::string number_text(double value) {
  char text[32];
  // "%6.0f" pads to six characters with no decimals, so 394 becomes "   394".
  std::snprintf(text, sizeof text, "%6.0f", value);
  return text;
}

// Used on the scratch size, the scaled image size and the power-of-two texture size alike.
void check_size(int value, const std::string& name) {
  if (value < 1 || value > scratch_max_size)
    fatal("Trying to create a texture either less than 1 or greater than 2048!", "value:",
          std::to_string(value), name, __LINE__);
}

// [SECTION] load_tex ------------------------------------------------------------------------------
struct PixelFormat {
  GLenum format;
  int bytes_per_pixel;
};

// The argument is the low three bits of the load flags. Case 0 yields format 0, which load_tex
// turns into a fatal alert.
PixelFormat pixel_format_for(int colour_enum) {
  switch (colour_enum) {
    case 1: case 4: case 7: return {GL_RGB, 3};
    case 2: case 5: return {GL_RGBA, 4};
    case 3: return {GL_ALPHA, 1};
    case 6: return {GL_DEPTH_COMPONENT, 1};
    default: return {0, 0};
  }
}

// tex_float16 is tested before tex_explicit_8bit, so it wins when both are set. Depth is always
// stored as 24-bit. Any other case passes the unsized external format as the internal one.
GLint internal_format_for(GLenum format, int flags) {
  if (flags & tex_float16) {
    if (format == GL_RGBA) return GL_RGBA16F_ARB;
    if (format == GL_RGB) return GL_RGB16F_ARB;
    if (format == GL_ALPHA) return GL_ALPHA16F_ARB;
  }
  if (flags & tex_explicit_8bit) {
    if (format == GL_RGB) return GL_RGB8;
    if (format == GL_RGBA) return GL_RGBA8;
  }
  if (format == GL_DEPTH_COMPONENT) return GL_DEPTH_COMPONENT24;
  return static_cast<GLint>(format);
}

// The pixels to upload: the scratch image itself at full scale; otherwise a copy taken every
// 1/scale-th pixel of each scratch row (the scratch rows stay as wide as the unscaled texture).
struct PreparedPixels {
  const std::uint8_t* data = nullptr;
  std::vector<std::uint8_t> reduced;
  int image_width = 0, image_height = 0;
  int texture_width = 0, texture_height = 0;
};

// The scale halves until both sides fit GL_MAX_TEXTURE_SIZE. For example, 1024 x 768 with a
// maximum of 512 gives scale 0.5: an image of 512 x 384 and, without tex_exact_size, a texture of
// 512 x 512.
PreparedPixels prepare_scratch_pixels(int flags, int bytes_per_pixel, int max_texture_size,
                                      const std::string& name) {
  TextureManager& m = tman();
  const int width = m.scratch_width, height = m.scratch_height;
  check_size(width, name);
  check_size(height, name);

  double scale = 1.0;
  // Because check_size has already required both sides to be at least 1, this always leaves scale
  // at 1.0.
  scale = std::max({scale, 1.0 / width, 1.0 / height});
  // A maximum of 0, which GL reports if the query failed, skips the halving.
  while (max_texture_size > 0 && (width * scale > max_texture_size || height * scale > max_texture_size))
    scale *= 0.5;

  PreparedPixels p;
  p.image_width = static_cast<int>(width * scale);
  p.image_height = static_cast<int>(height * scale);
  p.texture_width = (flags & tex_exact_size) ? p.image_width : next_power_of_two(p.image_width);
  p.texture_height = (flags & tex_exact_size) ? p.image_height : next_power_of_two(p.image_height);
  check_size(p.image_width, name);
  check_size(p.image_height, name);
  check_size(p.texture_width, name);
  check_size(p.texture_height, name);

  const std::uint8_t* scratch = scratch_pixels();
  // At full scale the scratch buffer itself is uploaded, without a copy, so its contents must stay
  // unchanged until upload has finished.
  if (scale >= 1.0) {
    p.data = scratch;
    return p;
  }
  // The rounding makes step the whole number 1/scale: scale 0.25 gives 4, and scale 0.5 gives 2.
  const int step = static_cast<int>(1.0 / scale + 0.5);
  // The stride follows the scratch layout. For example, a 1010-pixel RGBA image without
  // tex_exact_size has rows of 1024 x 4 = 4096 bytes.
  const int source_row = ((flags & tex_exact_size) ? width : next_power_of_two(width)) * bytes_per_pixel;
  // Texels beyond the image but inside the power-of-two texture stay zero.
  p.reduced.assign(std::size_t(p.texture_width) * p.texture_height * bytes_per_pixel, 0);
  for (int y = 0; y < p.image_height; ++y)
    for (int x = 0; x < p.image_width; ++x)
      std::memcpy(&p.reduced[(std::size_t(y) * p.texture_width + x) * bytes_per_pixel],
                  &scratch[std::size_t(y) * step * source_row + std::size_t(x) * step * bytes_per_pixel],
                  bytes_per_pixel);
  p.data = p.reduced.data();
  return p;
}

// One mip level from the one above it with a 2 x 2 box filter.
std::vector<std::uint8_t> halve(const std::uint8_t* source, int width, int height, int bpp,
                                int& out_width, int& out_height) {
  // Each side is clamped to 1, so long thin levels keep shrinking: 4 x 1 becomes 2 x 1.
  out_width = std::max(1, width / 2);
  out_height = std::max(1, height / 2);
  std::vector<std::uint8_t> out(std::size_t(out_width) * out_height * bpp);
  for (int y = 0; y < out_height; ++y)
    for (int x = 0; x < out_width; ++x)
      for (int c = 0; c < bpp; ++c) {
        // On an odd size the clamp reuses the last column or row instead of reading past it.
        const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        const int sum = source[(std::size_t(y0) * width + x0) * bpp + c] +
                        source[(std::size_t(y0) * width + x1) * bpp + c] +
                        source[(std::size_t(y1) * width + x0) * bpp + c] +
                        source[(std::size_t(y1) * width + x1) * bpp + c];
        // Adding 2 rounds to the nearest value: a sum of 5 gives 1, and a sum of 6 gives 2.
        out[(std::size_t(y) * out_width + x) * bpp + c] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
  return out;
}

// The widget skin is drawn pixel for pixel. So is the background picture (394), always at one
// texel per pixel, where linear filtering gives the very same pixels at about twice the cost with
// a software GL: the background is most of what every frame draws.
bool uses_nearest_filter(int reference) {
  return reference == 392 || reference == t_installer_back || reference == 419 ||
         reference == 425 || reference == 426 || (reference >= 427 && reference <= 442);
}

// Returns the reference, or 0 when there were no pixels to upload.
int upload(int reference, int flags, const PixelFormat& pf, const PreparedPixels& p) {
  TextureManager& m = tman();
  // load_tex grows the table to cover the reference before calling here, so this check holds on
  // that path.
  if (reference < 0 || reference >= static_cast<int>(m.table.size()))
    fatal("(manual_ref>=ref_dat.size()!",
          "maybe we tried to load some texture thatis not avail, and we have not loaded the "
          "t_blank_gray yet?",
          "", "", __LINE__);
  // With no pixels the entry is left as load_tex set it, nothing is counted, and no GL call is
  // made.
  if (!p.data) return 0;

  TextureEntry& e = m.table[reference];
  ++m.uploads;
  // When a texture that was already uploaded keeps the same size, format and flags, its storage is
  // reused through glTexSubImage2D instead of being reallocated.
  const bool same_storage = e.counted && e.texture_width == p.texture_width &&
                            e.texture_height == p.texture_height && e.gl_format == int(pf.format) &&
                            e.flags == flags;
  const bool mipmapped = (flags & tex_mipmap) != 0;
  // The GL texture name is the reference itself.
  e.gl_name = reference;
  e.state = tex_state_loaded;
  e.image_width = static_cast<float>(p.image_width);
  e.image_height = static_cast<float>(p.image_height);
  e.texture_width = static_cast<float>(p.texture_width);
  e.texture_height = static_cast<float>(p.texture_height);
  e.gl_format = static_cast<int>(pf.format);
  e.flags = flags;
  const long bytes = long(p.texture_width) * p.texture_height * pf.bytes_per_pixel;
  // Mip-maps add about a third. For example, 512 x 512 RGBA is 1,048,576 bytes, recorded as
  // 1,394,606.
  e.memory = static_cast<int>(mipmapped ? bytes * 1.33 : bytes);
  // Each entry is counted once. A reload does not add to loaded_memory again, even if its memory
  // figure changed.
  if (!e.counted) {
    e.counted = true;
    ++m.loaded_count;
    m.loaded_memory += e.memory;
  }
  if (reference == 0)
    fatal("Trying to bind a null ref!", "ref=" + number_text(reference) + ", tex=" + number_text(e.gl_name),
          "", "", __LINE__);
  if (e.gl_name == 0)
    fatal("Trying to bind a null tex!", "ref=" + number_text(reference) + ", tex=" + number_text(e.gl_name),
          "", "", __LINE__);

  // Bind on unit 0, with 2D texturing on for the duration of the upload.
  tex_active_unit(0);
  const bool texturing_was_on = glIsEnabled(GL_TEXTURE_2D);
  if (!texturing_was_on) glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, e.gl_name);
  ++m.gl_binds;
  // Recording unit 0 in the bind cache keeps a later bind_tex on unit 0 from assuming its old
  // texture is still bound.
  m.bound_name[0] = e.gl_name;

  const GlCaps& caps = gl_caps();
  // GL builds the mip-maps only when it supports automatic generation and the texture does not ask
  // for explicit 8-bit formats. Otherwise the loop below builds them with halve.
  const bool gl_mipmaps = mipmapped && caps.automini_avail && !(flags & tex_explicit_8bit);
  // A GL without automatic mipmaps does not know the parameter and would record an error.
  if (caps.automini_avail)
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, gl_mipmaps ? GL_TRUE : GL_FALSE);
  const GLenum data_type = GL_UNSIGNED_BYTE;
  if (same_storage)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.texture_width, p.texture_height, pf.format, data_type,
                    p.data);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format_for(pf.format, flags), p.texture_width,
                 p.texture_height, 0, pf.format, data_type, p.data);
  if (mipmapped && !gl_mipmaps) {
    // Level 0 is copied from the uploaded pixels: bytes covers the whole padded texture.
    std::vector<std::uint8_t> level_pixels(p.data, p.data + bytes);
    int width = p.texture_width, height = p.texture_height;
    // Halving runs until the level is 1 x 1. For example, 512 x 512 uploads levels 1 to 9, at 256
    // down to 1.
    for (int level = 1; width > 1 || height > 1; ++level) {
      int next_width, next_height;
      level_pixels = halve(level_pixels.data(), width, height, pf.bytes_per_pixel, next_width, next_height);
      width = next_width;
      height = next_height;
      glTexImage2D(GL_TEXTURE_2D, level, internal_format_for(pf.format, flags), width, height, 0,
                   pf.format, data_type, level_pixels.data());
    }
  }

  const GLint clamp_mode = caps.tex_clamp_avail ? GL_CLAMP_TO_EDGE : GL_CLAMP;
  // tex_clamp_s clamps only s; t clamps only under tex_clamp.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & (tex_clamp | tex_clamp_s)) ? clamp_mode : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & tex_clamp) ? clamp_mode : GL_REPEAT);
  // Anisotropy is set to 1, which turns it off.
  if (caps.aniso_avail) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);

  if (uses_nearest_filter(reference)) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The trilinear minification filter is used only when mip-map levels exist.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  }
  if (pf.format == GL_DEPTH_COMPONENT) {
    // Depth textures return a comparison of r against the stored depth with GL_LEQUAL instead of
    // the depth value.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
  }
  // 2D texturing on unit 0 is restored to its state before the upload.
  if (!texturing_was_on) glDisable(GL_TEXTURE_2D);
  return reference;
}

}  // namespace

int load_tex(int category, int reference, int flags, int load_time, const std::string& name) {
  if (name.empty()) return 0;
  TextureManager& m = tman();
  // The lock is held for the whole load, upload included. Being recursive, it lets the same thread
  // take it again without deadlock.
  std::lock_guard<std::recursive_mutex> lock(m.mutex);

  if (load_time < 100 || load_time > 102)
    fatal("Trying to create an invalid texture load_time!", "value:", std::to_string(load_time), "",
          __LINE__);
  if (reference < 0 || reference > max_manual_ref)
    fatal("Trying to bind too low or high a manual_ref!", "value:", std::to_string(reference), "",
          __LINE__);

  // New entries start with gl_format 0, which marks them free.
  if (reference >= static_cast<int>(m.table.size())) m.table.resize(reference + 1);
  // The name maps to the latest reference it was loaded under.
  m.names[name] = reference;
  TextureEntry& e = m.table[reference];
  // The bookkeeping is filled only while the entry is free. GL_RGBA then marks it taken until
  // upload stores the real format.
  if (e.gl_format == 0) {
    e.name = name;
    e.reference_count = -1;
    e.flags = flags;
    e.gl_format = GL_RGBA;
    e.state = tex_state_loaded;
    e.category = category;
  }

  // Valid flags lie in 0 .. 0x3FFF.
  if (flags < 0 || flags > tex_flags_max)
    fatal("Trying to bind an invalid filter type!", "value:", std::to_string(flags), name, __LINE__);
  GLint max_texture_size = 0;
  // Queried on every load, for the size limit in prepare_scratch_pixels.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);

  const PixelFormat pf = pixel_format_for(flags & tex_colour_mask);
  if (pf.format == 0)
    fatal("BAD color enum for tman - see tman.h for valid colors!  We cannot pass 0.", "", "", "",
          __LINE__);

  // Only the scratch image is a pixel source in this program; any other name has no pixels.
  PreparedPixels pixels;
  // Compares the first 13 characters, the length of "scratch_array". Any other name leaves pixels
  // empty, so upload returns 0.
  if (name.compare(0, 13, scratch_texture_prefix) == 0)
    pixels = prepare_scratch_pixels(flags, pf.bytes_per_pixel, max_texture_size, name);
  return upload(reference, flags, pf, pixels);
}

// [SECTION] bind_tex ------------------------------------------------------------------------------
void tex_active_unit(int unit) {
  TextureManager& m = tman();
  // After tex_invalidate_bind_cache the active unit is -1, so the next call always reaches GL.
  if (m.bind_cache_enabled && m.active_unit == unit) return;
  glActiveTexture(GL_TEXTURE0 + unit);
  m.active_unit = unit;
}

void tex_invalidate_bind_cache() {
  TextureManager& m = tman();
  // Use this after code outside the manager has bound textures or changed units, so the next binds
  // are sent again.
  std::fill(std::begin(m.bound_name), std::end(m.bound_name), -1);
  std::fill(std::begin(m.bound_env), std::end(m.bound_env), -1);
  m.active_unit = -1;
}

int tex_gl_env_mode(int env_mode) {
  switch (env_mode) {
    case 1: return GL_REPLACE;
    case 2: return GL_ADD;
    case 3: return GL_DECAL;
    // Any mode other than 1 to 3 gives GL_MODULATE.
    default: return GL_MODULATE;
  }
}

void bind_tex(int reference, int texture_unit, int env_mode) {
  TextureManager& m = tman();
  std::lock_guard<std::recursive_mutex> lock(m.mutex);

  int gl_name = 0;
  const bool beyond = reference < 0 || reference >= static_cast<int>(m.table.size());
  // Reference 0 outside the table is accepted and binds GL name 0. An entry whose state is neither
  // 100 nor 101 counts as missing.
  if ((reference != 0 && beyond) ||
      (!beyond && m.table[reference].state != 100 && m.table[reference].state != 101)) {
    fatal("missing non-scenery texture - how?", "ref=" + number_text(reference),
          beyond ? "" : m.table[reference].name, "", __LINE__);
    // Name 930 is bound in place of the missing texture.
    gl_name = missing_texture_name;
  } else if (!beyond) {
    gl_name = m.table[reference].gl_name;
  }

  // Units outside 0 .. 31 bypass the cache: they always bind, always set the environment mode, and
  // are never recorded.
  const bool cached = m.bind_cache_enabled && texture_unit >= 0 && texture_unit < tex_bind_cache_units;
  // The unit is made active even on a cache hit (itself cached), so that later texture calls
  // meant for this unit never land on a unit an earlier bind left active.
  tex_active_unit(texture_unit);
  if (cached && m.bound_name[texture_unit] == gl_name && m.bound_env[texture_unit] == env_mode) return;
  // The texture and the mode are compared separately, so changing only the mode costs one
  // glTexEnvi and no bind.
  if (!cached || m.bound_name[texture_unit] != gl_name) {
    glBindTexture(GL_TEXTURE_2D, gl_name);
    ++m.gl_binds;
  }
  if (!cached || m.bound_env[texture_unit] != env_mode)
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, tex_gl_env_mode(env_mode));
  // Recorded even when the cache is disabled, so the cache holds current values if it is turned
  // back on.
  if (texture_unit >= 0 && texture_unit < tex_bind_cache_units) {
    m.bound_name[texture_unit] = gl_name;
    m.bound_env[texture_unit] = env_mode;
  }
}
