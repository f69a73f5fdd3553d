// The shipped examples whose page analysis draws a curve, walked as a user would: open the example
// in the window, run its page's analysis, see the curve with the legend naming its variable, save,
// open the saved file again and run once more; the second run draws the same curve, and its last
// value equals the one the vlmrun program computes from the saved file (the final state of a time
// course, the last point of a continuation).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QXYSeries>

#include <cctype>
#include <cmath>
#include <iterator>
#include <sstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/all_tables_window.h"
#include "app/form/form_controls.h"
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

struct Example {
  const char* file;
  const char* page;
  const char* solveButton;
  int chart;          // of Edit and View
  const char* yEdit;  // the page's Y variable
  const char* task;   // for vlmrun
  // Settings the model file does not keep, typed on the page before each run.
  std::vector<std::pair<const char*, const char*>> typed;
};

const Example kExamples[] = {
    {"brusselator.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"enzyme.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"gene_repressor.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"hires.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"orego.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"pollu.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"receptor_ligand.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"rober.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"robertson.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"toggle_switch.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"atp_cycle.vmr", kPageOde, "BitBtn19", 1, "Edit21", "ode", {}},
    {"schlogl.vmr", kPageImplicit, "BitBtn21", 3, "Edit50", "implicit", {{"Edit9", "k4"}}},
};

class ExamplesWindowTest
    : public MainWindowFixture<ScriptedDialogService, ::testing::TestWithParam<Example>> {
 protected:
  void open(const std::string& path) {
    dialogs.fileAnswers.push_back(path);
    action("Open1")->trigger();
    ASSERT_EQ(ModelOpen, 1) << path;
  }
  // Types the page's settings and presses its Solve button; the curve's last point.
  QPointF solve(const Example& e) {
    TfrmMain& w = *program.MainWindow();
    w.View().setActivePage(e.page);
    for (const auto& [edit, text] : e.typed) w.View().setText(edit, text);
    w.findChild<QAbstractButton*>(e.solveButton)->click();
    QApplication::processEvents();
    const std::vector<QPointF>& curve = program.Windows().allTables->Chart(e.chart).points(1);
    return curve.empty() ? QPointF() : curve.back();
  }
};

// "X[i] = value" lines of vlmrun's final state.
std::map<std::string, double> FinalState(const std::string& out) {
  std::map<std::string, double> state;
  static const std::regex line(R"(^(X\[\d+\]) = (\S+)$)");
  std::smatch m;
  std::string::size_type at = 0;
  while (at < out.size()) {
    const std::string::size_type end = out.find('\n', at);
    const std::string text = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (std::regex_match(text, m, line)) state[m[1]] = std::stod(m[2]);
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return state;
}

TEST_P(ExamplesWindowTest, RunSaveReopenAndCompareWithVlmrun) {
  const Example& e = GetParam();
  const std::string path = folder + "/" + e.file;
  testenv::WriteFile(path, testenv::ReadFile(testenv::ProgramHome() + "/Examples/" + e.file));
  ASSERT_TRUE(program.Start({}));
  TfrmMain& w = *program.MainWindow();
  QApplication::processEvents();
  w.findChild<QAbstractButton*>("SpeedButton9")->click();  // shows Edit and View
  open(path);
  dialogs.messages.clear();  // what opening said is not the run's business

  const QPointF first = solve(e);
  EXPECT_TRUE(dialogs.messages.empty())
      << dialogs.messages[0].request.caption << ": " << dialogs.messages[0].request.text;
  ResultChart& chart = program.Windows().allTables->Chart(e.chart);
  ASSERT_GT(chart.points(1).size(), 10u);
  EXPECT_EQ(program.Windows().allTables->PageControl1()->currentWidget(), chart.view());
  // The curve is on screen, and the legend names the page's Y variable.
  QXYSeries* shown = chart.shownSeries(1);
  ASSERT_NE(shown, nullptr);
  EXPECT_GT(shown->count(), 10);
  const QString y = QString::fromStdString(w.View().text(e.yEdit));
  ASSERT_FALSE(y.isEmpty());
  QLegend* legend = chart.view()->chart()->legend();
  EXPECT_TRUE(legend->isVisible());
  const QList<QLegendMarker*> markers = legend->markers(shown);
  ASSERT_EQ(markers.size(), 1);
  EXPECT_TRUE(markers[0]->isVisible());
  EXPECT_EQ(markers[0]->label(), y);

  action("Save1")->trigger();
  EXPECT_TRUE(dialogs.messages.empty())
      << dialogs.messages[0].request.caption << ": " << dialogs.messages[0].request.text;
  open(path);
  dialogs.messages.clear();
  const QPointF second = solve(e);
  EXPECT_EQ(second, first);
  EXPECT_EQ(chart.points(1).back(), second);

  // The plotted variable's final value against the program run on the saved file, which prints
  // the final state by X index: a compound's index is its column in the network grid.
  std::string state = y.toStdString();
  if (!std::regex_match(state, std::regex(R"(X\[\d+\])"))) {
    QTableWidget* grid = program.Windows().allTables->StringGrid2();
    for (int column = 2; column < grid->columnCount(); ++column)
      if (grid->item(1, column) && grid->item(1, column)->text() == y) {
        state = "X[" + std::to_string(column - 1) + "]";
        break;
      }
  }
  QProcess vlmrun;
  vlmrun.setWorkingDirectory(QString::fromStdString(folder));
  const std::string points = folder + "/points.dat";
  QStringList args = {QString::fromStdString(path), "--task", e.task, "--out",
                      QString::fromStdString(points)};
  for (const auto& [edit, text] : e.typed) args << "--control" << QString("%1=%2").arg(edit, text);
  vlmrun.start(VLMRUN_PATH, args);
  ASSERT_TRUE(vlmrun.waitForFinished(120000));
  EXPECT_EQ(vlmrun.exitCode(), 0) << vlmrun.readAllStandardError().toStdString();
  const std::map<std::string, double> expected = FinalState(vlmrun.readAllStandardOutput().toStdString());
  ASSERT_EQ(expected.count(state), 1u) << y.toStdString() << " as " << state;
  if (std::string(e.task) == "ode") {
    EXPECT_DOUBLE_EQ(second.y(), expected.at(state)) << state;
  } else {
    // A continuation ends past its last point: compare with the last point of the points file
    // (t, then X[1], X[2] ...; seven digits).
    const std::string rows = testenv::ReadFile(points);
    std::istringstream last(rows.substr(rows.find_last_of('\n', rows.size() - 2) + 1));
    std::vector<double> row{std::istream_iterator<double>(last), std::istream_iterator<double>()};
    const size_t index = std::stoul(state.substr(2));
    ASSERT_LT(index, row.size());
    EXPECT_NEAR(second.y(), row[index], 1e-6 * std::abs(row[index])) << state;
  }
}

// The hires example runs to t = 321.8122, which the ODE page shows as "321.8". The window runs and
// saves the value it read, as vlmrun does with the file; a time limit the user types is used as typed.
class HiresTimeLimitTest : public MainWindowFixture<> {};

TEST_F(HiresTimeLimitTest, TheWindowKeepsTheTimeLimitItReadUntilTheUserTypesOne) {
  const std::string path = copyExample("hires.vmr");
  QProcess vlmrun;
  vlmrun.setWorkingDirectory(QString::fromStdString(folder));
  vlmrun.start(VLMRUN_PATH, {QString::fromStdString(path), "--task", "ode"});
  ASSERT_TRUE(vlmrun.waitForFinished(120000));
  ASSERT_EQ(vlmrun.exitCode(), 0) << vlmrun.readAllStandardError().toStdString();
  const std::map<std::string, double> expected = FinalState(vlmrun.readAllStandardOutput().toStdString());
  ASSERT_EQ(expected.count("X[1]"), 1u);

  TfrmMain& w = start();
  openFile(path);
  ASSERT_EQ(ModelOpen, 1);
  dialogs.messages.clear();
  w.View().setActivePage(kPageOde);
  w.View().setText("Edit21", "X[1]");
  auto* timeLimit = w.findChild<QLineEdit*>("Edit37777");
  ASSERT_NE(timeLimit, nullptr);
  EXPECT_EQ(timeLimit->text(), "321.8");
  ResultChart& chart = program.Windows().allTables->Chart(1);
  const auto solve = [&] {
    w.findChild<QAbstractButton*>("BitBtn19")->click();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.text;
    return chart.points(1).empty() ? QPointF() : chart.points(1).back();
  };
  const auto savedTimeLimit = [&] {
    action("Save1")->trigger();
    const std::string text = testenv::ReadFile(path);
    const std::string key = "Maximum Value of the Selected Variable #";
    const size_t at = text.find(key);
    return at == std::string::npos ? std::string()
                                   : text.substr(at + key.size(), text.find('\n', at) - at - key.size());
  };
  const QPointF last = solve();
  EXPECT_DOUBLE_EQ(last.x(), 321.8122);
  EXPECT_DOUBLE_EQ(last.y(), expected.at("X[1]"));
  EXPECT_EQ(savedTimeLimit(), "3.218122e+02");
  EXPECT_EQ(timeLimit->text(), "321.8");

  // The user types a time limit: even the text shown, typed again, is the value typed.
  for (const char* typed : {"100", "321.8"}) {
    timeLimit->setFocus();
    timeLimit->selectAll();
    QTest::keyClicks(timeLimit, typed);
    EXPECT_DOUBLE_EQ(solve().x(), std::stod(typed)) << typed;
    EXPECT_DOUBLE_EQ(OdeSettings.TimeLimit, std::stod(typed));
  }
  EXPECT_EQ(savedTimeLimit(), "3.218000e+02");
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplesWindowTest, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           std::string name = std::string(info.param.task) + "_" + info.param.file;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
