// "Run visualizer" as the main window's button runs it.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "app/diagram_commands.h"
#include "diagram/editor/editor_window.h"
#include "diagram/editor/tool_windows.h"
#include "support/gl_test.h"
#include "support/test_environment.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/diagram_window_fixture.h"
#include "app/synthetic_network.h"
#include "app/run_commands_controller.h"
#include "app/program.h"
#include "core/lang/model_language.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/reaction_layout.h"
#include "diagram/gl/shapes.h"
#include "diagram/gl/text_figure.h"
#include "platform/dialogs.h"
#include "services/process_state.h"

TEST(DiagramCommands, RunVisualizerOpensOnePaintedEditorAndANewOneAfterClosing) {
  REQUIRE_GL();
  Diagram().Reset();
  QWidget main;
  auto* button = new QPushButton("Run visualizer", &main);
  button->setObjectName("btnViewOpenGLExample");
  DiagramCommands& commands = ConnectDiagramCommands(main);
  button->click();
  QPointer<TfrmGLMain> first = commands.Editor();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Painted, 1);
  EXPECT_TRUE(first->isVisible());
  // A second click shows the same window.
  Diagram().ShemaDoc.Set_Caption("edited");
  button->click();
  EXPECT_EQ(commands.Editor(), first.data());
  // The edited diagram is dropped at the question.
  ScriptedDialogService dialogs;
  ScopedDialogService installed(&dialogs);
  dialogs.messageAnswers.push_back(MsgNo);
  first->close();
  QTRY_VERIFY(!first);
  EXPECT_EQ(commands.Editor(), nullptr);
  // After closing, a new window with a new document.
  button->click();
  ASSERT_TRUE(commands.Editor());
  EXPECT_EQ(Diagram().ShemaDoc.Get_Caption(), "New Shema");
  QPointer<TfrmGLMain> second = commands.Editor();
  second->close();
  QTRY_VERIFY(!second);
  Diagram().Reset();
}

namespace {

// The open model laid out on the diagram, and a drawn diagram made into the model's network.
class DiagramLayoutCommandsTest : public DiagramWindowFixture<> {
 protected:
  TfrmMain& startWith(const std::string& name) {
    start();
    openFile(copyExample(name));
    dialogs.messages.clear();
    return w();
  }
  std::vector<TglCombineArrow*> combineArrows() const {
    std::vector<TglCombineArrow*> found;
    for (int i = 0; i < Diagram().GLCanvas->Figures().Count(); ++i)
      if (auto* c = dynamic_cast<TglCombineArrow*>(Diagram().GLCanvas->Figures().GetItem(i)))
        found.push_back(c);
    return found;
  }
};

}  // namespace

TEST_F(DiagramLayoutCommandsTest, ReactionsBecomeCombineArrowsAndCompoundsBars) {
  startWith("pathway.vmr");
  const PathBlock& path = *Store().PATH;
  ASSERT_GT(path.N1, 1);
  TfrmGLMain* editor = w().Diagrams().OpenEditor();
  ASSERT_TRUE(editor);
  LayoutReactionArrows(editor, DiagramLayoutSettings());
  const std::vector<TglCombineArrow*> reactions = combineArrows();
  ASSERT_EQ(int(reactions.size()), path.N1);
  // The first at the centre of the 170 x 80 box at (70, 530), inside the margin the player's
  // circles of radius 50 need, the next 190 further right.
  EXPECT_EQ(reactions[0]->CentreX, 155);
  EXPECT_EQ(reactions[0]->CentreY, 490);
  EXPECT_EQ(reactions[1]->CentreX, 345);
  int members = 0;
  for (int c = 1; c <= path.N2; ++c) members += std::abs(Store().NetworkMatrices->Stoichiometric[1][c]);
  EXPECT_EQ(reactions[0]->BeginArrowList.size() + reactions[0]->EndArrowList.size(), members);

  NewShema();
  DiagramLayoutSettings bars;
  bars.arrows = false;
  LayoutTextBoxes(editor, bars);
  int rectangles = 0;
  for (int i = 0; i < Diagram().GLCanvas->Figures().Count(); ++i)
    rectangles += Diagram().GLCanvas->Figures().GetItem(i)->GetKindName() == "Rectangle";
  EXPECT_EQ(rectangles, path.N1 + path.N2);
  EXPECT_EQ(Diagram().ShemaDoc.Get_CurFont().Get_Name(), "Arial Narrow");
}

// A layout that grows the canvas to hold a large network (pollu's) shows the grown size in the
// options window, as an opened diagram's size is shown.
TEST_F(DiagramLayoutCommandsTest, ACanvasGrownByALayoutShowsItsSizeInTheOptionsWindow) {
  startWith("pollu.vmr");
  TfrmGLMain* editor = w().Diagrams().OpenEditor();
  ASSERT_TRUE(editor);
  LayoutReactionArrows(editor, DiagramLayoutSettings());
  const IxmlGLShema& root = Diagram().ShemaDoc;
  ASSERT_GT(root.Get_WidthCanvas(), 800u);
  ASSERT_GT(root.Get_HeightCanvas(), 600u);
  TfrmGLOptions* options = editor->Options();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->edtWidth->text().toStdString(), std::to_string(root.Get_WidthCanvas()));
  EXPECT_EQ(options->edtHeight->text().toStdString(), std::to_string(root.Get_HeightCanvas()));
  EXPECT_EQ(options->UDWidth->Position(), int(root.Get_WidthCanvas()));
}

TEST_F(DiagramLayoutCommandsTest, ALayoutEditWithoutANumberIsSaidAndNothingIsLaidOut) {
  TfrmMain& w = startWith("pathway.vmr");
  auto* edit = w.findChild<QLineEdit*>("Edit91");
  ASSERT_NE(edit, nullptr);
  edit->setText("e100");
  dialogs.messages.clear();
  auto* button = w.findChild<QAbstractButton*>("btnViewOpenGLExample");
  ASSERT_NE(button, nullptr);
  button->setEnabled(true);
  button->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "'e100' is not a valid floating point value");
  EXPECT_TRUE(combineArrows().empty());
}

// The diagram's options edits the layout reads, a word typed into each: darw is said and nothing
// is laid out; the text frame margin, which paints read, lays out with the window's initial margin.
// Typed back to a number, the layout works.
TEST_F(DiagramLayoutCommandsTest, AnOptionsEditWithoutANumberIsSaidOrDrawnWithItsInitialValue) {
  TfrmMain& w = startWith("pathway.vmr");
  auto* button = w.findChild<QAbstractButton*>("btnViewOpenGLExample");
  ASSERT_NE(button, nullptr);
  button->setEnabled(true);
  QPointer<TfrmGLMain> editor = w.Diagrams().OpenEditor();
  ASSERT_TRUE(editor);
  const auto typeInto = [&editor](const char* name, const char* text) {
    auto* edit = editor->Options()->findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    EXPECT_EQ(edit->text(), text);
  };
  const struct {
    const char* edit;
    const char* initial;
    bool said;
  } cases[] = {{"Edit2", "2", true}, {"Edit1", "1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    NewShema();
    typeInto(c.edit, "x");
    dialogs.messages.clear();
    button->click();
    if (c.said) {
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_EQ(dialogs.messages[0].request.text, "darw = 'x' is not a valid floating point value");
      EXPECT_EQ(Diagram().GLCanvas->Figures().Count(), 0);
    } else {
      EXPECT_TRUE(dialogs.messages.empty());
      EXPECT_EQ(int(combineArrows().size()), Store().PATH->N1);
    }
    typeInto(c.edit, c.initial);
    NewShema();
    dialogs.messages.clear();
    button->click();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(int(combineArrows().size()), Store().PATH->N1);
  }
}

TEST_F(DiagramLayoutCommandsTest, TheViewResolutionSizesTheCanvasOfTheEditorItsWindowOpened) {
  TfrmMain& w = startWith("pathway.vmr");
  auto* combo = w.findChild<QComboBox*>("ComboBox7");
  ASSERT_NE(combo, nullptr);
  QPointer<TfrmGLMain> editor = w.Diagrams().OpenEditor();
  ASSERT_TRUE(editor);
  const struct {
    int index;
    uint32_t width, height;
  } choices[] = {{0, 640, 480}, {2, 1024, 768}, {1, 800, 600}};
  const IxmlGLShema& root = Diagram().ShemaDoc;
  for (const auto& choice : choices) {
    combo->setCurrentIndex(choice.index);
    emit combo->activated(choice.index);
    EXPECT_EQ(root.Get_WidthCanvas(), choice.width);
    EXPECT_EQ(root.Get_HeightCanvas(), choice.height);
  }
  // A closed editor, not yet deleted, no longer takes the choice.
  editor->close();
  combo->setCurrentIndex(0);
  emit combo->activated(0);
  EXPECT_EQ(root.Get_WidthCanvas(), 800u);
  EXPECT_EQ(root.Get_HeightCanvas(), 600u);
  QTRY_VERIFY(!editor);
}

TEST_F(DiagramLayoutCommandsTest, AThreeReactionDiagramBecomesARunnableModel) {
  TfrmMain& w = startWith("pathway.vmr");
  ASSERT_TRUE(w.Diagrams().OpenEditor());
  // With a network the command does nothing.
  const int reactions = Store().PATH->N1;
  w.Diagrams().ExtractMatrixFromCanvas();
  EXPECT_EQ(Store().PATH->N1, reactions);

  PathBlock& path = *Store().PATH;
  path.N1 = path.N2 = 0;
  ASSERT_TRUE(w.Diagrams().Editor()->glP->MakeOpenGLPanelCurrent());
  AddReaction(20, 580, 170, 80, {"A"}, {"B"});
  AddReaction(210, 580, 170, 80, {"B"}, {"C", "C"});
  AddReaction(400, 580, 170, 80, {"C"}, {"D"});
  w.Diagrams().ExtractMatrixFromCanvas();
  ASSERT_EQ(path.N1, 3);
  ASSERT_EQ(path.N2, 4);
  EXPECT_STREQ(path.ReactionNames[2], "v2");
  // The generators may order the compounds their own way: coefficients by name.
  const auto coefficient = [&](int r, const char* compound) {
    for (int c = 1; c <= path.N2; ++c)
      if (std::string(path.CompoundNames[c]) == compound)
        return int(Store().NetworkMatrices->Stoichiometric[r][c]);
    return -99;
  };
  EXPECT_EQ(coefficient(1, "A"), -1);
  EXPECT_EQ(coefficient(1, "B"), 1);
  EXPECT_EQ(coefficient(2, "B"), -1);
  EXPECT_EQ(coefficient(2, "C"), 2);
  EXPECT_EQ(coefficient(3, "D"), 1);
  EXPECT_EQ(coefficient(3, "A"), 0);
  EXPECT_EQ(w.findChild<QLineEdit*>("Edit757777")->text(), "3");
  EXPECT_EQ(w.findChild<QLineEdit*>("Edit47777")->text(), "1");
  EXPECT_NE(std::string(Store().text(RhsSlot(1))).find("<?NB?>"), std::string::npos);
  EXPECT_GT(ModelOptions.OdeDimension, 0);
  // The generated model runs.
  dialogs.messages.clear();
  w.RunCommands().RunOde();
  EXPECT_TRUE(dialogs.messages.empty()) << (dialogs.messages.empty() ? "" : dialogs.messages[0].request.text);
  EXPECT_EQ(ParserErrorCount(), 0);
}

// "Run visualizer" with the page's defaults lays the pathway out inside the canvas: every label in
// 12 points or more, and the circle the player draws round a species label (its radius up to the
// diagram's "RC") inside the canvas, so inside every frame of a video of it.
TEST_F(DiagramLayoutCommandsTest, TheReactionLayoutKeepsLabelsReadableAndThePlayersCirclesOnTheCanvas) {
  TfrmMain& w = startWith("pathway.vmr");
  auto* button = w.findChild<QPushButton*>("btnViewOpenGLExample");
  ASSERT_TRUE(button);
  button->click();
  TfrmGLMain* editor = w.Diagrams().Editor();
  ASSERT_TRUE(editor);
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const double width = root.Get_WidthCanvas(), height = root.Get_HeightCanvas();
  const double radius = root.Get_Player().Get_RC();
  ASSERT_EQ(radius, 50);
  const TglListFigures& figures = Diagram().GLCanvas->Figures();
  int labels = 0;
  for (int i = 0; i < figures.Count(); ++i) {
    const auto* text = dynamic_cast<const TglText*>(figures.GetItem(i));
    if (!text) continue;
    ++labels;
    const QString caption = text->Node.Get_Caption();
    SCOPED_TRACE(caption.toStdString());
    EXPECT_GE(text->Node.Get_Font().Get_Size(), 12);
    EXPECT_GE(text->ExtentHeight, 12);
    const double x = text->Node.Get_Position().Get_x(), y = text->Node.Get_Position().Get_y();
    const double cx = x + text->ExtentWidth / 2, cy = y + text->ExtentHeight / 2;
    EXPECT_GE(cx - radius, 0);
    EXPECT_LE(cx + radius, width);
    EXPECT_GE(cy - radius, 0);
    EXPECT_LE(cy + radius, height);
  }
  EXPECT_GT(labels, 0);
  for (const TglCombineArrow* combine : combineArrows()) {
    EXPECT_GE(combine->CentreX, 0);
    EXPECT_LE(combine->CentreX, width);
    EXPECT_GE(combine->CentreY, 0);
    EXPECT_LE(combine->CentreY, height);
  }

  // The fresh layout is the user's work: closing the editor asks first, Cancel keeps it open.
  QPointer<TfrmGLMain> open = editor;
  dialogs.messages.clear();
  dialogs.messageAnswers.push_back(MsgCancel);
  open->close();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Save changes?");
  // A window on its way out would go with the deletions the event loop has pending.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->isVisible());
  dialogs.messageAnswers.push_back(MsgNo);
  open->close();
  QTRY_VERIFY(!open);
}

namespace {

// What a created diagram must be, whatever the model: every figure inside the canvas by the
// layout's edge margin (a species label with the largest circle the player draws round it), and no
// two labels overlapping, by the extents the editor measured for them.
void ExpectEveryFigureInsideAndNoLabelsOverlap(const std::string& model) {
  SCOPED_TRACE(model);
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const double width = root.Get_WidthCanvas(), height = root.Get_HeightCanvas();
  const double radius = root.Get_Player().Get_RC();
  const auto inside = [&](double left, double bottom, double right, double top) {
    return left >= kLayoutEdge && bottom >= kLayoutEdge && right <= width - kLayoutEdge &&
           top <= height - kLayoutEdge;
  };
  struct Box {
    double left, bottom, right, top;
    std::string caption;
  };
  std::vector<Box> labels;
  const TglListFigures& figures = Diagram().GLCanvas->Figures();
  for (int i = 0; i < figures.Count(); ++i) {
    const TglFigure* figure = figures.GetItem(i);
    if (const auto* text = dynamic_cast<const TglText*>(figure)) {
      const double x = text->Node.Get_Position().Get_x(), y = text->Node.Get_Position().Get_y();
      const Box box{x, y, x + text->ExtentWidth, y + text->ExtentHeight,
                    text->Node.Get_Caption().toStdString()};
      ASSERT_GT(text->ExtentWidth, 0) << box.caption;
      // A species label (at an arrow's end, or of its own for a species in no reaction) is drawn in
      // the reactions' size with the player's circle round it; a bar's label is framed.
      const bool species = text->RectId <= 0;
      EXPECT_GE(text->Node.Get_Font().Get_Size(), species ? 12 : 10) << box.caption;
      EXPECT_TRUE(inside(box.left, box.bottom, box.right, box.top))
          << box.caption << " at " << x << "," << y << " on " << width << "x" << height;
      if (species) {
        const double cx = (box.left + box.right) / 2, cy = (box.bottom + box.top) / 2;
        EXPECT_TRUE(inside(cx - radius, cy - radius, cx + radius, cy + radius))
            << "the circle of " << box.caption << " at " << cx << "," << cy << " on " << width << "x"
            << height;
      }
      labels.push_back(box);
    } else if (const auto* bar = dynamic_cast<const TglRectangle*>(figure)) {
      const TxmlPoint p1 = bar->Node.Get_Point1(), p2 = bar->Node.Get_Point2();
      EXPECT_TRUE(inside(std::min(p1.Get_x(), p2.Get_x()), std::min(p1.Get_y(), p2.Get_y()),
                         std::max(p1.Get_x(), p2.Get_x()), std::max(p1.Get_y(), p2.Get_y())))
          << "bar " << i + 1;
    } else if (const auto* combine = dynamic_cast<const TglCombineArrow*>(figure)) {
      const TxmlPoint p1 = combine->Node.Get_LinePoint1(), p2 = combine->Node.Get_LinePoint2();
      EXPECT_TRUE(inside(p1.Get_x(), p1.Get_y(), p2.Get_x(), p2.Get_y())) << "combine arrow " << i + 1;
    } else if (const auto* arrow = dynamic_cast<const TglArrow*>(figure)) {
      const TxmlPoint p1 = arrow->Node.Get_Point1(), p4 = arrow->Node.Get_Point4();
      EXPECT_TRUE(inside(std::min(p1.Get_x(), p4.Get_x()), std::min(p1.Get_y(), p4.Get_y()),
                         std::max(p1.Get_x(), p4.Get_x()), std::max(p1.Get_y(), p4.Get_y())))
          << "arrow " << i + 1;
    }
  }
  ASSERT_FALSE(labels.empty());
  std::sort(labels.begin(), labels.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
  int overlaps = 0;
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t j = i + 1; j < labels.size() && labels[j].left < labels[i].right; ++j) {
      const Box &a = labels[i], &b = labels[j];
      if (a.bottom < b.top && b.bottom < a.top && ++overlaps <= 5)
        ADD_FAILURE() << a.caption << " at " << a.left << "," << a.bottom << " overlaps " << b.caption
                      << " at " << b.left << "," << b.bottom;
    }
  EXPECT_EQ(overlaps, 0);
}

// Every shipped model with a network, as the user lays it out with "Run visualizer" in both kinds.
std::vector<std::string> ShippedModels() {
  std::vector<std::string> models;
  for (const char* folder : {"", "Examples/"}) {
    const QDir dir(QString::fromStdString(testenv::ProgramHome() + "/" + folder));
    for (const QString& name : dir.entryList({"*.vmr"}, QDir::Files, QDir::Name))
      models.push_back(folder + name.toStdString());
  }
  return models;
}

}  // namespace

TEST_F(DiagramLayoutCommandsTest, EveryShippedModelIsLaidOutInsideTheCanvasWithItsLabelsApart) {
  TfrmMain& w = start();
  auto* button = w.findChild<QAbstractButton*>("btnViewOpenGLExample");
  auto* kind = w.findChild<QComboBox*>("RadioGroup1");
  ASSERT_TRUE(button && kind);
  int laidOut = 0;
  for (const std::string& model : ShippedModels()) {
    // The open model's closing question, when there is one, answered No: the model stays as shipped.
    dialogs.messageAnswers.assign(1, MsgNo);
    openFile(copyProgramFile(model));
    ASSERT_EQ(ModelOpen, 1) << model;
    ASSERT_TRUE(w.windowTitle().contains(QString::fromStdString(model.substr(model.find_last_of('/') + 1))))
        << w.windowTitle().toStdString();
    dialogs.messageAnswers.clear();
    dialogs.messages.clear();
    if (Store().PATH->N1 < 1) continue;
    ++laidOut;
    for (const int type : {0, 1}) {  // "Arrows", "Bars"
      kind->setCurrentIndex(type);
      if (TfrmGLMain* editor = w.Diagrams().Editor()) {
        editor->MarkDiagramSaved();
        NewShema();
      }
      button->setEnabled(true);
      button->click();
      ASSERT_TRUE(dialogs.messages.empty()) << model << ": " << dialogs.messages[0].request.text;
      ExpectEveryFigureInsideAndNoLabelsOverlap(model + (type == 0 ? " arrows" : " bars"));
      // Every species has its label, one in no reaction too: the player binds its data column there.
      QSet<QString> captions;
      for (int i = 0; i < Diagram().GLCanvas->Figures().Count(); ++i)
        if (const auto* text = dynamic_cast<const TglText*>(Diagram().GLCanvas->Figures().GetItem(i)))
          captions.insert(text->Node.Get_Caption());
      for (int c = 1; c <= Store().PATH->N2; ++c)
        EXPECT_TRUE(captions.contains(QString::fromLatin1(Store().PATH->CompoundNames[c])))
            << model << (type == 0 ? " arrows: " : " bars: ") << Store().PATH->CompoundNames[c];
    }
  }
  EXPECT_GE(laidOut, 10);
}

// The largest network the tables hold, 552 reactions over 552 species with names of up to eight
// letters, laid out both ways.
TEST_F(DiagramLayoutCommandsTest, TheLargestNetworkIsLaidOutInsideTheCanvasWithItsLabelsApart) {
  TfrmMain& w = startWith("pathway.vmr");
  ASSERT_TRUE(FillSyntheticNetwork(kTableSize - 1));
  auto* button = w.findChild<QAbstractButton*>("btnViewOpenGLExample");
  auto* kind = w.findChild<QComboBox*>("RadioGroup1");
  ASSERT_TRUE(button && kind);
  button->setEnabled(true);
  for (const int type : {0, 1}) {
    kind->setCurrentIndex(type);
    if (TfrmGLMain* editor = w.Diagrams().Editor()) {
      editor->MarkDiagramSaved();
      NewShema();
    }
    button->click();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.text;
    EXPECT_GT(Diagram().ShemaDoc.Get_WidthCanvas(), 800u);
    ExpectEveryFigureInsideAndNoLabelsOverlap(type == 0 ? "552 reactions as arrows"
                                                        : "552 reactions as bars");
  }
}
