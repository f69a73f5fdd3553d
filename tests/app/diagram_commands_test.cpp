// "Run visualizer" as the main window's button runs it.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/diagram_commands.h"
#include "diagram/editor/editor_window.h"
#include "support/gl_test.h"

TEST(DiagramCommands, RunVisualizerOpensOnePaintedEditorAndANewOneAfterClosing) {
  REQUIRE_GL();
  Diagram().Reset();
  QWidget main;
  auto* button = new QPushButton("Run visualizer", &main);
  button->setObjectName("btnViewOpenGLExample");
  ConnectDiagramCommands(main);
  button->click();
  QPointer<TfrmGLMain> first = frmGLMain;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Painted, 1);
  EXPECT_TRUE(first->isVisible());
  // A second click shows the same window.
  Diagram().ShemaDoc.Set_Caption("edited");
  button->click();
  EXPECT_EQ(frmGLMain, first.data());
  first->close();
  QTRY_VERIFY(!first);
  EXPECT_EQ(frmGLMain, nullptr);
  // After closing, a new window with a new document.
  button->click();
  ASSERT_TRUE(frmGLMain);
  EXPECT_EQ(Diagram().ShemaDoc.Get_Caption(), "New Shema");
  QPointer<TfrmGLMain> second = frmGLMain;
  second->close();
  QTRY_VERIFY(!second);
  Diagram().Reset();
}
