// The scan: signatures of the local files, the totals of what is needed, rename_needed, the
// progress panel calls, and the worker-pool pass giving exactly what the in-order pass gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "app/shell.h"
#include "app/threads.h"
#include "installer/context.h"
#include "installer/executor.h"
#include "installer/frontend.h"
#include "installer/manifest.h"
#include "installer/scan.h"
#include "installer/session.h"
#include "support/files.h"
#include "support/recording_frontend.h"

namespace {

namespace fs = std::filesystem;

const std::string md5_hello = "5d41402abc4b2a76b9719d911017c592";  // "hello"
const std::string md5_empty = "d41d8cd98f00b204e9800998ecf8427e";
// A signature none of the written files has, used when the wanted content differs from what is on
// disk.
const std::string other_sig = "0123456789abcdef0123456789abcdef";

using test_support::PanelCall;
using test_support::RecordingFrontend;

// Each test scans a fresh dest folder through a recording frontend, so its panel calls can be
// compared.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.ok());
    root = scratch.path();
    fs::create_directories(root / "dest");
    reset_installer_context();
    // The trailing "/" matters because write_local and the panel expectations join names onto this
    // path by plain string concatenation.
    session().dest_dir_path = (root / "dest").string() + "/";
    register_frontend(&front, nullptr);
  }
  void TearDown() override {
    reset_installer_context();
    // Shell state is shared across tests, so a quit request must not carry over.
    shell().quit_requested = 0;
  }

  void write_local(const std::string& inside, const std::string& content) {
    test_support::write_file(session().dest_dir_path + inside, content);
  }
  void add_entry(const std::string& inside, int platform, const std::string& sig_want,
                 float download_kb = 1, float install_kb = 2) {
    // Each entry sits alone in its own PathGroup, so a group's index equals its insertion order,
    // which is how cases are matched to results.
    ManifestEntry entry;
    // The manifest path has a leading folder while the file is written straight under the
    // destination, so the scan must map one onto the other.
    entry.path = "Velmora 9/" + inside;
    entry.platform = platform;
    entry.sig_want = sig_want;
    entry.download_kb = download_kb;
    entry.install_kb = install_kb;
    manifest().groups.push_back(PathGroup{{entry}});
  }
  const ManifestEntry& current(size_t group) { return manifest().groups[group].current(); }

  test_support::TempDir scratch{"velmora-scan"};
  fs::path root;
  RecordingFrontend front;
};

TEST_F(ScanTest, SignaturesSameAndTotals) {
  struct Case {
    const char* label;
    const char* local;  // content, or null for no local file
    int platform;
    std::string sig_want;
    std::string sig_have;
    bool counted;
    bool folder_in_its_place = false;  // a folder where the file should be cannot be read
  };
  const Case cases[] = {
      {"missing and wanted", nullptr, 0, md5_hello, "NONE", true},
      {"already right", "hello", 3, md5_hello, md5_hello, false},
      {"different content", "hello", 0, other_sig, md5_hello, true},
      {"empty file is signed", "", 0, other_sig, md5_empty, true},
      {"windows file signed, never counted", "hello", 2, other_sig, md5_hello, false},
      {"gone and present", "hello", 0, "GONE", md5_hello, false},
      {"gone and missing", nullptr, 0, "GONE", "NONE", false},
      {"platform 6 counts here", nullptr, 6, md5_hello, "NONE", true},
      {"unreadable counts as missing", nullptr, 0, md5_hello, "NONE", true, true},
  };
  // Case i has download 10*(i+1) and install 100*(i+1). Only cases 0, 2, 3, 7 and 8 are counted,
  // giving 250 and 2500.
  float download = 0, install = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "f" + std::to_string(i);
    if (cases[i].local) write_local(name, cases[i].local);
    // A directory at the file's path cannot be read as a file, so "NONE" is expected.
    if (cases[i].folder_in_its_place) fs::create_directories(session().dest_dir_path + name);
    add_entry(name, cases[i].platform, cases[i].sig_want, 10.0f * (i + 1), 100.0f * (i + 1));
    if (cases[i].counted) download += 10.0f * (i + 1), install += 100.0f * (i + 1);
  }
  examine_destination("label", Signing::in_order);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(current(i).sig_have, cases[i].sig_have);
    // "GONE" never equals a real signature or "NONE", so gone entries are never same, yet they are
    // not counted either.
    EXPECT_EQ(current(i).same, cases[i].sig_want == cases[i].sig_have);
  }
  EXPECT_EQ(session().download_kb_total, download);
  EXPECT_EQ(session().install_kb_total, install);
  EXPECT_EQ(session().rename_needed, 0);  // the Windows file is never needed
}

TEST_F(ScanTest, EverythingRightGivesZeroTotals) {
  write_local("a", "hello");
  add_entry("a", 0, md5_hello);
  add_entry("b", 0, "GONE");
  session().download_kb_total = 5;  // the scan starts the totals from nothing
  // This manifest file replaces the two entries added above; exactly two groups remain, and entry
  // a matches its signature.
  test_support::write_file(root / "directory.txt",
                           "I\n900 version\nINSTALLER\n\nDIR Velmora 9/\nFILE 0 0 0 1 2 " +
                               md5_hello + " a\nFILE 0 0 0 1 2 GONE b\n");
  // A leftover deleted folder must be cleared by the scan.
  deleted_folders().insert("/left/over/");
  EXPECT_EQ(scan_destination((root / "directory.txt").string(), scan_label), phase_planned);
  EXPECT_EQ(manifest().groups.size(), 2u);
  EXPECT_TRUE(current(0).same);
  EXPECT_EQ(session().download_kb_total, 0);
  EXPECT_EQ(session().install_kb_total, 0);
  EXPECT_TRUE(deleted_folders().empty());
}

TEST_F(ScanTest, RefusedManifestGivesNoRelease) {
  test_support::write_file(root / "directory.txt",
                           "I\n820 version\nINSTALLER\nFILE 0 0 0 1 2 GONE x\n");
  EXPECT_EQ(scan_destination((root / "directory.txt").string(), scan_label), phase_no_release);
  EXPECT_TRUE(front.panels.empty());  // nothing was examined
  EXPECT_EQ(installer().outcome, RunOutcome::too_new);
}

// Once a missing platform-3 file sets rename_needed, a later scan that finds the file right does
// not clear it.
TEST_F(ScanTest, RenameNeededSurvivesALaterScan) {
  add_entry("Velmora-x86_64", 3, md5_hello);  // missing Linux application: needed
  examine_destination("label", Signing::in_order);
  EXPECT_EQ(session().rename_needed, 1);

  manifest().groups.clear();
  write_local("Velmora-x86_64", "hello");
  add_entry("Velmora-x86_64", 3, md5_hello);
  examine_destination("label", Signing::in_order);
  EXPECT_TRUE(current(0).same);
  EXPECT_EQ(session().rename_needed, 1);
}

TEST_F(ScanTest, PanelIsDrawnAbout200TimesPerPass) {
  struct Case {
    size_t groups;
    size_t interval;
  };
  // 150 groups at interval 1 give 150 calls; 1000 at interval 5 give 200; 401 at interval 2 give
  // 201.
  for (Case c : {Case{150, 1}, Case{1000, 5}, Case{1, 1}, Case{401, 2}}) {
    SCOPED_TRACE(c.groups);
    manifest().groups.clear();
    front.panels.clear();
    for (size_t i = 0; i < c.groups; ++i) add_entry("f" + std::to_string(i), 0, md5_hello);
    examine_destination("the label", Signing::in_order);

    // Ceiling division: (401 + 1) / 2 = 201 calls.
    ASSERT_EQ(front.panels.size(), (c.groups + c.interval - 1) / c.interval);
    for (size_t call = 0; call < front.panels.size(); ++call) {
      const size_t group = call * c.interval;
      // Each call reports the group index as progress, the group count as total, and that group's
      // local path.
      const PanelCall expected{0, float(group), float(c.groups), panel_examining, "the label",
                               session().dest_dir_path + "f" + std::to_string(group)};
      ASSERT_EQ(front.panels[call], expected) << "call " << call;
    }
  }
}

TEST_F(ScanTest, WorkerPassMatchesInOrderPass) {
  // A mix of sizes (empty, small, several megabytes), missing files, right and wrong files,
  // so results arrive out of order on the workers but must be taken in manifest order.
  for (int i = 0; i < 420; ++i) {
    const std::string name = "dir" + std::to_string(i % 7) + "/file" + std::to_string(i);
    if (i % 11 != 3) {
      // Every 50th file is over three mebibytes (3<<20 plus i bytes); the others are at most 19999
      // bytes. Files where i % 11 == 3 are never written, which is why index 3 must be "NONE".
      std::string content(i % 50 == 0 ? (3 << 20) + i : (i * 977) % 20000, char('a' + i % 26));
      write_local(name, content);
    }
    // Every fifth entry is platform 2; the rest cycle through 0, 1 and 2, so some files are signed
    // but never counted.
    add_entry(name, i % 5 == 4 ? 2 : i % 3, i % 13 == 0 ? md5_empty : other_sig, 0.1f * i,
              0.37f * i);
  }

  examine_destination("label", Signing::in_order);
  const std::vector<PanelCall> in_order_panels = front.panels;
  std::vector<std::string> in_order_sigs;
  for (const PathGroup& group : manifest().groups) in_order_sigs.push_back(group.current().sig_have);
  const float download = session().download_kb_total, install = session().install_kb_total;

  // The worker pass clears the signatures, panels and totals first, so it must compute everything
  // again rather than reuse the first pass.
  init_thread_system();
  start_workers();
  for (PathGroup& group : manifest().groups) group.current().sig_have.clear();
  front.panels.clear();
  session().download_kb_total = 0;
  session().install_kb_total = 0;
  examine_destination("label", Signing::on_workers);
  stop_workers();

  std::vector<std::string> worker_sigs;
  for (const PathGroup& group : manifest().groups) worker_sigs.push_back(group.current().sig_have);
  EXPECT_EQ(worker_sigs, in_order_sigs);
  EXPECT_EQ(front.panels, in_order_panels);
  // Float totals are compared exactly, which holds only if the sums are added in the same order.
  EXPECT_EQ(session().download_kb_total, download);  // same sums in the same order
  EXPECT_EQ(session().install_kb_total, install);
  EXPECT_EQ(in_order_sigs[3], "NONE");
}

// The destination is the user's choice: a colon, a backslash or a blank in it is legal, and a
// named pipe where a file is expected counts as missing instead of holding the scan up.
TEST_F(ScanTest, DestinationWithAnyLegalNameIsScannedBothWays) {
  session().dest_dir_path = (root / "Games: A\\B").string() + "/";
  write_local("hello.txt", "hello");
  fs::create_directories(session().dest_dir_path + "Data");
  // Opening a FIFO for reading blocks until a writer appears, so "NONE" shows the scan did not
  // wait on it.
  ASSERT_EQ(mkfifo((session().dest_dir_path + "Data/pipe").c_str(), 0600), 0);
  add_entry("hello.txt", 0, md5_hello);
  add_entry("Data/pipe", 0, md5_hello);

  init_thread_system();
  start_workers();
  for (Signing signing : {Signing::in_order, Signing::on_workers}) {
    // Clearing sig_have keeps the second signing mode from passing on the first one's results.
    for (PathGroup& group : manifest().groups) group.current().sig_have.clear();
    examine_destination("label", signing);
    EXPECT_EQ(current(0).sig_have, md5_hello);
    EXPECT_TRUE(current(0).same);
    EXPECT_EQ(current(1).sig_have, "NONE");
  }
  stop_workers();
}

}  // namespace
