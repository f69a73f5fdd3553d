#pragma once
// The program with its main window under test: scripted dialogs, a private folder for model copies,
// and the steps every window test takes (start, open an example, find a control, read the boxes
// shown). Tear-down answers "No" to the closing question, so no test leaves a model file changed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/program.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

// Scripted dialogs that also let a test act while a box is shown (press Stop, check the window).
class WatchingDialogs : public ScriptedDialogService {
 public:
  std::function<void(const MessageRequest&)> whileShown;
  int showMessage(const MessageRequest& request) override {
    if (whileShown) whileShown(request);
    return ScriptedDialogService::showMessage(request);
  }
};

template <class Dialogs = ScriptedDialogService, class Base = ::testing::Test>
class MainWindowFixture : public Base {
 protected:
  Dialogs dialogs;
  ScopedDialogService dialogScope{&dialogs};
  VelmoraProgram program;
  std::string folder = testenv::MakeTempDir("window");

  void SetUp() override { ResetProcessState(); }
  void TearDown() override {
    expectWindowsWithinScreen();
    closeWindow();
    program.Finish();
    ModelContext = 1;
  }

  // Closes the main window, answering "No" to the closing question.
  void closeWindow() {
    TfrmMain* window = program.MainWindow();
    if (!window) return;
    if constexpr (requires { dialogs.whileShown; }) dialogs.whileShown = nullptr;
    dialogs.messageAnswers.clear();
    dialogs.messageAnswers.push_back(MsgNo);
    window->close();
  }

  TfrmMain& w() { return *program.MainWindow(); }

  // Every window the test left open lies within its screen's free area, its frame included.
  static void expectWindowsWithinScreen() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window->isMaximized() || window->isFullScreen() || !window->screen())
        continue;
      const QRect available = window->screen()->availableGeometry();
      const QRect frame = window->frameGeometry();
      EXPECT_TRUE(available.contains(frame))
          << window->objectName().toStdString() << " (" << window->windowTitle().toStdString() << ") at "
          << frame.x() << "," << frame.y() << " size " << frame.width() << "x" << frame.height() << " on "
          << available.width() << "x" << available.height();
    }
  }

  // Starts the program; the boxes of the start (a first start reports missing preferences) are
  // forgotten.
  TfrmMain& start(const std::vector<std::string>& arguments = {}) {
    EXPECT_TRUE(program.Start(arguments));
    QApplication::processEvents();
    dialogs.messages.clear();
    return *program.MainWindow();
  }

  // Copies a file of the program folder (a path relative to it) into the test's folder.
  std::string copyProgramFile(const std::string& relative) {
    const std::string target = folder + "/" + relative.substr(relative.find_last_of('/') + 1);
    testenv::WriteFile(target, testenv::ReadFile(testenv::ProgramHome() + "/" + relative));
    return target;
  }
  // Copies a shipped example into the test's folder.
  std::string copyExample(const std::string& name) { return copyProgramFile("Examples/" + name); }

  // File->Open on the path, answering the file dialog.
  void openFile(const std::string& path) {
    dialogs.fileAnswers.push_back(path);
    action("Open1")->trigger();
  }

  QAction* action(const char* name) { return program.MainWindow()->findChild<QAction*>(name); }
  template <class T = QAbstractButton>
  T* control(const char* name) {
    return program.MainWindow()->findChild<T*>(name);
  }
  void click(const char* name) {
    QAbstractButton* button = control(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }

  // The texts of the boxes shown so far.
  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const auto& shown : dialogs.messages) result.push_back(shown.request.text);
    return result;
  }
};
