/*
 * Checks the message-box helpers against a ScriptedDialogService. The ScopedDialogService installs
 * it for its lifetime, so each box is recorded as a request and answered from messageAnswers
 * instead of being shown. The tests cover null texts, the captions and icons of the fixed boxes,
 * the two-step suppress question, and how ShowMessage and AskQuestion copy their arguments into
 * the request.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

TEST(Dialogs, NullTextsShowNothingButTheYesNoQuestion) {
  ScriptedDialogService script;
  ScopedDialogService scope(&script);
  // Null texts make the plain boxes record nothing. The yes/no box still asks, and its No answer
  // gives false.
  ErrorBox(nullptr);
  InfoBox(nullptr, "Caption");
  WarningBox(nullptr);
  EXPECT_TRUE(script.messages.empty());
  script.messageAnswers.push_back(MsgNo);
  EXPECT_FALSE(ErrorYesNoBox(nullptr));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].request.buttons, MsgYes | MsgNo);
}

TEST(Dialogs, BoxesCarryTheirCaptionsAndIcons) {
  ScriptedDialogService script;
  ScopedDialogService scope(&script);
  ErrorBox("e");
  WarningBox("w");
  InfoBox("i", "Information");
  // With a last argument of 0 nothing is shown, so only three requests are recorded.
  InfoBoxIf("skipped", "x", 0);
  ASSERT_EQ(script.messages.size(), 3u);
  EXPECT_FALSE(script.messages[0].request.hasCaption);
  EXPECT_EQ(script.messages[0].request.icon, MsgIcon::Error);
  EXPECT_EQ(script.messages[1].request.caption, "Warning");
  EXPECT_EQ(script.messages[1].request.icon, MsgIcon::Information);
  EXPECT_EQ(script.messages[2].request.caption, "Information");
}

TEST(Dialogs, AskSuppressMessagesDialogue) {
  ScriptedDialogService script;
  ScopedDialogService scope(&script);
  int flag = 0, all = 0;

  // Cancel returns 0 and leaves the flag unset. No returns 1, also without setting it.
  script.messageAnswers = {MsgCancel};
  EXPECT_EQ(AskSuppressMessages(&flag, &all, "Cap", "Text"), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(script.messages.back().request.defaultButton, MsgNo);
  EXPECT_EQ(script.messages.back().request.icon, MsgIcon::Warning);

  script.messageAnswers = {MsgNo};
  EXPECT_EQ(AskSuppressMessages(&flag, &all, "Cap", "Text"), 1);
  EXPECT_EQ(flag, 0);

  // The first Yes sets the flag. The second answers the follow-up question about all other models
  // and sets the all flag.
  script.messageAnswers = {MsgYes, MsgYes};
  EXPECT_EQ(AskSuppressMessages(&flag, &all, "Cap", "Text"), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(all, 1);
  EXPECT_EQ(script.messages.back().request.text,
            "Do you wish to disable such messages for ALL OTHER models as well?");

  const size_t shown = script.messages.size();
  EXPECT_EQ(AskSuppressMessages(&flag, &all, "Cap", "Text"), 1);  // flag set: no question
  EXPECT_EQ(script.messages.size(), shown);

  int second = 0;
  script.messageAnswers = {MsgYes};
  // With a null all-flag pointer only one question is asked, even after a Yes.
  EXPECT_EQ(AskSuppressMessages(&second, nullptr, "Cap", "Text"), 1);  // no follow-up without allFlag
  EXPECT_EQ(script.messages.size(), shown + 1);
}

TEST(Dialogs, ShowMessageAndAskQuestionFillTheRequestFromTheirParts) {
  struct Case {
    bool question;
    const char* caption;
    MsgIcon icon;
    int buttons;
    int defaultButton;
  };
  // A null caption gives hasCaption false, while an empty one gives hasCaption true with an empty
  // caption text.
  const Case cases[] = {
      {false, kNoCaption, MsgIcon::None, MsgOk, MsgOk},
      {false, "Caption", MsgIcon::Error, MsgOk, MsgOk},
      {false, "", MsgIcon::Information, MsgOk | MsgCancel, MsgOk},
      {true, "Caption", MsgIcon::Warning, MsgYes | MsgNo, MsgNo},
      {true, kNoCaption, MsgIcon::Question, MsgYes | MsgNo | MsgCancel, MsgYes},
  };
  for (const Case& c : cases) {
    ScriptedDialogService script;
    ScopedDialogService scope(&script);
    // Every case answers Cancel, and a question returns that answer.
    script.messageAnswers = {MsgCancel};
    if (c.question)
      EXPECT_EQ(AskQuestion("Text", c.caption, c.icon, c.buttons, c.defaultButton), MsgCancel);
    else
      ShowMessage("Text", c.caption, c.icon, c.buttons, c.defaultButton);
    ASSERT_EQ(script.messages.size(), 1u);
    const MessageRequest& r = script.messages[0].request;
    EXPECT_EQ(r.text, "Text");
    EXPECT_EQ(r.hasCaption, c.caption != nullptr);
    EXPECT_EQ(r.caption, c.caption ? c.caption : "");
    EXPECT_EQ(r.icon, c.icon);
    EXPECT_EQ(r.buttons, c.buttons);
    EXPECT_EQ(r.defaultButton, c.defaultButton);
  }
  // A question's defaults: Yes and No, No first.
  ScriptedDialogService script;
  ScopedDialogService scope(&script);
  // Called without buttons, the question offers Yes and No. With no answer scripted here, it
  // returns MsgNo.
  EXPECT_EQ(AskQuestion("Q", "C", MsgIcon::Question), MsgNo);
  EXPECT_EQ(script.messages[0].request.buttons, MsgYes | MsgNo);
}
