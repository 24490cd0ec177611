// Free space on the destination's drive: what the figure allows and says, the walk to the nearest
// existing folder, the once-a-second cache on the program clock, and the screen values built
// from it.
#include <gtest/gtest.h>

#include <string>

#include "../support/files.h"
#include "../support/installer_state.h"
#include "app/clock.h"
#include "installer/context.h"
#include "installer/free_space.h"
#include "installer/phases.h"
#include "installer/session.h"

namespace {

// The install is allowed only when free space is strictly more than the install size; an unknown
// figure (-1) or a zero install allows it and shows no lines. KB are divided by 1000 for Meg and
// by 1000000 for Gig, with one decimal: 512340 is "512.3 Meg", 2000000 is "2.0 Gig".
TEST(FreeSpaceTest, LinesAndInstallAllowed) {
  struct Case {
    const char* label;
    float free_kb, install_kb;
    int allowed;
    const char* space;    // empty: no free-space lines
    const char* verdict;
    int verdict_colour;
  } cases[] = {
      {"fits", 2000000, 1500000, 1,
       "You have 2.0 Gig of drive space available for the selected directory.",
       "Click Install to begin.", 13},
      {"does not fit", 1000000, 1500000, 0,
       "You have 1.0 Gig of drive space available for the selected directory.",
       "You don't have enough disk space to install this!", 1},
      {"exactly the free space", 512340, 512340, 0,
       "You have 512.3 Meg of drive space available for the selected directory.",
       "You don't have enough disk space to install this!", 1},
      {"full drive", 0, 10, 0,
       "You have 0.0 Meg of drive space available for the selected directory.",
       "You don't have enough disk space to install this!", 1},
      {"free space unknown", -1, 1500000, 1, "", "", 0},
      {"nothing to install", 1000, 0, 1, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(install_allowed_for(c.free_kb, c.install_kb), c.allowed);
    // Both lines start as "untouched", so a case that shows nothing proves they were left alone.
    ScreenLine space{"untouched", 7}, verdict{"untouched", 7};
    const bool shown = free_space_lines(c.free_kb, c.install_kb, space, verdict);
    // Lines are shown exactly when the case gives a space line.
    EXPECT_EQ(shown, *c.space != '\0');
    if (!shown) {
      EXPECT_EQ(space.text, "untouched");
      EXPECT_EQ(verdict.text, "untouched");
      continue;
    }
    EXPECT_EQ(space.text, c.space);
    EXPECT_EQ(space.colour, 46);
    EXPECT_EQ(verdict.text, c.verdict);
    EXPECT_EQ(verdict.colour, c.verdict_colour);
  }
}

// The measurement goes up from the destination, past missing folders or a file, to the nearest
// existing folder and reports the folder it measured.
TEST(FreeSpaceTest, MeasuresTheNearestExistingFolder) {
  test_support::TempDir temp("velmora-free-space");
  ASSERT_TRUE(temp.ok());
  test_support::write_file(temp / "a file", "x");
  struct Case {
    const char* label;
    std::string destination, measured;
  } cases[] = {
      {"existing destination", temp.path(), temp.path()},
      {"destination still to be made", temp / "Games/Velmora 9/", temp.path()},
      {"a file in the way", temp / "a file/Velmora 9/", temp.path()},
      {"the root", "/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const FreeSpace measured = measure_free_space(c.destination);
    EXPECT_EQ(measured.error, 0);
    EXPECT_EQ(measured.folder, c.measured);
    EXPECT_GT(measured.kilobytes, 0);
  }
}

// A probe that counts its calls and reports a fixed figure, or a failure for "/unreadable/".
int probes = 0;
// Each call is counted in probes, which the cache test resets before use.
FreeSpace counting_probe(const std::string& folder) {
  ++probes;
  FreeSpace result;
  result.folder = folder;
  if (folder == "/unreadable/")
    result.error = 13;
  else
    result.kilobytes = 5000;
  return result;
}

// A destination is measured again only once a full second has passed since its last measurement; a
// new destination is measured at once, and going back to the first measures again. At 2.15 s the
// last measurement was at 1.2 s, under a second earlier, so no probe runs; the failing folder is
// passed on as -1 kilobytes.
TEST(FreeSpaceTest, CacheMeasuresAtMostOnceASecondPerDestination) {
  clock_reset();
  // The clock is reset and frozen at 0 so the first reading has a known time; each step sets its
  // time and ticks before asking.
  clock_set_override(true, 0);
  clock_tick();
  probes = 0;
  FreeSpaceCache cache(counting_probe);
  struct Step {
    const char* label;
    uint64_t microseconds;
    const char* folder;
    int probes_after;
    float kilobytes;
  } steps[] = {
      {"first frame", 0, "/games/", 1, 5000},
      {"same second", 500000, "/games/", 1, 5000},
      {"just under a second", 999000, "/games/", 1, 5000},
      {"a second later", 1000000, "/games/", 2, 5000},
      {"another destination at once", 1100000, "/unreadable/", 3, -1},
      {"back again at once", 1200000, "/games/", 4, 5000},
      {"frames within its second", 2150000, "/games/", 4, 5000},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    clock_set_override(true, step.microseconds);
    clock_tick();
    EXPECT_EQ(cache.kilobytes(step.folder), step.kilobytes);
    EXPECT_EQ(probes, step.probes_after);
  }
  // Later tests get the real clock back.
  clock_set_override(false);
}

// The screen values of an idle frame take the destination's free space and decide the Install
// button from it.
TEST(FreeSpaceTest, IdleFrameDecidesInstallFromTheDrive) {
  test_support::TempDir temp("velmora-free-space");
  ASSERT_TRUE(temp.ok());
  struct Case {
    const char* label;
    Phase phase;
    float install_kb;
    bool measured;
    int allowed;
    const char* verdict;
  } cases[] = {
      {"fits", phase_planned, 1, true, 1, "Click Install to begin."},
      // A petabyte fits on no drive a test runs on.
      {"does not fit", phase_planned, 1e12f, true, 0,
       "You don't have enough disk space to install this!"},
      {"still fetching", phase_fetching, 1e12f, false, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from a fresh installer context.
    reset_installer_context();
    InstallerSession& s = session();
    // The destination does not exist yet, so the measurement walks up to the temp folder.
    s.dest_dir_path = temp / "Velmora 9/";
    s.server_count = 1;
    test_support::enter_phase(c.phase);
    s.install_kb_total = s.download_kb_total = c.install_kb;
    frame_screen_values();
    // Only the planned phase measures; while fetching, the free space stays negative, install
    // stays allowed and the verdict line is empty.
    EXPECT_EQ(s.free_space_kb >= 0, c.measured);
    EXPECT_EQ(s.install_allowed, c.allowed);
    EXPECT_EQ(install_enabled(), c.phase == phase_planned && c.allowed == 1);
    ScreenLine lines[3];
    message_lines(lines);
    EXPECT_EQ(lines[2].text, c.verdict);
    if (c.measured) {
      // rfind from position 0 checks that the line begins with the text.
      EXPECT_EQ(lines[1].text.rfind("You have ", 0), 0u) << lines[1].text;
    }
  }
  reset_installer_context();
}

}  // namespace
