// GL capability detection: the version rule, capability flags from fake GL answers (missing entry
// points, dependencies, command-line switches) and the alerts. The report of a real context is in
// gl_context_test.cpp, which needs a display.
#include <gtest/gtest.h>

#include "app/x11/gl_caps.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <unistd.h>

#include <set>

#include "app/log.h"
#include "app/options.h"
#include "app/shell.h"
#include "support/files.h"

namespace {

// Answers every query with fixed values that tests change field by field; all entry points exist
// except those named in missing_procs.
class FakeGl : public GlQuery {
 public:
  std::string vendor = "Test Vendor", renderer = "Test Renderer", version = "1.5",
              extensions, glx = "GLX_SGIX_fbconfig GLX_SGIX_pbuffer";
  std::set<std::string> missing_procs;
  int native_instructions = 512;

  // Every name other than vendor, renderer and version gets the extensions string, which covers
  // the GL_EXTENSIONS query.
  std::string gl_string(unsigned name) override {
    switch (name) {
      case GL_VENDOR: return vendor;
      case GL_RENDERER: return renderer;
      case GL_VERSION: return version;
      default: return extensions;
    }
  }
  std::string glx_client_extensions() override { return glx; }
  bool has_proc(const char* name) override { return !missing_procs.count(name); }
  // Every other integer query answers 4, which is the max_texture_units expected when GLSL is off.
  int gl_integer(unsigned name) override {
    if (name == GL_MAX_TEXTURE_SIZE) return 4096;
    if (name == GL_MAX_TEXTURE_IMAGE_UNITS_ARB) return 16;
    return 4;
  }
  // 8 becomes max_anisotropy when the anisotropic extension is listed.
  float gl_float(unsigned) override { return 8; }
  float gl_float_second(unsigned) override { return 64; }
  // A zero limit makes vertex and fragment programs unavailable unless a switch forces them.
  int program_native_instructions(unsigned) override { return native_instructions; }
};

// Detection with a log of its own and the given command line; returns the log text.
class Detect : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);  // alerts leave their files in the current folder
  }
  // Options are global; clearing them after each test keeps one test's switches out of the next.
  void TearDown() override { clear_options(); }

  // The args vector is taken by value so a.data() yields writable char pointers that live through
  // parse_options. The program name comes first, as in a real argv, and the log is closed before
  // it is read back.
  std::string run(FakeGl& gl, GlCaps& caps, std::vector<std::string> args = {}) {
    log_open(dir_ / "Log.txt");
    clear_options();
    std::vector<char*> argv = {const_cast<char*>("velmora")};
    for (std::string& a : args) argv.push_back(a.data());
    parse_options(static_cast<int>(argv.size()), argv.data());
    detect_gl_with(gl, caps);
    log_close();
    return test_support::read_file(dir_ / "Log.txt");
  }
  test_support::TempDir dir_{"velmora-caps"};
};

TEST(GlVersion, Numbers) {
  struct Case {
    const char* version;
    int number;
  } cases[] = {{"1.5", 150},
               {"1.2.2 Vendor build 7", 120},
               {"2.1 Mesa 7.0", 210},
               {"4.5 (Compatibility Profile) Mesa 22.3.6", 450},
               {"1.x", 100},
               {"", 100},
               {"OpenGL ES 2.0", 100}};
  for (const Case& c : cases) EXPECT_EQ(gl_version_number(c.version), c.number) << c.version;
}

// Below version 2.1 (here 120), multitexturing, VBOs and anisotropy come only from the listed
// extensions, while tex_clamp is on either way.
TEST_F(Detect, OldVersionDependsOnExtensions) {
  FakeGl gl;
  gl.version = "1.2.2 Vendor build 7";
  GlCaps without;
  run(gl, without);
  EXPECT_EQ(without.version_number, 120);
  EXPECT_FALSE(without.multitexture);
  EXPECT_TRUE(without.tex_clamp_avail);
  EXPECT_FALSE(without.vbo_avail);

  gl.extensions = "GL_ARB_multitexture GL_ARB_vertex_buffer_object GL_EXT_texture_filter_anisotropic";
  GlCaps with;
  run(gl, with);
  EXPECT_TRUE(with.multitexture);
  EXPECT_TRUE(with.vbo_avail);
  EXPECT_TRUE(with.aniso_avail);
  EXPECT_EQ(with.max_anisotropy, 8);
}

// One missing entry point clears shader objects and everything that depends on them, logs a
// warning naming it, and leaves unrelated capabilities such as VBOs on.
TEST_F(Detect, MissingEntryPointClearsTheCapabilityAndItsDependants) {
  FakeGl gl;
  gl.version = "2.1";
  gl.missing_procs = {"glLinkProgramARB"};
  GlCaps caps;
  const std::string log = run(gl, caps);
  EXPECT_NE(log.find("WARNING: extension missing proc glLinkProgramARB\n"), std::string::npos);
  EXPECT_FALSE(caps.shad_objs_avail);
  EXPECT_FALSE(caps.vshader_avail);
  EXPECT_FALSE(caps.fshader_avail);
  EXPECT_FALSE(caps.glsl_avail);
  EXPECT_TRUE(caps.vbo_avail) << "others stay";
  EXPECT_EQ(caps.max_texture_units, 4) << "no GLSL: the image-unit limit does not count";
}

TEST_F(Detect, ProgramsNeedANativeInstructionLimit) {
  FakeGl gl;
  gl.extensions = "GL_ARB_vertex_program GL_ARB_fragment_program";
  GlCaps caps;
  run(gl, caps);
  EXPECT_TRUE(caps.vprog_avail);
  EXPECT_TRUE(caps.fprog_avail);
  EXPECT_FALSE(caps.first_gen_shaders);

  gl.native_instructions = 0;
  run(gl, caps);
  EXPECT_FALSE(caps.vprog_avail);
  EXPECT_FALSE(caps.fprog_avail);
  // The switches force both program kinds on despite the zero limit; a limit below 100 marks the
  // shaders as first generation.
  run(gl, caps, {"--use_vprogs", "--use_fprogs"});
  EXPECT_TRUE(caps.vprog_avail);
  EXPECT_TRUE(caps.fprog_avail);
  EXPECT_TRUE(caps.first_gen_shaders) << "fragment programs below 100 instructions";
}

// Each report line is a padded name with a value; --no_vbos clears both VBOs and PBOs, while
// --disable-vbo clears only VBOs and logs its own line.
TEST_F(Detect, CommandLineSwitchesShowInTheReport) {
  FakeGl gl;
  gl.version = "2.1";
  gl.extensions = "GL_EXT_framebuffer_object GL_EXT_texture_filter_anisotropic";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } cases[] = {
      {{}, {"vbo_avail        : 1\n", "pbo_avail        : 1\n", "framebuf_avail   : 1\n"}},
      {{"--no_vbos"}, {"vbo_avail        : 0\n", "pbo_avail        : 0\n"}},
      {{"--disable-vbo"}, {"VBOs disabled on user's request.\n", "vbo_avail        : 0\n", "pbo_avail        : 1\n"}},
      {{"--no_fbos", "--no_glsl"}, {"framebuf_avail   : 0\n", "glsl_avail       : 0\n"}},
      {{"--no_aniso_filtering"}, {"aniso_avail      : 0\n", "max iso filtering: 1.000000\n"}},
  };
  for (Case& c : cases) {
    // A fresh GlCaps per case, so no flag carries over from the previous switches.
    GlCaps caps;
    const std::string log = run(gl, caps, c.args);
    for (const std::string& line : c.lines)
      EXPECT_NE(log.find(line), std::string::npos) << line << "in\n" << log;
  }
}

TEST_F(Detect, SoftwareRendererAlertIsPrintedOnceAndStartupGoesOn) {
  FakeGl gl;
  gl.renderer = "Mesa GLX Indirect";
  GlCaps caps;
  ::testing::internal::CaptureStdout();
  run(gl, caps);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("I can not find a 3-D accelerator card"), std::string::npos) << out;
  // First and last occurrences coincide, so the alert headline is printed exactly once, and run
  // returning at all shows that start-up goes on.
  EXPECT_EQ(out.find("Skybase Error:"), out.rfind("Skybase Error:"));

  // Only the exact renderer string raises the alert; a longer one that starts the same way does
  // not.
  gl.renderer = "Mesa GLX Indirect (not exactly)";
  ::testing::internal::CaptureStdout();
  run(gl, caps);
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find("Skybase Error:"), std::string::npos);
}

TEST_F(Detect, HardwareWithoutMultitexturing) {
  FakeGl gl;
  gl.version = "1.0";
  GlCaps caps;
  ::testing::internal::CaptureStdout();
  // With --force_run the alert is printed and detection returns instead of ending the program.
  run(gl, caps, {"--force_run"});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Your graphics hardware cannot support Velmora."), std::string::npos);
  EXPECT_NE(out.find("You have used the force-run command inline option"), std::string::npos);

  // Without the switch the program ends with code 1 inside the child; the log it wrote is read
  // back in the parent afterwards.
  EXPECT_EXIT({ run(gl, caps); }, ::testing::ExitedWithCode(1), "");
  const std::string log = test_support::read_file(dir_ / "Log.txt");
  EXPECT_NE(log.find("First, try updating your graphics drivers."), std::string::npos);
  EXPECT_NE(log.find(maker_support_address), std::string::npos) << "the last line says where to write";
}

}  // namespace
