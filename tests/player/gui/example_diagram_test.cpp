// The shipped example diagram examples/Vistor/pathway.xml: built here through the editor's own
// figure operations and saved with the editor's Save command, so that the file is what the editor
// writes; it opens in the editor and binds to the shipped data file of the same model.
//
// After a change to the figures or the file writer, write the file again with
//   VELMORA_WRITE_EXAMPLE=1 xvfb-run -a build/tests/test_player_gui --gtest_filter='PlayerExampleDiagram.*'
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <map>

#include "diagram/editor/editor_window.h"
#include "diagram/editor/tool_windows.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/text_figure.h"
#include "platform/dialogs.h"
#include "platform/numeric.h"
#include "player/data/data_binding.h"
#include "services/process_state.h"
#include "support/gl_test.h"
#include "support/test_environment.h"

namespace {

// The branched pathway of examples/Examples/pathway.vmr: uptake -> A, A -> B, B -> C, B -> D,
// C -> and D ->, in the order of the model's reactions (and of the data file's rate columns).
struct ExampleReaction {
  int x, y;  // the combine arrow's centre
  QStringList substrates, products;
};

const std::map<QString, QPoint>& ExampleSpeciesPlaces() {
  static const std::map<QString, QPoint> places = {
      {"A", {170, 200}}, {"B", {330, 200}}, {"C", {490, 300}}, {"D", {490, 100}}};
  return places;
}

const std::vector<ExampleReaction>& ExampleReactions() {
  static const std::vector<ExampleReaction> reactions = {{60, 200, {}, {"A"}},     {250, 200, {"A"}, {"B"}},
                                                         {410, 250, {"B"}, {"C"}}, {410, 150, {"B"}, {"D"}},
                                                         {590, 300, {"C"}, {}},    {590, 100, {"D"}, {}}};
  return reactions;
}

std::string ShippedExampleDiagram() {
  return testenv::SourceDir() + "/examples/Vistor/pathway.xml";
}

class PlayerExampleDiagram : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL";
    Diagram().Reset();
    window = OpenDiagramEditor(editor);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(window->glP->MakeOpenGLPanelCurrent());
  }
  void TearDown() override {
    if (window) {
      window->close();
      QTRY_VERIFY(!editor);
    }
    Diagram().Reset();
  }

  // A text as the text tool makes it, centred on (x, y) once measured.
  TglText* AddCentredText(const QString& caption, int x, int y) {
    auto* text = static_cast<TglText*>(Diagram().GLCanvas->AddFigure(5));
    text->Node.Set_Caption(caption);
    text->UpdateExtent();
    text->Node.Get_Position().Set_x(float(x - text->ExtentWidth / 2));
    text->Node.Get_Position().Set_y(float(y - text->ExtentHeight / 2));
    text->Draw(false, 1, 1);
    return text;
  }

  // The diagram as a user draws it: the species texts, then per reaction a combine arrow whose
  // rubber bands are dropped on its substrate and product texts, the reactions' thickness set with
  // the options window's "Update", a title; saved with the tool bar's Save.
  void BuildExample(const std::string& file) {
    window->NewShema();
    const IxmlGLShema& root = Diagram().ShemaDoc;
    root.Set_WidthCanvas(640);
    root.Set_HeightCanvas(400);
    root.Set_Caption(QStringLiteral("Branched pathway"));
    root.Get_Grid().Set_Visible(false);
    TglCanvas& canvas = *Diagram().GLCanvas;
    canvas.SetDisplaceX(320);
    canvas.SetDisplaceY(200);

    const TxmlFont font = root.Get_CurFont();
    font.Set_Name(QStringLiteral("Arial"));
    font.Set_Size(14);
    font.Set_Bold(true);
    std::map<QString, TglText*> species;
    for (const auto& [name, at] : ExampleSpeciesPlaces())
      species[name] = AddCentredText(name, at.x(), at.y());

    window->Options()->Edit2->setText(QStringLiteral("10"));
    for (const ExampleReaction& r : ExampleReactions()) {
      auto* combine = static_cast<TglCombineArrow*>(canvas.AddFigure(9));
      combine->BeginCreate(r.x, r.y);
      canvas.SetAllSelected(false);
      combine->SetSelected(true);
      for (const bool begin : {true, false})
        for (const QString& name : begin ? r.substrates : r.products) {
          TglText* text = species.at(name);
          // Dropped at the middle of the label's near side, a few units off, so that an arrow head
          // stops beside the label instead of covering its first letter.
          const int px = FloatToInt(text->Node.Get_Position().Get_x()) - (begin ? -text->ExtentWidth - 4 : 4);
          const int py = FloatToInt(text->Node.Get_Position().Get_y()) + text->ExtentHeight / 2;
          (begin ? canvas.AttachTextToBegin : canvas.AttachTextToEnd)(text->Id(), px, py);
        }
    }
    canvas.SetAllSelected(false);
    UpdateCombineArrowHeights(window->Options()->Edit2->text());

    AddCentredText(QStringLiteral("Branched pathway"), 320, 370);

    const TxmlPlayer player = root.Get_Player();
    player.Set_PBtext(QStringLiteral("Time"));
    player.Set_PBx(30);
    player.Set_PBy(20);
    RedrawViews();

    dialogs.fileAnswers.push_back(file);
    window->UserToolBar()->aSaveExecute();
  }

  TfrmGLMain* window = nullptr;
  QPointer<TfrmGLMain> editor;
  ScriptedDialogService dialogs;
  ScopedDialogService installed{&dialogs};
};

TEST_F(PlayerExampleDiagram, ShippedFileIsWhatTheEditorBuilds) {
  const std::string built = testenv::MakeTempDir("example_diagram") + "/pathway.xml";
  BuildExample(built);
  ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().request.text;
  const std::string bytes = testenv::ReadFile(built);
  if (qEnvironmentVariableIsSet("VELMORA_WRITE_EXAMPLE")) testenv::WriteFile(ShippedExampleDiagram(), bytes);
  EXPECT_EQ(bytes, testenv::ReadFile(ShippedExampleDiagram()))
      << "the shipped example differs from what the editor builds (see the top of this file)";
}

TEST_F(PlayerExampleDiagram, ShippedFileOpensAndBindsToTheShippedData) {
  window->OpenShema(QString::fromStdString(ShippedExampleDiagram()));
  const TglListFigures& figures = Diagram().GLCanvas->Figures();
  std::vector<BindingCombineArrow> combines;
  std::vector<BindingText> texts;
  std::vector<QString> members;
  for (int i = 0; i < figures.Count(); ++i) {
    TglFigure* figure = figures.GetItem(i);
    if (auto* combine = dynamic_cast<TglCombineArrow*>(figure)) {
      combines.push_back({double(combine->Node.Get_Height()),
                          !combine->BeginArrowList.isEmpty() || !combine->EndArrowList.isEmpty()});
      QString sides;
      for (const TglArrow* arrow : combine->BeginArrowList)
        sides += static_cast<TglText*>(figures.GetItem(arrow->TextIndex - 1))->Node.Get_Caption();
      sides += QStringLiteral(">");
      for (const TglArrow* arrow : combine->EndArrowList)
        sides += static_cast<TglText*>(figures.GetItem(arrow->TextIndex - 1))->Node.Get_Caption();
      members.push_back(sides);
    } else if (auto* text = dynamic_cast<TglText*>(figure)) {
      texts.push_back({text->Node.Get_Caption().toStdString(), text->ArrowId > 0, text->RectId > 0});
    }
  }
  EXPECT_EQ(members, (std::vector<QString>{">A", "A>B", "B>C", "B>D", "C>", "D>"}));

  VisualizationData data;
  ASSERT_EQ(ReadVisualizationData(testenv::SourceDir() + "/examples/Vistor/pathway.plt", data), "");
  const VisualizationRanges ranges = ComputeRangesAndClampSpecies(data);
  const DataBinding binding = BindVisualizationData(data, combines, texts, ranges.Tmax, ranges.Tmin);
  EXPECT_EQ(binding.Error, "");
  EXPECT_TRUE(binding.DataFits);
  EXPECT_EQ(binding.RectangleMode, 0);
  EXPECT_EQ(binding.MaxCombineHeight, 10);
  EXPECT_EQ(binding.ReactionOfCombine,
            (std::vector<std::string>{"uptake", "r1", "r2", "r3", "outC", "outD"}));
}

}  // namespace
