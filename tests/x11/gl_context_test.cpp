// The capability report that detection logs for a real GL context (Mesa under Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/log.h"
#include "app/x11/gl_caps.h"
#include "app/x11/window.h"
#include "support/files.h"
#include "support/xvfb.h"

namespace {

TEST(GlContext, ReportOfARealContext) {
  ASSERT_TRUE(program_xvfb().running());
  test_support::TempDir dir("velmora-context");
  ASSERT_TRUE(dir.ok());
  // The window lives in a child so that this program keeps no GL state.
  EXPECT_EXIT(
      {
        if (!apply_window_size(window_size_startup) || create_window() != 1) std::_Exit(2);
        log_open(dir / "Log.txt");
        detect_gl(gl_caps());
        log_close();
        std::_Exit(gl_caps().max_texture_size > 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string log = test_support::read_file(dir / "Log.txt");
  for (const char* line :
       {"OpenGL Vendor    : ", "OpenGL Render    : llvmpipe", "OpenGL Version   : ",
        "OpenGL Extensions: GL_", "GLX Extensions: ", "tex_clamp_avail  : 1\n",
        "vbo_avail        : 1\n", "threaded_avail   : 0\n", "first-gen shaders: ",
        "max tex units    : ", "max iso filtering: ", "max texture size : ", "max point size   : "})
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  EXPECT_NE(log.find(" Mesa "), std::string::npos) << "version string with its number";
}

}  // namespace
