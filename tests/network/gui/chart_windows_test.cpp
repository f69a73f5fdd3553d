// The network chart windows: drawn from the network, edited and saved back as the matrix.
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "network/gui/chart_windows.h"
#include "network/gui/element_windows.h"
#include "network/network_fixture.h"

namespace {

// TearDown drops the refresh hook a test may set before the shared fixture frees the model.
class ChartWindowsTest : public NetworkTest {
 protected:
  void TearDown() override {
    NetworkDialogsModelToForm = nullptr;
    NetworkTest::TearDown();
  }
  // Counts the items whose data role 1 holds the given kind name.
  static int count(QGraphicsScene* scene, const char* kind) {
    int n = 0;
    for (QGraphicsItem* item : scene->items()) n += item->data(1).toString() == kind;
    return n;
  }
  // Shapes are the items that carry an id in data role 0.
  static int shapes(QGraphicsScene* scene) {
    int n = 0;
    for (QGraphicsItem* item : scene->items()) n += item->data(0).isValid();
    return n;
  }
};

TEST_F(ChartWindowsTest, ReactionChartShowsEditsAndSaves) {
  // The network has compounds A and B and one reaction R1, which uses 2 A and makes 1 B.
  setNetwork({"A", "B"}, {{"R1", {{1, -2}, {2, 1}}}});
  int refreshes = 0;
  NetworkDialogsModelToForm = [&] { ++refreshes; };
  TfrmNetworkChart* window = ShowNetworkChart(ChartKind::ReactionBased);
  EXPECT_EQ(window->windowTitle(), "Velmora Model Chart (Reaction based)");
  EXPECT_EQ(shapes(window->Scene()), 4);
  EXPECT_EQ(count(window->Scene(), "connection"), 3);
  EXPECT_EQ(count(window->Scene(), "arrowhead"), 3);
  QGraphicsItem* root = nullptr;
  // The root shape is the one with id 0.
  for (QGraphicsItem* item : window->Scene()->items())
    if (item->data(0).isValid() && item->data(0).toInt() == 0) root = item;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->pos(), QPointF(400, 60));

  QTest::mouseClick(window->findChild<QPushButton*>("EditButton"), Qt::LeftButton);
  window->SelectShape(3);  // B
  QLineEdit* text = window->findChild<QLineEdit*>("ShapeText");
  EXPECT_EQ(text->text(), "B");
  text->setText("C");
  QTest::mouseClick(window->findChild<QPushButton*>("RenameShape"), Qt::LeftButton);
  QTest::mouseClick(window->findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
  // Saving calls the refresh hook exactly once.
  EXPECT_EQ(refreshes, 1);
  const PathBlock& p = *Store().PATH;
  // Renaming B to C changes only the name. The compound count and the coefficients -2 and 1 are
  // kept.
  ASSERT_EQ(p.N2, 2);
  EXPECT_STREQ(p.CompoundNames[2], "C");
  EXPECT_EQ(Store().NetworkMatrices->Stoichiometric[1][1], -2);
  EXPECT_EQ(Store().NetworkMatrices->Stoichiometric[1][2], 1);
  window->close();
}

TEST_F(ChartWindowsTest, PathwayViewDrawsOneDoubleArrowAndCompoundChartRefusesToSave) {
  // F and Back are reverses of each other, so the pathway view merges them into one connection
  // with two arrowheads.
  setNetwork({"A", "B"}, {{"F", {{1, -1}, {2, 1}}}, {"Back", {{1, 1}, {2, -1}}}});
  TfrmNetworkChart* view = ShowNetworkChart(ChartKind::PathwayView);
  EXPECT_EQ(view->windowTitle(), "Velmora model chart (Pathway View)");
  EXPECT_EQ(count(view->Scene(), "connection"), 1);
  EXPECT_EQ(count(view->Scene(), "arrowhead"), 2);
  view->close();
  TfrmNetworkChart* compounds = ShowNetworkChart(ChartKind::CompoundBased);
  EXPECT_EQ(compounds->windowTitle(), "Velmora model  chart (Compound based)");
  // Saving from the compound chart only shows one message, and the network keeps its two
  // reactions.
  QTest::mouseClick(compounds->findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(Store().PATH->N1, 2);
  compounds->close();
}

}  // namespace
