/*
 * Tests of the message formatting and logging helpers, the overrun questions and the checked
 * string appends. Each test gets a FakeMessageLog that collects logged text, and a scripted dialog
 * service whose queued answers stand in for the user. TearDown clears the ignore-warning flags and
 * the report output, which are process-wide and would otherwise carry into the next test.
 */
#include "core/util/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/util/memory_blocks.h"
#include "core/util/warning_flags.h"
#include "core/util/fake_message_log.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  void TearDown() override {
    IgnoreWarningFlags = {};
    SetReportOutput(nullptr, 0);
  }
  FakeMessageLog log;
  ScriptedDialogService script;
  ScopedDialogService scope{&script};
};

// FormatText follows printf rules, and the 5000-character argument shows the result is not cut to
// a fixed size. A null name in FormatNameNumber leaves only the space and the number.
TEST_F(MessagesTest, FormattingHelpersFollowTheCRules) {
  struct Case {
    std::string got, expected;
  } cases[] = {
      {FormatText("%s (%d) exceeded %e", "Solver max dimension", 800, 0.5),
       "Solver max dimension (800) exceeded 5.000000e-01"},
      {FormatText("%s", ""), ""},
      {FormatNameNumber("Compound", 12), "Compound 12"},
      {FormatNameNumber(nullptr, -3), " -3"},
      {FormatText("%s|%s", std::string(5000, 'x').c_str(), "end"), std::string(5000, 'x') + "|end"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST_F(MessagesTest, LogLinesReachTheLogOnlyWhenAllowed) {
  // LogPrintf always logs. DebugLogPrintf logs only while the loggingOn hook returns true, and
  // while it is off it does not even format, so MessageText keeps the earlier line.
  LogPrintf("run %d\n", 1);
  DebugLogPrintf("hidden %d\n", 2);
  EXPECT_EQ(FakeMessageLog::text, "run 1\n");
  EXPECT_EQ(MessageText, "run 1\n");  // nothing formatted while Logging is off

  FakeMessageLog::logging = true;
  DebugLogPrintf("shown %d\n", 3);
  EXPECT_EQ(FakeMessageLog::text, "run 1\nshown 3\n");

  ClearMessageLog();
  EXPECT_EQ(FakeMessageLog::clears, 1);
  EXPECT_EQ(FakeMessageLog::text, "");
}

// With empty hooks every call must simply do nothing: logging reads as off, and no dialog is used
// instead.
TEST_F(MessagesTest, WithoutAnInstalledLogNothingIsKeptOrShown) {
  SetMessageLogHooks(MessageLogHooks{});
  LogPrintf("lost %d", 1);
  ThesaurusPrintf("lost too");
  ClearMessageLog();
  EXPECT_FALSE(MessageLoggingOn());
  EXPECT_TRUE(script.messages.empty());
}

// The second argument decides whether report lines also reach the log, and there they keep their
// line ends. The file gets "\n" and "\r" stripped. A null file with the flag set sends lines to
// the log alone.
TEST_F(MessagesTest, ReportLinesGoToTheLogWithLineEndsAndToTheFileWithout) {
  const std::string path = testenv::MakeTempDir("report") + "/report.txt";
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(file);
  SetReportOutput(file, 1);
  ReportPrintf("a\nb\n");
  SetReportOutput(file, 0);
  ReportPrintf("c\r\n");
  std::fclose(file);
  EXPECT_EQ(FakeMessageLog::text, "a\nb\n");
  EXPECT_EQ(testenv::ReadFile(path), "abc");

  SetReportOutput(nullptr, 1);
  ReportPrintf("%d\n", 7);
  EXPECT_EQ(FakeMessageLog::text, "a\nb\n7\n");

  // A line-oriented report keeps its line ends in the file; the next selection resets that.
  file = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(file);
  // The third argument keeps line ends in the file, and the next SetReportOutput without it drops
  // them again, so "f\n" is written as "f".
  SetReportOutput(file, 0, 1);
  ReportPrintf("d\ne\n");
  SetReportOutput(file, 0);
  ReportPrintf("f\n");
  std::fclose(file);
  EXPECT_EQ(testenv::ReadFile(path), "d\ne\nf");
}

TEST_F(MessagesTest, ThesaurusMessagesGoToTheLoadingWindowElseToTheLog) {
  // With no thesaurusMessage hook the text goes to the log with a line end added. Once a hook is
  // set, the hook gets the text as is and the log is left alone.
  ThesaurusPrintf("%d compounds", 4);
  EXPECT_EQ(FakeMessageLog::text, "4 compounds\n");

  // memo is static so that the lambda, which captures nothing, can reach it.
  static std::string memo;
  MessageLogHooks hooks = CurrentMessageLogHooks();
  hooks.thesaurusMessage = [](const char* text) { memo += text; };
  SetMessageLogHooks(hooks);
  ThesaurusPrintf("loading %s", "tembrel");
  EXPECT_EQ(memo, "loading tembrel");
  EXPECT_EQ(FakeMessageLog::text, "4 compounds\n");
}

// Every "\r" and "\n" is removed, wherever it stands, and a null pointer is accepted.
TEST_F(MessagesTest, RemoveNewlinesDropsBothLineEndCharacters) {
  char text[] = "\r\na\nb\r\n\n";
  RemoveNewlines(text);
  EXPECT_STREQ(text, "ab");
  RemoveNewlines(static_cast<char*>(nullptr));
}

// The dialog's answers decide the result. Cancel returns 0. No returns 1 and leaves the flag. Yes
// sets the flag and asks a second question, and a second Yes sets IgnoreOverrunsAllModels. Once
// the flag is set, no question is asked at all.
TEST_F(MessagesTest, AskIgnoreOverrunDialogue) {
  int flag = 0;
  script.messageAnswers = {MsgCancel};
  EXPECT_EQ(AskIgnoreOverrun(&flag, "EC 1.1.1.1", "ENZYME->GENES"), 0);
  ASSERT_EQ(script.messages.size(), 1u);
  const MessageRequest& asked = script.messages[0].request;
  EXPECT_EQ(asked.caption, "EC 1.1.1.1 is about to overrun");
  EXPECT_EQ(asked.text, "Do you wish to ignore future \"ENZYME->GENES\" overrun messages?");
  EXPECT_EQ(asked.icon, MsgIcon::Warning);
  EXPECT_EQ(asked.buttons, MsgYes | MsgNo | MsgCancel);
  EXPECT_EQ(asked.defaultButton, MsgNo);

  script.messageAnswers = {MsgNo};
  EXPECT_EQ(AskIgnoreOverrun(&flag, "EC 1.1.1.1", "ENZYME->GENES"), 1);
  EXPECT_EQ(flag, 0);

  script.messageAnswers = {MsgYes, MsgYes};
  EXPECT_EQ(AskIgnoreOverrun(&flag, "EC 1.1.1.1", "ENZYME->GENES"), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(IgnoreWarningFlags.IgnoreOverrunsAllModels, 1);
  const MessageRequest& followUp = script.messages.back().request;
  EXPECT_EQ(followUp.text, "Do you wish to disable such overrun messages for ALL OTHER models as well?");
  EXPECT_EQ(followUp.caption, "EC 1.1.1.1 is about to overrun");
  EXPECT_EQ(followUp.icon, MsgIcon::Question);
  EXPECT_EQ(followUp.buttons, MsgYes | MsgNo);
  EXPECT_EQ(followUp.defaultButton, MsgNo);

  const size_t shown = script.messages.size();
  EXPECT_EQ(AskIgnoreOverrun(&flag, "EC 1.1.1.1", "ENZYME->GENES"), 1);
  EXPECT_EQ(script.messages.size(), shown);
}

// A text is refused when the new length would reach the capacity, since the terminator needs one
// byte: 250 + 9 fits in 260, but 250 + 10 does not. A refusal leaves the buffer unchanged, logs
// "field overrun (owner)" and asks; Cancel gives 0 and No gives -1.
TEST_F(MessagesTest, AppendCheckedRefusesWhatWouldReachTheCapacity) {
  char buffer[260];
  const std::string held(250, 'h');
  struct Case {
    const char* text;
    int answer;  // 0: no question expected
    int result;
  } cases[] = {
      {"123456789", 0, 1},           // 250 + 9 = 259 < 260
      {"1234567890", MsgCancel, 0},  // 260: refused, user stops
      {"1234567890", MsgNo, -1},     // refused, user goes on
  };
  for (const Case& c : cases) {
    std::strcpy(buffer, held.c_str());
    FakeMessageLog::text.clear();
    script.messages.clear();
    int flag = 0;
    if (c.answer) script.messageAnswers = {c.answer};
    EXPECT_EQ(AppendChecked(buffer, c.text, sizeof buffer, &flag, "EC 1.1.1.1", "ENZYME->GENES"), c.result);
    if (c.result == 1) {
      EXPECT_EQ(std::string(buffer), held + c.text);
      EXPECT_TRUE(script.messages.empty());
      EXPECT_EQ(FakeMessageLog::text, "");
    } else {
      EXPECT_EQ(std::string(buffer), held);
      EXPECT_EQ(FakeMessageLog::text, "ENZYME->GENES overrun (EC 1.1.1.1)\n");
      ASSERT_EQ(script.messages.size(), 1u);
      EXPECT_EQ(script.messages[0].request.caption, "EC 1.1.1.1 is about to overrun");
    }
  }

  // A remembered answer silences the question but the overrun is still logged.
  int flag = 1;
  std::strcpy(buffer, held.c_str());
  script.messages.clear();
  FakeMessageLog::text.clear();
  EXPECT_EQ(AppendTwoChecked(buffer, "12345", "67890", sizeof buffer, &flag, "C12", "COMPOUND->NAME"), -1);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(FakeMessageLog::text, "COMPOUND->NAME overrun (C12)\n");
  EXPECT_EQ(AppendTwoChecked(buffer, "1234", "5", sizeof buffer, &flag, "C12", "COMPOUND->NAME"), 1);
  EXPECT_EQ(std::string(buffer), held + "12345");
}

TEST_F(MessagesTest, AppendOfTheBufferToItselfIsSafe) {
  char buffer[32] = "ab";
  int flag = 0;
  // The source overlaps the destination, and the result must still be "ab-ab", not a text that
  // repeats what was just appended.
  EXPECT_EQ(AppendTwoChecked(buffer, "-", buffer, sizeof buffer, &flag, "o", "f"), 1);
  EXPECT_STREQ(buffer, "ab-ab");
}

TEST_F(MessagesTest, AppendGrowingGrowsTheBlockAndAsksWhenItCannot) {
  char* block = static_cast<char*>(std::malloc(8));
  std::strcpy(block, "abc");
  int flag = 0;
  // AppendTwoGrowing fits in the given size of 8, with 7 characters plus the terminator.
  // AppendGrowing needs 17 bytes for "hijklmnop", so the block is reallocated and the caller's
  // pointer replaced.
  EXPECT_EQ(AppendTwoGrowing(block, "def", "g", 8, &flag, "EC 2.7.1.1", "ENZYME->COMMENT"), 1);  // 7 < 8
  EXPECT_STREQ(block, "abcdefg");
  EXPECT_EQ(AppendGrowing(block, "hijklmnop", 8, &flag, "EC 2.7.1.1", "ENZYME->COMMENT"), 1);
  EXPECT_STREQ(block, "abcdefghijklmnop");

  {
    // The allocation fails in this scope. Two Yes answers set both the local flag and the
    // all-models flag, and the append returns -1.
    ScopedAllocationFailure failing(1);
    script.messageAnswers = {MsgYes, MsgYes};
    EXPECT_EQ(AppendGrowing(block, std::string(100, 'x').c_str(), 17, &flag, "EC 2.7.1.1", "ENZYME->COMMENT"),
              -1);
  }
  EXPECT_STREQ(block, "abcdefghijklmnop");  // the old block and its text are kept
  EXPECT_EQ(FakeMessageLog::text, "ENZYME->COMMENT overrun reallocation problem (EC 2.7.1.1)\n");
  ASSERT_EQ(script.messages.size(), 2u);  // no error box: the reallocation carries no message
  EXPECT_EQ(script.messages[0].request.caption,
            "EC 2.7.1.1 is about to overrun (memory reallocation problem)");
  EXPECT_EQ(script.messages[0].request.text,
            "Do you wish to ignore future \"ENZYME->COMMENT\" reallocation messages?");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(IgnoreWarningFlags.IgnoreOverrunsAllModels, 1);

  {
    // A fresh flag asks again, and Cancel turns a failed reallocation into 0.
    ScopedAllocationFailure failing(1);
    int fresh = 0;
    script.messageAnswers = {MsgCancel};
    EXPECT_EQ(AppendGrowing(block, std::string(100, 'x').c_str(), 17, &fresh, "o", "f"), 0);
  }
  std::free(block);

  char* empty = nullptr;
  // A null block with size 0 is allocated from scratch and gets "xy".
  EXPECT_EQ(AppendTwoGrowing(empty, "x", "y", 0, &flag, "o", "f"), 1);
  EXPECT_STREQ(empty, "xy");
  std::free(empty);
}

}  // namespace
