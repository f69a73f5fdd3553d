// The player window over the diagram window in its player flavour: opening a diagram through its
// working copy, reading and binding the shipped data file, playing frames on a stepped timer, and
// writing back only the play parameters.
#include "player/gui/player_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <set>

#include "diagram/bad_value_diagram.h"
#include "diagram/canvas.h"
#include "diagram/editor/editor_window.h"
#include "diagram/figure_clipboard.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/bitmap_figure.h"
#include "diagram/gl/gl_probes.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/reaction_layout.h"
#include "diagram/gl/shapes.h"
#include "diagram/gl/text_figure.h"
#include "platform/dialogs.h"
#include "platform/gui/screen_placement.h"
#include "diagram/editor/tool_windows.h"
#include "player/data/frame_values.h"
#include "platform/folders.h"
#include "player/gui/player_fixture.h"
#include "support/save_targets.h"
#include "support/gl_test.h"
#include "support/test_environment.h"

namespace {

// The reactions of the shipped data file's model, each with its substrates and products.
struct FixtureReaction {
  QStringList substrates, products;
};
const FixtureReaction kPathway[] = {
    {{}, {"A"}}, {{"A"}, {"B"}}, {{"B"}, {"C"}}, {{"B"}, {"D"}}, {{"C"}, {}}, {{"D"}, {}},
};

class PlayerWindowTest : public PlayerFixture {
 protected:
  PlayerWindowTest() : PlayerFixture("player") {}
  void TearDown() override {
    closeWindow();
    EXPECT_EQ(program.Player(), nullptr);
    PlayerFixture::TearDown();
  }
  void MakeScheme(const QString& path) override { WriteFixtureDiagram(path); }

  // One combine arrow per reaction of the data file, their texts named after its species.
  void WriteFixtureDiagram(const QString& path) {
    window->NewShema();
    int x = 60;
    for (const FixtureReaction& r : kPathway) {
      AddReaction(x, 500, 80, 60, r.substrates, r.products);
      x += 120;
    }
    FillPlayerDefaults(Diagram().ShemaDoc);
    SaveGLShema(Diagram().ShemaDoc, path);
  }

  QPushButton* button(const char* name) const { return player->findChild<QPushButton*>(name); }
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const auto& m : dialogs.messages) texts.push_back(m.request.text);
    return texts;
  }

  void openScheme(const QString& path) {
    dialogs.fileAnswers.push_back(path.toStdString());
    QTest::mouseClick(button("BitBtn4"), Qt::LeftButton);
  }
  void openData(const std::string& path) {
    dialogs.fileAnswers.push_back(path);
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
  }
  static std::string shippedData() { return testenv::SourceDir() + "/examples/Vistor/pathway.plt"; }
  // The first text with the caption that ends an arrow, and the circle the player made for it.
  TglText* speciesText(const QString& caption) const {
    for (int i = 0; i < figures().Count(); ++i)
      if (auto* t = dynamic_cast<TglText*>(figures().GetItem(i));
          t && t->ArrowId > 0 && t->Node.Get_Caption() == caption)
        return t;
    return nullptr;
  }
  TglCircle* circleOf(const TglText* text) const {
    if (!text || text->CircleIndex < 1 || text->CircleIndex > figures().Count()) return nullptr;
    return dynamic_cast<TglCircle*>(figures().GetItem(text->CircleIndex - 1));
  }
  TglProgressBar* playerBar() const {
    return dynamic_cast<TglProgressBar*>(figures().GetItem(player->ProgressBarIndex - 1));
  }
  int column(const std::string& name) const {
    for (int j = 0; j < player->Data.ColumnCount(); ++j)
      if (player->Data.SeriesNames[j] == name) return j;
    return -1;
  }
};

TEST_F(PlayerWindowTest, OpensTheSchemeThroughAWorkingCopyAndBindsTheShippedData) {
  EXPECT_FALSE(button("BitBtn1")->isEnabled());
  openScheme(scheme);
  // The working copy is private: nothing is made beside the scheme, whose folder may be read-only.
  EXPECT_FALSE(QFile::exists(scheme + "_temp"));
  EXPECT_TRUE(QFile::exists(player->WorkingCopyName));
  EXPECT_TRUE(player->WorkingCopyName.startsWith(QString::fromStdString(PrivateTempFolder() + "/")));
  EXPECT_TRUE(button("BitBtn1")->isEnabled());
  EXPECT_FALSE(button("BitBtn2")->isEnabled());
  EXPECT_EQ(player->SchemeFileName, scheme);
  EXPECT_EQ(edit(10)->text(), "10");
  EXPECT_EQ(edit(14)->text(), "15");
  EXPECT_EQ(edit(15)->text(), "0.5");
  EXPECT_EQ(Diagram().ShemaDoc.Get_DisplaceX(), 400);

  openData(shippedData());
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(button("BitBtn2")->isEnabled());
  EXPECT_TRUE(player->DataFits);
  EXPECT_EQ(player->RectangleMode, 0);
  EXPECT_EQ(edit(5)->text(), "50");
  EXPECT_EQ(edit(6)->text(), "0");
  EXPECT_EQ(edit(7)->text(), edit(1)->text());
  EXPECT_EQ(edit(11)->text(), edit(3)->text());
  EXPECT_FALSE(player->findChild<QGroupBox*>("GroupBoxProgressBar")->isHidden());
  // The k-th combine arrow takes the k-th reaction; its arrows name it and turn ColorUp.
  int k = 0;
  for (int i = 0; i < figures().Count(); ++i) {
    auto* ca = dynamic_cast<TglCombineArrow*>(figures().GetItem(i));
    if (!ca) continue;
    const QString reaction = QString::fromStdString(player->Data.SeriesNames[5 + k++]);
    EXPECT_EQ(ca->Node.Get_Brush().Get_Color(), player->ColorUp);
    for (TglArrow* a : ca->BeginArrowList + ca->EndArrowList) {
      EXPECT_EQ(a->SeriesName, reaction);
      EXPECT_EQ(a->OwnerId, int(ca->Id()));
    }
  }
  EXPECT_EQ(k, 6);
  // The player's own figures: pause text, caption text, progress bar at (X0, Y0).
  auto* caption = dynamic_cast<TglText*>(figures().GetItem(player->CaptionTextIndex - 1));
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->Node.Get_Caption(), "Progress Bar");
  ASSERT_TRUE(playerBar());
  EXPECT_EQ(playerBar()->Node.Get_PointBegin().Get_x(), 30);
  EXPECT_EQ(playerBar()->Node.Get_PointEnd().Get_x(), 230);
}

TEST_F(PlayerWindowTest, RefusesDataThatDoNotFitOrCannotBeRead) {
  openScheme(scheme);
  const std::string other = dir.toStdString() + "/other.plt";
  // Species D missing: no text carries the column Z.
  testenv::WriteFile(other,
                     "4 6\nX[0] A B C Z uptake r1 r2 r3 outC outD\n0 0 0 0 0 1 0 0 0 0 0\n"
                     "1 1 1 1 1 1 1 1 1 1 1\n");
  openData(other);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(
      messages()[0],
      "Selected not correct data file. Dimension of the model and data not equal. Try load correct one.");
  EXPECT_FALSE(player->DataFits);

  const std::string broken = dir.toStdString() + "/broken.plt";
  testenv::WriteFile(broken, "4 6\nX[0] A B C D uptake r1 r2 r3 outC outD\n0 nan 1");
  openData(broken);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[1], "Error copyed to clipboard");
  EXPECT_EQ(dialogs.messages[1].request.icon, MsgIcon::Error);
  EXPECT_TRUE(player->LoadFailed);
  EXPECT_FALSE(button("BitBtn2")->isEnabled());
}

// A data file whose second row is one value short: refused with the kept message, and the clipboard
// it points to names the file, the row and the line.
TEST_F(PlayerWindowTest, DataWithARowOneValueShortAreRefusedAndTheClipboardSaysWhere) {
  MemoryClipboard clipboard;
  Diagram().Clipboard = &clipboard;
  openScheme(scheme);
  const std::string shortRow = dir.toStdString() + "/short.plt";
  testenv::WriteFile(shortRow,
                     "4\n6\nX[0] A B C D uptake r1 r2 r3 outC outD\n0 0 0 0 0 1 0 0 0 0 0\n"
                     "1 1 1 1 1 1 1 1 1 1\n2 2 2 2 2 2 2 2 2 2 2\n");
  openData(shortRow);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Error copyed to clipboard");
  EXPECT_TRUE(player->LoadFailed);
  EXPECT_FALSE(button("BitBtn2")->isEnabled());
  EXPECT_EQ(clipboard.Data("text/plain").toStdString(),
            shortRow + ": row 2 (line 5) holds 10 values, not the 11 the counts give");
  Diagram().Clipboard = nullptr;
}

// A time column that is not finite or goes back would play a still picture (frames find their rows
// by time): the player says which row, the data are not loaded and play stays off, also after
// data that played.
TEST_F(PlayerWindowTest, ATimeColumnThatIsNotFiniteOrDecreasesIsRefusedNamingTheRow) {
  MemoryClipboard clipboard;
  Diagram().Clipboard = &clipboard;
  openScheme(scheme);
  const char* names = "4 6\nX[0] A B C D uptake r1 r2 r3 outC outD\n";
  const struct {
    const char* rows;
    const char* where;
  } cases[] = {
      {"0 1 1 1 1 1 1 1 1 1 1\n1e308 1 1 1 1 1 1 1 1 1 1\n2 1 1 1 1 1 1 1 1 1 1\n",
       "row 3 (line 5): the time \"2\" is less than the time 1e+308 of row 2"},
      {"0 1 1 1 1 1 1 1 1 1 1\n5 1 1 1 1 1 1 1 1 1 1\n4.5 1 1 1 1 1 1 1 1 1 1\n",
       "row 3 (line 5): the time \"4.5\" is less than the time 5 of row 2"},
      {"0 1 1 1 1 1 1 1 1 1 1\n1e999 1 1 1 1 1 1 1 1 1 1\n",
       "row 2 (line 4): the time \"1e999\" is not a finite number"},
      {"-1e308 1 1 1 1 1 1 1 1 1 1\n1e308 1 1 1 1 1 1 1 1 1 1\n",
       "row 2 (line 4): the time \"1e308\" lies too far from the first row's time -1e+308"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    openData(shippedData());
    ASSERT_TRUE(button("BitBtn2")->isEnabled());
    const std::string file = dir.toStdString() + "/time" + std::to_string(++n) + ".plt";
    testenv::WriteFile(file, std::string(names) + c.rows);
    dialogs.messages.clear();
    openData(file);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "The data file \"" + file +
                                 "\" is not loaded: its time column cannot be played at " + c.where +
                                 ". Times must be finite numbers that never decrease.");
    EXPECT_EQ(dialogs.messages[0].request.icon, MsgIcon::Error);
    EXPECT_TRUE(player->LoadFailed);
    EXPECT_FALSE(button("BitBtn2")->isEnabled());
    EXPECT_EQ(player->Data.RowCount, 0);
    EXPECT_TRUE(player->Data.Series.empty());
  }
  // Told in the message, not through the clipboard.
  EXPECT_TRUE(clipboard.Data("text/plain").isEmpty());
  Diagram().Clipboard = nullptr;
}

// A face the diagram file names and the system lacks: texts in it are drawn in Arial, and opening
// the scheme says so once (however many texts use it), as the font dialog says it of a choice.
// Playing and writing the play parameters back say nothing more.
TEST_F(PlayerWindowTest, AFontTheSystemLacksIsNamedOnceWhenTheSchemeOpens) {
  for (int i = 0; i < figures().Count(); ++i)
    if (auto* text = dynamic_cast<TglText*>(figures().GetItem(i)))
      text->Node.Get_Font().Set_Name("No Such Face [xyz]");
  SaveGLShema(Diagram().ShemaDoc, scheme);
  const QString plain = dir + "/plain.xml";
  WriteFixtureDiagram(plain);
  openScheme(scheme);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0],
            "The font \"No Such Face\" in this style is not on the system: texts in it are drawn in Arial.");
  openData(shippedData());
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  EXPECT_TRUE(timer().Fire());
  QTest::mouseClick(button("BitBtn7"), Qt::LeftButton);
  EXPECT_TRUE(timer().Fire());
  // The first scheme's play parameters are written back as the next one opens; that one's faces
  // are all on the system.
  openScheme(plain);
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(PlayerWindowTest, PlaysFrameByFrameOnTheTimer) {
  openScheme(scheme);
  openData(shippedData());
  edit(10)->setText("2");  // Tavi
  edit(14)->setText("5");  // Cadr/sec: 10 frames, 200 ms
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(messages().empty()) << messages()[0];
  EXPECT_EQ(player->FrameCount, 10);
  EXPECT_EQ(timer().Interval(), 200);
  EXPECT_TRUE(timer().Enabled());
  EXPECT_FALSE(button("BitBtn2")->isEnabled());
  EXPECT_TRUE(button("BitBtn8")->isEnabled());
  EXPECT_TRUE(button("BitBtn7")->isEnabled());
  EXPECT_FALSE(button("BitBtn4")->isEnabled());
  // "test.int" in the current folder: one line per frame but the last.
  const QString lines = QString::fromStdString(testenv::ReadFile("test.int"));
  EXPECT_EQ(lines.count('\n'), 9);

  // The preview: a circle per species text, radius point at the centre plus trunc(value).
  const std::vector<std::vector<double>>& values = player->FrameValues;
  TglText* a = speciesText("A");
  TglCircle* circleA = circleOf(a);
  ASSERT_TRUE(circleA);
  const int colA = column("A");
  const float cx = circleA->Node.Get_PointCenter().Get_x();
  EXPECT_EQ(circleA->Node.Get_PointRadius().Get_x(), float(cx + std::trunc(values[colA][1])));
  EXPECT_EQ(circleA->Node.Get_Brush().Get_Color(), player->ColorSpecies);
  EXPECT_EQ(circleA->Node.Get_Brush().Get_KTransparent(), 15);

  const float begin = playerBar()->Node.Get_PointBegin().Get_x();
  for (int f = 1; f <= 8; ++f) {
    ASSERT_TRUE(timer().Fire());
    EXPECT_EQ(timer().Tag, f);
    EXPECT_FLOAT_EQ(playerBar()->Node.Get_PointProgress().Get_x(), begin + f * 20.0f);
    const double r = std::min(values[colA][f], player->RadiusC);
    EXPECT_NEAR(circleA->Node.Get_PointRadius().Get_x() - cx, std::trunc(r) * 0.70710706237320686, 1e-3);
  }
  // The last tick ends playing with a full bar.
  ASSERT_TRUE(timer().Fire());
  EXPECT_FALSE(timer().Enabled());
  EXPECT_EQ(timer().Tag, 0);
  EXPECT_FLOAT_EQ(playerBar()->Node.Get_PointProgress().Get_x(), begin + 200);
  EXPECT_TRUE(button("BitBtn2")->isEnabled());
  EXPECT_FALSE(button("BitBtn8")->isEnabled());
  EXPECT_TRUE(button("BitBtn4")->isEnabled());
}

TEST_F(PlayerWindowTest, CapsValuesAboveTheirDisplaySizeAndColoursArrowsBySign) {
  openScheme(scheme);
  openData(shippedData());
  edit(10)->setText("1");
  edit(14)->setText("10");
  edit(11)->setText("0.01");  // Cmax: concentrations above it exceed Radius C
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(messages().empty());
  for (int f = 1; f <= 5; ++f) timer().Fire();
  TglCircle* circleB = circleOf(speciesText("B"));
  ASSERT_TRUE(circleB);
  EXPECT_TRUE(circleB->Node.Get_Pen().Get_Visible());
  EXPECT_EQ(circleB->Node.Get_Pen().Get_Color(), player->ColorCapped);
  EXPECT_NEAR(circleB->Node.Get_PointRadius().Get_x() - circleB->Node.Get_PointCenter().Get_x(),
              50 * 0.70710706237320686, 1e-3);
  // The arrows of the uptake take its rate: height trunc(value) but at least 2, the sign colour.
  const double v = player->FrameValues[column("uptake")][5];
  for (int i = 0; i < figures().Count(); ++i) {
    auto* arrow = dynamic_cast<TglArrow*>(figures().GetItem(i));
    if (!arrow || arrow->SeriesName != "uptake") continue;
    const double capped = std::min(v, player->HeightV);
    EXPECT_EQ(arrow->Node.Get_Height(), std::max(int(capped), 2));
    EXPECT_EQ(arrow->Node.Get_Brush().Get_Color(),
              v >= player->Epsilon ? player->ColorUp : player->ColorNear);
  }
}

TEST_F(PlayerWindowTest, PauseResumesAtTheNextFrameAndStopEndsAfterOneMore) {
  openScheme(scheme);
  openData(shippedData());
  edit(10)->setText("2");
  edit(14)->setText("5");
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  timer().Fire();
  QTest::mouseClick(button("BitBtn8"), Qt::LeftButton);
  EXPECT_TRUE(button("BitBtn2")->isEnabled());
  EXPECT_FALSE(button("BitBtn7")->isEnabled());
  ASSERT_TRUE(timer().Fire());  // one more frame, then paused
  EXPECT_EQ(timer().Tag, 2);
  EXPECT_FALSE(timer().Enabled());
  auto* pause = dynamic_cast<TglText*>(figures().GetItem(player->PauseTextIndex - 1));
  ASSERT_TRUE(pause);
  EXPECT_EQ(pause->Node.Get_Caption(), "Pause");

  // Space on the diagram window resumes (play is the enabled button).
  QTest::keyClick(window.data(), Qt::Key_Space);
  EXPECT_TRUE(timer().Enabled());
  EXPECT_EQ(pause->Node.Get_Caption(), "");
  timer().Fire();
  EXPECT_EQ(timer().Tag, 3);

  QTest::mouseClick(button("BitBtn7"), Qt::LeftButton);
  EXPECT_TRUE(button("BitBtn4")->isEnabled());
  ASSERT_TRUE(timer().Fire());
  EXPECT_EQ(timer().Tag, 0);
  EXPECT_FALSE(timer().Enabled());
  EXPECT_FALSE(player->StopRequested);
}

TEST_F(PlayerWindowTest, RefusesWrongPlayParametersAndEqualScaleEnds) {
  openScheme(scheme);
  openData(shippedData());
  edit(8)->setText(edit(7)->text());  // Vmin = Vmax
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(
      messages()[0],
      "Selected not correct data file. Dimension of the model and data not equal. Try load correct one.");
  EXPECT_FALSE(timer().Enabled());

  openData(shippedData());
  edit(15)->setText("x");
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[1], "Some incorrect value was input! Try improve it.\n\nEpsilon: \"x\"");
  // The first parameter that holds no number is the one named (after stop, play is offered again).
  QTest::mouseClick(button("BitBtn7"), Qt::LeftButton);
  edit(15)->setText("0.5");
  edit(7)->setText("abc");
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_EQ(messages().size(), 3u);
  EXPECT_EQ(messages()[2], "Some incorrect value was input! Try improve it.\n\nVmax: \"abc\"");
  EXPECT_TRUE(player->BadParameter);
  // The timer runs but draws nothing.
  EXPECT_TRUE(timer().Fire());
  EXPECT_EQ(timer().Tag, 0);
}

TEST_F(PlayerWindowTest, DataTooLargeToScaleAreRefusedWithAMessage) {
  openScheme(scheme);
  const std::string huge = dir.toStdString() + "/huge.plt";
  std::string text = "4\n6\nX[0] A B C D uptake r1 r2 r3 outC outD \n";
  for (const char* row :
       {"0 1 1 1 1 1 -1e308 1 1 1 1 \n", "1 2 2 2 2 1 1e308 1 1 1 1 \n", "2 1 1 1 1 1 0 1 1 1 1 \n"})
    text += row;
  testenv::WriteFile(huge, text);
  openData(huge);
  ASSERT_TRUE(messages().empty());
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "The values of the data file cannot be shown: they are too large to scale");
  EXPECT_FALSE(timer().Enabled());
  EXPECT_TRUE(button("BitBtn2")->isEnabled());
}

TEST_F(PlayerWindowTest, RefusesAPlayLengthThatIsNegativeOrBeyondTheFrameCounter) {
  struct Case {
    const char* tavi;
    const char* cps;
    std::string message;
  };
  const std::string wrong = "Some incorrect value was input! Try improve it.";
  // Each case is a first play: none before it started. Fewer than two frames leave the preview's
  // frame 1 missing; a count past the frame counter (143165577 x 15 = 2^31 + 7) is past the prepared
  // frames' limit and refused with its text, also when an edit itself passes 32 bits.
  for (const Case& c :
       {Case{"-2", "5", wrong}, Case{"2000000", "2000", FrameTableTooLargeText(4000000000, 11)},
        Case{"143165577", "15", FrameTableTooLargeText(2147483655, 11)},
        Case{"2147483648", "1", FrameTableTooLargeText(2147483648, 11)},
        Case{"1", "3000000000", FrameTableTooLargeText(3000000000, 11)},
        Case{"4000000000", "4000000000", FrameTableTooLargeText(16000000000000000000.0L, 11)},
        Case{"-2147483649", "1", wrong}, Case{"0", "5", wrong}, Case{"1", "1", wrong}, Case{"x", "5", wrong},
        Case{"2", "x", wrong}, Case{"2", "0", "Division by zero"}}) {
    SCOPED_TRACE(std::string(c.tavi) + " x " + c.cps);
    openScheme(scheme);
    openData(shippedData());
    edit(10)->setText(c.tavi);
    edit(14)->setText(c.cps);
    const std::size_t before = messages().size();
    QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
    ASSERT_EQ(messages().size(), before + 1);
    EXPECT_EQ(messages().back(), c.message);
    EXPECT_EQ(dialogs.messages.back().request.icon, c.message == wrong ? MsgIcon::None : MsgIcon::Error);
    EXPECT_EQ(player->BadParameter, c.message == wrong);
    EXPECT_FALSE(timer().Enabled());
    EXPECT_EQ(timer().Tag, 0);
    EXPECT_TRUE(button("BitBtn2")->isEnabled());
    EXPECT_FALSE(button("BitBtn7")->isEnabled());
    EXPECT_TRUE(button("BitBtn4")->isEnabled());
  }
}

// "Tavi, sec" 1,000,000 at 15 frames a second: 15 million frames of the shipped data's 11 columns
// would take 1.3 GB of frame values (and a values file larger still); the play is refused at once.
TEST_F(PlayerWindowTest, APlayWhoseFramesPassTheLimitIsRefusedNamingTheCountAndTheLimit) {
  openScheme(scheme);
  openData(shippedData());
  edit(10)->setText("1000000");
  edit(14)->setText("15");
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], FrameTableTooLargeText(15000000, 11));
  EXPECT_NE(messages()[0].find("15000000 frames"), std::string::npos);
  EXPECT_NE(messages()[0].find("limit of 256 MiB"), std::string::npos);
  EXPECT_FALSE(timer().Enabled());
  EXPECT_TRUE(player->FrameValues.empty());
  EXPECT_FALSE(QFile::exists("test.int"));
  EXPECT_TRUE(button("BitBtn2")->isEnabled());
  EXPECT_TRUE(button("BitBtn4")->isEnabled());
}

// A long play within the limit (1.5 million frames) is prepared with the window answering: Stop,
// clicked while the play button's click is still preparing, ends it there; nothing plays, no
// values file is left, and the next play runs as any.
TEST_F(PlayerWindowTest, StopAnswersWhileALongPlayIsPrepared) {
  openScheme(scheme);
  openData(shippedData());
  edit(10)->setText("100000");
  edit(14)->setText("15");
  bool preparing = false, stopped = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!preparing || stopped || !button("BitBtn7")->isEnabled()) return;
    EXPECT_FALSE(button("BitBtn2")->isEnabled());
    EXPECT_FALSE(button("BitBtn8")->isEnabled());
    EXPECT_FALSE(button("BitBtn4")->isEnabled());
    stopped = true;
    QTest::mouseClick(button("BitBtn7"), Qt::LeftButton);
  });
  poll.start();
  preparing = true;
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  preparing = false;
  poll.stop();
  EXPECT_TRUE(stopped) << "Stop was not offered while the play was prepared";
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(timer().Enabled());
  EXPECT_FALSE(player->StopRequested);
  EXPECT_FALSE(QFile::exists("test.int"));
  EXPECT_TRUE(button("BitBtn2")->isEnabled());
  EXPECT_FALSE(button("BitBtn7")->isEnabled());
  EXPECT_TRUE(button("BitBtn4")->isEnabled());

  edit(10)->setText("2");
  edit(14)->setText("5");
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(messages().empty()) << messages()[0];
  EXPECT_EQ(player->FrameCount, 10);
  for (int f = 1; f <= 2; ++f) ASSERT_TRUE(timer().Fire());
  EXPECT_EQ(timer().Tag, 2);
  EXPECT_TRUE(timer().Enabled());
}

// Closing the diagram window while a long play is prepared ends the preparation with the window.
TEST_F(PlayerWindowTest, ClosingTheDiagramWindowWhileALongPlayIsPreparedEndsIt) {
  openScheme(scheme);
  openData(shippedData());
  edit(10)->setText("100000");
  edit(14)->setText("15");
  bool preparing = false, closed = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!preparing || closed || !button("BitBtn7")->isEnabled()) return;
    closed = true;
    window->close();
  });
  poll.start();
  preparing = true;
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  preparing = false;
  poll.stop();
  EXPECT_TRUE(closed);
  QTRY_VERIFY(!window);
  EXPECT_FALSE(QFile::exists("test.int"));
}

TEST_F(PlayerWindowTest, StoreOptionsRewritesOnlyThePlayerElement) {
  const QByteArray before = QByteArray::fromStdString(testenv::ReadFile(scheme.toStdString()));
  openScheme(scheme);
  edit(7)->setText("0.1");
  edit(10)->setText("7");
  edit(14)->setText("x");  // stops the writing here: csec and later keep their values
  const QString workingCopy = player->WorkingCopyName;
  EXPECT_TRUE(QFile::exists(workingCopy));
  window->close();
  QTRY_VERIFY(!window);
  EXPECT_FALSE(QFile::exists(workingCopy));
  EXPECT_FALSE(QFile::exists(scheme + "_temp"));
  const QByteArray after = QByteArray::fromStdString(testenv::ReadFile(scheme.toStdString()));
  const qsizetype from = before.indexOf("<Player");
  const qsizetype tail = before.size() - (before.indexOf("</Player>") + 9);
  ASSERT_GT(from, 0);
  EXPECT_EQ(after.left(from), before.left(from));
  EXPECT_EQ(after.right(tail), before.right(tail));
  const IxmlGLShema stored = LoadGLShema(scheme);
  EXPECT_FLOAT_EQ(stored.Get_Player().Get_Vmax(), 0.1f);
  EXPECT_EQ(stored.Get_Player().Get_Tmax(), 7u);
  EXPECT_EQ(stored.Get_Player().Get_csec(), 15u);

  // Opened again, the single-precision value shows with 15 digits.
  window = OpenDiagramEditor(window);
  ASSERT_TRUE(program.Player());
  player = program.Player();
  openScheme(scheme);
  EXPECT_EQ(edit(7)->text(), "0.100000001490116");
}

TEST_F(PlayerWindowTest, OpeningASecondSchemeStoresTheFirstsParameters) {
  const QString second = dir + "/second.xml";
  QFile::copy(scheme, second);
  openScheme(scheme);
  edit(13)->setText("44");
  const QString firstCopy = player->WorkingCopyName;
  openScheme(second);
  EXPECT_FALSE(QFile::exists(firstCopy));
  EXPECT_TRUE(QFile::exists(player->WorkingCopyName));
  EXPECT_NE(player->WorkingCopyName, firstCopy);
  EXPECT_EQ(LoadGLShema(scheme).Get_Player().Get_RC(), 44u);
  EXPECT_EQ(edit(13)->text(), "50");
}

// Storing the first diagram's parameters before another opens leaves the figures on the canvas as
// they are: a second scheme that does not open leaves the first one with the player's own figures,
// so its data, loaded again, play with the player's progress bar and texts, not with figures read
// anew from the file that lack them.
TEST_F(PlayerWindowTest, ASecondSchemeThatDoesNotOpenLeavesTheFirstWithThePlayersFigures) {
  openScheme(scheme);
  openData(shippedData());
  ASSERT_TRUE(playerBar());
  const int count = figures().Count();
  const TglFigure* first = figures().GetItem(0);
  edit(13)->setText("44");
  const QString notADiagram = dir + "/notes.xml";
  testenv::WriteFile(notADiagram.toStdString(), "<notes>not a diagram</notes>\n");
  openScheme(notADiagram);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("is not a diagram file"), std::string::npos) << messages()[0];
  dialogs.messages.clear();
  EXPECT_EQ(LoadGLShema(scheme).Get_Player().Get_RC(), 44u);
  EXPECT_EQ(player->SchemeFileName, scheme);
  EXPECT_EQ(figures().Count(), count);
  EXPECT_EQ(figures().GetItem(0), first);

  openData(shippedData());
  EXPECT_TRUE(messages().empty());
  ASSERT_TRUE(playerBar());
  const float start = playerBar()->Node.Get_PointProgress().Get_x();
  edit(10)->setText("1");
  edit(14)->setText("4");
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(timer().Fire());
  EXPECT_GT(playerBar()->Node.Get_PointProgress().Get_x(), start);
  QTest::mouseClick(button("BitBtn8"), Qt::LeftButton);
  ASSERT_TRUE(timer().Fire());
  const auto* pause = dynamic_cast<const TglText*>(figures().GetItem(player->PauseTextIndex - 1));
  ASSERT_TRUE(pause);
  EXPECT_EQ(pause->Node.Get_Caption(), "Pause");
  // The player's own text, where the first data load put it: not a label of the diagram.
  EXPECT_EQ(pause->Node.Get_Position().Get_x(), float(Diagram().ShemaDoc.Get_WidthCanvas()) - 100);
  EXPECT_EQ(pause->Node.Get_Position().Get_y(), 20);
  EXPECT_TRUE(messages().empty());
}

// A diagram that does not open is named by the file the user chose, never by the player's working
// copy: a root with a prefix, a file cut short, a caption past the reader's limit.
TEST_F(PlayerWindowTest, AnOpenThatFailsNamesTheUsersFile) {
  const std::string bytes = testenv::ReadFile(scheme.toStdString());
  std::string prefixed = bytes;
  prefixed.replace(prefixed.find("<GLShema>"), 9, "<d:GLShema xmlns:d=\"urn:velmora\">");
  prefixed.replace(prefixed.rfind("</GLShema>"), 10, "</d:GLShema>");
  const std::string cut = bytes.substr(0, bytes.size() / 2);
  std::string longCaption = bytes;
  longCaption.replace(longCaption.find("<Caption>A</Caption>"), 20,
                      "<Caption>" + std::string(70000, 'x') + "</Caption>");
  const struct {
    const char* name;
    std::string bytes, expected;
  } cases[] = {
      {"prefixed.xml", prefixed, "\"" + dir.toStdString() + "/prefixed.xml\" is not a diagram file"},
      {"cut.xml", cut, "Cannot open file \"" + dir.toStdString() + "/cut.xml\". "},
      {"caption.xml", longCaption,
       "Cannot open file \"" + dir.toStdString() +
           "/caption.xml\". The element \"Caption\" of the diagram file holds 70000 characters of text "
           "(line 2); the diagram reader holds at most 65536"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.messages.clear();
    const QString path = dir + "/" + c.name;
    testenv::WriteFile(path.toStdString(), c.bytes);
    openScheme(path);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind(c.expected, 0), 0u) << messages()[0];
    EXPECT_EQ(messages()[0].find("_temp"), std::string::npos) << messages()[0];
    EXPECT_TRUE(player->SchemeFileName.isEmpty());
  }
}

// A scheme in a read-only folder opens, and a file of the user's named like the old working copy
// is left alone; the play parameters that cannot be written back are reported, and the scheme
// keeps its bytes.
TEST_F(PlayerWindowTest, ASchemeInAReadOnlyFolderOpensAndNeighboursStay) {
  testenv::WriteFile(scheme.toStdString() + "_temp", "the user's file\n");
  const std::string base = testenv::MakeTempDir("readonly");
  testenv::SmallDisk disk(base);
  if (!disk.mounted()) GTEST_SKIP() << "a read-only folder needs a small disk, which cannot be mounted here";
  const QString readOnly = QString::fromStdString(disk.folder()) + "/scheme.xml";
  ASSERT_TRUE(QFile::copy(scheme, readOnly));
  const std::string bytes = testenv::ReadFile(readOnly.toStdString());
  ASSERT_EQ(::mount(nullptr, disk.folder().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  openScheme(readOnly);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(player->SchemeFileName, readOnly);
  EXPECT_TRUE(button("BitBtn1")->isEnabled());
  EXPECT_EQ(testenv::ReadFile(scheme.toStdString() + "_temp"), "the user's file\n");
  edit(13)->setText("44");
  openScheme(scheme);
  EXPECT_EQ(testenv::ReadFile(scheme.toStdString() + "_temp"), "the user's file\n");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0],
            "The play parameters are not stored in \"" + readOnly.toStdString() +
                "\": it cannot be written: Read-only file system. The file is left as it was.");
  EXPECT_EQ(testenv::ReadFile(readOnly.toStdString()), bytes);
}

TEST_F(PlayerWindowTest, ResizeCaLetsCombineArrowsFollowTheRates) {
  openScheme(scheme);
  openData(shippedData());
  player->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
  edit(10)->setText("1");
  edit(14)->setText("10");
  edit(9)->setText("5");    // Height V
  edit(7)->setText("0.5");  // Vmax: the uptake's rate 1 scales to 10, above Height V
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(messages().empty());
  for (int f = 1; f <= 6; ++f) timer().Fire();
  const double v = player->FrameValues[column("uptake")][6];
  ASSERT_GT(v, 5);
  int checked = 0;
  for (int i = 0; i < figures().Count(); ++i) {
    auto* ca = dynamic_cast<TglCombineArrow*>(figures().GetItem(i));
    const QList<TglArrow*> members = ca ? ca->BeginArrowList + ca->EndArrowList : QList<TglArrow*>{};
    if (members.isEmpty() || members[0]->SeriesName != "uptake") continue;
    ++checked;
    EXPECT_EQ(ca->Node.Get_Height(), int(v));
    EXPECT_EQ(ca->Node.Get_Brush().Get_Color(), player->ColorUp);
    for (TglArrow* a : ca->BeginArrowList + ca->EndArrowList)
      EXPECT_EQ(a->Node.Get_Brush().Get_Color(), player->ColorUp);
  }
  EXPECT_EQ(checked, 1);
}

TEST_F(PlayerWindowTest, RectangleModeDrivesTheFramedTexts) {
  // A bar chart: one framed text per species and reaction.
  window->NewShema();
  int x = 20;
  for (const char* name : {"A", "B", "C", "D", "uptake", "r1", "r2", "r3", "outC", "outD"}) {
    AddTextBox(x, 100, 30, 40, QString::fromLatin1(name), 0xC0C0C0);
    x += 70;
  }
  FillPlayerDefaults(Diagram().ShemaDoc);
  const QString bars = dir + "/bars.xml";
  SaveGLShema(Diagram().ShemaDoc, bars);
  openScheme(bars);
  // The bar labels' face is found through its metric twin, a family narrow throughout: no message.
  ASSERT_TRUE(messages().empty()) << messages()[0];
  openData(shippedData());
  ASSERT_TRUE(messages().empty()) << messages()[0];
  EXPECT_EQ(player->RectangleMode, 1);
  EXPECT_EQ(player->findChild<QLabel*>("LabelEdit9")->text(), "Height");
  EXPECT_TRUE(edit(13)->isHidden());
  edit(10)->setText("1");
  edit(14)->setText("10");
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(messages().empty());
  for (int f = 1; f <= 4; ++f) timer().Fire();
  for (int i = 0; i < figures().Count(); ++i) {
    auto* text = dynamic_cast<TglText*>(figures().GetItem(i));
    if (!text || text->RectIndex <= 0) continue;
    auto* rectangle = dynamic_cast<TglRectangle*>(figures().GetItem(text->RectIndex - 1));
    ASSERT_TRUE(rectangle);
    const int j = column(text->Node.Get_Caption().toStdString());
    const double r = std::min(player->FrameValues[j][4], player->HeightV);
    EXPECT_NEAR(rectangle->Node.Get_Point2().Get_y() - rectangle->Node.Get_Point1().Get_y(), r, 1e-3)
        << text->Node.Get_Caption().toStdString();
    const TColor expected = j > 4                                          ? player->ColorSpecies
                            : player->FrameValues[j][4] >= player->Epsilon ? player->ColorUp
                                                                           : player->ColorNear;
    EXPECT_EQ(rectangle->Node.Get_Brush().Get_Color(), expected) << text->Node.Get_Caption().toStdString();
  }
}

TEST_F(PlayerWindowTest, RecordsEachTickIntoTheAviWriter) {
  openScheme(scheme);
  openData(shippedData());
  TOpenGLPanel* panel = window->glP;
  window->resize(window->width() + 850 - panel->width(), window->height() + 650 - panel->height());
  QTRY_COMPARE(panel->size(), QSize(850, 650));
  player->AviMaker = std::make_unique<TAviMaker>();
  player->AviMaker->FileName = (dir + "/rec.avi").toStdString();
  player->Recording = true;
  edit(10)->setText("1");
  edit(14)->setText("4");
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(messages().empty());
  // The canvas (800 x 600, centred) seen in the panel.
  EXPECT_EQ(player->CaptureLeft, 25);
  EXPECT_EQ(player->CaptureTop, 25);
  EXPECT_EQ(player->CaptureWidth, 800);
  EXPECT_EQ(player->CaptureHeight, 600);
  EXPECT_EQ(player->AviMaker->Width, 800);
  EXPECT_EQ(player->AviMaker->FrameScale, 40);
  EXPECT_FALSE(player->AviMaker->Stretch);

  const AviFrame frame = player->CaptureFrame();
  ASSERT_EQ(frame.Width, 800);
  ASSERT_EQ(frame.Height, 600);
  EXPECT_EQ(frame.Pixels[size_t(300) * 800 + 5], 0xFFFFFFu);  // the canvas's white, not the grey around it

  for (int f = 1; f <= 3; ++f) ASSERT_TRUE(timer().Fire());
  EXPECT_FALSE(timer().Enabled());
  EXPECT_FALSE(player->Recording);
  EXPECT_EQ(player->RecordedFrame, 3);
  const std::string avi = testenv::ReadFile(dir.toStdString() + "/rec.avi");
  ASSERT_GE(avi.size(), 12u);
  EXPECT_EQ(avi.substr(0, 4), "RIFF");
  size_t chunks = 0;
  for (size_t at = avi.find("00db"); at != std::string::npos; at = avi.find("00db", at + 4)) ++chunks;
  EXPECT_EQ(chunks, 6u);  // three frames in the list and three index entries
}

TEST_F(PlayerWindowTest, TheDiagramWindowOwnsThePlayerAndItsSaveProgressWindow) {
  EXPECT_EQ(player->parentWidget(), window.data());
  QPointer<TfrmAviSaveProgress> progress = player->AviSaveProgress();
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->parentWidget(), window.data());
  EXPECT_FALSE(progress->isVisible());
  // "Create AVI file" connects its writer to the same window.
  dialogs.fileAnswers.push_back(std::nullopt);
  QTest::mouseClick(button("BitBtn3"), Qt::LeftButton);
  EXPECT_EQ(player->AviSaveProgress(), progress.data());
  closeWindow();
  EXPECT_FALSE(progress);
}

TEST_F(PlayerWindowTest, ScrollsAndEditsThePlayersOwnFigures) {
  openScheme(scheme);
  openData(shippedData());
  TOpenGLPanel* panel = window->glP;
  window->resize(window->width() + 600 - panel->width(), window->height() + 401 - panel->height());
  QTRY_COMPARE(panel->size(), QSize(600, 401));
  const int y = Diagram().ShemaDoc.Get_DisplaceY();
  const int x = Diagram().ShemaDoc.Get_DisplaceX();
  QTest::mouseClick(player->findChild<QToolButton*>("SpeedButton17"), Qt::LeftButton);
  EXPECT_EQ(Diagram().ShemaDoc.Get_DisplaceY(), y + 40);
  QTest::mouseClick(player->findChild<QToolButton*>("SpeedButton18"), Qt::LeftButton);
  EXPECT_EQ(Diagram().ShemaDoc.Get_DisplaceX(), x - 60);

  // "Vnull" and "Vdown" edit one colour; the dialog works in RGB.
  dialogs.colourAnswers.push_back(0x123456);
  QTest::mouseClick(button("BitBtn5"), Qt::LeftButton);
  EXPECT_EQ(player->ColorDown, 0x563412u);
  dialogs.colourAnswers.push_back(std::nullopt);
  QTest::mouseClick(button("BitBtn11"), Qt::LeftButton);
  EXPECT_EQ(player->ColorDown, 0x563412u);
  EXPECT_EQ(player->ColorNear, 0u);

  edit(18)->setText("Time");
  auto* caption = dynamic_cast<TglText*>(figures().GetItem(player->CaptionTextIndex - 1));
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->Node.Get_Caption(), "Time");
  edit(16)->setText("50");
  edit(16)->setFocus();
  emit edit(16)->editingFinished();
  EXPECT_EQ(playerBar()->Node.Get_PointBegin().Get_x(), 50);
  EXPECT_EQ(playerBar()->Node.Get_PointEnd().Get_x(), 250);
  EXPECT_EQ(caption->Node.Get_Position().Get_x(), 60);
  edit(17)->setText("y");
  emit edit(17)->editingFinished();
  EXPECT_EQ(playerBar()->Node.Get_PointBegin().Get_y(), 10);
  EXPECT_EQ(caption->Node.Get_Position().Get_x(), 40);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Some incorrect value was input! Try improve it.");
}

TEST_F(PlayerWindowTest, ResizeCaDrawsTheJunctionDiscWithTheFullHeightAsRadius) {
  openScheme(scheme);
  TglCombineArrow* uptake = nullptr;
  for (int i = 0; i < figures().Count() && !uptake; ++i)
    uptake = dynamic_cast<TglCombineArrow*>(figures().GetItem(i));
  ASSERT_TRUE(uptake);
  uptake->Node.Set_Height(30);
  uptake->Node.Get_Brush().Set_Color(0x0000FF);
  uptake->RebuildLists = true;
  TOpenGLPanel* panel = window->glP;
  // 22 units below the centre: outside a disc of radius 15, inside one of radius 30.
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const int px = uptake->CentreX - root.Get_DisplaceX() + panel->width() / 2;
  const int py = uptake->CentreY - 22 - root.Get_DisplaceY() + panel->height() / 2;
  EXPECT_EQ(ProbePixel(*panel, px, py), QColor(Qt::white));
  player->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
  uptake->RebuildLists = true;
  const QColor inside = ProbePixel(*panel, px, py);
  EXPECT_GT(inside.red(), 200);
  EXPECT_LT(inside.blue(), 100);
}

// The player's windows open beside the corner where a diagram editor's always-on-top tool bar
// stands, within the screen: a click meant for the player never lands on the tool bar.
TEST_F(PlayerWindowTest, ThePlayersWindowsOpenBesideTheEditorsToolBarWithinTheScreen) {
  openScheme(scheme);
  ASSERT_TRUE(messages().empty());
  // The player is shown once the diagram window is on the screen.
  QTRY_VERIFY(player->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(player));
  const QRect available = AvailableScreenArea(window);
  const QRect diagram = window->frameGeometry();
  const QRect playerFrame = player->frameGeometry();
  EXPECT_TRUE(available.contains(diagram))
      << diagram.x() << "," << diagram.y() << " " << diagram.width() << "x" << diagram.height();
  EXPECT_TRUE(available.contains(playerFrame));
  // At its place, or as near to it as the screen's right edge allows.
  EXPECT_EQ(playerFrame.topLeft(), QPoint(std::min(448, available.right() + 1 - playerFrame.width()), 42));
  // The sizes a window may shrink to when a screen is smaller.
  const std::pair<QSize, QSize> diagramSize{diagram.size(), window->minimumSizeHint()},
      playerSize{playerFrame.size(), player->minimumSizeHint()};
  closeWindow();
  PlayerHooks() = PlayerWindowHooks{};
  Diagram().Reset();

  // The editor of the main program, on the same screen.
  QPointer<TfrmGLMain> editor;
  editor = OpenDiagramEditor(editor);
  ASSERT_TRUE(editor);
  QWidget* toolBar = editor->UserToolBar();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(toolBar));
  const QRect bar = toolBar->frameGeometry();
  EXPECT_TRUE(available.contains(bar));
  EXPECT_EQ(bar.topLeft(), available.topLeft());
  EXPECT_FALSE(bar.intersects(diagram));
  EXPECT_FALSE(bar.intersects(playerFrame));

  // On a smaller screen the same placement keeps both windows beside the tool bar and on the
  // screen (the player window is too wide for both beside each other below 1024 pixels).
  for (const QSize screen : {QSize(1280, 1024), QSize(1024, 768)}) {
    SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
    const QRect area = AreaBesideToolBar(QRect(QPoint(0, 0), screen), bar.width() + 16);
    const QRect cornerOnScreen(QPoint(0, 0), bar.size());
    for (const auto& [sizes, wanted] :
         {std::pair{diagramSize, area.topLeft()}, std::pair{playerSize, QPoint(448, 42)}}) {
      const QSize size = sizes.first.boundedTo(area.size()).expandedTo(sizes.second);
      const QRect placed(PlaceWithin(area, size, wanted), size);
      EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(placed));
      EXPECT_FALSE(placed.intersects(cornerOnScreen));
    }
  }
  editor->MarkDiagramSaved();
  editor->close();
  QTRY_VERIFY(!editor);
}

// A huge value in one row of the shipped data is refused whether or not a frame falls near that
// row: with many rows the frames pass between the rows around it.
TEST_F(PlayerWindowTest, AHugeValueInOneRowOfTheShippedDataIsRefusedAtAnyRowCount) {
  struct Case {
    const char* column;
    int rows;
  };
  const Case cases[] = {{"B", 21}, {"B", 60}, {"B", 121}, {"r1", 60}, {"r1", 121}};
  openScheme(scheme);
  const QStringList lines = QString::fromStdString(testenv::ReadFile(shippedData())).split('\n');
  const QStringList names = lines[2].split(' ', Qt::SkipEmptyParts);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.rows) + " rows");
    QStringList kept = lines.mid(0, 3 + c.rows);
    QStringList row20 = kept[3 + 19].split('\t', Qt::SkipEmptyParts);
    row20[names.indexOf(c.column)] = "1e308";
    kept[3 + 19] = row20.join('\t');
    const std::string huge = dir.toStdString() + "/huge.plt";
    testenv::WriteFile(huge, kept.join('\n').toStdString() + "\n");
    dialogs.messages.clear();
    openData(huge);
    ASSERT_TRUE(messages().empty());
    ASSERT_EQ(player->Data.RowCount, c.rows);
    QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "The values of the data file cannot be shown: they are too large to scale");
    EXPECT_FALSE(timer().Enabled());
    EXPECT_TRUE(button("BitBtn2")->isEnabled());
  }
}

}  // namespace

// A scheme with a point's coordinate that is a word, a line's pen width that is empty, or a canvas
// wider than any window: the open says so once, the working copy opens and every figure paints.
TEST_F(PlayerWindowTest, OpensASchemeWithBadValuesWithOneMessageAndPaintsIt) {
  struct Case {
    const char* item;
    const char* path;
    const char* text;
    const char* expected;  // in the message
  };
  const Case cases[] = {{"Point", "x", "sixty", "Point (Id"},
                        {"Line", "Pen/Width", "", "Line (Id"},
                        {nullptr, nullptr, nullptr, "4000000000 x 600"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const QString file = dir + "/bad.xml";
    int line = 0;
    const QByteArray bytes = c.item ? FigureValueDiagram(FigureValueFieldIndex(c.item, c.path), c.text, &line)
                                    : WideCanvasDiagram("4000000000");
    ASSERT_TRUE(WriteDiagramFile(file, bytes));
    dialogs.messages.clear();
    openScheme(file);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find(c.expected), std::string::npos) << messages()[0];
    if (c.item) EXPECT_NE(messages()[0].find("line " + std::to_string(line) + ":"), std::string::npos);
    EXPECT_EQ(player->SchemeFileName, file);
    EXPECT_TRUE(window->isVisible());
    window->Painted = 0;
    window->glP->grabFramebuffer();  // paints at once
    EXPECT_EQ(window->Painted, 1);
  }
}

// "Open scheme" with every numeric and Boolean value of every figure kind a word or empty, and with
// the Ids that link the figures so: one message (a repair or a refusal), the window paints, and no
// working copy is left behind once a scheme is given up or the window closes.
TEST_F(PlayerWindowTest, EveryBadValueOfEveryFigureOpensWithOneMessageAndLeavesNoWorkingCopy) {
  // Working copies live in the private folder; none is ever made beside the scheme.
  const auto workingCopies = [this] {
    EXPECT_TRUE(QDir(dir).entryList({"*_temp*"}).isEmpty());
    return QDir(QString::fromStdString(PrivateTempFolder()))
        .entryList({"bad-*.xml_temp*"})
        .join(' ')
        .toStdString();
  };
  int n = 0;
  for (const BadDiagramFile& c : BadDiagramFiles()) {
    SCOPED_TRACE(c.name);
    const QString file = dir + QStringLiteral("/bad-%1.xml").arg(++n);
    ASSERT_TRUE(WriteDiagramFile(file, c.bytes));
    dialogs.messages.clear();
    openScheme(file);
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_TRUE(window->Editing.InputEnabled);
    window->Painted = 0;
    EXPECT_NO_THROW(window->glP->grabFramebuffer());
    EXPECT_EQ(window->Painted, 1);
    EXPECT_NO_THROW(window->Timer1Timer());
    EXPECT_TRUE(window->isVisible());
    // Only the scheme that is open has its working copy.
    const QString expected =
        player->SchemeFileName == file ? QFileInfo(player->WorkingCopyName).fileName() : QString();
    EXPECT_EQ(workingCopies(), expected.toStdString());
  }
  closeWindow();
  EXPECT_EQ(workingCopies(), "");
}

// The walk-through of the README on the shipped example: its reactions are drawn thick enough that
// "Height V" (capped at the thickest reaction unless "resize ca" is on) leaves the arrows room to
// follow the rates, its labels are large, and no arrow ends on a label.
TEST_F(PlayerWindowTest, TheShippedExamplePlaysWithMovingArrowsAndClearLabels) {
  const QString copy = dir + "/shipped.xml";
  ASSERT_TRUE(
      QFile::copy(QString::fromStdString(testenv::SourceDir() + "/examples/Vistor/pathway.xml"), copy));
  openScheme(copy);
  openData(shippedData());
  QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(messages().empty()) << messages()[0];
  EXPECT_EQ(edit(9)->text(), "10");
  std::vector<TglArrow*> arrows;
  std::vector<TglText*> labels;
  for (int i = 0; i < figures().Count(); ++i) {
    if (auto* arrow = dynamic_cast<TglArrow*>(figures().GetItem(i)); arrow && arrow->Node.Get_IsCombinePart())
      arrows.push_back(arrow);
    if (auto* text = dynamic_cast<TglText*>(figures().GetItem(i)); text && text->ArrowId > 0)
      labels.push_back(text);
  }
  ASSERT_EQ(arrows.size(), 9u);
  ASSERT_FALSE(labels.empty());
  for (const TglText* label : labels) {
    SCOPED_TRACE(label->Node.Get_Caption().toStdString());
    EXPECT_GE(label->ExtentHeight, 10);
    const float x = label->Node.Get_Position().Get_x(), y = label->Node.Get_Position().Get_y();
    for (const TglArrow* arrow : arrows)
      for (const IxmlPoint& end : {arrow->Node.Get_Point1(), arrow->Node.Get_Point4()})
        EXPECT_FALSE(end.Get_x() >= x && end.Get_x() <= x + label->ExtentWidth && end.Get_y() >= y &&
                     end.Get_y() <= y + label->ExtentHeight);
  }
  // Each arrow's thickness over the play: most take more than two values.
  std::vector<std::set<int>> heights(arrows.size());
  while (timer().Enabled() && timer().Fire())
    for (size_t k = 0; k < arrows.size(); ++k) heights[k].insert(arrows[k]->Node.Get_Height());
  int moving = 0;
  for (const std::set<int>& h : heights) moving += h.size() > 2;
  EXPECT_GE(moving, 7);
}

// Vistor started in another folder (the test's work folder) shows a picture that lies beside the
// diagram file, though it plays a working copy kept elsewhere.
TEST_F(PlayerWindowTest, APictureBesideTheDiagramShowsFromAnyWorkingFolder) {
  const QString project = dir + "/project";
  ASSERT_TRUE(QDir().mkpath(project));
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(qRgb(200, 30, 60));
  ASSERT_TRUE(picture.save(project + "/pic.bmp", "BMP"));
  const IxmlGLShema root = NewGLShema();
  WriteNewDiagramContent(root);
  const IxmlFigure entry = root.Get_ListFigures().Add();
  entry.Set_Id(1);
  entry.Set_TypeFigure(14);
  entry.Set_Name("Bmp 1");
  const IxmlBmp bmp = root.Get_Bmps().Add();
  bmp.Set_Id(1);
  bmp.Get_Point().Set_x(100);
  bmp.Get_Point().Set_y(100);
  bmp.Set_Path("\\pic.bmp");
  bmp.Set_BmpH(6);
  bmp.Set_BmpW(8);
  bmp.Set_Orientation(1);
  SaveGLShema(root, project + "/cells.xml");
  ASSERT_NE(QDir::currentPath(), project);

  openScheme(project + "/cells.xml");
  ASSERT_TRUE(messages().empty());
  ASSERT_EQ(figures().Count(), 1);
  auto* shown = dynamic_cast<TglBmp*>(figures().GetItem(0));
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->NoPicture);
  window->glP->repaint();
  const QImage frame = window->glP->grabFramebuffer();
  // The picture's lower-left corner is canvas (100, 100); the view is centred on the canvas.
  const QPoint centre = window->glP->rect().center();
  const QPoint at(centre.x() - 400 + 103, centre.y() + 300 - 103);
  EXPECT_EQ(QColor(frame.pixel(at)), QColor(200, 30, 60));
}

// Values too large to scale in any column, a concentration as a rate, are refused with one message
// when play is pressed, instead of playing with every circle invisible.
TEST_F(PlayerWindowTest, ValuesTooLargeToScaleAreRefusedInEveryColumn) {
  struct Case {
    const char* name;
    const char* rows[3];
  };
  const Case cases[] = {
      {"concentration +-1e308",
       {"0 1 -1e308 1 1 1 1 1 1 1 1 \n", "1 2 1e308 2 2 1 1 1 1 1 1 \n", "2 1 1 1 1 1 0 1 1 1 1 \n"}},
      {"concentration 1e308",
       {"0 1 1 1 1 1 1 1 1 1 1 \n", "1 2 1e308 2 2 1 2 1 1 1 1 \n", "2 1 1 1 1 1 0 1 1 1 1 \n"}},
      {"rate +-1e308",
       {"0 1 1 1 1 1 -1e308 1 1 1 1 \n", "1 2 2 2 2 1 1e308 1 1 1 1 \n", "2 1 1 1 1 1 0 1 1 1 1 \n"}},
  };
  openScheme(scheme);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string huge = dir.toStdString() + "/huge.plt";
    std::string text = "4\n6\nX[0] A B C D uptake r1 r2 r3 outC outD \n";
    for (const char* row : c.rows) text += row;
    testenv::WriteFile(huge, text);
    dialogs.messages.clear();
    openData(huge);
    ASSERT_TRUE(messages().empty());
    QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "The values of the data file cannot be shown: they are too large to scale");
    EXPECT_FALSE(timer().Enabled());
    EXPECT_TRUE(button("BitBtn2")->isEnabled());
  }
}
