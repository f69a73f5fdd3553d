#pragma once
// The player window over the diagram window in its player flavour, in a private work folder with a
// stepped frame timer and scripted dialogs. Each test file says how it makes its scheme.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTest>
#include <string>

#include "diagram/canvas.h"
#include "diagram/editor/editor_window.h"
#include "diagram/figure_clipboard.h"
#include "platform/dialogs.h"
#include "player/gui/player_program.h"
#include "player/gui/player_window.h"
#include "services/process_state.h"
#include "support/gl_test.h"
#include "support/test_environment.h"

class PlayerFixture : public ::testing::Test {
 protected:
  explicit PlayerFixture(std::string folder) : folder_(std::move(folder)) {}

  // Writes the diagram the test plays to path, once the window is open.
  virtual void MakeScheme(const QString& path) = 0;

  void SetUp() override {
    ResetProcessState();
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL";
    dir = QString::fromStdString(testenv::MakeTempDir(folder_));
    previousDir = QDir::currentPath();
    QDir::setCurrent(dir);
    Diagram().Reset();
    // The X server's clipboard is shared with the other GUI tests running beside these: an error
    // the player copies there must not take it from a test that reads it back.
    Diagram().Clipboard = &ownClipboard;
    PlayerTimerFactory() = [] { return std::make_unique<SteppedPlayerTimer>(); };
    program.Install();
    window = OpenDiagramEditor(window);
    ASSERT_TRUE(window);
    ASSERT_TRUE(program.Player());
    player = program.Player();
    scheme = dir + "/pathway.xml";
    MakeScheme(scheme);
  }
  void TearDown() override {
    closeWindow();
    PlayerTimerFactory() = nullptr;
    PlayerHooks() = PlayerWindowHooks{};
    Diagram().Reset();
    if (!previousDir.isEmpty()) QDir::setCurrent(previousDir);
  }
  void closeWindow() {
    if (window) {
      window->close();
      QTRY_VERIFY(!window);
    }
  }

  QLineEdit* edit(int n) const { return player->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n)); }
  SteppedPlayerTimer& timer() const { return static_cast<SteppedPlayerTimer&>(*player->Timer1); }
  TglListFigures& figures() const { return Diagram().GLCanvas->Figures(); }

  QString dir, previousDir, scheme;
  PlayerProgram program;
  QPointer<TfrmGLMain> window;
  TfrmGLPlayer* player = nullptr;
  ScriptedDialogService dialogs;
  MemoryClipboard ownClipboard;
  ScopedDialogService installed{&dialogs};

 private:
  std::string folder_;
};
