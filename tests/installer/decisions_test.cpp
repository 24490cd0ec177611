// The decision pass over the install plan and the modified-file answers: which entries are
// fetched, deleted or left alone, when the user is asked and in which form, how folder-wide
// answers carry within one pass, and what a cancel leaves behind.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/log.h"
#include "installer/context.h"
#include "installer/decisions.h"
#include "installer/frontend.h"
#include "installer/manifest.h"
#include "installer/scan.h"
#include "installer/session.h"
#include "support/files.h"
#include "support/recording_frontend.h"

namespace {

// The three signatures differ from one another, so a comparison can tell the wanted release, an
// earlier release and a user edit apart; only their equality matters in these tests.
const std::string want = "0123456789abcdef0123456789abcdef";
const std::string older = "11111111111111111111111111111111";
const std::string edited = "99999999999999999999999999999999";

// One path group: older signatures first, then the current entry as the scan left it.
void add_group(const std::string& path, int platform, const std::string& sig_want,
               const std::string& sig_have, std::vector<std::string> older_sigs = {}) {
  // Older entries carry only a path and a signature, which lets the pass recognise a sig_have that
  // matches an earlier release rather than an edit.
  PathGroup group;
  for (const std::string& sig : older_sigs) {
    ManifestEntry version;
    version.path = path;
    version.sig_want = sig;
    group.entries.push_back(version);
  }
  ManifestEntry current;
  current.path = path;
  current.platform = platform;
  current.sig_want = sig_want;
  current.sig_have = sig_have;
  // The flag is set here the way a scan would set it, so a matching pair reaches the pass as
  // already right.
  current.same = sig_want == sig_have;
  group.entries.push_back(current);
  // Groups are appended in call order, which is the index current() takes and, per the tests
  // below, the order in which the pass asks.
  manifest().groups.push_back(group);
}

class DecisionsTest : public ::testing::Test {
 protected:
  // With this destination, the asked path is the destination followed by the group path without
  // its first folder: "Velmora 9/Aircraft/x.acf" is asked as "/home/u/V9/Aircraft/x.acf".
  void SetUp() override {
    reset_installer_context();
    session().dest_dir_path = "/home/u/V9/";
    // The recording front end takes answers from the front of its queue and records each question
    // as a pair of the asked path and whether the delete form was used.
    register_frontend(&front, nullptr);
    ASSERT_TRUE(scratch.ok());
    log_path = scratch / "log.txt";
    ASSERT_TRUE(log_open(log_path));
  }
  void TearDown() override {
    // The context is cleared before the log closes, so the manifest and session do not leak into
    // the next test.
    reset_installer_context();
    log_close();
  }
  std::string log_text() {
    // Buffered lines are flushed first, or the file could miss the latest entries.
    log_flush();
    return test_support::read_file(log_path);
  }
  const ManifestEntry& current(size_t group) { return manifest().groups[group].current(); }

  test_support::RecordingFrontend front;
  test_support::TempDir scratch{"velmora-decisions"};
  std::string log_path;
};

TEST_F(DecisionsTest, DecisionTable) {
  struct Case {
    const char* label;
    int platform;
    std::string sig_want, sig_have;
    std::vector<std::string> older;
    int answer;  // 0: no question expected
    bool delete_form;
    bool fetch, remove;
  };
  const Case cases[] = {
      {"missing and wanted is fetched", 0, want, "NONE", {}, 0, false, true, false},
      {"missing and gone is left", 0, "GONE", "NONE", {}, 0, false, false, false},
      {"already right is left", 3, want, want, {}, 0, false, false, false},
      {"older release replaced without asking", 0, want, older, {older}, 0, false, true, false},
      {"older release of a gone file deleted", 0, "GONE", older, {older}, 0, false, false, true},
      {"other platform left although modified", 2, want, edited, {}, 0, false, false, false},
      {"other platform left although missing", 1, want, "NONE", {}, 0, false, false, false},
      {"platform 6 applies here", 6, want, "NONE", {}, 0, false, true, false},
      {"modified, overwrite", 0, want, edited, {older}, answer_replace, false, true, false},
      {"modified, keep", 0, want, edited, {}, answer_keep, false, false, false},
      {"modified and gone, delete", 0, "GONE", edited, {older}, answer_replace, true, false, true},
      {"modified and gone, keep", 0, "GONE", edited, {}, answer_keep, true, false, false},
  };
  // Each row clears the manifest and both queues, because the fixture shares them and a leftover
  // answer or group would change the next row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    manifest().groups.clear();
    front.questions.clear();
    front.answers.clear();
    // Only rows that expect a question queue an answer, and each such row queues exactly one.
    if (c.answer) front.answers.push_back(static_cast<ModifiedAnswer>(c.answer));
    add_group("Velmora 9/Aircraft/x.acf", c.platform, c.sig_want, c.sig_have, c.older);

    // No row cancels, so the pass reports success in every case.
    EXPECT_TRUE(decide_modified_files());
    EXPECT_EQ(current(0).fetch, c.fetch);
    EXPECT_EQ(current(0).remove, c.remove);
    if (c.answer) {
      ASSERT_EQ(front.questions.size(), 1u);
      EXPECT_EQ(front.questions[0].first, "/home/u/V9/Aircraft/x.acf");
      // The delete form is asked when the wanted signature is "GONE": the release no longer has a
      // file that the user has modified.
      EXPECT_EQ(front.questions[0].second, c.delete_form);
    } else {
      EXPECT_TRUE(front.questions.empty());
    }
  }
}

TEST_F(DecisionsTest, ModifiedFileIsLoggedWhateverTheLoggingSetting) {
  // Action logging is turned off, yet the modified a.txt still gets a line with both signatures,
  // separated by two spaces; the missing b.txt is fetched without a line.
  session().log_actions = 0;
  add_group("Velmora 9/Resources/a.txt", 0, want, edited);
  add_group("Velmora 9/Resources/b.txt", 0, want, "NONE");
  front.answers = {answer_keep};
  EXPECT_TRUE(decide_modified_files());
  EXPECT_EQ(log_text(), "File: /home/u/V9/Resources/a.txt  sig_want=" + want +
                            "  sig_have=" + edited + "\n");
}

TEST_F(DecisionsTest, OlderVersionsOfTheGroupOnlyStandForTheirOwnPath) {
  // The second group's older signature is not known to the first group.
  add_group("Velmora 9/a.txt", 0, want, older);
  // The second group is already right and is not asked; the first group's sig_have matches only
  // the second group's older signature, so it counts as an edit and is asked.
  add_group("Velmora 9/b.txt", 0, want, want, {older});
  front.answers = {answer_keep};
  EXPECT_TRUE(decide_modified_files());
  ASSERT_EQ(front.questions.size(), 1u);
  EXPECT_EQ(front.questions[0].first, "/home/u/V9/a.txt");
}

TEST_F(DecisionsTest, FolderWideAnswers) {
  struct Case {
    const char* label;
    std::deque<ModifiedAnswer> answers;
    size_t questions;
    bool second_fetch;
  };
  // Two modified files in one folder: an answer for every file of the folder settles the
  // second without a question; a single-file answer does not.
  const Case cases[] = {
      {"keep every", {answer_keep_every}, 1, false},
      {"overwrite every", {answer_replace_every}, 1, true},
      {"keep one, then overwrite", {answer_keep, answer_replace}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    manifest().groups.clear();
    front.questions.clear();
    front.answers = c.answers;
    // Both files are in the same folder, Aircraft/A, which is the scope of an "every" answer.
    add_group("Velmora 9/Aircraft/A/one.acf", 0, want, edited);
    add_group("Velmora 9/Aircraft/A/two.acf", 0, want, edited);
    EXPECT_TRUE(decide_modified_files());
    EXPECT_EQ(front.questions.size(), c.questions);
    EXPECT_EQ(current(1).fetch, c.second_fetch);
  }
}

TEST_F(DecisionsTest, FolderAnswerCoversExactlyItsFolderInBothForms) {
  add_group("Velmora 9/Aircraft/A/one.acf", 0, want, edited);
  add_group("Velmora 9/Aircraft/A/old.acf", 0, "GONE", edited);  // same folder, delete form
  add_group("Velmora 9/Aircraft/A/sub/three.acf", 0, want, edited);
  add_group("Velmora 9/Aircraft/four.acf", 0, want, edited);
  // The first answer covers one.acf and, without asking, old.acf in the same folder; sub/three.acf
  // is in a sub-folder and four.acf is in the parent folder, so each is asked and kept.
  front.answers = {answer_replace_every, answer_keep, answer_keep};
  EXPECT_TRUE(decide_modified_files());

  ASSERT_EQ(front.questions.size(), 3u);
  EXPECT_EQ(front.questions[1].first, "/home/u/V9/Aircraft/A/sub/three.acf");
  EXPECT_EQ(front.questions[2].first, "/home/u/V9/Aircraft/four.acf");
  EXPECT_TRUE(current(0).fetch);
  // Replace-every also settles the delete form, so the gone file in the covered folder is removed.
  EXPECT_TRUE(current(1).remove);  // deleted without a question
  EXPECT_FALSE(current(2).fetch);
  EXPECT_FALSE(current(3).fetch);
}

TEST_F(DecisionsTest, AnswersDoNotCarryOverToTheNextPass) {
  add_group("Velmora 9/A/one.acf", 0, want, edited);
  // Keep-every settles the first pass; the second pass asks again and takes the single-file
  // replace, which makes two questions in all.
  front.answers = {answer_keep_every, answer_replace};
  EXPECT_TRUE(decide_modified_files());
  EXPECT_FALSE(current(0).fetch);
  EXPECT_TRUE(decide_modified_files());
  EXPECT_EQ(front.questions.size(), 2u);
  EXPECT_TRUE(current(0).fetch);
}

TEST_F(DecisionsTest, CancelStopsThePassAndKeepsEarlierDecisions) {
  add_group("Velmora 9/a.txt", 0, want, edited);
  add_group("Velmora 9/b.txt", 0, "GONE", edited);
  add_group("Velmora 9/c.txt", 0, want, edited);
  add_group("Velmora 9/d.txt", 0, want, "NONE");
  // a.txt is replaced, b.txt is deleted through the delete form and c.txt is cancelled; the pass
  // then stops before d.txt, which would otherwise be fetched as missing.
  front.answers = {answer_replace, answer_replace, answer_cancel};
  EXPECT_FALSE(decide_modified_files());
  EXPECT_EQ(front.questions.size(), 3u);
  EXPECT_TRUE(current(0).fetch);
  EXPECT_TRUE(current(1).remove);
  EXPECT_FALSE(current(2).fetch);
  EXPECT_FALSE(current(3).fetch);  // never reached
}

TEST_F(DecisionsTest, AnswersOutsideTheQuestionCountAsCancel) {
  // Each value is cast to the answer type and queued as the only answer; the pass must report
  // failure for every one of them.
  for (int answer : {0, 6, -1}) {
    SCOPED_TRACE(answer);
    manifest().groups.clear();
    add_group("Velmora 9/a.txt", 0, want, edited);
    front.answers = {static_cast<ModifiedAnswer>(answer)};
    EXPECT_FALSE(decide_modified_files());
  }
}

TEST_F(DecisionsTest, WithoutAFrontEndNothingModifiedIsTouched) {
  register_frontend(nullptr, nullptr);  // the quiet default refuses
  add_group("Velmora 9/a.txt", 0, want, edited);
  // The pass fails and the modified file stays unfetched, so nothing about it was decided.
  EXPECT_FALSE(decide_modified_files());
  EXPECT_FALSE(current(0).fetch);
}

}  // namespace
