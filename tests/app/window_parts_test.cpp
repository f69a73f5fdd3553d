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
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <set>
#include <string>
#include <vector>

#include "app/all_tables_window.h"
#include "app/fba_window.h"
#include "app/find_dialog.h"
#include "app/form/find_commands.h"
#include "app/form/form_controls.h"
#include "app/designer_controller.h"
#include "app/find_controller.h"
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/optimization_options_window.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "app/tools_controller.h"
#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "network/enzyme_db.h"
#include "network/gui/element_windows.h"
#include "network/gui/enzyme_window.h"
#include "network/gui/reports_window.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

class WindowPartsTest : public MainWindowFixture<> {
 protected:
  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmEnzyme*>(widget) || qobject_cast<TfrmCompound*>(widget) ||
          qobject_cast<TfrmMechanism*>(widget))
        widget->close();
    MainWindowFixture::TearDown();
    EnzymeDBFilePathOverride.clear();
  }

  void startWith(const std::string& name) {
    start();
    openFile(copyExample(name));
    QApplication::processEvents();
    dialogs.messages.clear();
  }
  QAbstractButton* control(const char* name) { return MainWindowFixture::control(name); }
  void click(const char* name) {
    QAbstractButton* button = control(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
    QApplication::processEvents();
  }

  // "Edit and View" on screen at its network tab, as the speed button shows it.
  QTableWidget* networkGrid() {
    click("SpeedButton9");
    program.Windows().allTables->PageControl1()->setCurrentIndex(TfrmAllTables::kNetworkTab);
    QApplication::processEvents();
    return program.Windows().allTables->StringGrid2();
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
  std::string fbaSolution() {
    program.Windows().fba->findChild<QAbstractButton*>("GenerateEquations")->click();
    program.Windows().fba->findChild<QAbstractButton*>("LPSolve")->click();
    return program.Windows().fba->findChild<QPlainTextEdit*>("Memo1")->toPlainText().toStdString();
  }
};

TEST_F(WindowPartsTest, ElementaryModesAndReportFromTheDesignerPage) {
  start();
  for (const char* name : {"BitBtn56", "BitBtn54a"}) ASSERT_NE(control(name), nullptr) << name;
  EXPECT_EQ(control("BitBtn56")->text(), "Elementary modes");
  EXPECT_EQ(control("BitBtn54a")->text(), "Report");
  w().Designer().RunElementaryModes();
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

  // Stop pressed while the analysis runs ends it: no modes, and the next analysis runs whole.
  QTest::qWait(50);  // past the interval within which a run's passes of events are merged
  EmptyMessageLog();
  bool pressed = false;
  QTimer::singleShot(0, [&] {
    if (!w().RunActive()) return;
    pressed = true;
    control("BitBtn3")->click();
  });
  click("BitBtn56");
  EXPECT_TRUE(pressed);
  EXPECT_EQ(LastElementaryModesStatus(), TaskStatus::Stopped);
  EXPECT_EQ(std::string(MessageLogText()).find("Elementary modes (original"), std::string::npos);
  EXPECT_NE(std::string(MessageLogText()).find("Elementary modes stopped\n"), std::string::npos);
  EXPECT_EQ(w().statusBar()->currentMessage().toStdString(), "Elementary modes stopped");
  EXPECT_FALSE(control("BitBtn3")->isEnabled());
  click("BitBtn56");
  EXPECT_EQ(LastElementaryModesStatus(), TaskStatus::Done);

  click("BitBtn54a");
  EXPECT_TRUE(w().Tools().ReportsWindow()->isVisible());
}

TEST_F(WindowPartsTest, HeaderClicksOpenTheDialogsAndAnExchangeBoundsTheFluxBalance) {
  startWith("pathway.vmr");
  // The network grid is filled as the model opens.
  QTableWidget* grid = networkGrid();
  EXPECT_EQ(cell(grid, 2, 0), "1-<A>");
  EXPECT_EQ(cell(grid, 5, 1), "D");
  EXPECT_EQ(cell(grid, 0, 2), "1-<uptake>");
  EXPECT_EQ(cell(grid, 1, 7), "outD");

  // Unconstrained, the uptake makes the biomass flux unbounded.
  action("LPforFBA1")->trigger();
  EXPECT_NE(fbaSolution().find("1e+30"), std::string::npos);
  program.Windows().fba->hide();

  // The grid takes clicks while it shows the matrix.
  control("CheckBox47")->click();
  click("BitBtn56");
  ASSERT_TRUE(grid->isEnabled());
  EXPECT_EQ(cell(grid, 2, 2), "1");

  // A data cell and the cells past the network open nothing.
  for (auto [column, row] : {std::pair{3, 4}, std::pair{6, 0}, std::pair{0, 8}, std::pair{1, 1}})
    clickCell(grid, column, row);
  EXPECT_TRUE(shown<TfrmEnzyme>().empty());
  EXPECT_TRUE(shown<TfrmCompound>().empty());

  // The header of row 2 is reaction 1; its mechanism opens from the dialog.
  clickCell(grid, 0, 2);
  EXPECT_EQ(RunFlags.VelmoraStep, 2122);
  ASSERT_EQ(shown<TfrmEnzyme>().size(), 1u);
  TfrmEnzyme* reaction = shown<TfrmEnzyme>()[0];
  EXPECT_EQ(reaction->Reaction(), 1);
  EXPECT_EQ(in<QLineEdit>(reaction, "EditID1212")->text(), "uptake");
  in(reaction, "Mechanism")->click();
  EXPECT_EQ(shown<TfrmMechanism>().size(), 1u);
  // The uptake goes (after the question): the network takes A from outside through the compound's
  // exchange instead.
  dialogs.messageAnswers.assign({MsgYes});
  in(reaction, "BitBtn1")->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "Knockout");
  dialogs.messages.clear();
  in(reaction, "OK")->click();
  QApplication::processEvents();
  EXPECT_EQ(Store().PATH->N1, 5);
  for (int row = 2; row <= 6; ++row) EXPECT_EQ(cell(grid, 1, row).find("uptake"), std::string::npos) << row;

  // The header of column 2 is compound 1 (A): incoming, at most 10.
  clickCell(grid, 2, 0);
  ASSERT_EQ(shown<TfrmCompound>().size(), 1u);
  TfrmCompound* a = shown<TfrmCompound>()[0];
  EXPECT_EQ(a->Compound(), 1);
  in(a, "CheckBox1")->click();
  in<QRadioButton>(a, "RadioGroup1Incoming")->click();
  in(a, "CheckBox5")->click();
  ASSERT_TRUE(in<QLineEdit>(a, "Edit13")->isEnabled());
  in<QLineEdit>(a, "Edit13")->setText("10");
  in(a, "OK")->click();
  QApplication::processEvents();
  // Compound 3 (C) makes the biomass.
  clickCell(grid, 4, 0);
  ASSERT_EQ(shown<TfrmCompound>().size(), 1u);
  TfrmCompound* c = shown<TfrmCompound>()[0];
  EXPECT_EQ(c->Compound(), 3);
  in<QLineEdit>(c, "Edit8")->setText("1");
  in(c, "OK")->click();
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];

  action("LPforFBA1")->trigger();
  const std::string solution = fbaSolution();
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  EXPECT_NE(solution.find("A_IN <= 10"), std::string::npos) << solution;
  EXPECT_NE(solution.find("Value of objective function: 10"), std::string::npos) << solution;
  EXPECT_EQ(solution.find("1e+30"), std::string::npos) << solution;
}

TEST_F(WindowPartsTest, AdvancedOptionsFollowsCombinedOptimizationAtOnce) {
  startWith("decay_fit.vmr");
  w().View().setActivePage(kPageFitter);
  QAbstractButton* combined = control("CheckBox56");
  QAbstractButton* advanced = control("BitBtn32");
  ASSERT_FALSE(combined->isChecked());
  EXPECT_FALSE(advanced->isEnabled());
  combined->click();
  EXPECT_TRUE(advanced->isEnabled());
  advanced->click();
  EXPECT_TRUE(program.Windows().options->isVisible());
  program.Windows().options->close();
  combined->click();
  EXPECT_FALSE(advanced->isEnabled());
}

TEST_F(WindowPartsTest, ShowVariablesListsTheModelsVariablesAndFindStepsThroughThem) {
  startWith("pathway.vmr");
  w().View().setActivePage(kPageOptions);
  click("BitBtn51");
  QTableWidget* table = program.Windows().allTables->StringGrid4();
  std::set<std::string> names;
  for (int r = 1; r <= VariablesRowCount; ++r) names.insert(table->item(r, 0)->text().toStdString());
  // The parameters, the compounds and the entries the texts use; no empty table entries and no
  // built-in functions.
  for (const char* name : {"kd", "J0", "Vm1", "A", "D", "V[1]", "V[6]", "F[1]", "F[4]"})
    EXPECT_EQ(names.count(name), 1u) << name;
  for (const char* name : {"V[7]", "V[552]", "F[5]", "X552", "nleq[1]", "Tovan[1]", "sin", "exp"})
    EXPECT_EQ(names.count(name), 0u) << name;
  EXPECT_LT(VariablesRowCount, 40);
  EXPECT_EQ(table->rowCount(), VariablesRowCount + 1);
  EXPECT_EQ(table->item(1, 0)->text(), "kd");
  EXPECT_EQ(table->item(1, 1)->text(), "0.5");

  // "Find Variable" steps through the rows the list shows.
  std::vector<int> expected;
  for (int r = 1; r <= VariablesRowCount; ++r)
    if (table->item(r, 0)->text().startsWith("V[")) expected.push_back(r);
  ASSERT_EQ(expected.size(), 6u);
  click("BitBtn33");
  FindDialog* dialog = w().Find().FindDialogFor(2);
  dialog->findChild<QLineEdit*>("FindText")->setText("V[");
  for (int row : expected) {
    dialog->findChild<QAbstractButton*>("FindNext")->click();
    EXPECT_EQ(table->currentRow(), row);
  }
  EXPECT_TRUE(dialogs.messages.empty());
  dialog->findChild<QAbstractButton*>("FindNext")->click();
  EXPECT_EQ(texts(), std::vector<std::string>{"End of document reached."});
}

TEST_F(WindowPartsTest, LigandDbReadsTheEnzymeFileTheUserChooses) {
  startWith("enzyme.vmr");
  auto ligandDB = [this] { return w().Tools().LigandDB(); };
  // No "enzyme.db" in the work or program folder: the window opens on an empty database.
  action("LoadEnzymes")->trigger();
  QApplication::processEvents();
  ASSERT_NE(ligandDB(), nullptr);
  EXPECT_EQ(texts(),
            std::vector<std::string>{"EnzymeDB file could not be opened!\nNo records were loaded\n"});
  EXPECT_EQ(in<QLabel>(ligandDB(), "Label2")->text(), "0");
  dialogs.messages.clear();

  const std::string file = folder + "/enzyme_example.db";
  testenv::WriteFile(file, testenv::ReadFile(testenv::ProgramHome() + "/Examples/enzyme_example.db"));
  // Cancelled, nothing changes.
  in(ligandDB(), "BitBtn3")->click();
  ASSERT_EQ(dialogs.fileRequests.size(), 2u);  // the Open of the model, then this one
  EXPECT_FALSE(dialogs.fileRequests.back().save);
  EXPECT_EQ(dialogs.fileRequests.back().fileName, "enzyme.db");
  EXPECT_EQ(in<QLabel>(ligandDB(), "Label2")->text(), "0");

  dialogs.fileAnswers.push_back(file);
  in(ligandDB(), "BitBtn3")->click();
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  EXPECT_TRUE(EnzymeDBLoaded);
  EXPECT_EQ(in<QLabel>(ligandDB(), "Label2")->text(), "3");
  EXPECT_EQ(in<QListWidget>(ligandDB(), "ListBox2")->count(), 3);
  EXPECT_GT(in<QListWidget>(ligandDB(), "ListBox1")->count(), 0);
  // Create Model offers the organisms of the file read.
  EXPECT_EQ(in<QListWidget>(ligandDB(), "ListBox6")->count(), 2);
  EXPECT_EQ(in<QListWidget>(ligandDB(), "ListBox6")->item(0)->text(), "EXA");
  EXPECT_FALSE(w().RunActive());
  // The choice holds for this run: a reset and a new load read the same file.
  action("ResetEnzymeDBstatus1")->trigger();
  action("LoadEnzymes")->trigger();
  QApplication::processEvents();
  ASSERT_NE(ligandDB(), nullptr);
  EXPECT_EQ(in<QLabel>(ligandDB(), "Label2")->text(), "3");
}

}  // namespace
