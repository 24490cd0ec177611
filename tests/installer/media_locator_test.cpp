// The install-media locator against a fixture folder: discs listed in a fixture mtab, the fixed
// mount points, the two alerts, the hour between searches, and overlong mtab fields.
#include "installer/media_locator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "app/clock.h"
#include "app/log.h"
#include "files/paths.h"
#include "installer/context.h"
#include "installer/session.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::write_file;

// Counts occurrences of part in text, overlaps included, because each search resumes one character
// after the last match: count("aaaa", "aa") finds matches at 0, 1 and 2 and returns 3.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each test runs against a fresh temporary folder: SetUp points the mtab path and the three fixed
// mount points into it, pins the clock at zero and resets the locator's global state, and TearDown
// puts all of these back so no test sees another's leftovers.
class MediaLocatorTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(dir_.ok());
    // When dir_.path() ends in "/", parent_path drops only that trailing separator, so root_ is
    // the temporary folder itself; folder() adds the "/" back.
    root_ = fs::path(dir_.path()).parent_path();
    // The alerts keep their memory log in the current folder; keep it in the fixture.
    old_folder_ = fs::current_path();
    fs::current_path(root_);
    // The log goes into the fixture folder as Log.txt, which logged() reads back to compare the
    // locator's trace lines.
    ASSERT_TRUE(log_open((root_ / "Log.txt").string()));
    // The context, the base folder prefix and the disc search are global, so they are reset before
    // each test; reset_disc_search also clears the hour between searches that the hourly test
    // measures.
    reset_installer_context();
    base_folder_prefix().clear();
    reset_disc_search();
    // The clock is pinned at time zero and ticked once, so the first search in every test sees the
    // same time, and the hourly test can move the clock forward by exact amounts.
    clock_set_override(true, 0);
    clock_reset();
    clock_tick();
    // Tests that never write this file get a missing mtab, which is how the missing-mtab test
    // reaches its alert and the fixed mount points.
    media_locator_config().mtab_path = (root_ / "mtab").string();
    // The fixed mount points are tried in this order, and each ends in "/" so that check_lines
    // builds the same check_path text the locator logs.
    media_locator_config().mount_points = {folder("mnt/cdrom"), folder("cdrom"),
                                           folder("media/dvd")};
  }
  void TearDown() override {
    // The log is closed before the working folder is restored, and the config goes back to its
    // defaults so a later test that skips SetUp still sees no fixture paths.
    log_close();
    media_locator_config() = MediaLocatorConfig{};
    clock_set_override(false);
    clock_reset();
    reset_installer_context();
    fs::current_path(old_folder_);
  }

  // A fixture folder path ending in "/".
  std::string folder(const std::string& name) const { return (root_ / name).string() + "/"; }

  // The default text is the smallest version file that the version-file test accepts, so make_disc
  // with no second argument always makes a valid disc.
  void make_disc(const std::string& name, const std::string& version_file = "I\n900\nDVD\n") {
    write_file(root_ / name / "dvd_version.txt", version_file);
  }

  std::string logged() {
    // The log is flushed first, so everything written so far is in Log.txt when it is read.
    log_flush();
    return read_file(root_ / "Log.txt");
  }

  // The five log lines of one check_dvd call.
  static std::string check_lines(const std::string& folder, bool found,
                                 const std::string& dvd_path) {
    // Worked example for folder "/r/cdrom/" with no disc: "check_dvd 1! check_path=/r/cdrom/",
    // then "check_dvd 2! check_path=/r/cdrom/dvd_version.txt, m.exists=0", then "alldone!
    // dis_path=, check_path=/r/cdrom/, dvd_path=, ret=0"; dis_path is empty because SetUp clears
    // the base folder prefix.
    std::string lines = "check_dvd 1! check_path=" + folder + "\n" + "check_dvd 2! check_path=" +
                        folder + "dvd_version.txt, m.exists=" + (found ? "1" : "0") + "\n";
    // The "check_dvd 3!" line appears only when the version file exists, so a found disc adds a
    // fourth line.
    if (found) lines += "check_dvd 3!\n";
    lines += "alldone! dis_path=, check_path=" + folder + ", dvd_path=" + dvd_path +
             ", ret=" + (found ? "1" : "0") + "\n";
    return lines;
  }

  // Both standard streams are captured around one find_install_disc call, so a test can compare
  // alert text exactly; force is passed through unchanged.
  int search(std::string& printed, std::string& errors, int force = 0) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int found = find_install_disc(force);
    printed = testing::internal::GetCapturedStdout();
    errors = testing::internal::GetCapturedStderr();
    return found;
  }

  test_support::TempDir dir_{"media_test"};
  fs::path root_;
  fs::path old_folder_;
};

// The ext4 entry without a disc is checked and fails without any alert, so the file-system alert
// depends on the entry where the disc is found and not on every entry in the table.
TEST_F(MediaLocatorTest, UdfDiscListedInMtabIsFoundWithoutAlert) {
  make_disc("media/cdrom0");
  write_file(root_ / "mtab", "/dev/sda1 " + (root_ / "root").string() +
                                 " ext4 rw,relatime 0 0\n/dev/sr0 " +
                                 (root_ / "media/cdrom0").string() + " udf ro,nosuid 0 0\n");
  std::string printed, errors;
  EXPECT_EQ(search(printed, errors), 1);
  EXPECT_EQ(session().dvd_path, folder("media/cdrom0"));
  EXPECT_EQ(printed, "");
  EXPECT_EQ(errors, "");
  // The whole log is compared, so any extra check, including one of the fixed mount points after
  // the disc is found, would fail this test.
  EXPECT_EQ(logged(), check_lines(folder("root"), false, "") +
                          check_lines(folder("media/cdrom0"), true, folder("media/cdrom0")))
      << "every mount point up to the disc is checked, and no fixed mount point after it";
}

// Both entries hold a valid disc; the first one wins, and the UDF alert must appear exactly once.
TEST_F(MediaLocatorTest, DiscOfAnotherFileSystemIsFoundWithTheUdfAlert) {
  make_disc("media/cdrom0");
  make_disc("media/second");
  write_file(root_ / "mtab", "/dev/sr0 " + (root_ / "media/cdrom0").string() +
                                 " iso9660 ro 0 0\n/dev/sr1 " +
                                 (root_ / "media/second").string() + " iso9660 ro 0 0\n");
  std::string printed, errors;
  EXPECT_EQ(search(printed, errors), 1);
  EXPECT_EQ(session().dvd_path, folder("media/cdrom0"));
  EXPECT_EQ(errors, "LINUX: I saw filesystem type \"iso9660\", but I wanted \"udf\"\n");
  EXPECT_EQ(count(printed, "I found a DVD, but it is not mounted as UDF! Velmora needs discs to be "
                           "mounted as UDF so it can find its files! Run the following commands "
                           "as root at a shell to remount your disc as UDF.\n\n"
                           "umount /dev/dvd && mkdir -p /mnt/dvd && mount -t udf /dev/dvd "
                           "/mnt/dvd\n\n"
                           "I will try to continue anyway, but it probably won't work.\n\n"),
            1u)
      << printed;
  // The alert also leaves this marker in the log, and the test only requires that it is present.
  EXPECT_NE(logged().find("(demo line 301)\n"), std::string::npos);
}

// No mtab is written here, so opening it fails with ENOENT, which perror-style output reports on
// standard error before the fixed mount points are tried.
TEST_F(MediaLocatorTest, MissingMtabAlertsThenTriesTheFixedMountPointsInOrder) {
  make_disc("media/dvd");
  std::string printed, errors;
  EXPECT_EQ(search(printed, errors), 1);
  EXPECT_EQ(errors, "fopen: No such file or directory\n");
  EXPECT_NE(printed.find("I could not open /etc/mtab!\n\nI cannot scan for CDs without knowing "
                         "about /etc/mtab! I will try some predefined places, but I will not "
                         "guarantee that I can find your DVD!\n\n"
                         "Make sure I can read /etc/mtab next time!\n\n"),
            std::string::npos)
      << printed;
  const std::string log = logged();
  // The three positions in the log prove the order: cdrom only after mnt/cdrom, and the disc in
  // media/dvd last.
  const size_t first = log.find(check_lines(folder("mnt/cdrom"), false, ""));
  const size_t second = log.find(check_lines(folder("cdrom"), false, ""));
  const size_t third = log.find(check_lines(folder("media/dvd"), true, folder("media/dvd")));
  // If the first block is missing, find returns npos and the comparisons below would mean nothing,
  // so the test stops here.
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_GT(second, first);
  EXPECT_NE(third, std::string::npos);
  EXPECT_GT(third, second);
  EXPECT_NE(log.find("(demo line 285)\n"), std::string::npos);
}

// The first line's text is not checked ("I" and "A" both pass), carriage returns and trailing
// words after the number and keyword are accepted, and a rejected file leaves dvd_path as it was.
TEST_F(MediaLocatorTest, VersionFileMustBeVersion900WithTheDvdKeyword) {
  struct Case {
    const char* label;
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"valid", "I\n900\nDVD\n", true},
      {"valid, CR LF and remarks", "A\r\n900 version\r\nDVD disc one\r\n", true},
      {"older release", "I\n820\nDVD\n", false},
      {"other keyword", "I\n900\nINSTALLER\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    // dvd_path is reset in each case, so a valid case cannot carry its result into the next one;
    // make_disc overwrites the same version file each time.
    session().dvd_path = "/previous/";
    make_disc("disc", c.text);
    EXPECT_EQ(check_dvd(folder("disc")), c.valid) << c.label;
    EXPECT_EQ(session().dvd_path, c.valid ? folder("disc") : "/previous/") << c.label;
  }
  // A folder with no version file is rejected as well.
  EXPECT_FALSE(check_dvd(folder("nothing-here")));
}

// An absolute check path is used as given, the base folder prefix is left untouched, and the
// prefix still appears as dis_path in the log line.
TEST_F(MediaLocatorTest, CheckWorksOnAbsolutePathsAndKeepsTheBaseFolder) {
  make_disc("disc");
  base_folder_prefix() = "/somewhere/else/";
  EXPECT_TRUE(check_dvd(folder("disc")));
  EXPECT_EQ(base_folder_prefix(), "/somewhere/else/");
  EXPECT_NE(logged().find("alldone! dis_path=/somewhere/else/, check_path=" + folder("disc")),
            std::string::npos);
  // TearDown does not reset the prefix, so it is cleared here.
  base_folder_prefix().clear();
}

// Trace: at time 0 the empty mtab sends the search to the three fixed points, none holds a disc,
// and it returns 0; a disc then made at cdrom is not seen again within the hour, and the log still
// holds only three checks.
TEST_F(MediaLocatorTest, SearchesAtMostOnceAnHourUnlessForced) {
  write_file(root_ / "mtab", "");
  std::string printed, errors;
  EXPECT_EQ(search(printed, errors), 0);
  make_disc("cdrom");
  EXPECT_EQ(search(printed, errors), 0) << "the last result stands";
  EXPECT_EQ(count(logged(), "check_dvd 1!"), 3u);

  // At 3599 seconds the hour has not passed yet, so the unforced search returns 0 without
  // checking, and a forced search runs anyway and finds cdrom. The clock is ticked after each
  // override, as in SetUp, before the locator reads it.
  clock_set_override(true, 3599'000'000ull);
  clock_tick();
  EXPECT_EQ(search(printed, errors), 0);
  EXPECT_EQ(search(printed, errors, 1), 1) << "forced";
  EXPECT_EQ(session().dvd_path, folder("cdrom"));

  // At 7200 seconds, 3601 seconds after the forced search, a new search runs; the disc has been
  // removed, so it returns 0.
  fs::remove_all(root_ / "cdrom");
  clock_set_override(true, 2 * 3600'000'000ull);
  clock_tick();
  EXPECT_EQ(search(printed, errors), 0) << "an hour after the forced search";
  EXPECT_EQ(session().dvd_path, folder("cdrom")) << "a failed search keeps the last folder";
}

// A blank in a stick's label reaches the mount table as "\040"; neither it nor a colon may end
// the program, and the disc behind them is found under its real name.
TEST_F(MediaLocatorTest, MountPointsWithBlanksAndColonsAreChecked) {
  make_disc("media/Velmora Disc:1");
  // The C++ text "\\040" writes the four characters backslash, 0, 4, 0 into the table, as a mount
  // table stores a blank.
  write_file(root_ / "mtab", "/dev/sdb1 " + (root_ / "media/My\\040Stick").string() +
                                 " vfat rw 0 0\n/dev/sr0 " +
                                 (root_ / "media/Velmora\\040Disc:1").string() + " udf ro 0 0\n");
  std::string printed, errors;
  EXPECT_EQ(search(printed, errors), 1);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(session().dvd_path, folder("media/Velmora Disc:1"));
  // The stick entry is checked under its decoded name "My Stick" and fails quietly before the disc
  // entry is reached.
  EXPECT_NE(logged().find(check_lines(folder("media/My Stick"), false, "")), std::string::npos);
}

TEST_F(MediaLocatorTest, OverlongMtabFieldsAreSkipped) {
  make_disc("media/cdrom0");
  // too_long is 601 characters, more than the 511 the mtab reader keeps in one field, so its entry
  // is skipped before any check.
  const std::string too_long = "/" + std::string(600, 'x');
  // path_too_long is 506 characters, which is within the field limit, so its entry is read and
  // checked, and no disc is found there.
  const std::string path_too_long = "/" + std::string(505, 'y');  // fits a field, not a path
  write_file(root_ / "mtab", "/dev/sr0 " + too_long + " udf ro 0 0\n" + "/dev/sr1 " +
                                 path_too_long + " udf ro 0 0\n" + "/dev/sr2 " +
                                 (root_ / "media/cdrom0").string() + " udf ro 0 0\n");
  std::string printed, errors;
  EXPECT_EQ(search(printed, errors), 1);
  EXPECT_EQ(printed, "") << "no alert for a path too long to be a disc";
  const std::string log = logged();
  EXPECT_EQ(log.find(too_long), std::string::npos) << "the overlong entry is not checked";
  // The 506-character entry is checked and finds no version file; the search then goes on to the
  // third entry.
  EXPECT_NE(log.find("check_dvd 2! check_path=" + path_too_long + "/dvd_version.txt, m.exists=0"),
            std::string::npos);
  EXPECT_EQ(session().dvd_path, folder("media/cdrom0"));
}

}  // namespace

namespace {

// read_mtab_entry takes one entry off the front of the view each call and reports finished when
// the table ends or is malformed, skipped for an entry with an overlong field, or otherwise fills
// entry; fields are device, mount point, type and options, followed by two signed numbers.
TEST(MtabReader, ReadsEntriesTheWayTheirScanFormatDoes) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> mounts;  // "mount point|type" of each entry read, "skipped" for
                                      // a skipped one, in order, until the reader is finished
  };
  // 512 characters is one more than the longest field kept, as the 511-character case shows.
  const std::string long_field(512, 'o');
  const Case cases[] = {
      {"one entry per line", "/dev/a /mnt/a ext4 rw 0 0\n/dev/b /b udf ro 0 0\n",
       {"/mnt/a|ext4", "/b|udf"}},
      {"any white space between fields", "\t/dev/a\t /mnt/a  ext4\rrw\n0\v0\n", {"/mnt/a|ext4"}},
      {"signed numbers", "/dev/a /a ext4 rw -1 +2\n", {"/a|ext4"}},
      {"a missing number ends the table", "/dev/a /a ext4 rw 0\n/dev/b /b udf ro 0 0\n", {}},
      {"a word where a number belongs ends it", "/dev/a /a ext4 rw 0 x\n", {}},
      {"a number ends at its first non-digit, the rest starts the next entry",
       "/dev/a /a ext4 rw 0 0/dev/b /b udf ro 0 0\n", {"/a|ext4", "/b|udf"}},
      {"extra words start the next entry", "/dev/a /a ext4 rw 0 0 extra\n", {"/a|ext4"}},
      {"an overlong field skips only its entry",
       "/dev/a /a ext4 " + long_field + " 0 0\n/dev/b /b udf ro 0 0\n", {"skipped", "/b|udf"}},
      {"a field of 511 characters is kept", "/dev/a /" + std::string(510, 'p') + " udf ro 0 0\n",
       {"/" + std::string(510, 'p') + "|udf"}},
      {"empty text", "", {}},
      {"no line end at the end", "/dev/a /a ext4 rw 0 0", {"/a|ext4"}},
      {"octal escapes are decoded",
       "/dev/a /media/u/My\\040Disk vfat rw 0 0\n/dev/b /t\\011ab\\134\\012x udf ro 0 0\n",
       {"/media/u/My Disk|vfat", "/t\tab\\\nx|udf"}},
      {"what is not a whole byte escape stays as written",
       "/dev/a /a\\04 x rw 0 0\n/dev/b /b\\400\\08\\ y rw 0 0\n", {"/a\\04|x", "/b\\400\\08\\|y"}},
  };
  for (const Case& c : cases) {
    // The view is copied per case because the reader advances it past each entry it consumes.
    std::string_view text = c.text;
    std::vector<std::string> read;
    // One entry object is reused for every read; after a skipped result its fields are not looked
    // at.
    MtabEntry entry;
    for (MtabRead result; (result = read_mtab_entry(text, entry)) != MtabRead::finished;)
      read.push_back(result == MtabRead::skipped ? "skipped"
                                                 : entry.mount_point + "|" + entry.type);
    EXPECT_EQ(read, c.mounts) << c.label;
  }
}

}  // namespace
