// The texture manager on a real context: sizes, formats, filters and wrap as the GL reports them,
// re-uploads, the bind cache, and the checks that end the program.
#include "tex/texture_manager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/log.h"
#include "gui/gl_test_window.h"
#include "support/files.h"

namespace {

constexpr int rgba_full_res = 0x502;
const char* scratch_name = "scratch_array:test";

// Binds with glBindTexture directly, behind the manager's back, so the bind cache is invalidated
// afterwards; otherwise a later bind_tex of the same texture could be skipped as already bound
// while a different texture is actually bound.
GLint texture_parameter(int reference, GLenum name) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, reference);
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  tex_invalidate_bind_cache();
  return value;
}

// Same as texture_parameter, but reads level 0, where the uploaded width and height are reported.
GLint level_parameter(int reference, GLenum name) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, reference);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
  tex_invalidate_bind_cache();
  return value;
}

// Each case checks the table entry against what the GL itself reports. Sizes are rounded up to
// powers of two unless tex_exact_size is set, e.g. 1010 x 764 becomes 1024 x 1024 and 3 x 2
// becomes 4 x 2, while 3 x 5 with tex_exact_size stays 3 x 5. The minification filter depends on
// the reference and on tex_mipmap.
TEST(TextureLoad, SizesAndFilters) {
  struct Case {
    const char* label;
    int reference, width, height, flags;
    int texture_width, texture_height;
    GLint min_filter, wrap_s, wrap_t;
  } cases[] = {
      {"installer skin size", 393, 1010, 764, rgba_full_res, 1024, 1024, GL_LINEAR, GL_REPEAT, GL_REPEAT},
      {"widget skin is nearest", 392, 512, 512, rgba_full_res, 512, 512, GL_NEAREST, GL_REPEAT, GL_REPEAT},
      {"background picture is nearest", 394, 1024, 768, rgba_full_res, 1024, 1024, GL_NEAREST,
       GL_REPEAT, GL_REPEAT},
      {"nearest range end", 442, 3, 3, rgba_full_res, 4, 4, GL_NEAREST, GL_REPEAT, GL_REPEAT},
      {"clamp both", 500, 3, 2, rgba_full_res | tex_clamp, 4, 2, GL_LINEAR, GL_CLAMP_TO_EDGE,
       GL_CLAMP_TO_EDGE},
      {"clamp s only", 501, 3, 2, rgba_full_res | tex_clamp_s, 4, 2, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT},
      {"exact size", 502, 3, 5, rgba_full_res | tex_exact_size, 3, 5, GL_LINEAR, GL_REPEAT, GL_REPEAT},
      {"mip-mapped", 503, 8, 8, rgba_full_res | tex_mipmap, 8, 8, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT,
       GL_REPEAT},
      {"largest reference", max_manual_ref, 1, 1, rgba_full_res, 1, 1, GL_LINEAR, GL_REPEAT, GL_REPEAT},
      {"largest size", 504, 2048, 1, rgba_full_res, 2048, 1, GL_LINEAR, GL_REPEAT, GL_REPEAT},
  };
  // Cases run in order on one shared table, so each reference is distinct, and the scratch size is
  // set before every load.
  for (const Case& c : cases) {
    set_scratch_size(c.width, c.height);
    // load_tex returns the reference on success; ASSERT stops the test, because the lines after it
    // index the table at that reference.
    ASSERT_EQ(load_tex(4, c.reference, c.flags, 100, scratch_name), c.reference) << c.label;
    const TextureEntry& e = tman().table[c.reference];
    EXPECT_EQ(e.image_width, c.width) << c.label;
    EXPECT_EQ(e.image_height, c.height) << c.label;
    EXPECT_EQ(e.texture_width, c.texture_width) << c.label;
    EXPECT_EQ(e.texture_height, c.texture_height) << c.label;
    // The GL texture name is the reference itself, which is what lets the helpers above bind by
    // reference.
    EXPECT_EQ(e.gl_name, c.reference) << c.label;
    EXPECT_EQ(e.state, tex_state_loaded) << c.label;
    // Checked through the GL as well, so a table entry that is right while the upload is wrong
    // still fails.
    EXPECT_EQ(level_parameter(c.reference, GL_TEXTURE_WIDTH), c.texture_width) << c.label;
    EXPECT_EQ(level_parameter(c.reference, GL_TEXTURE_HEIGHT), c.texture_height) << c.label;
    EXPECT_EQ(texture_parameter(c.reference, GL_TEXTURE_MIN_FILTER), c.min_filter) << c.label;
    EXPECT_EQ(texture_parameter(c.reference, GL_TEXTURE_WRAP_S), c.wrap_s) << c.label;
    EXPECT_EQ(texture_parameter(c.reference, GL_TEXTURE_WRAP_T), c.wrap_t) << c.label;
  }
  // Entries below a new reference are filled as "un-inited" and stay free.
  EXPECT_EQ(tman().table[395].name, "un-inited");
  // A zero gl_format is what marks the entry as free; 395 lies between the loaded references 394
  // and 442 and is never loaded.
  EXPECT_EQ(tman().table[395].gl_format, 0);
}

TEST(TextureLoad, PixelsComeFromScratchRowsOfTextureWidth) {
  // A 3 x 2 picture in a 4-wide texture: each scratch row is 4 pixels, bottom row first.
  std::uint8_t* scratch = scratch_pixels();
  // 32 bytes: 4 pixels per row, 2 rows, 4 bytes per pixel. The ascending values make any change of
  // row stride or row order show in the memcmp.
  for (int i = 0; i < 4 * 2 * 4; ++i) scratch[i] = static_cast<std::uint8_t>(i);
  set_scratch_size(3, 2);
  ASSERT_EQ(load_tex(4, 510, rgba_full_res, 100, scratch_name), 510);
  std::uint8_t read_back[4 * 2 * 4] = {};
  glBindTexture(GL_TEXTURE_2D, 510);
  // glGetTexImage returns the whole 4 x 2 level, so equality with the scratch bytes proves the
  // rows were uploaded at texture width without repacking.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read_back);
  tex_invalidate_bind_cache();
  EXPECT_EQ(std::memcmp(read_back, scratch, sizeof read_back), 0);

  // Loading the same reference again replaces the pixels and counts the texture once.
  const int loaded = tman().loaded_count;
  // Changing one byte makes the second upload distinguishable from the first.
  scratch[0] = 200;
  ASSERT_EQ(load_tex(4, 510, rgba_full_res, 100, scratch_name), 510);
  // A reload of an already loaded reference must not raise the loaded count.
  EXPECT_EQ(tman().loaded_count, loaded);
  glBindTexture(GL_TEXTURE_2D, 510);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read_back);
  tex_invalidate_bind_cache();
  EXPECT_EQ(read_back[0], 200);
}

// A failed load returns 0, which is never a valid reference (the death test shows that reference 0
// ends the program).
TEST(TextureLoad, NoPixelSource) {
  EXPECT_EQ(load_tex(4, 520, rgba_full_res, 100, ""), 0) << "empty name";
  EXPECT_EQ(load_tex(4, 520, rgba_full_res, 100, "picture.png"), 0) << "not from the scratch image";
}

// The GL's own mipmap generation is asked for only when the GL has it: a GL without it answers the
// parameter with GL_INVALID_ENUM. Each texture starts with the parameter at the opposite of what
// the upload would set, so an upload that touches it shows.
TEST(TextureLoad, GenerateMipmapParameterOnlyWithTheCapability) {
  // before is written into the texture directly; after is what the upload must leave, so only the
  // cases that should touch it differ.
  struct Case {
    const char* label;
    int reference;
    bool capability;
    int flags;
    GLint before, after;
  } cases[] = {
      {"capability, mip-mapped", 540, true, rgba_full_res | tex_mipmap, GL_FALSE, GL_TRUE},
      {"capability, single level", 541, true, rgba_full_res, GL_TRUE, GL_FALSE},
      {"no capability, mip-mapped", 542, false, rgba_full_res | tex_mipmap, GL_TRUE, GL_TRUE},
      {"no capability, single level", 543, false, rgba_full_res, GL_TRUE, GL_TRUE},
  };
  // gl_caps() is shared program state; the flag is saved here and restored at the end so later
  // tests see the real context's value.
  const bool had_capability = gl_caps().automini_avail;
  for (const Case& c : cases) {
    gl_caps().automini_avail = c.capability;
    glBindTexture(GL_TEXTURE_2D, c.reference);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, c.before);
    tex_invalidate_bind_cache();
    // Drains pending GL errors so the check after load_tex sees only errors the upload raised.
    while (glGetError() != GL_NO_ERROR) {
    }
    set_scratch_size(4, 4);
    ASSERT_EQ(load_tex(4, c.reference, c.flags, 100, scratch_name), c.reference) << c.label;
    // Without the capability, the upload must not set the parameter at all, so no GL_INVALID_ENUM
    // may appear.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.label;
    // With the capability the upload sets the parameter to match tex_mipmap (TRUE to FALSE for a
    // single level); without it the value set above stays.
    EXPECT_EQ(texture_parameter(c.reference, GL_GENERATE_MIPMAP_SGIS), c.after) << c.label;
  }
  gl_caps().automini_avail = had_capability;
}

// gl_binds counts the binds actually sent to the GL; bind_tex keeps a cached binding per texture
// unit.
TEST(TextureBind, CacheSendsOneBindPerChange) {
  set_scratch_size(2, 2);
  ASSERT_EQ(load_tex(4, 530, rgba_full_res, 100, scratch_name), 530);
  ASSERT_EQ(load_tex(4, 531, rgba_full_res, 100, scratch_name), 531);
  TextureManager& m = tman();
  bind_tex(530, 0, 0);
  // Baseline taken after the first bind, so only the calls below are measured.
  const long binds = m.gl_binds;
  bind_tex(530, 0, 0);
  EXPECT_EQ(m.gl_binds, binds) << "same texture, same unit";
  bind_tex(531, 0, 0);
  EXPECT_EQ(m.gl_binds, binds + 1);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 531);

  // Another unit has its own cache entry and is left active.
  bind_tex(530, 1, 0);
  EXPECT_EQ(m.gl_binds, binds + 2);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE1);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 530);
  // Unit 0 is served from its cache without a counted bind, yet the active unit returns to
  // GL_TEXTURE0, so switching units is not counted in gl_binds.
  bind_tex(531, 0, 0);
  EXPECT_EQ(m.gl_binds, binds + 2) << "unit 0 still holds 531";
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0);
}

// Each case must end the program through the texture manager's alert.
TEST(TextureDeath, ProgrammingErrorsEndTheProgram) {
  // Captureless lambdas convert to plain function pointers, which lets each case be stored in the
  // table and run inside the death-test child.
  struct Case {
    const char* label;
    void (*act)();
    const char* headline;
  } cases[] = {
      {"width 0", [] { set_scratch_size(0, 16); load_tex(4, 540, rgba_full_res, 100, scratch_name); },
       "Trying to create a texture either less than 1 or greater than 2048!"},
      {"height 2049", [] { set_scratch_size(16, 2049); load_tex(4, 540, rgba_full_res, 100, scratch_name); },
       "Trying to create a texture either less than 1 or greater than 2048!"},
      {"reference 1136", [] { set_scratch_size(4, 4); load_tex(4, 1136, rgba_full_res, 100, scratch_name); },
       "Trying to bind too low or high a manual_ref!"},
      {"negative reference", [] { set_scratch_size(4, 4); load_tex(4, -1, rgba_full_res, 100, scratch_name); },
       "Trying to bind too low or high a manual_ref!"},
      {"reference 0", [] { set_scratch_size(4, 4); load_tex(4, 0, rgba_full_res, 100, scratch_name); },
       "Trying to bind a null ref!"},
      {"load time 103", [] { set_scratch_size(4, 4); load_tex(4, 540, rgba_full_res, 103, scratch_name); },
       "Trying to create an invalid texture load_time!"},
      {"flags 0x4000", [] { set_scratch_size(4, 4); load_tex(4, 540, 0x4000, 100, scratch_name); },
       "Trying to bind an invalid filter type!"},
      {"colour enum 0", [] { set_scratch_size(4, 4); load_tex(4, 540, 0x500, 100, scratch_name); },
       "BAD color enum for tman - see tman.h for valid colors!  We cannot pass 0."},
      {"binding a texture never loaded", [] { bind_tex(t_symbol_font, 0, 0); },
       "missing non-scenery texture - how?"},
      {"binding past the table", [] { bind_tex(1200, 0, 0); }, "missing non-scenery texture - how?"},
  };
  // The folder and log belong to the parent; the child changes into it, so the parent's working
  // folder is unchanged.
  const test_support::TempDir dir("velmora-tman");
  ASSERT_TRUE(dir.ok());
  for (const Case& c : cases) {
    const std::string log_path = dir / "Log.txt";
    // Exit code 1 is the alert's; the child exits with 3 when it cannot enter the folder and with
    // 0 when the action returns, and both fail the expectation.
    EXPECT_EXIT(
        {
          if (chdir(dir.path().c_str()) != 0) std::_Exit(3);
          log_open(log_path);
          c.act();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "")
        << c.label;
    // The log is read in the parent after the child ends; the headline and the "(tman line" marker
    // show that the texture manager's alert ended the program.
    const std::string log = test_support::read_file(log_path);
    EXPECT_NE(log.find(c.headline), std::string::npos) << c.label << "\n" << log;
    EXPECT_NE(log.find("(tman line"), std::string::npos) << c.label;
  }
}

}  // namespace

// The global environment supplies the GL context that every test here draws on; googletest takes
// ownership of it.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GlWindowEnvironment);
  return RUN_ALL_TESTS();
}
