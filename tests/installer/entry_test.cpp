// The installer's entry: operating-system folders, the default destination, the start-up
// sequence with its log lines and "-path", the private download folder, the destination choice
// and the recognition of an existing installation.
#include "installer/entry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "app/alert.h"
#include "app/clock.h"
#include "app/log.h"
#include "app/options.h"
#include "app/shell.h"
#include "installer/context.h"
#include "installer/frontend.h"
#include "installer/manifest.h"
#include "installer/media_locator.h"
#include "installer/session.h"
#include "installer/temp_folder.h"
#include "support/files.h"
#include "support/recording_frontend.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::write_file;

// The fixture works under root_: HOME is redirected to root_/home, the current folder is moved
// there, options and installer state are cleared, and the media search reads an empty mtab.
// TearDown undoes these steps in reverse order.
class EntryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    root_ = fs::path(dir_.path()).parent_path();
    home_ = root_ / "home";
    fs::create_directories(home_);
    const char* old = std::getenv("HOME");
    // Whether HOME was set is kept apart from its value, so TearDown can tell an unset variable
    // from an empty one and restore either.
    had_home_ = old != nullptr;
    if (old) old_home_ = old;
    setenv("HOME", home_.c_str(), 1);
    old_folder_ = fs::current_path();
    fs::current_path(root_);  // anything written relative to the current folder stays here
    ASSERT_TRUE(log_open((root_ / "Log.txt").string()));
    clear_options();
    reset_installer_context();
    reset_disc_search();
    // With an empty mtab and no mount points the disc search finds nothing, which is why the
    // start-up log ends with an empty dvd_path.
    write_file(root_ / "mtab", "");
    media_locator_config().mtab_path = (root_ / "mtab").string();
    media_locator_config().mount_points.clear();
    register_frontend(&chooser_, nullptr);
  }
  void TearDown() override {
    app_shutdown(0);  // runs the clean-up of the download folders and closes the log
    // Shutdown runs first, while HOME and the current folder still match what start-up saw; the
    // front end is unregistered and the folder and HOME are restored only afterwards.
    register_frontend(nullptr, nullptr);
    media_locator_config() = MediaLocatorConfig{};
    clear_options();
    reset_installer_context();
    fs::current_path(old_folder_);
    if (had_home_) setenv("HOME", old_home_.c_str(), 1); else unsetenv("HOME");
  }

  // Parses the options as the shell's start-up does, then runs the installer's start-up.
  void start(std::vector<std::string> arguments) {
    // The program name goes first as argv[0], so "-path" given first by a test lands at argv[1],
    // the only place where it counts.
    arguments.insert(arguments.begin(), "velmora-installer");
    std::vector<char*> argv;
    // argv points into the strings held by `arguments`, which outlive both parse_options and
    // installer_startup because the vector is local to this call.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // argv ends in a null pointer as main's does; argc counts only the real arguments.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());
    parse_options(argc, argv.data());
    log_flush();
    // Emptying the file and reopening the log drops the lines written while the options were
    // parsed, so assertions see only the start-up's lines.
    write_file(root_ / "Log.txt", "");  // keep only the entry's lines
    log_open((root_ / "Log.txt").string());
    installer_startup(argc, argv.data());
  }

  std::string logged() {
    log_flush();
    return read_file(root_ / "Log.txt");
  }

  // The log without the lines of the start-up sweep, which may find folders that other test
  // programs on this machine left in /tmp when they were killed.
  std::string logged_without_sweep() {
    std::string kept;
    std::istringstream lines(logged());
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Removed the download folder of an earlier run: ", 0) != 0)
        kept += line + "\n";
    return kept;
  }

  void write_prefs(const std::string& body) {
    // The file goes under HOME's .velmora folder, which os_dir_prefs returns, and a fixed two-line
    // header precedes the given body.
    write_file(home_ / ".velmora" / "Velmora Installer.prf", "I\n9002 version\n" + body);
  }

  // Makes `names` as sub-folders of `parent` and returns it with a final "/".
  std::string make_folders(const std::string& parent, const std::vector<std::string>& names) {
    const fs::path base = root_ / parent;
    fs::create_directories(base);
    for (const std::string& name : names) fs::create_directories(base / name);
    // The final "/" matches the form in which destinations are kept in the session.
    return base.string() + "/";
  }

  test_support::TempDir dir_{"entry_test"};
  fs::path root_, home_, old_folder_;
  bool had_home_ = false;
  std::string old_home_;
  test_support::RecordingFrontend chooser_;
};

TEST(EntryDefaultDestination, TenFoldersUpThenVelmora9) {
  struct Case {
    const char* label;
    const char* default_apps;
    const char* destination;
  };
  const Case cases[] = {
      {"home folder", "/home/ann/", "/Velmora 9/"},
      {"root stays root", "/", "/Velmora 9/"},
      {"no HOME", "", "Velmora 9/"},
      {"twelve levels deep", "/a/b/c/d/e/f/g/h/i/j/k/l/", "/a/b/Velmora 9/"},
      {"eleven levels deep", "/a/b/c/d/e/f/g/h/i/j/k/", "/a/Velmora 9/"},
      {"relative folder has no parent", "ann/", "ann/Velmora 9/"},
      {"relative folders up to the first", "ann/b/c/", "ann/Velmora 9/"},
  };
  // The result keeps at most the first two levels of an absolute folder: twelve levels "/a/.../l/"
  // give "/a/b/Velmora 9/", eleven give "/a/Velmora 9/", and two give the root. A relative folder
  // keeps its first component, and an empty one gives a relative "Velmora 9/".
  for (const Case& c : cases) EXPECT_EQ(default_destination(c.default_apps), c.destination) << c.label;
}

TEST_F(EntryTest, OsFoldersFollowHome) {
  std::string out = "unchanged";
  os_dir(os_dir_desktop, out);
  EXPECT_EQ(out, home_.string() + "/");
  os_dir(os_dir_default_apps, out);
  EXPECT_EQ(out, home_.string() + "/");
  os_dir(os_dir_temp, out);
  EXPECT_EQ(out, "/tmp/");
  // The folder is checked as absent first, to show that asking for os_dir_prefs creates it.
  EXPECT_FALSE(fs::exists(home_ / ".velmora"));
  os_dir(os_dir_prefs, out);
  EXPECT_EQ(out, home_.string() + "/.velmora/");
  EXPECT_TRUE(fs::is_directory(home_ / ".velmora"));
  os_dir(os_dir_this_app, out);
  // The program folder is the folder of the running executable as /proc/self/exe resolves it, with
  // a final "/".
  EXPECT_EQ(out, fs::canonical("/proc/self/exe").parent_path().string() + "/");

  unsetenv("HOME");
  // Without HOME the three home-based folders leave the output untouched rather than writing an
  // empty string.
  for (int index : {os_dir_desktop, os_dir_default_apps, os_dir_prefs}) {
    out = "unchanged";
    os_dir(index, out);
    EXPECT_EQ(out, "unchanged") << index;
  }
}

TEST_F(EntryTest, StartupLogsTheFoldersAndSetsTheSession) {
  start({});
  std::string program_folder;
  find_program_folder(program_folder);
  // The names and values are aligned with tabs, a blank line follows the folder list, and dvd_path
  // is empty because the media search finds nothing.
  EXPECT_EQ(logged_without_sweep(), "os_dir_this_app\t\t=" + program_folder + "\n" +
                          "os_dir_desktop\t\t=" + home_.string() + "/\n" +
                          "os_dir_default_apps\t=" + home_.string() + "/\n" +
                          "os_dir_temp\t\t\t=/tmp/\n" +
                          "os_dir_prefs\t\t\t=" + home_.string() + "/.velmora/\n\n" +
                          "dest_dir_path=/Velmora 9/\n" +
                          "After searching, I think that dvd_path=\n");
  const InstallerSession& s = session();
  EXPECT_EQ(s.dest_dir_path, "/Velmora 9/");
  EXPECT_EQ(s.release_name, "Not Yet Scanned");
  EXPECT_EQ(s.server_count, -1);
  EXPECT_EQ(s.activity, activity_not_needed);
  EXPECT_EQ(s.rename_folder, 1);
  EXPECT_EQ(s.platform_code, 3);
  // No preference asks for a folder, so start-up never opens the chooser.
  EXPECT_TRUE(chooser_.chooser_opened_at.empty());
}

TEST_F(EntryTest, StartupWithoutHomeUsesARelativeDestination) {
  unsetenv("HOME");
  start({});
  // Without HOME the home-based folders log empty values and the destination becomes the relative
  // default, as default_destination gives for an empty folder.
  EXPECT_NE(logged().find("os_dir_desktop\t\t=\nos_dir_default_apps\t=\nos_dir_temp\t\t\t=/tmp/\n"
                          "os_dir_prefs\t\t\t=\n\ndest_dir_path=Velmora 9/\n"),
            std::string::npos)
      << logged();
  EXPECT_EQ(session().dest_dir_path, "Velmora 9/");
}

TEST_F(EntryTest, DownloadsGoToAPrivateFolderRemovedAtExit) {
  start({});
  const std::string temp = session().temp_dir;
  ASSERT_EQ(temp.rfind("/tmp/velmora-", 0), 0u) << temp;
  ASSERT_EQ(temp.back(), '/');
  struct stat info {};
  ASSERT_EQ(stat(temp.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // Only the owner may read, write or enter the download folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  write_file(temp + "serverlist9.txt", "I\n820\nSERVERS\n");
  // A nested folder is added so the check below shows that removal at exit takes the whole tree,
  // not just plain files.
  fs::create_directories(temp + "inner");
  app_shutdown(0);
  EXPECT_FALSE(fs::exists(temp));

  // The function returns an errno value; a parent that does not exist gives ENOENT.
  EXPECT_EQ(make_private_temp_dir((root_ / "missing/").string()), ENOENT);
}

TEST_F(EntryTest, PathArgumentAndAlwaysAsk) {
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    const char* prefs;  // body of the preferences file
    std::string destination;
    size_t chooser_opened;
  };
  const Case cases[] = {
      {"path given, no final slash", {"-path", "/data/velmora"}, "_always_ask_dir 1\n",
       "/data/velmora", 0},
      {"path given wins over the preference", {"-path", "/data/v/"},
       "_dest_dir_path /home/ann/V/\n", "/data/v/", 0},
      {"-path alone is ignored, so always-ask opens the chooser", {"-path"},
       "_always_ask_dir 1\n", "/Velmora 9/", 1},
      {"-path alone without always-ask", {"-path"}, "", "/Velmora 9/", 0},
      {"-path must be the first argument", {"--no_vbos", "-path", "/x/"}, "", "/Velmora 9/", 0},
      {"destination from the preferences", {}, "_dest_dir_path /home/ann/V/\n", "/home/ann/V/",
       0},
  };
  // Options, installer state, front end and disc search are reset for each row, because start()
  // parses options and fills the session, which would otherwise carry into the next row.
  for (const Case& c : cases) {
    clear_options();
    reset_installer_context();
    register_frontend(&chooser_, nullptr);
    reset_disc_search();
    chooser_.chooser_opened_at.clear();
    // The preferences file is rewritten even with an empty body, so no preference from an earlier
    // row survives.
    write_prefs(c.prefs);
    start(c.arguments);
    EXPECT_EQ(session().dest_dir_path, c.destination) << c.label;
    EXPECT_EQ(chooser_.chooser_opened_at.size(), c.chooser_opened) << c.label;
  }
}

TEST_F(EntryTest, ChoosingAFolder) {
  const std::string existing =
      make_folders("existing", {"Airfoils", "Instructions", "Output", "Resources"});
  const std::string plain = make_folders("plain", {"Airfoils", "Output", "Resources"});
  struct Case {
    const char* label;
    std::string answer;
    const char* release;
    bool chosen;
    std::string destination;
  };
  // A folder that looks like an installation is used as it is; any other folder gets a sub-folder
  // named after the release, "Velmora 9/" while the release is still "Not Yet Scanned". A cancel
  // keeps the old destination and returns false.
  const Case cases[] = {
      {"existing installation is updated in place", existing, "Not Yet Scanned", true, existing},
      {"other folder before the server list", plain, "Not Yet Scanned", true,
       plain + "Velmora 9/"},
      {"other folder after the server list", plain, "Velmora 9.00 Beta-25", true,
       plain + "Velmora 9.00 Beta-25/"},
      {"cancelled", "", "Not Yet Scanned", false, "/start/here/"},
  };
  for (const Case& c : cases) {
    session().dest_dir_path = "/start/here/";
    session().release_name = c.release;
    // An empty answer is queued as nullopt, which the recording chooser returns as a cancelled
    // dialog.
    chooser_.folders = {c.answer.empty() ? std::nullopt : std::optional<std::string>(c.answer)};
    chooser_.chooser_opened_at.clear();
    EXPECT_EQ(choose_destination(), c.chosen) << c.label;
    EXPECT_EQ(session().dest_dir_path, c.destination) << c.label;
    ASSERT_EQ(chooser_.chooser_opened_at.size(), 1u) << c.label;
    EXPECT_EQ(chooser_.chooser_opened_at[0], "/start/here/") << c.label;
  }
}

TEST_F(EntryTest, OverlongDestinationOpensTheChooserOnAFolderThatFits) {
  std::string deep = "/";
  while (deep.size() < 3000) deep += "folder/";
  session().dest_dir_path = deep;
  EXPECT_FALSE(choose_destination());
  ASSERT_EQ(chooser_.chooser_opened_at.size(), 1u);
  const std::string& start_folder = chooser_.chooser_opened_at[0];
  EXPECT_LE(start_folder.size(), 2047u);
  EXPECT_EQ(start_folder.back(), '/');
  // The chooser starts on a prefix of the destination of at most 2047 characters that ends in "/",
  // and the destination stays unchanged since no folder was chosen.
  EXPECT_EQ(deep.rfind(start_folder, 0), 0u) << "a parent of the destination";
  EXPECT_EQ(session().dest_dir_path, deep);
}

TEST_F(EntryTest, DestinationTooDeepForTheReleaseIsRefusedWithOneAlert) {
  test_support::RecordingAlerts alerts;
  register_frontend(&chooser_, &alerts);
  set_graphics_ready(true);  // alerts go to the recording dialog
  PathGroup group;
  group.entries.push_back(ManifestEntry{});
  group.entries.back().path = "Velmora 9/Resources/" + std::string(60, 'r') + "/file.txt";
  struct Case {
    const char* label;
    std::string answer;
    bool with_manifest;
    bool chosen;
  };
  const std::string deep = "/" + std::string(440, 'd') + "/";
  // The 442-character folder passes while no manifest is loaded but is refused once the release's
  // 89-character path is known; the 2047-character answer is refused even without a manifest.
  const Case cases[] = {
      {"fits before the manifest is known", deep, false, true},
      {"too deep for the release's longest path", deep, true, false},
      {"as deep as the chooser returns", "/" + std::string(2045, 'c') + "/", false, false},
  };
  for (const Case& c : cases) {
    // The manifest is reset each row, so only the row that asks for it has the long path.
    manifest().groups.clear();
    if (c.with_manifest) manifest().groups.push_back(group);
    alerts.seen.clear();
    session().dest_dir_path = "/start/here/";
    session().release_name = "Not Yet Scanned";
    chooser_.folders = {c.answer};
    EXPECT_EQ(choose_destination(), c.chosen) << c.label;
    // An accepted folder is not an installation here, so it gets "Velmora 9/" appended; a refused
    // one leaves the old destination in place.
    EXPECT_EQ(session().dest_dir_path, c.chosen ? c.answer + "Velmora 9/" : "/start/here/")
        << c.label;
    ASSERT_EQ(alerts.seen.size(), c.chosen ? 0u : 1u) << c.label;
    if (!c.chosen) {
      EXPECT_EQ(alerts.seen[0].severity, t_alert) << c.label << ": never fatal";
    }
  }
  manifest().groups.clear();
  // Both the manifest and the graphics flag are reset, so later tests neither see the long path
  // nor send alerts to a dialog.
  set_graphics_ready(false);
}

TEST_F(EntryTest, RecognisesAnExistingInstallation) {
  struct Case {
    const char* label;
    std::vector<std::string> folders;
    bool installation;
  };
  // Each of the four words must appear, with its case, inside the name of some sub-folder; one
  // folder name may hold several of them.
  const Case cases[] = {
      {"all four", {"Airfoils", "Instructions", "Output", "Resources"}, true},
      {"words inside longer names", {"My Airfoils", "Instructions (old)", "OutputX", "xResources"},
       true},
      {"one folder may carry several words", {"Airfoils Instructions", "Output Resources"}, true},
      {"Instructions missing", {"Airfoils", "Output", "Resources"}, false},
      {"case matters", {"airfoils", "Instructions", "Output", "Resources"}, false},
      {"empty folder", {}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each row a fresh folder, so sub-folders made for one row never count for
    // another.
    session().dest_dir_path = make_folders("install" + std::to_string(n++), c.folders);
    EXPECT_EQ(is_existing_installation(), c.installation) << c.label;
  }

  const std::string files_only = make_folders("files", {});
  for (const char* name : {"Airfoils", "Instructions", "Output", "Resources"})
    write_file(files_only + name, "");
  session().dest_dir_path = files_only;
  EXPECT_FALSE(is_existing_installation()) << "files do not count, only folders";

  session().dest_dir_path = (root_ / "no-such-folder/").string();
  EXPECT_FALSE(is_existing_installation());

  const std::string given = make_folders("given", {"Airfoils", "Instructions", "Output", "Resources"});
  // Dropping the final "/" checks that a destination without it is still searched as a folder.
  session().dest_dir_path = given.substr(0, given.size() - 1);
  EXPECT_TRUE(is_existing_installation()) << "a destination typed without its final slash";
}

}  // namespace
