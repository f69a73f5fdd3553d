// The message log's capacity rule and its questions.

#include <cstring>

#include "core/util/messages.h"
#include "store_fixture.h"

namespace {

using MessageLogTest = StoreTest;

void fillLog(std::size_t length) {
  std::string text(length, 'x');
  CopyToField(Store().text(kMessageLogSlot), kTextSlotSize, text.c_str());
}

TEST_F(MessageLogTest, CapacityBoundaries) {
  struct Case {
    std::size_t held;
    std::size_t added;
    int result;
  } cases[] = {
      {547479, 518, 0},                  // 547,997 in all: accepted
      {547479, 519, 1}, {547480, 0, 1},  // the lower threshold refuses even an empty text
      {0, 547997, 0},   {0, 547998, 1},
  };
  IgnoreOverrun = 1;  // refusals without questions here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    fillLog(c.held);
    EXPECT_EQ(log_message(std::string(c.added, 'y').c_str()), c.result);
    EXPECT_EQ(std::strlen(MessageLogText()), c.result == 0 ? c.held + c.added : c.held);
    IgnoreOverrun = 1;
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MessageLogTest, FullLogAsksAndCanBeCleared) {
  fillLog(547480);
  // Look at the messages? No. Clear the buffer? Yes: the log then holds the refused text alone.
  dialogs.messageAnswers = {MsgNo, MsgYes};
  EXPECT_EQ(log_message("refused line\n"), 0);
  EXPECT_STREQ(MessageLogText(), "refused line\n");
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].request.text,
            "Message can't be written to buffer\nDo you wish to look at the messages?");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Message buffer is about to overrun");
  EXPECT_EQ(dialogs.messages[1].request.text, "Do you wish to clear the message buffer?");
  EXPECT_EQ(dialogs.messages[1].request.defaultButton, MsgNo);

  // No, no, then ignore: later refusals are silent until an append succeeds.
  fillLog(547480);
  dialogs.messages.clear();
  dialogs.messageAnswers = {MsgNo, MsgNo, MsgYes};
  EXPECT_EQ(log_message("a"), 1);
  EXPECT_EQ(dialogs.messages.size(), 3u);
  EXPECT_EQ(log_message("b"), 1);
  EXPECT_EQ(dialogs.messages.size(), 3u);
  EmptyMessageLog();
  EXPECT_EQ(log_message("c"), 0);
  fillLog(547480);
  EXPECT_EQ(log_message("d"), 1);
  // Asked again; the default answers look at the line (a "Thrown Message" box), then say No twice.
  EXPECT_EQ(dialogs.messages.size(), 7u);
  EXPECT_EQ(dialogs.messages[4].request.caption, "Thrown Message");
}

// A driver without a user: the first refused text shows one box without questions, every later
// one (also after the log was emptied and filled again) is dropped without a box.
TEST_F(MessageLogTest, WithoutQuestionsAFullLogIsSaidOnce) {
  SetOverrunQuestions(false);
  fillLog(547480);
  for (int line = 0; line < 100; ++line) EXPECT_EQ(log_message("refused line\n"), 1);
  EmptyMessageLog();
  EXPECT_EQ(log_message("kept\n"), 0);
  fillLog(547480);
  EXPECT_EQ(log_message("refused again\n"), 1);
  SetOverrunQuestions(true);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "Message buffer is about to overrun");
  EXPECT_EQ(dialogs.messages[0].request.text, "Message can't be written to buffer");
  // The program's way again: the questions come back.
  EXPECT_EQ(log_message("asked\n"), 1);
  EXPECT_GT(dialogs.messages.size(), 2u);
}

TEST_F(MessageLogTest, WithoutAModelTheUserMayReadOrSilenceEachLine) {
  FreeModelStore();
  dialogs.messageAnswers = {MsgYes};
  EXPECT_EQ(log_message("lost line"), 0);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "No message buffer (no opened model)");
  EXPECT_EQ(dialogs.messages[1].request.caption, "Thrown Message");
  EXPECT_EQ(dialogs.messages[1].request.text, "lost line");

  dialogs.messageAnswers = {MsgNo, MsgYes};
  EXPECT_EQ(log_message("x"), 0);
  EXPECT_EQ(dialogs.messages.back().request.text, "Do you wish to ignore future \"no buffer\" messages?");
  std::size_t asked = dialogs.messages.size();
  EXPECT_EQ(log_message("y"), 0);
  EXPECT_EQ(dialogs.messages.size(), asked);
  ASSERT_EQ(AllocateModelStore(), 1);
  EXPECT_EQ(log_message("z"), 0);
  EXPECT_EQ(IgnoreNoBuffer, 0);
}

TEST_F(MessageLogTest, ReportingHelpersReachTheLog) {
  LogPrintf("%s=%e;\n", "k1", 0.5);
  EXPECT_STREQ(MessageLogText(), "k1=5.000000e-01;\n");
  ClearMessageLog();
  EXPECT_STREQ(MessageLogText(), "");
}

}  // namespace
