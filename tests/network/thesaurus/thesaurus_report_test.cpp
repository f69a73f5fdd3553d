#include "network/thesaurus/thesaurus_report.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dialogs.h"
#include "platform/folders.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace fs = std::filesystem;

// Each folder under report/ holds the inputs of one run, the expected "thesaurus.out" and, in
// expected.txt, the result and then the text of every box shown, one a line.
class ThesaurusReportGolden : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ResetProcessState(); }
};

TEST_P(ThesaurusReportGolden, WritesTheUnansweredQueries) {
  const fs::path cases = fs::path(testenv::SourceDir()) / "tests/network/thesaurus/report" / GetParam();
  // Inputs are found in the work folder first; the output goes to the current folder.
  const std::string work = WorkFolder();
  for (const char* input : {"thesaurus.in", "tembrel.abb"}) {
    fs::remove(fs::path(work) / input);
    if (fs::exists(cases / input)) fs::copy_file(cases / input, fs::path(work) / input);
  }
  const std::string current = testenv::MakeTempDir("report-" + GetParam());
  ASSERT_TRUE(SetCurrentFolder(current));

  ScriptedDialogService dialogs;
  ScopedDialogService scope(&dialogs);
  const int result = ThesaurusReportProcessing();

  std::string shown = "result " + std::to_string(result) + "\n";
  for (const auto& message : dialogs.messages) shown += message.request.text + "\n";
  EXPECT_EQ(shown, testenv::ReadFile((cases / "expected.txt").string()));
  const fs::path out = fs::path(current) / "thesaurus.out";
  EXPECT_EQ(fs::exists(out) ? testenv::ReadFile(out.string()) : std::string(),
            testenv::ReadFile((cases / "thesaurus.out.expected").string()));
  if (result == 1) {
    EXPECT_EQ(dialogs.messages.back().request.caption, "");
    EXPECT_TRUE(dialogs.messages.back().request.hasCaption);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ThesaurusReportGolden,
                         ::testing::Values("mixed", "all_found", "short_lines", "long_transcript_line",
                                           "long_abbreviation_line", "longest_lines_fit",
                                           "too_many_abbreviations", "missing_transcript",
                                           "missing_abbreviations"));
