// Text measuring, wrapping and label layout as tables, the font's width table at work, and the
// alert for an unknown character set (raised before anything is drawn): all without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/log.h"
#include "gui/text.h"
#include "support/files.h"

namespace {

// string_width adds up per-byte widths. "Hi" gives 11 and each digit 6 (60 / 10). Control bytes,
// the double quote, the braces, the tilde and the unlisted high bytes add 0.
TEST(TextMeasure, StringWidth) {
  struct Case {
    const char* label;
    std::string text;
    float width;
  } cases[] = {
      {"empty", "", 0},
      {"Hi", "Hi", 11},
      {"digits", "0123456789", 60},
      {"widest letters", "%WMm", 42},
      {"controls count 0", "a\tb\nc\r", 18},
      {"double quote and braces", "\"{}~", 0},
      {"latin-1 letters", "\xC1\xF1\xBF\xFB", 21},
      {"unlisted high byte", "\x80\xFF", 0},
      {"sentence", "Install Velmora.", 3 + 7 + 4 + 4 + 6 + 3 + 3 + 3 + 7 + 6 + 3 + 10 + 7 + 4 + 6 + 2},
  };
  // Every expected width is a whole number, so the floats are compared exactly.
  for (const Case& c : cases) EXPECT_EQ(string_width(c.text), c.width) << c.label;
}

// chars_fitting counts from the front and chars_fitting_back from the back. A character that
// crosses the width still counts, but an exact fit stops there. Trace for "abc" at width 10: a
// reaches 6 and b crosses to 13, so the forward count is 2. At width 13, a + b is exactly 13, so
// the forward count stays 2, while backwards c + b is 12 and a then crosses, so the backward count
// is 3. A zero or negative width gives 0 forward and 1 backward.
TEST(TextMeasure, CharsFitting) {
  struct Case {
    const char* label;
    std::string text;
    float width;
    int forward, backward;
  } cases[] = {
      // "abc": a 6, b 7, c 5
      {"empty string", "", 100, 0, 0},
      {"zero width", "abc", 0, 0, 1},
      {"negative width", "abc", -5, 0, 1},
      {"crossing character counts", "abc", 10, 2, 2},
      {"exact fit stops before next", "abc", 13, 2, 3},
      {"exact fit backwards", "abc", 12, 2, 2},
      {"one pixel more starts the next", "abc", 14, 3, 3},
      {"never runs out", "abc", 1000, 3, 3},
      {"tiny width keeps one", "abc", 0.5f, 1, 1},
      {"zero-width bytes ride along", "a\"\"b", 6, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chars_fitting(c.text, c.width), c.forward) << c.label;
    EXPECT_EQ(chars_fitting_back(c.text, c.width), c.backward) << c.label;
  }
}

// Lines break only after a blank, a hyphen, a slash or a newline. A line keeps its trailing blanks
// and its newline, a word longer than the width stays whole, and empty text gives no lines.
TEST(TextWrap, Lines) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* label;
    std::string text;
    float width;
    Lines lines;
  } cases[] = {
      {"fits on one line", "one two", 400, {"one two"}},
      {"breaks after blanks only",
       "The installer fetches the server list. Then it reads the manifest and signs every file.",
       150,
       {"The installer fetches the ", "server list. Then it reads the ", "manifest and signs every ",
        "file."}},
      {"long word is never split", "Supercalifragilistic", 30, {"Supercalifragilistic"}},
      {"hyphen stays on the first line", "aaaa well-known", 60, {"aaaa well-", "known"}},
      {"slash is a break", "folder/subfolder", 40, {"folder/", "subfolder"}},
      {"newline always breaks and is kept", "a\nb", 400, {"a\n", "b"}},
      {"trailing newline", "a\n", 400, {"a\n"}},
      {"empty text draws nothing", "", 400, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrap_lines(c.text, c.width, charset_proportional), c.lines) << c.label;
  // Fixed-advance sets wrap by their advance.
  EXPECT_EQ(wrap_lines("ab cd ef", 45, charset_fixed), (Lines{"ab cd ", "ef"}));
}

// label_lines splits a long label at the break nearest its middle and drops the blank it splits
// at. In "abcdef ghi jklmn" the breaks at 6 and 10 are equally far from 8, so the earlier one
// wins. A 12-character label, centred layout 1, a break at the last character or no break at all
// keep one line. A leading hyphen is dropped.
TEST(TextLabel, Layout) {
  struct Case {
    const char* label;
    std::string text;
    int layout;
    bool split;
    std::string first, second;
  } cases[] = {
      {"short label", "Install", 0, false, "Install", ""},
      {"long label splits nearest the middle", "Choose Destination", 2, true, "Choose", "Destination"},
      {"centred layout never splits", "Choose Destination", 1, false, "Choose Destination", ""},
      {"leading hyphen: dropped, one line", "-ABCDEFGHIJKLMNO", 0, false, "ABCDEFGHIJKLMNO", ""},
      {"tie goes to the earlier break", "abcdef ghi jklmn", 0, true, "abcdef", "ghi jklmn"},
      {"nearest break wins", "abcde fg hijklm", 0, true, "abcde fg", "hijklm"},
      {"break at the last character is no split", "abcdefghijklm ", 0, false, "abcdefghijklm ", ""},
      {"no break character", "abcdefghijklmnop", 2, false, "abcdefghijklmnop", ""},
      {"exactly 12 characters", "abcde fghijk", 0, false, "abcde fghijk", ""},
  };
  for (const Case& c : cases) {
    const LabelLines l = label_lines(c.text, c.layout);
    EXPECT_EQ(l.split, c.split) << c.label;
    EXPECT_EQ(l.first, c.first) << c.label;
    EXPECT_EQ(l.second, c.second) << c.label;
  }
}

TEST(TextAlert, BadCharsetEndsTheProgram) {
  const test_support::TempDir dir("velmora-text");
  ASSERT_TRUE(dir.ok());
  const std::string log_path = dir / "Log.txt";
  // The block runs in a child process, so the chdir and the open log affect only the child.
  // Charset 101 must end the program with code 1 before drawing, and the std::exit(0) after it
  // would fail the expectation if draw_string returned.
  EXPECT_EXIT(
      {
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        log_open(log_path);
        draw_string(0, 10, 10, "x", wrap_none, 101, align_left);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  // The parent reads the log the child wrote, which must hold the alert's title.
  const std::string log = test_support::read_file(log_path);
  EXPECT_NE(log.find("String proc with bad charset!"), std::string::npos);
  EXPECT_NE(log.find("(oglp line"), std::string::npos);
}

}  // namespace
