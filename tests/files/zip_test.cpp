// Zip expansion: folders, files, links, macOS resource folders, permission bits and times,
// entries that try to leave the output folder, damaged and truncated archives, and the promise
// that a failed entry (bad CRC, full disk, refused signature, killed process) leaves the old
// file in place and nothing temporary behind. Archives are written by the tests with minizip.
#include "files/zip.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "app/log.h"
#include "files/errors.h"
#include "files/signature.h"
#include "files_test_support.h"
#include "support/files.h"

namespace {

using files_test::folder_names;
using test_support::file_exists;
using test_support::read_file;
using test_support::write_file;

// Builds zip external attributes that carry a Unix mode in their high 16 bits, with 0100000
// marking a regular file. For example, unix_file(0644) is 0100644 << 16. unix_link uses the same
// layout with the symbolic-link type and mode 777.
constexpr uLong unix_file(unsigned mode) { return static_cast<uLong>(0100000 | mode) << 16; }
constexpr uLong unix_link = static_cast<uLong>(0120777) << 16;

// One archive member as make_zip writes it. For a link entry, content is the link target. method 0
// stores the data, and make_zip then also passes level 0.
struct Entry {
  std::string name;
  std::string content;
  uLong attributes = unix_file(0644);
  int method = Z_DEFLATED;
};

// 2021-06-15 10:20:30, local time, as recorded in the test archives.
constexpr tm_zip entry_date = {30, 20, 10, 15, 5, 2021};

// Gives the time_t that entry_date stands for in the local zone. tm_mon is zero-based, like
// tm_zip's month, so both hold 5. tm_isdst = -1 lets mktime decide daylight saving, so the value
// matches what the expander computes from the same fields.
time_t entry_time() {
  struct tm local{};
  local.tm_sec = 30;
  local.tm_min = 20;
  local.tm_hour = 10;
  local.tm_mday = 15;
  local.tm_mon = 5;
  local.tm_year = 2021 - 1900;
  local.tm_isdst = -1;
  return mktime(&local);
}

// Each test gets a fresh temporary root holding out/, the expansion target, and outside/, a
// sibling that escaping entries must never reach. The log goes to a file in the root so tests can
// read diagnostics back.
class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    // mkdir fails on an existing folder, so this also checks that the temporary root starts empty.
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    log_open(root + "Log.txt");
  }
  void TearDown() override { log_close(); }

  // Writes every entry with the same date and its own attributes and method, using level 6 for
  // deflate and 0 for stored. APPEND_STATUS_CREATE starts a new file, so repeated calls with the
  // default name replace the previous archive.
  std::string make_zip(const std::vector<Entry>& entries, const std::string& name = "a.zip") {
    std::string path = root + name;
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const Entry& entry : entries) {
      zip_fileinfo info{};
      info.tmz_date = entry_date;
      info.external_fa = entry.attributes;
      EXPECT_EQ(zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                      nullptr, entry.method, entry.method ? 6 : 0, 0),
                ZIP_OK);
      zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size()));
      zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return path;
  }

  // Flushes first so that lines still buffered by the logger appear in the text read back.
  std::string log_text() {
    log_flush();
    return read_file(root + "Log.txt");
  }

  // dir must stay declared before root, out and outside, because their initialisers read
  // dir.path() in declaration order.
  test_support::TempDir dir{"zip_test"};
  const std::string root = dir.path();
  const std::string out = root + "out/";
  const std::string outside = root + "outside/";
};

TEST_F(ZipTest, CreatesFoldersAndFilesAndToleratesExistingFolders) {
  // Only "Data/" carries a directory mode. "Data/Sub/" has the default file attributes and must
  // still become a folder because of its trailing slash.
  std::string zip = make_zip({{"Data/", "", static_cast<uLong>(040755) << 16},
                              {"Data/a.txt", "alpha"},
                              {"Data/Sub/", ""},
                              {"Data/Sub/b.txt", std::string(100000, 'b')},
                              {"top.txt", ""}});
  // The second run expands over the folders and files of the first, which must not be an error.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(zip_to_file(zip, out), 0) << "run " << run;
    EXPECT_EQ(read_file(out + "Data/a.txt"), "alpha");
    EXPECT_EQ(read_file(out + "Data/Sub/b.txt"), std::string(100000, 'b'));
    EXPECT_TRUE(file_exists(out + "top.txt"));
  }
  EXPECT_EQ(folder_names(out), (std::vector<std::string>{"Data", "top.txt"}));
  EXPECT_EQ(folder_names(out + "Data"), (std::vector<std::string>{"Sub", "a.txt"}));
}

TEST_F(ZipTest, SkipsMacResourceFolders) {
  // Neither the __MACOSX folder nor anything inside it may appear in out/.
  std::string zip = make_zip({{"__MACOSX/", ""}, {"__MACOSX/._a.txt", "fork"}, {"a.txt", "data"}});
  ASSERT_EQ(zip_to_file(zip, out), 0);
  EXPECT_EQ(folder_names(out), std::vector<std::string>{"a.txt"});
}

TEST_F(ZipTest, AppliesRecordedPermissionsAndTimes) {
  // umask can only be read by setting it, so the old mask is put straight back. With a mask of
  // 022, default_mode is 0666 & ~022 = 0644.
  mode_t mask = umask(022);
  umask(mask);
  const mode_t default_mode = 0666 & ~mask;
  struct Case {
    const char* label;
    uLong attributes;
    mode_t mode;
    bool entry_time;
  };
  // "no attributes" expects neither the recorded mode nor the recorded time. 0x20 sets only a DOS
  // bit in the low byte, so there is no Unix mode, yet the entry time is still applied.
  const Case cases[] = {
      {"unix 644", unix_file(0644), 0644, true},
      {"unix 755", unix_file(0755), 0755, true},
      {"unix read-only 444", unix_file(0444), 0444, true},
      {"no attributes", 0, default_mode, false},
      {"dos archive bit only", 0x20, default_mode, true},
  };
  for (const Case& c : cases) {
    // Every case expands onto the f.bin left by the case before, so the cases after the 0444 one
    // also show that a read-only file is replaced.
    std::string zip = make_zip({{"f.bin", "content", c.attributes}});
    // Taken before expansion: an mtime at or after it shows the file got the current time instead
    // of the entry's time.
    time_t before = time(nullptr);
    ASSERT_EQ(zip_to_file(zip, out), 0) << c.label;
    struct stat status;
    ASSERT_EQ(stat((out + "f.bin").c_str(), &status), 0) << c.label;
    EXPECT_EQ(status.st_mode & 0777, c.mode) << c.label;
    if (c.entry_time) {
      EXPECT_EQ(status.st_mtime, entry_time()) << c.label;
      EXPECT_EQ(status.st_atime, entry_time()) << c.label;
    } else {
      EXPECT_GE(status.st_mtime, before) << c.label;
    }
  }
}

TEST_F(ZipTest, ReplacesReadOnlyFilesAndLinksWithoutWritingThroughThem) {
  write_file(out + "ro.txt", "old");
  chmod((out + "ro.txt").c_str(), 0444);
  write_file(outside + "victim.txt", "keep");
  // linked.txt points at a file in outside/. Expanding onto it must replace the link itself, never
  // write through it into the victim.
  ASSERT_EQ(symlink((outside + "victim.txt").c_str(), (out + "linked.txt").c_str()), 0);
  std::string zip = make_zip({{"ro.txt", "new"}, {"linked.txt", "new"}});
  ASSERT_EQ(zip_to_file(zip, out), 0);
  EXPECT_EQ(read_file(out + "ro.txt"), "new");
  struct stat status;
  // lstat does not follow links, so S_ISREG here proves the link was replaced.
  ASSERT_EQ(lstat((out + "linked.txt").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(read_file(out + "linked.txt"), "new");
  EXPECT_EQ(read_file(outside + "victim.txt"), "keep");
}

TEST_F(ZipTest, CreatesSymbolicLinksWithTheExactTarget) {
  // A regular file already at x must give way to the link entry.
  write_file(out + "x", "old file where the link goes");
  std::string zip = make_zip({{"x", "../lib/x", unix_link}, {"y", "plain", unix_link}});
  ASSERT_EQ(zip_to_file(zip, out), 0);
  char target[64] = {};
  // readlink adds no terminator. The zeroed buffer and the size - 1 limit keep one, and 8 is the
  // length of "../lib/x". The link "y" points at nothing and must still be created.
  ASSERT_EQ(readlink((out + "x").c_str(), target, sizeof target - 1), 8);
  EXPECT_STREQ(target, "../lib/x");
  EXPECT_EQ(folder_names(out), (std::vector<std::string>{"x", "y"}));
}

TEST_F(ZipTest, RefusesEntriesThatWouldLandOutsideTheFolder) {
  // existing_link is a link already in out/ that leads to outside/. Cases that go through it test
  // links the archive did not create.
  ASSERT_EQ(symlink(outside.c_str(), (out + "existing_link").c_str()), 0);
  struct Case {
    const char* label;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"absolute name", {{outside + "abs.txt", "x"}}},
      {"parent component", {{"../outside/up.txt", "x"}}},
      {"parent inside a path", {{"a/", ""}, {"a/../../outside/up.txt", "x"}}},
      {"parent as folder entry", {{"../outside/made/", ""}}},
      {"through a link from the archive", {{"lib", outside, unix_link}, {"lib/passwd", "x"}}},
      {"link from the archive, then folder", {{"lib2", outside, unix_link}, {"lib2/sub/", ""}}},
      {"through a link already there", {{"existing_link/x.txt", "x"}}},
      {"link entry through a link", {{"existing_link/l", "/etc", unix_link}}},
  };
  // All cases expand into the same out/, so links made by earlier cases stay in place for the
  // later ones.
  for (const Case& c : cases) {
    EXPECT_EQ(zip_to_file(make_zip(c.entries), out), err_archive_outside) << c.label;
    // outside/ must stay empty after each case, so not even a folder may be created there before
    // the refusal.
    EXPECT_TRUE(folder_names(outside).empty()) << c.label;
  }
  // The lib link came before the entry that tried to pass through it, so it was written and stays.
  // The refusal happens at the later entry.
  EXPECT_TRUE(file_exists(out + "lib"));
}

TEST_F(ZipTest, DamagedEntryStopsAndKeepsTheOldFile) {
  struct Case {
    const char* label;
    int method;
    int expected;  // 0: any failure
  };
  const Case cases[] = {
      {"stored entry, CRC mismatch", 0, -105},
      {"deflated entry, damaged stream", Z_DEFLATED, 0},
  };
  for (const Case& c : cases) {
    // Rebuilds out/ so each case starts with only the old bad.txt.
    std::system(("rm -rf '" + out + "'; mkdir '" + out + "'").c_str());
    write_file(out + "bad.txt", "old");
    std::string content;
    unsigned noise = 12345;
    // A linear congruential sequence makes bytes that deflate can barely shrink. This keeps the
    // chosen offset inside the entry's compressed data.
    for (unsigned i = 0; i < 50000; ++i) content += static_cast<char>((noise = noise * 1103515245u + 12345u) >> 24);
    std::string zip = make_zip(
        {{"good.txt", "fine"}, {"bad.txt", content, unix_file(0644), c.method}, {"after.txt", "x"}});
    // Damage the middle of the second entry's data.
    std::string bytes = read_file(zip);
    // find returns the first "bad.txt", which is in the entry's local header, ahead of the central
    // directory. Skipping the 7 name bytes and then 1000 or 20000 more lands inside its data. The
    // deflated case may fail in more than one way, so it only requires some failure.
    size_t data = bytes.find("bad.txt") + 7 + (c.method ? 1000 : 20000);
    bytes[data] = static_cast<char>(bytes[data] ^ 0x55);
    write_file(zip, bytes);

    int result = zip_to_file(zip, out);
    if (c.expected != 0) {
      EXPECT_EQ(result, c.expected) << c.label;
    }
    EXPECT_NE(result, 0) << c.label;
    // good.txt comes before the damage and stays written. The folder list then shows after.txt was
    // never reached, because expansion stops at the first failed entry.
    EXPECT_EQ(read_file(out + "good.txt"), "fine") << c.label;
    EXPECT_TRUE(read_file(out + "bad.txt") == "old") << c.label;
    EXPECT_EQ(folder_names(out), (std::vector<std::string>{"bad.txt", "good.txt"})) << c.label;
  }
  // Both log lines must appear for the stored case's error.
  EXPECT_NE(log_text().find("Zip to file failed with error -105. file = "), std::string::npos);
  EXPECT_NE(log_text().find("UNZIP zip_to_file failed with err=-105\n"), std::string::npos);
}

TEST_F(ZipTest, TruncatedArchiveFailsAndKeepsTheOldFile) {
  write_file(out + "f.txt", "old");
  std::string zip = make_zip({{"f.txt", std::string(20000, 'n'), unix_file(0644), 0}});
  std::string bytes = read_file(zip);
  // Cutting the archive in half loses the central directory at its end, so opening fails before
  // any entry is touched.
  write_file(zip, bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(zip_to_file(zip, out), err_zip_open);
  EXPECT_EQ(read_file(out + "f.txt"), "old");
  EXPECT_EQ(folder_names(out), std::vector<std::string>{"f.txt"});
}

TEST_F(ZipTest, MissingArchiveWritesItsDiagnostics) {
  const std::string zip = root + "missing.zip";
  EXPECT_EQ(zip_to_file(zip, out), err_zip_open);
  const std::string expected =
      "OK I am about to report that I could not open a zip file for extraction!\n"
      "That incoming file is " + zip + "\n" +
      "In c-form, it is " + zip + "\n" +
      "The size is " + std::to_string(zip.size()) + "\n" +
      "Zip to file failed with error err = 20001. file = ";
  // Only the start of the log is compared with the whole diagnostic block. The text after "file =
  // " is checked separately below.
  EXPECT_EQ(log_text().substr(0, expected.size()), expected);
  EXPECT_NE(log_text().find(". zip_file=" + zip + ", out_directory=" + out + ".\n"),
            std::string::npos);
}

TEST_F(ZipTest, EntryErrorsPassThrough) {
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    int expected;
  };
  // These cases all expand into out/. The first fails, so "nowhere/" never exists for the link
  // case either. "Data" as a file over the folder "Data/" yields EISDIR.
  const Case cases[] = {
      {"file in a folder that does not exist", {{"nowhere/a.txt", "x"}}, ENOENT},
      {"name longer than 255 bytes", {{std::string(300, 'n'), "x"}}, ENAMETOOLONG},
      {"file over an existing folder", {{"Data/", ""}, {"Data", "x"}}, EISDIR},
      {"link that cannot be made", {{"nowhere/l", "x", unix_link}}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zip_to_file(make_zip(c.entries), out), c.expected) << c.label;
  }
  EXPECT_NE(log_text().find("Zip to file failed with error 2. file = "), std::string::npos);
  EXPECT_NE(log_text().find(". inFile=" + out + "nowhere/a.txt.\n"), std::string::npos);
  EXPECT_NE(log_text().find("Zip to symlink failed with error -1. file = "), std::string::npos);
}

TEST_F(ZipTest, ReportsSignaturesOfWrittenFiles) {
  std::vector<ExpandedFile> written;
  ExpandOptions options;
  options.written = &written;
  // A file of many chunks, each different, so that hashing them out of order would show.
  std::string large(3 * 1024 * 1024 + 17, '\0');
  // A multiplicative hash of each index makes every chunk differ. The extra 17 bytes leave a short
  // final chunk.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::string zip = make_zip({{"d/", ""}, {"d/abc.txt", "abc"}, {"l", "abc.txt", unix_link},
                              {"empty", ""}, {"large.bin", large}});
  ASSERT_EQ(zip_to_file(zip, out, options), 0);
  // Three entries are reported: d/abc.txt, empty and large.bin. The folder d/ and the link l are
  // not reported.
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].path, out + "d/abc.txt");
  EXPECT_EQ(written[0].signature, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(written[1].path, out + "empty");
  EXPECT_EQ(written[1].signature, "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(written[2].signature, signature_of_bytes(large.data(), large.size()));
  EXPECT_EQ(read_file(out + "large.bin"), large);
}

TEST_F(ZipTest, RefusedFileKeepsTheOldOne) {
  write_file(out + "f.txt", "old");
  ExpandOptions options;
  std::string seen;
  // accept sees the signature of the finished data before the file is put in place. A nonzero
  // return refuses it, and that value becomes zip_to_file's result.
  options.accept = [&](const ExpandedFile& file) {
    seen = file.signature;
    return int{err_release_mismatch};
  };
  EXPECT_EQ(zip_to_file(make_zip({{"f.txt", "abc"}}), out, options), err_release_mismatch);
  EXPECT_EQ(seen, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(read_file(out + "f.txt"), "old");
  EXPECT_EQ(folder_names(out), std::vector<std::string>{"f.txt"});
}

// Runs `body` in a child process and returns its exit code, or -signal when it was killed.
template <typename Body>
int in_child(Body body) {
  // The child runs body and leaves with _exit, skipping the parent's exit handlers and test
  // teardown. Only the low 8 bits of the exit status come back, so body's result must be 0–255 to
  // arrive unchanged.
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST_F(ZipTest, FullDiskKeepsTheOldFile) {
  write_file(out + "big.bin", "old");
  std::string zip = make_zip({{"big.bin", std::string(3 << 20, 'z')}});
  int result = in_child([&] {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the child.
    // Both settings affect only the child.
    signal(SIGXFSZ, SIG_IGN);
    // The 1 MB file-size limit is below the 3 MB entry, so the write fails partway through.
    struct rlimit limit = {1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    return zip_to_file(zip, out);
  });
  EXPECT_EQ(result, EFBIG);
  EXPECT_EQ(read_file(out + "big.bin"), "old");
  EXPECT_EQ(folder_names(out), std::vector<std::string>{"big.bin"});
}

TEST_F(ZipTest, KilledExpansionLeavesNoTemporaryFile) {
  write_file(out + "f.bin", "old");
  std::string zip = make_zip({{"f.bin", std::string(1 << 20, 'k')}});
  int result = in_child([&] {
    ExpandOptions options;
    // The kill happens after the entry's data has been written and checked but before it replaces
    // f.bin. Afterwards out/ must hold only the old file.
    options.accept = [](const ExpandedFile&) {
      raise(SIGKILL);
      return 0;
    };
    return zip_to_file(zip, out, options);
  });
  EXPECT_EQ(result, -SIGKILL);
  EXPECT_EQ(read_file(out + "f.bin"), "old");
  EXPECT_EQ(folder_names(out), std::vector<std::string>{"f.bin"});
}

// An entry stops as soon as it passes the most a file may hold, or when asked to stop, and leaves
// nothing of itself: a small archive that inflates without end never fills the disk.
TEST_F(ZipTest, BoundedOrStoppedEntryLeavesNothingBehind) {
  // One archive serves every case below. The limits are compared with the 2 MB of expanded data,
  // not the small compressed size.
  const std::string zeros(2 << 20, '\0');  // 2 MB of zeros: a few kilobytes compressed
  // Already true, so the stop is seen as soon as the entry is expanded.
  std::atomic<bool> stop_now{true};
  struct Case {
    const char* label;
    uint64_t limit;
    const std::atomic<bool>* stop;
    int result;
  } cases[] = {
      {"exactly the limit", zeros.size(), nullptr, 0},
      {"one byte more than the limit", zeros.size() - 1, nullptr, err_archive_damaged},
      {"a bomb against a 10 KB file", 10000, nullptr, err_archive_damaged},
      {"asked to stop", zeros.size(), &stop_now, ECANCELED},
  };
  const std::string archive = make_zip({{"bomb.bin", zeros}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Restores the old file, since the "exactly the limit" case replaces it with the zeros.
    write_file(out + "bomb.bin", "old");
    ExpandOptions options;
    options.max_file_bytes = c.limit;
    options.stop = c.stop;
    EXPECT_EQ(zip_to_file(archive, out, options), c.result);
    // With == inside EXPECT_TRUE, a failure reports the expression rather than printing megabytes
    // of content. The same applies below.
    EXPECT_TRUE(read_file(out + "bomb.bin") == (c.result == 0 ? zeros : "old"));
    EXPECT_EQ(folder_names(out), std::vector<std::string>{"bomb.bin"});
  }
}

// Info-ZIP writes zip64 headers with -fz (and when it reads from a pipe); minizip then reports
// the 32-bit size field's 0xFFFFFFFF as the size. The entry's CRC still decides, and the bound
// still applies.
TEST_F(ZipTest, InfoZipZip64EntriesExpand) {
  std::string content;
  // Rows of growing numbers make about 300 KB, well past the 100000-byte bound used later.
  for (int i = 0; content.size() < 300000; ++i) content += "row " + std::to_string(i * 7919) + "\n";
  write_file(root + "data.txt", content);
  const std::string archive = root + "zip64.zip";
  // The -fz option of the zip command-line tool forces zip64 headers. The test needs that tool
  // installed.
  const std::string command = "cd '" + root + "' && zip -q -fz '" + archive + "' data.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);

  EXPECT_EQ(zip_to_file(archive, out), 0);
  EXPECT_TRUE(read_file(out + "data.txt") == content);

  ExpandOptions bounded;
  bounded.max_file_bytes = 100000;
  // A separate empty target shows that the bounded failure leaves nothing behind.
  ASSERT_EQ(mkdir((out + "sub").c_str(), 0755), 0);
  EXPECT_EQ(zip_to_file(archive, out + "sub/", bounded), err_archive_damaged);
  EXPECT_TRUE(folder_names(out + "sub/").empty());
}

// Expansions on other threads keep their diagnostics and last-error record to themselves until
// the main thread takes them over.
TEST_F(ZipTest, CapturedDiagnosticsStayWithTheirThread) {
  note_failure("main", 1);
  FileDiagnostics records[2];
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    // i is captured by value so each thread fills only its own record and opens its own missing
    // archive.
    threads[i] = std::thread([&, i] {
      // While capture lives, this thread's diagnostics go into its record instead of the shared
      // log and last error.
      DiagnosticsCapture capture(records[i]);
      zip_to_file(root + "missing" + std::to_string(i) + ".zip", out);
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_STREQ(last_error().file, "main");  // untouched by the threads
  // Neither thread's lines reached the shared log.
  EXPECT_EQ(log_text().find("missing"), std::string::npos);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(records[i].failed);
    EXPECT_STREQ(records[i].where.file, "io_utils");
    const std::string lines = records[i].lines.str();
    EXPECT_NE(lines.find("That incoming file is " + root + "missing" + std::to_string(i) + ".zip\n"),
              std::string::npos);
    // Each record holds only its own archive's name, none of the other thread's.
    EXPECT_EQ(lines.find("missing" + std::to_string(1 - i)), std::string::npos);
  }

  // Adopting moves record 1's failure location into the main thread's last error and its lines
  // into the log.
  adopt_diagnostics(records[1]);
  EXPECT_STREQ(last_error().file, "io_utils");
  EXPECT_EQ(last_error().line, records[1].where.line);
  EXPECT_NE(log_text().find(records[1].lines.str()), std::string::npos);
}

}  // namespace
