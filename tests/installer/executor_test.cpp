// The install executor: item names, the path guard, payload expansion with its release check,
// deletion and the deleted-folder set, the release's folders, and the end-of-run clean-up and
// rename.
#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/alert.h"
#include "app/log.h"
#include "files/errors.h"
#include "installer/executor.h"
#include "installer/manifest.h"
#include "installer/session.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::file_exists;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

const std::string md5_hello = "5d41402abc4b2a76b9719d911017c592";  // "hello"

// Records every alert; also prints it on standard error, where a test of an alert that ends the
// program can read it back.
class RecordingAlerts final : public AlertDialog {
 public:
  // Every alert in the order it arrived; tests that check alerts clear it before each case.
  std::vector<AlertRequest> requests;
  // The second argument is ignored. Each line is followed by '|', so an alert with lines A and B
  // and two empty ones prints as "alert: A|B|||", the form the death-test patterns below are
  // written against.
  void run(const AlertRequest& request, const std::string&) override {
    requests.push_back(request);
    std::fprintf(stderr, "alert: %s|%s|%s|%s|\n", request.line1.c_str(), request.line2.c_str(),
                 request.line3.c_str(), request.line4.c_str());
  }
};

// `text` as an extended regular expression matching exactly itself.
std::string literal_pattern(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    // A listed metacharacter gets a backslash before it, so "a.b|c" becomes "a\.b\|c"; escaping
    // '|' matters because the printed alerts put it between their lines.
    if (std::strchr(".[]{}()\\*+?^$|", c)) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// One entry of a test archive: a file with `content`, or a symbolic link whose target is
// `content`.
struct PayloadEntry {
  std::string name, content;
  bool link = false;
};

// A zip archive holding `entries`, made with minizip's writing side.
void make_zip(const std::string& archive, const std::vector<PayloadEntry>& entries) {
  // APPEND_STATUS_CREATE starts a new archive at the path rather than adding to an existing one.
  zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
  // A failed ASSERT only returns from this helper; the calling test goes on with the failure
  // recorded.
  ASSERT_NE(zip, nullptr);
  for (const PayloadEntry& entry : entries) {
    // Zeroed info leaves no date and no attributes, so an entry reads as a plain file unless the
    // next line marks it.
    zip_fileinfo info{};
    // The upper 16 bits of the external attributes carry the Unix mode; 0120777 is the
    // symbolic-link type with all permission bits, so a reader that honours it sees a link whose
    // target is the entry's data.
    if (entry.link) info.external_fa = 0120777u << 16;
    // Names are stored as given, so "sub/" or "y.acf/" stays an entry ending in a slash; each
    // entry is deflated at the default level.
    ASSERT_EQ(zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    // For a link, the data written is its target text.
    ASSERT_EQ(zipWriteInFileInZip(zip, entry.content.data(), unsigned(entry.content.size())),
              ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  // Closing writes the archive's central directory; without it the entries cannot be listed.
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// A 7z archive holding one file, made with the 7-Zip command.
void make_7z(const std::string& archive, const std::string& name, const std::string& content) {
  // The file is staged in a folder of its own and the command runs from there, so the archive
  // stores `name` with no folder before it.
  const TempDir stage("velmora-stage7z");
  ASSERT_TRUE(stage.ok());
  write_file(stage / name, content);
  // -bd and the -bso0/-bsp0 switches turn off 7-Zip's progress and standard output; the paths are
  // single-quoted so blanks in them pass as part of one argument.
  const std::string command = "cd '" + stage.path() + "' && 7zz a -t7z -bd -bso0 -bsp0 '" +
                              archive + "' '" + name + "' >/dev/null";
  // A non-zero status, including one from a 7zz command that cannot be found, fails the assertion.
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// Every entry lies under the release's top folder "Velmora 9/", which the executor swaps for the
// destination, so "Aircraft/x.acf" lands at dest() + "Aircraft/x.acf". The default signature is
// that of "hello", the content the expansion cases write, and platform 0 applies under the
// fixture's platform code 3.
ManifestEntry entry_for(const std::string& inside, const std::string& sig_want = md5_hello,
                        int platform = 0) {
  ManifestEntry entry;
  entry.path = "Velmora 9/" + inside;
  entry.sig_want = sig_want;
  entry.platform = platform;
  // One KB is also the size the bomb cases overrun.
  entry.install_kb = 1;  // the test files are a few bytes
  return entry;
}

// Each test gets a fresh scratch root holding the destination V9 and the temp folder tmp, a
// session set to known values, an empty deleted-folder set and manifest, the alert recorder and a
// log file.
class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The threadsafe style runs each death test in a new run of the test program that repeats
    // SetUp, so the child works in a scratch folder of its own; the deletion test matches paths by
    // their ending for this reason.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(scratch.ok());
    root = scratch.path();
    fs::create_directories(root / "V9");
    fs::create_directories(root / "tmp");
    InstallerSession& s = session();
    // Both folders end in '/' because the executor builds its paths by joining them with names, as
    // in dest() + inside.
    s.dest_dir_path = (root / "V9").string() + "/";
    s.temp_dir = (root / "tmp").string() + "/";
    // server_index picks which of these folders the server path starts with; the name test
    // switches it to the mirror.
    s.server_paths[0] = "/v9/";
    s.server_paths[1] = "/mirror/";
    s.server_index = 0;
    s.install_error = 0;
    s.log_actions = 0;
    s.rename_needed = 0;
    // The rename preference is on but no rename is needed, so finish_run keeps the destination
    // unless a test asks otherwise.
    s.rename_folder = 1;
    // Under code 3, entries for platform 2 do not apply, which the folder-creation test relies on.
    s.platform_code = 3;
    // Both are program-wide and would otherwise carry folders and entries over from an earlier
    // test.
    deleted_folders().clear();
    manifest().groups.clear();
    set_alert_dialog(&alerts);
    set_graphics_ready(true);
    log_path = root / "log.txt";
    // Logging goes to a file in the scratch root; log_text flushes it before reading.
    ASSERT_TRUE(log_open(log_path.string()));
  }
  // Undoes the program-wide settings so later tests run without the recorder, the log or leftover
  // entries.
  void TearDown() override {
    log_close();
    set_graphics_ready(false);
    set_alert_dialog(nullptr);
    manifest().groups.clear();
  }
  std::string log_text() {
    log_flush();
    return read_file(log_path);
  }
  std::string dest() const { return session().dest_dir_path; }

  // As a member it is made before SetUp runs, which checks that it succeeded.
  TempDir scratch{"velmora-executor"};
  fs::path root;
  fs::path log_path;
  RecordingAlerts alerts;
};

// ---- names and the path guard ----------------------------------------------------------------

TEST_F(ExecutorTest, ItemNames) {
  struct Case {
    std::string inside;
    int slot;
    int server_index;
    std::string extension, server_path, temp_name;
  };
  // The extension is .7z when the path contains "Global Scenery", else .zip; the server path is
  // the chosen server folder, the entry path and the extension; the temp file is the slot number
  // and the extension. With slot 3 and server 1, "+40-080.dsf" gives "/mirror/Velmora
  // 9/.../+40-080.dsf.7z" and "3.7z".
  const Case cases[] = {
      {"Aircraft/x.acf", 1, 0, ".zip", "/v9/Velmora 9/Aircraft/x.acf.zip", "1.zip"},
      {"Custom Scenery/Global Scenery/+40-080.dsf", 3, 1, ".7z",
       "/mirror/Velmora 9/Custom Scenery/Global Scenery/+40-080.dsf.7z", "3.7z"},
      {"Resources/global scenery.txt", 0, 0, ".zip", "/v9/Velmora 9/Resources/global scenery.txt.zip",
       "0.zip"},  // the match is case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inside);
    session().server_index = c.server_index;
    const ManifestEntry entry = entry_for(c.inside);
    // begin_item also stores the server path as the failed file and its last part as the current
    // file, which the last two checks read.
    const ItemNames names = begin_item(entry, c.slot);
    EXPECT_EQ(names.extension, c.extension);
    EXPECT_EQ(names.server_path, c.server_path);
    EXPECT_EQ(names.local_path, dest() + c.inside);
    EXPECT_EQ(names.temp_file, session().temp_dir + c.temp_name);
    EXPECT_EQ(session().failed_file, c.server_path);
    EXPECT_EQ(session().current_file, fs::path(c.server_path).filename().string());
  }
}

// A path ending in '/' names no file, and a ".." step or an empty second component leaves the
// destination; each of the three executor calls alerts and exits with code 1 on every such path.
TEST_F(ExecutorTest, PathsThatNameNoFileOrLeaveTheDestinationEndTheProgram) {
  write_file(root / "outside.txt", "keep");
  struct Case {
    std::string path;
    std::string alert;  // what the alert says, line by line
  };
  // The first case matches the whole alert with its lines joined by '|'; the others match only the
  // headline, which may appear anywhere in the child's standard error.
  const Case cases[] = {
      {"Velmora 9/Aircraft/",
       "I am working through the list and found a path that has no file!|"
       "This is impossible to download or delete!|It is:|Velmora 9/Aircraft/|"},
      {"Velmora 9/../outside.txt", "found a path outside the install folder!"},
      {"Velmora 9//etc/passwd", "found a path outside the install folder!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ManifestEntry entry;
    entry.path = c.path;
    const std::string alert = literal_pattern(c.alert);
    // Each call runs in a child process, so session changes made by begin_item never reach this
    // test.
    EXPECT_EXIT(begin_item(entry, 0), ::testing::ExitedWithCode(1), alert);
    EXPECT_EXIT(delete_item(entry), ::testing::ExitedWithCode(1), alert);
    EXPECT_EXIT(install_item(entry, 0), ::testing::ExitedWithCode(1), alert);
  }
  // The outside file still holds its text, so no child removed it before stopping.
  EXPECT_EQ(read_file(root / "outside.txt"), "keep");
}

// ---- expansion ---------------------------------------------------------------------------------

TEST_F(ExecutorTest, InstallItemChecksThePayloadAgainstTheRelease) {
  struct Case {
    const char* label;
    std::string inside;  // "Global Scenery" in it makes the item a 7z payload
    std::vector<PayloadEntry> payload;  // none: no archive downloaded
    bool garbage;                       // an archive that is not one
    int error;                          // 0: installed
  };
  // Only a payload whose file has the release's content and sits in the file's place installs;
  // other content, another or no file, or a link fails the release check, output beyond the
  // announced size counts as a damaged archive, and an unreadable or absent download cannot be
  // opened.
  const Case cases[] = {
      {"zip holding the release's file", "Aircraft/x.acf", {{"x.acf", "hello"}}, false, 0},
      {"7z holding the release's file", "Global Scenery/a.dsf", {{"a.dsf", "hello"}}, false, 0},
      {"zip with other content", "Aircraft/x.acf", {{"x.acf", "HELLO"}}, false,
       err_release_mismatch},
      {"7z with other content", "Global Scenery/a.dsf", {{"a.dsf", "hellO"}}, false,
       err_release_mismatch},
      {"zip holding another file", "Aircraft/x.acf", {{"y.acf", "hello"}}, false,
       err_release_mismatch},
      {"zip holding no file", "Aircraft/x.acf", {{"sub/", ""}}, false, err_release_mismatch},
      {"zip holding a link in the file's place", "Aircraft/x.acf", {{"x.acf", "/etc/hostname", true}},
       false, err_release_mismatch},
      {"zip with a link beside the file", "Aircraft/x.acf",
       {{"y.acf", "/etc", true}, {"x.acf", "hello"}}, false, 0},
      {"zip with a folder beside the file", "Aircraft/x.acf", {{"y.acf/", ""}, {"x.acf", "hello"}},
       false, 0},
      // 2 MB of zeros for a file the manifest announces as 1 KB: stopped at 1000 bytes.
      {"zip bomb", "Aircraft/x.acf", {{"x.acf", std::string(2 << 20, '\0')}}, false,
       err_archive_damaged},
      {"7z bomb", "Global Scenery/a.dsf", {{"a.dsf", std::string(2 << 20, '\0')}}, false,
       err_archive_damaged},
      {"not an archive", "Aircraft/x.acf", {}, true, err_zip_open},
      {"no download at all", "Aircraft/x.acf", {}, false, err_zip_open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both accumulate across calls, so each case starts from a clear error flag and an empty alert
    // list.
    session().install_error = 0;
    alerts.requests.clear();
    ManifestEntry entry = entry_for(c.inside);
    // Slot 2 gives the temp name 2.zip or 2.7z and goes with the unpack folder ".velmora-unpack-2"
    // planted below.
    const ItemNames names = begin_item(entry, 2);
    // The destination is emptied so one case's files do not meet the next.
    fs::remove_all(root / "V9");
    // An earlier version of the file, which a failed install must leave in place.
    write_file(names.local_path, "old file");
    const std::string folder = fs::path(names.local_path).parent_path().string() + "/";
    // A leftover unpack folder for the same slot beside the target; every case must end without
    // it.
    write_file(folder + ".velmora-unpack-2/left by a killed run", "x");
    // Three kinds of download: a file that is no archive, an archive in the item's format, or
    // nothing at all; make_7z takes only the first payload entry.
    if (c.garbage) {
      write_file(names.temp_file, "this is not an archive at all");
    } else if (!c.payload.empty()) {
      if (names.extension == ".7z")
        make_7z(names.temp_file, c.payload[0].name, c.payload[0].content);
      else
        make_zip(names.temp_file, c.payload);
    }

    // install_item reports through the session, the alerts and the files, which the checks below
    // read.
    install_item(entry, 2);

    EXPECT_FALSE(fs::exists(names.temp_file));  // the download goes, whatever the result
    // Nothing but the release's file reaches its folder, and nothing is left beside it.
    EXPECT_FALSE(file_exists(folder + "y.acf"));
    EXPECT_FALSE(file_exists(folder + ".velmora-unpack-2"));
    // A link entry named like the file must not leave a link at the target.
    EXPECT_FALSE(fs::is_symlink(names.local_path));
    if (c.error == 0) {
      EXPECT_EQ(read_file(names.local_path), "hello");
      // A successful install marks the entry as matching the release.
      EXPECT_TRUE(entry.same);
      EXPECT_EQ(session().install_error, 0);
      EXPECT_TRUE(alerts.requests.empty());
      continue;
    }
    EXPECT_EQ(read_file(names.local_path), "old file");  // never replaced by a wrong file
    EXPECT_FALSE(entry.same);
    EXPECT_EQ(session().install_error, 1);
    // A failure yields exactly one alert, naming the error, the download and the target.
    ASSERT_EQ(alerts.requests.size(), 1u);
    const AlertRequest& alert = alerts.requests[0];
    EXPECT_EQ(alert.severity, t_alert);
    EXPECT_STREQ(alert.source, "utils");
    EXPECT_EQ(alert.line1, "The installer cannot extract a file.");
    EXPECT_EQ(alert.line2, "Error: " + error_text(c.error));
    EXPECT_EQ(alert.line3, "Compressed File: " + names.temp_file);
    EXPECT_EQ(alert.line4, "Destination: " + names.local_path);
  }
}

TEST_F(ExecutorTest, ExpansionLogLinesOnlyWithActionLogging) {
  // Slot 0 in the temp folder, expanded to a file at the top of the destination.
  const std::string archive = session().temp_dir + "0.zip";
  const std::string target = dest() + "a.txt";
  make_zip(archive, {{"a.txt", "any content"}});
  expand_archive(archive, target);  // no signature to meet
  EXPECT_EQ(read_file(target), "any content");
  // With action logging off the expansion writes no log line.
  EXPECT_EQ(log_text().find("EXPANDING"), std::string::npos);

  session().log_actions = 1;
  // The archive is made again because expansion deletes it, as the DELETING line checked below
  // shows.
  make_zip(archive, {{"a.txt", "again"}});
  expand_archive(archive, target);
  const std::string log = log_text();
  // Both lines must appear together and in this order, each with result 0.
  EXPECT_NE(log.find("EXPANDING file " + target + ", with result=0.\n"
                     "DELETING  file " + archive + ", with result=0.\n"),
            std::string::npos)
      << log;
}

// ---- deletion and clean-up -----------------------------------------------------------------------

TEST_F(ExecutorTest, DeleteItemRemembersEveryFolderUpToTheDestination) {
  // A file directly in the destination has no folder between them, so nothing is added to the set.
  write_file(dest() + "quiet", "q");
  delete_item(entry_for("quiet"));  // without action logging nothing is written
  EXPECT_FALSE(fs::exists(dest() + "quiet"));
  EXPECT_EQ(log_text().find("DELETING"), std::string::npos);
  EXPECT_TRUE(deleted_folders().empty());  // the destination itself is never removed

  session().log_actions = 1;
  // A file three folders deep records each of them with a trailing slash, up to but not including
  // the destination.
  const ManifestEntry entry = entry_for("Aircraft/A/b/x");
  write_file(dest() + "Aircraft/A/b/x", "x");
  delete_item(entry);
  EXPECT_FALSE(fs::exists(dest() + "Aircraft/A/b/x"));
  // Deleting sets the activity shown for the item.
  EXPECT_EQ(session().activity, activity_deleting);
  EXPECT_EQ(deleted_folders(), (std::set<std::string>{dest() + "Aircraft/", dest() + "Aircraft/A/",
                                                      dest() + "Aircraft/A/b/"}));
  // The logged line carries the prefix "now we want to nuke a file: " before the action.
  EXPECT_NE(log_text().find("now we want to nuke a file: DELETING  file " + dest() +
                            "Aircraft/A/b/x, with result=0.\n"),
            std::string::npos);
}

TEST_F(ExecutorTest, FailedDeletionEndsTheProgramButAFileAlreadyGoneIsDeleted) {
  // Deleting a file that is not there counts as deleted: no alert and no exit.
  delete_item(entry_for("Aircraft/missing"));
  EXPECT_TRUE(alerts.requests.empty());

  // The program's run of this test has a scratch folder of its own, so the destination is
  // matched by its last part.
  fs::create_directories(dest() + "Aircraft/folder");
  const std::string alert =
      literal_pattern("Could not delete a file that I no longer want to have!|" +
                      error_text(EISDIR) + "|/") +
      ".*" + literal_pattern("/V9/Aircraft/folder||");
  EXPECT_EXIT(delete_item(entry_for("Aircraft/folder")), ::testing::ExitedWithCode(1), alert);
}

TEST_F(ExecutorTest, PassOverShowsWhyNothingIsDone) {
  // The entry's same flag alone decides which of the two activities is shown.
  ManifestEntry entry = entry_for("a");
  entry.same = true;
  pass_over_item(entry);
  EXPECT_EQ(session().activity, activity_already_have);
  entry.same = false;
  pass_over_item(entry);
  EXPECT_EQ(session().activity, activity_not_needed);
}

TEST_F(ExecutorTest, FinishRunRemovesEmptiedFoldersDeepestFirst) {
  session().log_actions = 1;
  // Deleting x records Aircraft/, Aircraft/A/ and Aircraft/A/b/, and deleting y records Hidden/;
  // keep.acf and the hidden file stay behind.
  write_file(dest() + "Aircraft/A/b/x", "x");
  write_file(dest() + "Aircraft/keep.acf", "k");
  write_file(dest() + "Hidden/y", "y");
  write_file(dest() + "Hidden/.only_hidden", "h");
  delete_item(entry_for("Aircraft/A/b/x"));
  delete_item(entry_for("Hidden/y"));

  // finish_run tries the recorded folders deepest first and removes those it finds empty.
  finish_run();

  EXPECT_FALSE(fs::exists(dest() + "Aircraft/A"));  // b went first, so A was empty in turn
  EXPECT_TRUE(fs::exists(dest() + "Aircraft/keep.acf"));
  EXPECT_TRUE(fs::exists(dest() + "Hidden/.only_hidden"));
  const std::string log = log_text();
  const size_t b = log.find("cleanup: DELETING  file " + dest() + "Aircraft/A/b/, with result=0.\n");
  const size_t a = log.find("cleanup: DELETING  file " + dest() + "Aircraft/A/, with result=0.\n");
  ASSERT_NE(b, std::string::npos) << log;
  ASSERT_NE(a, std::string::npos) << log;
  // b's line comes before A's, the order that lets A be empty when its turn comes.
  EXPECT_LT(b, a);
  // Aircraft/ still lists keep.acf, so not even an attempt to remove it is logged.
  EXPECT_EQ(log.find("cleanup: DELETING  file " + dest() + "Aircraft/,"), std::string::npos);
  // Hidden entries are not listed, so the folder looks empty; its removal fails and is logged.
  EXPECT_NE(log.find("cleanup: DELETING  file " + dest() + "Hidden/, with result=39.\n"),
            std::string::npos)
      << log;
}

TEST_F(ExecutorTest, FinishRunRename) {
  struct Case {
    const char* label;
    int rename_needed, rename_folder;
    std::string release_name;
    bool renamed;
    bool logged;
  };
  // The destination moves only when rename_needed and rename_folder are both 1 and the release
  // name is a single plain folder name; an empty name, ".", ".." or one holding '/' is refused
  // with a log line, and the other skips log nothing. In every case the folder named in the
  // session must exist.
  const Case cases[] = {
      {"renamed", 1, 1, "Velmora 9.31", true, false},
      {"preference off", 1, 0, "Velmora 9.31", false, false},
      {"not needed", 0, 1, "Velmora 9.31", false, false},
      {"empty name", 1, 1, "", false, true},
      {"dot", 1, 1, ".", false, true},
      {"dot dot", 1, 1, "..", false, true},
      {"a path", 1, 1, "../../elsewhere", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears a target left by an earlier case.
    fs::remove_all(root / "Velmora 9.31");
    // A successful rename changes the session's destination, so it is set back each time.
    session().dest_dir_path = (root / "V9").string() + "/";
    session().rename_needed = c.rename_needed;
    session().rename_folder = c.rename_folder;
    session().release_name = c.release_name;
    // The log's growth shows whether the case logged anything.
    const size_t log_before = log_text().size();

    finish_run();

    const std::string expected = c.renamed ? (root / "Velmora 9.31").string() + "/"
                                           : (root / "V9").string() + "/";
    EXPECT_EQ(session().dest_dir_path, expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(log_text().size() > log_before, c.logged);
    // The folder goes back to V9 so the next case renames from the same start.
    if (c.renamed) fs::rename(root / "Velmora 9.31", root / "V9");
  }
}

// ---- create_folders ----------------------------------------------------------------------------------

TEST_F(ExecutorTest, CreateFoldersMakesTheChainAndEveryReleaseFolderOnce) {
  // A destination below folders that do not exist yet, so the whole chain must be made.
  session().dest_dir_path = (root / "home/u/V9").string() + "/";
  // Aircraft/A is named twice but made once; the GONE entry is a deletion and the platform-2 entry
  // does not apply under code 3, so neither gets a folder; top.txt needs only the destination.
  for (const ManifestEntry& entry :
       {entry_for("Aircraft/A/x"), entry_for("Aircraft/B/y"), entry_for("Aircraft/A/z"),
        entry_for("Gone/old", "GONE"), entry_for("Windows/w.exe", md5_hello, 2),
        entry_for("top.txt")})
    manifest().groups.push_back(PathGroup{{entry}});

  create_folders();

  EXPECT_TRUE(alerts.requests.empty());
  // Seven fixed folders are made besides the release's own.
  for (const char* folder : {"Aircraft/A", "Aircraft/B", "Output/FMS plans", "Output/logbooks",
                             "Output/movies", "Output/situations", "Resources/preferences"})
    EXPECT_TRUE(fs::is_directory(dest() + folder)) << folder;
  EXPECT_FALSE(fs::exists(dest() + "Gone"));
  EXPECT_FALSE(fs::exists(dest() + "Windows"));
  create_folders();  // everything exists now: not an error
  EXPECT_TRUE(alerts.requests.empty());
}

TEST_F(ExecutorTest, CreateFoldersReportsFailuresAndGoesOn) {
  // A file where the destination's parent should be makes every folder creation fail.
  write_file(root / "blocker", "a file where a folder should be");
  session().dest_dir_path = (root / "blocker/V9").string() + "/";
  manifest().groups.push_back(PathGroup{{entry_for("Aircraft/A/x")}});

  create_folders();

  // The destination itself, the first release folder, and each of the seven fixed folders.
  ASSERT_EQ(alerts.requests.size(), 9u);
  const AlertRequest& first = alerts.requests[0];
  EXPECT_EQ(first.severity, t_alert);
  EXPECT_EQ(first.line1,
            "I am unable to install or update Velmora. An error occurred while creating new "
            "folders. Make sure you are installing to a directory that you have access to!");
  EXPECT_EQ(first.line2, "Error: " + error_text(20));
  EXPECT_EQ(first.line3, "Install Location: " + dest());
  // The first alert names the destination without its trailing slash and with no blank after the
  // colon.
  EXPECT_EQ(first.line4, "Install Path:" + (root / "blocker/V9").string());
  // The release folder Aircraft/A gives one alert, naming its first level.
  EXPECT_EQ(alerts.requests[1].line4, "Install Path:" + dest() + "Aircraft");
  // The last alert is for the last fixed folder.
  EXPECT_EQ(alerts.requests[8].line4, "Install Path:" + dest() + "Resources/preferences");
}

}  // namespace
