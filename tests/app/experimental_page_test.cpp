// The page "Experimental Data" as a user drives it: the grid shows the open model's experiments,
// edits go through Save and come back on Open, ranges travel through the clipboard (an oversized
// paste is cut at the grid's border), Plot draws the points, error bars and the simulated curve;
// then the two find commands and the Tools menu's browser and remembered-answer reset.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/all_tables_window.h"
#include "app/coln_window.h"
#include "app/experimental_grid.h"
#include "app/find_dialog.h"
#include "app/form/find_commands.h"
#include "app/form/form_controls.h"
#include "app/form/grid_clipboard.h"
#include "app/form/main_form.h"
#include "app/form/preferences.h"
#include "app/find_controller.h"
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/warning_flags.h"
#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/task_code.h"
#include "engine/tasks/task_runners.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

class ExperimentalPageTest : public MainWindowFixture<> {
 protected:
  TfrmMain& startWith(const std::string& name) {
    if (name == "decay_fit.vmr") copyExample("decay_fit.dat");
    const std::string path = copyExample(name);
    start();
    openFile(path);
    EXPECT_EQ(ModelOpen, 1);
    w().View().setActivePage(kPageExperimental);
    return w();
  }

  QTableView* grid() { return w().findChild<QTableView*>("StringGrid1"); }
  FormGrid& cells() { return w().View().grid("StringGrid1"); }
  void trigger(const char* name) { action(name)->trigger(); }
  // Makes grid cell (column, row) the view's current cell.
  void setCurrent(int column, int row) {
    grid()->setCurrentIndex(grid()->model()->index(row - 1, column - 1));
  }
};

TEST_F(ExperimentalPageTest, TheGridShowsTheExperimentAndAnEditSurvivesSaveAndOpen) {
  startWith("decay_fit.vmr");
  ExperimentalGridModel* model = qobject_cast<ExperimentalGridModel*>(grid()->model());
  ASSERT_NE(model, nullptr);
  // 312 columns by 303 rows of cells under the fixed row and column.
  EXPECT_EQ(model->columnCount(), 312);
  EXPECT_EQ(model->rowCount(), 303);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "X#1");
  EXPECT_EQ(model->headerData(311, Qt::Horizontal, Qt::DisplayRole).toString(), "Values #52");
  EXPECT_EQ(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), "Method");
  EXPECT_EQ(model->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), "Variables");
  // Experiment 1: method, include flag, names, ten points with four digits, named values.
  EXPECT_EQ(cells().cell(1, 1), "ODE");
  EXPECT_EQ(cells().cell(1, 2), "1");
  EXPECT_EQ(cells().cell(1, 3), "X[0]");
  EXPECT_EQ(cells().cell(2, 3), "A");
  EXPECT_EQ(model->index(3, 1).data().toString(), "0.8607");
  EXPECT_EQ(cells().cell(1, 13), "5");
  EXPECT_EQ(cells().cell(1, 14), "");
  EXPECT_EQ(cells().cell(5, 4), "tmp");
  EXPECT_EQ(cells().cell(7, 1), "");

  // The user types a new y for point 2 and saves to a new file beside the model.
  ASSERT_TRUE(model->setData(model->index(4, 1), "0.75", Qt::EditRole));
  const std::string saved = folder + "/edited.dat";
  dialogs.fileAnswers.push_back(saved);
  click("BitBtn12");
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  EXPECT_EQ(w().View().text("ComboBox1"), "edited.dat");
  ASSERT_TRUE(std::filesystem::exists(saved));
  EXPECT_NE(testenv::ReadFile(saved).find("@ 1.000000e+00  7.500000e-01"), std::string::npos);

  // Another value on screen, then Open of the saved file shows the saved one again.
  model->setData(model->index(4, 1), "9", Qt::EditRole);
  dialogs.fileAnswers.push_back(saved);
  click("BitBtn1");
  EXPECT_EQ(cells().cell(2, 5), "0.75");
  EXPECT_EQ(Store().ExperimentalData->Y[PointIndex(1, 2)], 0.75);
  EXPECT_EQ(w().View().text("ComboBox1"), "edited.dat");
}

TEST_F(ExperimentalPageTest, ARetypedCellSavesWhatWasTypedNotTheNumberItWasShownWith) {
  startWith("decay_fit.vmr");
  // Y of point 2 holds 0.7408182 and shows 0.7408. The user clicks a cell (also the one just
  // edited, and types at once), types, ends the edit with Enter, Tab, the Down key or not at all,
  // and saves: each save holds what was typed last, also the shown form typed back after another
  // edit. A cell the user did not change (point 3's y, tabbed into) still saves its whole value.
  QWindow* window = w().windowHandle();
  ASSERT_NE(window, nullptr);
  w().activateWindow();
  QTRY_VERIFY_WITH_TIMEOUT(w().isActiveWindow(), 5000);
  QTableView* view = grid();
  auto at = [&](QWidget* widget, QPoint point) { return widget->mapTo(&w(), point); };
  const std::string saved = folder + "/retyped.dat";
  // Ends: Enter, Tab or Down, then a click on "Save  Exp data"; Click: the click on the button
  // ends the edit; Button: the button is pressed while the editor stays open, as from the
  // keyboard or a menu.
  enum class End { Enter, Tab, Down, Click, Button };
  struct Case {
    int column, row;
    const char* typed;
    End end;
    const char* line;
  };
  const Case cases[] = {
      {2, 5, "0.74", End::Enter, "@ 1.000000e+00  7.400000e-01"},
      {2, 5, "0.7408", End::Enter, "@ 1.000000e+00  7.408000e-01"},
      {2, 5, "0.74080", End::Down, "@ 1.000000e+00  7.408000e-01"},
      {2, 5, "0.75", End::Click, "@ 1.000000e+00  7.500000e-01"},
      {2, 5, "0.7408", End::Button, "@ 1.000000e+00  7.408000e-01"},
      {1, 6, "1.5", End::Tab, "@ 1.500000e+00  6.376282e-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " ended by " + std::to_string(static_cast<int>(c.end)));
    const QModelIndex cell = view->model()->index(c.row - 1, c.column - 1);
    view->scrollTo(cell);
    QTest::mouseClick(window, Qt::LeftButton, {}, at(view->viewport(), view->visualRect(cell).center()));
    QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus() && view->currentIndex() == cell, 5000);
    for (QChar key : QString(c.typed)) QTest::keyClick(window, key.toLatin1());
    if (c.end == End::Enter) QTest::keyClick(window, Qt::Key_Return);
    if (c.end == End::Tab) QTest::keyClick(window, Qt::Key_Tab);
    if (c.end == End::Down) QTest::keyClick(window, Qt::Key_Down);
    dialogs.fileAnswers.push_back(saved);
    QAbstractButton* button = control("BitBtn12");
    if (c.end == End::Button)
      button->click();
    else
      QTest::mouseClick(window, Qt::LeftButton, {}, at(button, button->rect().center()));
    EXPECT_TRUE(dialogs.fileAnswers.empty());
    EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
    const std::string text = testenv::ReadFile(saved);
    EXPECT_NE(text.find(c.line), std::string::npos) << text.substr(0, 300);
    EXPECT_EQ(cells().cell(c.column, c.row), c.typed);
    // Point 3 was never changed: its full value went out.
    EXPECT_NE(text.find("6.376282e-01"), std::string::npos) << text.substr(0, 300);
  }
  EXPECT_EQ(cells().cell(2, 5), "0.7408");
  EXPECT_EQ(Store().ExperimentalData->Y[PointIndex(1, 2)], 0.7408);
}

TEST_F(ExperimentalPageTest, TheShownTextTypedIntoACellNeverEditedIsWhatIsSaved) {
  startWith("decay_fit.vmr");
  // Point 3's y holds 0.6376282 and shows 0.6376, point 4's 0.5488116 shows 0.5488. Typing the
  // very text shown into such a cell makes it the value; a cell only passed through keeps its own.
  QWindow* window = w().windowHandle();
  ASSERT_NE(window, nullptr);
  w().activateWindow();
  QTRY_VERIFY_WITH_TIMEOUT(w().isActiveWindow(), 5000);
  QTableView* view = grid();
  auto at = [&](QWidget* widget, QPoint point) { return widget->mapTo(&w(), point); };
  const std::string saved = folder + "/typed.dat";
  struct Case {
    int row;
    const char* typed;
    Qt::Key end;
    const char* line;
  };
  const Case cases[] = {
      {6, "0.6376", Qt::Key_Return, "@ 1.500000e+00  6.376000e-01"},
      {7, "0.5488", Qt::Key_Tab, "@ 2.000000e+00  5.488000e-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const QModelIndex cell = view->model()->index(c.row - 1, 1);
    view->scrollTo(cell);
    ASSERT_EQ(cells().cell(2, c.row), c.typed);
    QTest::mouseClick(window, Qt::LeftButton, {}, at(view->viewport(), view->visualRect(cell).center()));
    QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus() && view->currentIndex() == cell, 5000);
    for (QChar key : QString(c.typed)) QTest::keyClick(window, key.toLatin1());
    QTest::keyClick(window, c.end);
    dialogs.fileAnswers.push_back(saved);
    QAbstractButton* button = control("BitBtn12");
    QTest::mouseClick(window, Qt::LeftButton, {}, at(button, button->rect().center()));
    EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
    const std::string text = testenv::ReadFile(saved);
    EXPECT_NE(text.find(c.line), std::string::npos) << text.substr(0, 400);
  }
  // Point 2's y, never typed into, still goes out whole.
  EXPECT_NE(testenv::ReadFile(saved).find("7.408182e-01"), std::string::npos);
}

TEST_F(ExperimentalPageTest, ABlockPastedFromTheClipboardAndAnOversizedOne) {
  startWith("decay_fit.vmr");
  // 3 columns by 20 rows as a spreadsheet copies them.
  std::string block;
  for (int r = 0; r < 20; ++r) block += std::to_string(r) + "\t" + std::to_string(r * 2) + "\t1\r\n";
  QApplication::clipboard()->setText(QString::fromStdString(block));
  setCurrent(7, 4);
  trigger("N9");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(cells().cell(7, 4), "0");
  EXPECT_EQ(cells().cell(8, 23), "38");
  EXPECT_EQ(cells().cell(9, 23), "1");
  EXPECT_EQ(cells().cell(10, 23), "");
  EXPECT_EQ(cells().cell(7, 24), "");

  // Copy of the selection gives the same rows back (with "\n" line ends).
  grid()->selectionModel()->select(QItemSelection(grid()->model()->index(3, 6), grid()->model()->index(4, 8)),
                                   QItemSelectionModel::ClearAndSelect);
  trigger("N8");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "0\t0\t1\n1\t2\t1\n");

  // Pasted two columns and four rows before the border: one message, nothing past it.
  QApplication::clipboard()->setText(QString::fromStdString(block));
  setCurrent(311, 300);
  trigger("N9");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, kPasteCutMessage);
  EXPECT_EQ(cells().cell(311, 300), "0");
  EXPECT_EQ(cells().cell(312, 303), "6");
  EXPECT_EQ(cells().columnCount(), kExperimentalGridColumns);
  EXPECT_EQ(cells().rowCount(), kExperimentalGridRows);

  // Without text on the clipboard.
  dialogs.messages.clear();
  QApplication::clipboard()->clear();
  trigger("N9");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "The clipboard does not contain text.");
  EXPECT_FALSE(dialogs.messages[0].request.hasCaption);
}

TEST_F(ExperimentalPageTest, ThePopupMenuActsOnTheGridOfTheActivePage) {
  startWith("decay_fit.vmr");
  grid()->selectionModel()->select(QItemSelection(grid()->model()->index(0, 0), grid()->model()->index(0, 1)),
                                   QItemSelectionModel::ClearAndSelect);
  QApplication::clipboard()->setText("unchanged");
  w().View().setActivePage(kPageOptions);
  trigger("N8");
  EXPECT_EQ(QApplication::clipboard()->text(), "unchanged");
  w().View().setActivePage(kPageExperimental);
  trigger("N8");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "ODE\t\n");
  // Cut empties the cells it copied.
  trigger("N2");
  EXPECT_EQ(cells().cell(1, 1), "");
  EXPECT_EQ(cells().cell(2, 1), "");

  // The corner cell selects the experiments with points: 6 columns and 55 rows for one.
  auto* corner = grid()->findChild<QAbstractButton*>();
  ASSERT_NE(corner, nullptr);
  corner->click();
  const QModelIndexList selected = grid()->selectionModel()->selectedIndexes();
  EXPECT_EQ(selected.size(), 6 * 55);
}

TEST_F(ExperimentalPageTest, ACellThatIsNoNumberStopsSaveAndKeepsTheData) {
  startWith("decay_fit.vmr");
  cells().setCell(2, 6, "0,63");
  click("BitBtn12");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "'0,63' is not a valid floating point value");
  EXPECT_TRUE(dialogs.fileRequests.size() == 1u);  // only the model's Open asked for a file
  EXPECT_EQ(Store().ExperimentalData->PointCount[1], 10);
  EXPECT_NEAR(Store().ExperimentalData->Y[PointIndex(1, 3)], 0.6376282, 1e-9);
}

TEST_F(ExperimentalPageTest, PlotDrawsPointsErrorBarsAndTheSimulatedCurve) {
  startWith("decay_fit.vmr");
  // Error bars for two points, none for a zero or negative error.
  cells().setCell(4, 4, "0.05");
  cells().setCell(4, 5, "0.02");
  cells().setCell(4, 6, "-1");
  w().findChild<QCheckBox*>("CheckBox60")->setChecked(true);
  w().findChild<QSpinBox*>("CSpinEdit1")->setValue(150);
  // The chooser: experiment 1 on the single-plot tab.
  QTimer::singleShot(0, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "frmColN" && top->isVisible()) {
        top->findChild<QLineEdit*>("Edit1")->setText("1");
        top->findChild<QAbstractButton*>("BitBtn1")->click();
      }
  });
  click("BitBtn15");
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  EXPECT_EQ(RunOptions.DivisionsCount, 1);
  ResultChart& chart = program.Windows().allTables->Chart(6);
  const std::vector<QPointF>& points = chart.points(101);
  ASSERT_EQ(points.size(), 10u);
  EXPECT_DOUBLE_EQ(points[0].x(), 0.5);
  EXPECT_DOUBLE_EQ(points[0].y(), 0.8607);
  EXPECT_EQ(chart.points(198).size(), 2u);
  // The simulated curve: member 1 + start series 1 = series 2, drawn through the plot routine.
  const std::vector<QPointF>& curve = chart.points(2);
  // The curve is the model's decay from its initial value; it ends at the last time of the run.
  EXPECT_GT(curve.front().y(), curve.back().y());
  // The same experiment run by the engine alone gives the same points.
  std::vector<QPointF> engine;
  HeadlessHost host;
  host.onPoint = [&](int) { engine.emplace_back(GetVariable("X[0]"), GetVariable("A")); };
  SetEngineHost(&host);
  ASSERT_EQ(w().FormToModel(), 0);
  EnterTaskCode(TaskCode::ExperimentSimulation);
  FreeModelProgram();
  ASSERT_TRUE(check_model());
  run_experiment(ActiveRunControl(), 1);
  SetEngineHost(&w().Session());
  ASSERT_EQ(engine.size(), curve.size());
  for (size_t i = 0; i < curve.size(); ++i) {
    EXPECT_DOUBLE_EQ(curve[i].x(), engine[i].x()) << i;
    EXPECT_DOUBLE_EQ(curve[i].y(), engine[i].y()) << i;
  }
  EXPECT_EQ(chart.xTitle(), "X[0]");
  EXPECT_EQ(chart.yTitle(), "A");
  // The page's buttons are back and the family is off.
  EXPECT_TRUE(w().findChild<QAbstractButton*>("BitBtn15")->isEnabled());
  EXPECT_EQ(FamilySettings.Enabled, 0);
  EXPECT_EQ(MainFormState.StartSeriesNumber, 0);
}

// Stop during the first of two chosen experiments ends the plot: the second is not simulated, and
// the log and the status line say the plot stopped.
TEST_F(ExperimentalPageTest, StopEndsThePlotOfSeveralExperiments) {
  startWith("decay_fit.vmr");
  // Experiment 2: a copy of experiment 1.
  for (int column = 1; column <= 6; ++column)
    for (int row = 1; row <= 13; ++row) cells().setCell(column + 6, row, cells().cell(column, row));
  QTimer::singleShot(0, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "frmColN" && top->isVisible()) {
        auto* list = top->findChild<QListWidget*>("ChartListBox1");
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
        top->findChild<QAbstractButton*>("Button1")->click();
      }
  });
  // STOP is pressed as the first simulation begins.
  int simulations = 0;
  QObject::connect(&w().Session(), &RunSession::runOpened, [&] {
    if (++simulations == 1 && control("BitBtn3")->isEnabled()) control("BitBtn3")->click();
  });
  EmptyMessageLog();
  click("BitBtn15");
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  EXPECT_EQ(simulations, 1);
  ResultChart& chart = program.Windows().allTables->Chart(6);
  // Both experiments' points are drawn; the second one's curve is not.
  EXPECT_EQ(chart.points(101).size(), 10u);
  for (int series = 3; series <= 5; ++series) EXPECT_TRUE(chart.points(series).empty()) << series;
  EXPECT_NE(std::string(MessageLogText()).find("Experimental data plot stopped\n"), std::string::npos)
      << MessageLogText();
  EXPECT_EQ(w().statusBar()->currentMessage().toStdString(), "Experimental data plot stopped");
  EXPECT_FALSE(control("BitBtn3")->isEnabled());
  EXPECT_TRUE(control("BitBtn15")->isEnabled());
  EXPECT_FALSE(w().RunActive());
}

TEST_F(ExperimentalPageTest, TcfeMarksEveryExperimentInUseFromTheEnginesTest) {
  startWith("pathway.vmr");
  // Two experiments typed into the grid; the third is not in use.
  for (int e : {1, 2, 3}) {
    const int x = 6 * e - 5;
    cells().setCell(x, 1, "ODE");
    cells().setCell(x, 2, e == 3 ? "0" : "1");
    cells().setCell(x, 3, "X[0]");
    cells().setCell(x + 1, 3, Store().PATH->CompoundNames[1]);
    cells().setCell(x, 4, "1");
    cells().setCell(x + 1, 4, "0.5");
  }
  click("Button10");
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  EXPECT_EQ(cells().cell(2, 1), "true");
  EXPECT_EQ(cells().cell(8, 1), "true");
  EXPECT_EQ(cells().cell(14, 1), "");
}

TEST_F(ExperimentalPageTest, FindVariableStepsThroughTheSymbolsAndWraps) {
  startWith("decay_fit.vmr");
  w().View().setActivePage(kPageOptions);
  click("BitBtn51");
  QTableWidget* table = program.Windows().allTables->StringGrid4();
  ASSERT_GT(VariablesRowCount, 3);
  // Every row with a name containing "f[" (no options, so "F[1]" too), in table order.
  std::vector<int> expected;
  for (int r = 1; r <= VariablesRowCount; ++r)
    if (QString(table->item(r, 0)->text()).toLower().contains("f[")) expected.push_back(r);
  ASSERT_GE(expected.size(), 2u);
  click("BitBtn33");
  FindDialog* dialog = w().Find().FindDialogFor(2);
  ASSERT_TRUE(dialog->isVisible());
  dialog->findChild<QLineEdit*>("FindText")->setText("f[");
  auto* next = dialog->findChild<QAbstractButton*>("FindNext");
  for (int row : expected) {
    next->click();
    EXPECT_EQ(table->currentRow(), row);
    EXPECT_EQ(table->currentColumn(), 1);
    EXPECT_EQ(FindPosition, row);
  }
  EXPECT_TRUE(dialogs.messages.empty());
  next->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "End of document reached.");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Find/Rep");
  EXPECT_EQ(FindPosition, 0);
  next->click();
  EXPECT_EQ(table->currentRow(), expected.front());
  // Whole word and match case: "F[1]" is found, "f[1]" is not.
  dialog->findChild<QCheckBox*>("WholeWord")->setChecked(true);
  dialog->findChild<QCheckBox*>("MatchCase")->setChecked(true);
  dialog->findChild<QLineEdit*>("FindText")->setText("f[1]");
  dialogs.messages.clear();
  next->click();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  dialog->findChild<QLineEdit*>("FindText")->setText("F[1]");
  next->click();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(table->item(table->currentRow(), 0)->text(), "F[1]");
}

TEST_F(ExperimentalPageTest, FindInNetworkReachesTheLastReactionAndWraps) {
  startWith("pathway.vmr");
  const int reactions = Store().PATH->N1;
  ASSERT_GT(reactions, 1);
  QTableWidget* network = program.Windows().allTables->StringGrid2();
  w().findChild<QAbstractButton*>("SpeedButton8")->click();
  FindDialog* dialog = w().Find().FindDialogFor(1);
  ASSERT_TRUE(dialog->isVisible());
  dialog->findChild<QLineEdit*>("FindText")->setText("-<");
  auto* next = dialog->findChild<QAbstractButton*>("FindNext");
  for (int row = 2; row <= reactions + 1; ++row) {
    next->click();
    EXPECT_EQ(network->currentRow(), row);
  }
  EXPECT_TRUE(dialogs.messages.empty());
  next->click();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  next->click();
  EXPECT_EQ(network->currentRow(), 2);
  // "act" without options finds the "Reaction" row first.
  w().Find().ShowFindInNetwork();
  dialog->findChild<QLineEdit*>("FindText")->setText("act");
  next->click();
  EXPECT_EQ(network->currentRow(), 1);
}

TEST_F(ExperimentalPageTest, InternetBrowserStartsTheNamedProgramOrTheDesktopDefault) {
  startWith("decay_fit.vmr");
  const std::string argsFile = folder + "/browser-args.txt";
  const std::string script = folder + "/browser.sh";
  // The browser writes its arguments beside and renames them, so the test never reads a half-written file.
  testenv::WriteFile(script, "#!/bin/sh\necho \"$@\" > \"" + argsFile + ".part\" && mv \"" + argsFile +
                                 ".part\" \"" + argsFile + "\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  Preferences.NetscapeLocation = script;
  trigger("InternetBrowser1");
  for (int i = 0; i < 1000 && !std::filesystem::exists(argsFile); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testenv::ReadFile(argsFile), "https://velmora.invalid\n");
  EXPECT_TRUE(dialogs.messages.empty());

  UrlRecorder recorder;
  QDesktopServices::setUrlHandler("https", &recorder, "open");
  Preferences.NetscapeLocation.clear();
  trigger("InternetBrowser1");
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(recorder.opened.size(), 1);
  EXPECT_EQ(recorder.opened[0].toString(), "https://velmora.invalid");

  // A browser that cannot be started says so.
  Preferences.NetscapeLocation = folder + "/no-such-browser";
  trigger("InternetBrowser1");
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(ExperimentalPageTest, ResetIgnoreWarningsFlagsClearsEveryRememberedAnswer) {
  startWith("decay_fit.vmr");
  IgnoreWarningFlags.IgnoreOverrunsAllModels = 1;
  IgnoreWarningFlags.IgnorePileUpOverrun = 1;
  IgnoreWarningFlags.IgnoreEnzymeOverrun1 = IgnoreWarningFlags.IgnoreEnzymeOverrun4 = 1;
  trigger("ResetIgnorePileUpWarningsflags1");
  EXPECT_EQ(IgnoreWarningFlags.IgnoreOverrunsAllModels, 0);
  EXPECT_EQ(IgnoreWarningFlags.IgnorePileUpOverrun, 0);
  EXPECT_EQ(IgnoreWarningFlags.IgnoreEnzymeOverrun1, 0);
  EXPECT_EQ(IgnoreWarningFlags.IgnoreEnzymeOverrun4, 0);
}

}  // namespace

#include "experimental_page_test.moc"
