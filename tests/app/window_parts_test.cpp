// The main window's ways into the network dialogs and analyses: the designer page's "Elementary
// modes" and "Report", the reaction and compound dialogs opened from the headers of the "Edit and
// View" network grid (with a flux balance bounded by an exchange set there), "Advanced Options ..."
// following its box, the variables list of "Find Variable", and the enzyme file of "Ligand DB".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <set>
#include <string>
#include <vector>

#include "app/all_tables_window.h"
#include "app/fba_window.h"
#include "app/find_dialog.h"
#include "app/form/find_commands.h"
#include "app/form/form_controls.h"
#include "app/main_window.h"
#include "app/optimization_options_window.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "network/enzyme_db.h"
#include "network/gui/element_windows.h"
#include "network/gui/enzyme_window.h"
#include "network/gui/reports_window.h"
#include "platform/dialogs.h"
#include "support/test_environment.h"

namespace {

class WindowPartsTest : public ::testing::Test {
 protected:
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope{&dialogs};
  VelmoraProgram program;
  std::string folder = testenv::MakeTempDir("winparts");

  void SetUp() override { ResetModelSettings(); }
  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmEnzyme*>(widget) || qobject_cast<TfrmCompound*>(widget) ||
          qobject_cast<TfrmMechanism*>(widget))
        widget->close();
    if (TfrmMain* w = program.MainWindow()) {
      dialogs.messageAnswers.clear();
      dialogs.messageAnswers.push_back(MsgNo);
      w->close();
    }
    program.Finish();
    EnzymeDBFilePathOverride.clear();
    ModelContext = 1;
  }

  TfrmMain& w() { return *program.MainWindow(); }

  void start() {
    ASSERT_TRUE(program.Start({}));
    QApplication::processEvents();
    dialogs.messages.clear();
  }
  void startWith(const std::string& name) {
    start();
    const std::string path = folder + "/" + name;
    testenv::WriteFile(path, testenv::ReadFile(testenv::ProgramHome() + "/Examples/" + name));
    dialogs.fileAnswers.push_back(path);
    action("Open1")->trigger();
    QApplication::processEvents();
    dialogs.messages.clear();
  }
  QAction* action(const char* name) { return w().findChild<QAction*>(name); }
  QAbstractButton* control(const char* name) { return w().findChild<QAbstractButton*>(name); }
  void click(const char* name) {
    QAbstractButton* button = control(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
    QApplication::processEvents();
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& m : dialogs.messages) out.push_back(m.request.text);
    return out;
  }

  // "Edit and View" on screen at its network tab, as the speed button shows it.
  QTableWidget* networkGrid() {
    click("SpeedButton9");
    frmAllTables->PageControl1()->setCurrentIndex(TfrmAllTables::kNetworkTab);
    QApplication::processEvents();
    return frmAllTables->StringGrid2();
  }
  static std::string cell(QTableWidget* grid, int column, int row) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().toStdString() : std::string();
  }
  static void clickCell(QTableWidget* grid, int column, int row) {
    grid->scrollTo(grid->model()->index(row, column));
    const QRect rect = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QApplication::processEvents();
  }
  template <class W>
  static std::vector<W*> shown() {
    std::vector<W*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<W*>(widget); window && window->isVisible()) found.push_back(window);
    return found;
  }
  template <class T = QAbstractButton>
  static T* in(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static std::string fbaSolution() {
    frmFBAForm->findChild<QAbstractButton*>("GenerateEquations")->click();
    frmFBAForm->findChild<QAbstractButton*>("LPSolve")->click();
    return frmFBAForm->findChild<QPlainTextEdit*>("Memo1")->toPlainText().toStdString();
  }
};

TEST_F(WindowPartsTest, ElementaryModesAndReportFromTheDesignerPage) {
  start();
  for (const char* name : {"BitBtn56", "BitBtn54a"}) ASSERT_NE(control(name), nullptr) << name;
  EXPECT_EQ(control("BitBtn56")->text(), "Elementary modes");
  EXPECT_EQ(control("BitBtn54a")->text(), "Report");
  w().BitBtn56Click();
  EXPECT_EQ(texts(), std::vector<std::string>{"Use File->Open First"});

  startWith("pathway.vmr");
  EmptyMessageLog();
  click("BitBtn56");
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  EXPECT_EQ(RunFlags.VelmoraStep, 501);
  EXPECT_EQ(LastElementaryModesStatus(), TaskStatus::Done);
  // The branched pathway has two modes: uptake through C and uptake through D.
  EXPECT_NE(std::string(MessageLogText()).find("Elementary modes (original, Number: 2 )"), std::string::npos)
      << MessageLogText();
  // Stop is offered only while the analysis runs.
  EXPECT_FALSE(control("BitBtn3")->isEnabled());
  EXPECT_FALSE(w().RunActive());

  click("BitBtn54a");
  EXPECT_TRUE(reportsForm()->isVisible());
}

}  // namespace
