#include <gtest/gtest.h>

#include <QPoint>
#include <QStringList>

#include "diagram/canvas.h"
#include "diagram/references.h"
#include "diagram_fakes.h"
#include "platform/dialogs.h"
#include "services/process_state.h"

namespace {

class OpenReferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    Diagram().Reset();
    RegisterFigureKind(
        8, [](const TxmlNode& item, int8_t c) { return std::make_unique<StandInFigure>(item, c); });
    Diagram().Views = &views;
    Diagram().GLCanvas = &canvas;
    NewShema();
  }
  void TearDown() override { Diagram().Reset(); }

  void addWithReference(const QString& reference, bool selected = true) {
    TglFigure* f = canvas.AddFigure(8);
    f->SetSelected(selected);
    const IxmlEllipse e =
        Diagram().ShemaDoc.Get_Ellipses().Get_Item(Diagram().ShemaDoc.Get_Ellipses().GetCount() - 1);
    e.Set_Reference(reference);
  }
  QStringList open() {
    QStringList opened;
    OpenReferences(canvas, [&](const QUrl& url) { opened << url.toString(); });
    return opened;
  }

  RecordingViews views;
  TglCanvas canvas;
  ScriptedDialogService dialogs;
  ScopedDialogService installed{&dialogs};
};

TEST_F(OpenReferencesTest, OpensWebAddressesAfterAQuestionAndRefusesOtherSchemes) {
  addWithReference("https://www.example.org/enzyme?id=1\r\n");
  addWithReference("");
  addWithReference("javascript:alert(1)");
  addWithReference("http://example.org/not-selected", false);
  addWithReference("file:///etc/passwd");
  addWithReference("HTTP://Example.org/b");
  addWithReference("http://example.org/declined");
  dialogs.messageAnswers = {MsgYes, MsgOk, MsgOk, MsgYes, MsgNo};
  EXPECT_EQ(open(), QStringList({"https://www.example.org/enzyme?id=1", "http://example.org/b"}));
  ASSERT_EQ(dialogs.messages.size(), 5u);
  EXPECT_EQ(dialogs.messages[0].request.text,
            "Open the reference \"https://www.example.org/enzyme?id=1\" in the web browser?");
  EXPECT_EQ(dialogs.messages[0].request.icon, MsgIcon::Question);
  EXPECT_EQ(dialogs.messages[0].request.defaultButton, MsgNo);
  EXPECT_EQ(dialogs.messages[1].request.icon, MsgIcon::Warning);
  EXPECT_NE(dialogs.messages[1].request.text.find("javascript:alert(1)"), std::string::npos);
  EXPECT_NE(dialogs.messages[2].request.text.find("file:///etc/passwd"), std::string::npos);
}

TEST(WebAddressTest, OnlyHttpAndHttpsWithAHost) {
  for (const char* ok : {"http://a.org", " https://a.org/x \r\n", "HTTPS://A.ORG"})
    EXPECT_TRUE(WebAddressOf(ok).isValid()) << ok;
  for (const char* refused :
       {"javascript:alert(1)", "file:///etc/passwd", "ftp://a.org", "http://", "www.a.org",
        "data:text/html,x", "mailto:a@b.org", "JavaScript://a.org/%0Aalert(1)"})
    EXPECT_FALSE(WebAddressOf(refused).isValid()) << refused;
}

}  // namespace
