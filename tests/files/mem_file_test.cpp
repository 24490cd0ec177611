// MemFile: opening and the path rules, the header check, the tokenizer and case resolution.
#include "files/mem_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "files/paths.h"
#include "files_test_support.h"
#include "support/files.h"

namespace {

// Gives each test its own temporary folder; root is read from dir during construction, so dir has
// to stay declared before root.
class MemFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.ok()); }

  // Writes the content under root and returns the full path, so a test can make a file and open it
  // in one expression.
  std::string write(const std::string& name, const std::string& content) {
    test_support::write_file(root + name, content);
    return root + name;
  }

  test_support::TempDir dir{"mem_file_test"};
  // Names are appended to root directly, so every path here relies on root ending with a slash.
  const std::string root = dir.path();
};

using files_test::prepare_for_alert;

// The zero ends the list: 840 and 900 are accepted, 820 is refused because it is not listed, and a
// list holding only the 0 accepts nothing.
const int manifest_versions[] = {840, 900, 0};

// An empty path opens nothing, and each reader then returns its empty value instead of failing.
TEST_F(MemFileTest, OpeningWhatIsNotAFile) {
  MemFile none("");
  EXPECT_FALSE(none.exists());
  EXPECT_EQ(none.check_file(header_text, manifest_versions, nullptr, nullptr), 0);
  EXPECT_EQ(none.read_int(), 0);
  EXPECT_EQ(none.read_word(), "");

  MemFile missing(root + "missing.txt");
  EXPECT_FALSE(missing.exists());
  MemFile folder(root);
  EXPECT_FALSE(folder.exists());

  // An empty regular file opens, but with no bytes there is no header to find, so check_file
  // returns 0.
  MemFile empty(write("empty.txt", ""));
  EXPECT_TRUE(empty.exists());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_TRUE(empty.at_end());
  EXPECT_EQ(empty.check_file(header_text, manifest_versions, nullptr, nullptr), 0);
}

// Only regular files are opened, and a named pipe without a writer must not hold the open up.
TEST_F(MemFileTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
  // No process ever opens the pipe for writing, so an open that blocked on it would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo((root + "pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink((root + "pipe").c_str(), (root + "link to pipe").c_str()), 0);
  struct Case {
    const char* label;
    std::string path;
    int error;
  };
  const Case cases[] = {
      {"named pipe", root + "pipe", EINVAL},
      {"link to a named pipe", root + "link to pipe", EINVAL},
      {"character device", "/dev/null", EINVAL},
      {"folder", root, EISDIR},
      {"missing", root + "missing", ENOENT},
  };
  for (PathOrigin origin : {PathOrigin::formed, PathOrigin::outside}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      // Mapping a regular file first shows that a failed open also drops the earlier mapping.
      MemFile file(write("regular.txt", "data"));
      file.open(c.path, origin);
      EXPECT_FALSE(file.exists());
      EXPECT_EQ(file.open_error(), c.error);
    }
  }
}

// Names Linux allows are taken as they are when the user chose them or they were found on disk;
// a path too long to open is an ordinary failure there.
TEST_F(MemFileTest, OutsidePathsTakeAnyLegalName) {
  // With PathOrigin::outside, colon and backslash names are opened unchanged, while a backslash in
  // a formed path ends the program (see the death test).
  for (const char* name : {"a:b.txt", "back\\slash.txt", "My Disk/with:colon/f.txt"}) {
    SCOPED_TRACE(name);
    MemFile file(write(name, "content"), PathOrigin::outside);
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.read_word(), "content");
    EXPECT_EQ(file.open_error(), 0);
  }
  // A 500-character path formed by the program ends it with an alert; from outside, a path this
  // long only sets ENAMETOOLONG.
  MemFile long_path(root + std::string(500, 'a'), PathOrigin::outside);
  EXPECT_FALSE(long_path.exists());
  EXPECT_EQ(long_path.open_error(), ENAMETOOLONG);
}

TEST_F(MemFileTest, ReopeningReplacesOrDropsTheMapping) {
  MemFile file(write("one.txt", "one"));
  EXPECT_EQ(file.read_word(), "one");
  // Opening over a live mapping resets size and cursor for the new file: 6 bytes for "second",
  // offset 0.
  file.open(write("two.txt", "second"));
  EXPECT_EQ(file.size(), 6u);
  EXPECT_EQ(file.offset(), 0u);
  EXPECT_EQ(file.read_word(), "second");
  file.open(root + "missing");
  EXPECT_FALSE(file.exists());
}

TEST_F(MemFileTest, TextHeaders) {
  struct Case {
    const char* label;
    std::string content;
    const char* keyword;
    int version;
    const char* rest;
    const char* next_word;  // what the cursor stands on after an accepted header
  };
  // After the version number one blank is dropped and the remainder of its line, trailing blanks
  // included, becomes rest; the remainder of the keyword line is skipped, so the cursor lands on
  // the next line's word.
  const Case cases[] = {
      {"plain", "I\n900\nINSTALLER\nFILE", "INSTALLER", 900, "", "FILE"},
      {"crlf and blank lines", "I\r\n\r\n840\r\n\r\n  INSTALLER\r\nDIR", "INSTALLER", 840, "",
       "DIR"},
      {"letter A", "A\n900\nINSTALLER\n", "INSTALLER", 900, "", ""},
      {"letter B", "B\n900\nINSTALLER\n", "INSTALLER", 0, "", nullptr},
      {"rest of first line ignored", "Ixyz\n900\nINSTALLER\n", "INSTALLER", 900, "", ""},
      {"version remark", "I\n900 version  \nINSTALLER\n", "INSTALLER", 900, "version  ", ""},
      {"version refused", "I\n820\nINSTALLER\n", "INSTALLER", 0, "", nullptr},
      {"keyword longer", "I\n900\nINSTALLERS\n", "INSTALLER", 0, "", nullptr},
      {"keyword then words", "I\n900\nINSTALLER  and more\nnext", "INSTALLER", 900, "", "next"},
      {"keyword at end of data", "I\n900\nINSTALLER", "INSTALLER", 900, "", ""},
      {"keyword missing", "I\n900\n", "INSTALLER", 0, "", nullptr},
      {"no keyword asked", "I\n840\nwhatever\n", nullptr, 840, "", "whatever"},
      {"no version line", "I\n", nullptr, 0, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemFile file(write("header.txt", c.content));
    // rest starts non-empty, so cases expecting "" prove check_file overwrites it even without a
    // remark; for refused headers rest and cursor go unchecked.
    std::string rest = "untouched";
    EXPECT_EQ(file.check_file(header_text, manifest_versions, c.keyword, &rest), c.version);
    if (c.version != 0) {
      EXPECT_EQ(rest, c.rest);
      EXPECT_EQ(file.read_word(), c.next_word);
    }
  }

  MemFile file(write("header.txt", "I\n900\nINSTALLER\n"));
  const int none[] = {0};
  EXPECT_EQ(file.check_file(header_text, none, nullptr, nullptr), 0);
  EXPECT_EQ(file.check_file(header_text, nullptr, nullptr, nullptr), 0);
}

TEST_F(MemFileTest, KeywordMismatchLeavesCursorAfterBlanks) {
  MemFile file(write("header.txt", "I\n900\n  SERVERS\n"));
  // The leading blanks are consumed before the keyword is compared, so after the mismatch the
  // cursor stands on the wrong keyword itself.
  EXPECT_EQ(file.check_file(header_text, manifest_versions, "INSTALLER", nullptr), 0);
  EXPECT_EQ(file.read_word(), "SERVERS");
}

TEST_F(MemFileTest, BinaryHeadersAndWordSwapping) {
  // A binary header is one letter and four version bytes; this letter marks the native byte order,
  // so swapping stays off and read_n_rev copies bytes as they stand.
  MemFile native(write("n.bin", std::string("i\x84\x03\x00\x00\x01\x02\x03\x04\x05", 10)));
  EXPECT_EQ(native.check_file(header_binary, manifest_versions, nullptr, nullptr), 900);
  EXPECT_FALSE(native.swap_words());
  unsigned char bytes[5];
  native.read_n_rev(bytes, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 5), "\x01\x02\x03\x04\x05");

  // The opposite byte order: each whole 4-byte word is reversed, a trailing partial word is not.
  MemFile swapped(write("s.bin", std::string("a\x00\x00\x03\x84\x01\x02\x03\x04\x05\x06", 11)));
  // Letter a with the same four version bytes in reverse order gives the same version and turns
  // word swapping on.
  EXPECT_EQ(swapped.check_file(header_binary, manifest_versions, nullptr, nullptr), 900);
  EXPECT_TRUE(swapped.swap_words());
  unsigned char words[6];
  swapped.read_n_rev(words, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(words), 6), "\x04\x03\x02\x01\x05\x06");
  EXPECT_TRUE(swapped.at_end());

  // Three bytes cannot hold the letter and a four-byte version, so the header is refused.
  MemFile short_file(write("short.bin", "i\x84\x03"));
  EXPECT_EQ(short_file.check_file(header_binary, manifest_versions, nullptr, nullptr), 0);
  MemFile wrong_letter(write("x.bin", std::string("x\x84\x03\x00\x00", 5)));
  EXPECT_EQ(wrong_letter.check_file(header_binary, manifest_versions, nullptr, nullptr), 0);
}

// read_int skips leading blanks, takes one sign, then treats each character up to a blank or line
// end as a digit: "1x" gives 1*10 + ('x' - '0'). A line end before any digit reads 0 without
// moving, and the sum wraps modulo 2^32, so 4294967296 reads 0 and 4294967297 reads 1.
TEST_F(MemFileTest, ReadInt) {
  struct Case {
    const char* text;
    int value;
    size_t stop;  // cursor offset afterwards
  };
  const Case cases[] = {
      {"-12 ", -12, 3},
      {"+7", 7, 2},
      {"1x", 1 * 10 + ('x' - '0'), 2},
      {"  42\n9", 42, 4},
      {"", 0, 0},
      {"\n5", 0, 0},
      {"-", 0, 1},
      {"2147483647", INT_MAX, 10},
      {"-2147483648", INT_MIN, 11},
      // Values beyond 32 bits wrap around instead of overflowing.
      {"4294967296", 0, 10},
      {"4294967297", 1, 10},
      {"99999999999999999999999999", static_cast<int>(3825205247u), 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MemFile file(write("int.txt", c.text));
    EXPECT_EQ(file.read_int(), c.value);
    EXPECT_EQ(file.offset(), c.stop);
  }
}

// match_word is case-sensitive and succeeds only when a space or tab follows the word on the same
// line, leaving the cursor just after the word; on failure leading blanks stay consumed ("
// DIRECTORY x" stops at 2) but the word does not.
TEST_F(MemFileTest, MatchWord) {
  struct Case {
    const char* text;
    bool matched;
    size_t stop;
  };
  const Case cases[] = {
      {"DIR x", true, 3},
      {"  DIR\tx", true, 5},
      {"DIRECTORY x", false, 0},
      {"  DIRECTORY x", false, 2},
      {"DIR\nx", false, 0},
      {"DIR", false, 0},
      {"dir x", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MemFile file(write("word.txt", c.text));
    EXPECT_EQ(file.match_word("DIR"), c.matched);
    EXPECT_EQ(file.offset(), c.stop);
  }
}

TEST_F(MemFileTest, WordsRestsAndLines) {
  // Passing the length 32 keeps the embedded NUL and the "tail" after it in the file.
  MemFile file(write("t.txt", std::string("  abc def  \r\n\n \t\r\nnext line\0tail", 32)));
  EXPECT_EQ(file.read_word(), "abc");
  // read_rest skips the blank before "def", keeps the trailing blanks and stops on the CR without
  // taking it.
  EXPECT_EQ(file.read_rest(), "def  ");
  EXPECT_EQ(*file.cursor(), '\r');
  // skip_white crosses the CR, the LF, the blank line and the tab to reach the next word.
  file.skip_white();
  EXPECT_EQ(file.read_word(), "next");
  file.next_line();  // NUL counts as a line end
  EXPECT_EQ(file.read_rest(), "tail");
  EXPECT_TRUE(file.at_end());
  EXPECT_EQ(file.read_rest(), "");
  file.next_line();
  EXPECT_TRUE(file.at_end());
}

TEST_F(MemFileTest, CaseIsResolvedComponentByComponent) {
  ASSERT_EQ(::mkdir((root + "Aircraft").c_str(), 0755), 0);
  write("Aircraft/Plane.ACF", "stored");

  // Each lowercase component is matched, ignoring case, against the names on disk, so
  // Aircraft/Plane.ACF opens.
  MemFile file(root + "aircraft/plane.acf");
  ASSERT_TRUE(file.exists());
  EXPECT_EQ(file.read_word(), "stored");

  std::string full = root + "AIRCRAFT/missing/plane.acf";
  // Components are corrected only while they exist; the missing one and everything after it stay
  // as written.
  resolve_case(full);
  EXPECT_EQ(full, root + "Aircraft/missing/plane.acf");

  // At 0 no case resolution is tried, so only the exact name would open; the flag is set back to 1
  // before the check so a failing expectation cannot leave it changed for later tests.
  case_sensitive_fs() = 0;
  MemFile exact_only(root + "aircraft/plane.acf");
  case_sensitive_fs() = 1;
  EXPECT_FALSE(exact_only.exists());
}

// Each alert exits with code 1 and its text is matched against stderr as a regular expression,
// which is why the expected backslash is escaped twice.
TEST(MemFileDeathTest, ProgrammingErrorsEndTheProgram) {
  // Paths the program forms itself keep their checks.
  EXPECT_EXIT((prepare_for_alert(), MemFile("C:\\name")), testing::ExitedWithCode(1),
              "DURU!\n\nI got a bad dirchar! I only want '/'!\n\nThe path in question is:\n\n"
              "C:\\\\name");
  // The prefix is set inside the death-test child; a path that already starts with it is refused
  // as not relative.
  EXPECT_EXIT((prepare_for_alert(), base_folder_prefix() = "/base/", MemFile("/base/x")),
              testing::ExitedWithCode(1),
              "retry: We are getting a file string that is not Skybase relative!");
  EXPECT_EXIT((prepare_for_alert(), MemFile("/tmp/" + std::string(495, 'a'))),
              testing::ExitedWithCode(1), "String too long!");
  // /proc/self/exe is a regular file that exists, so only the unknown type 12 can trigger the
  // alert.
  EXPECT_EXIT(
      {
        prepare_for_alert();
        MemFile file("/proc/self/exe");
        file.check_file(12, nullptr, nullptr, nullptr);
      },
      testing::ExitedWithCode(1), "Bad check_file type!");
  // Seeking 8 bytes before the end and reading 9 asks for one byte past the mapping.
  EXPECT_EXIT(
      {
        prepare_for_alert();
        MemFile file("/proc/self/exe");
        char byte[16];
        file.seek(file.end() - 8);
        file.read_n_rev(byte, 9);
      },
      testing::ExitedWithCode(1), "Invalid read_n_rev read!");
}

}  // namespace
