// The terminal front end's questions: answers read from the input, and what happens when there
// is nothing more to read, at the end of the input or after a read error.
#include "installer/terminal_frontend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/files.h"

namespace {

FILE* input_from(const std::string& text) {
  static std::string kept;  // fmemopen reads the caller's buffer
  kept = text;
  return fmemopen(kept.data(), kept.size(), "r");
}

TEST(TerminalQuestions, AnswersFromTheInputAndCancelWhenNothingCanBeRead) {
  test_support::TempDir scratch("velmora-terminal");
  ASSERT_TRUE(scratch.ok());
  struct Case {
    const char* label;
    std::function<FILE*()> open_input;
    ModifiedAnswer answer;
    bool terms;
  } cases[] = {
      {"an answer after a wrong one", [] { return input_from("7\n4\n"); }, answer_replace_every,
       false},
      {"terms accepted, no answer", [] { return input_from("yes\n"); }, answer_cancel, true},
      {"end of the input", [] { return std::fopen("/dev/null", "r"); }, answer_cancel, false},
      // Reading a folder fails with an error, not at the end of a file.
      {"read error", [&] { return std::fopen(scratch.path().c_str(), "r"); }, answer_cancel,
       false},
  };
  // A prompt that asked again for ever would never get here: end the program instead.
  alarm(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FILE* out = std::tmpfile();
    for (bool terms : {false, true}) {
      FILE* in = c.open_input();
      ASSERT_NE(in, nullptr);
      TerminalFrontend front(TerminalOptions{}, in, out, true, false);
      if (terms)
        EXPECT_EQ(front.show_terms(), c.terms);
      else
        EXPECT_EQ(front.ask_modified("/games/V/Aircraft/x.acf", false), c.answer);
      std::fclose(in);
    }
    std::fclose(out);
  }
  alarm(0);
}

}  // namespace
