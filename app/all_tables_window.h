#pragma once
// "Edit and View": the network grid, the six result charts that receive the running task's points
// and the variables list. One instance lives for the whole program; the main window follows its
// own page with this window's tab and its run commands clear the charts and set their titles.

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "app/result_chart.h"

class QTabWidget;
class QTableWidget;
class QTimer;
class RunSession;

class TfrmAllTables : public QWidget {
  Q_OBJECT

 public:
  // The tabs in order; the main window's pages 0 to 7 match them.
  enum Tab {
    kNetworkTab,
    kOdeTab,
    kExplicitTab,
    kImplicitTab,
    kBifurcationTab,
    kFitterTab,
    kExperimentalTab,
    kOptionsTab
  };
  // Series of the solver charts: 0 a point series, 1..100 lines, 101 one more point series.
  static constexpr int kSolverChartSeries = 102;
  // The experimental-data chart adds 97 point series (101..197), an error-bar series (198) and
  // one more point series (199).
  static constexpr int kExperimentalChartSeries = 200;

  explicit TfrmAllTables(QWidget* parent = nullptr);

  // Chart1..Chart6 by number.
  ResultChart& Chart(int number) { return *charts_.at(number - 1); }
  QTableWidget* StringGrid2() const { return grid2_; }
  QTableWidget* StringGrid4() const { return grid4_; }
  QTabWidget* PageControl1() const { return pages_; }

  // Makes tab `index` active for 0 to 7; other indexes leave the tab as it is.
  void ShowTabForPage(int index);
  // While a run goes on, the charts show their new points a few times a second.
  void StartRunRepaints();
  void StopRunRepaints();
  // Draws whatever points each chart collected since its last repaint.
  void FlushCharts();
  // Resets all six charts to their state at creation (a new model replaces the old one).
  void ClearAllCharts();
  // The charts draw the session's runs: each command's chart is titled (and emptied) when it starts,
  // receives the computed points and is brought up to date when the run ends.
  void FollowRuns(RunSession& session);

  // A mouse release on the network grid, with the cell under the mouse (-1, -1 outside the cells);
  // the main window opens the reaction and compound dialogs from the header cells.
  std::function<void(int column, int row)> NetworkGridReleased;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTabWidget* pages_;
  QTableWidget* grid2_;
  QTableWidget* grid4_;
  QTimer* repaintTimer_;
  std::array<std::unique_ptr<ResultChart>, 6> charts_;
  int runChart_ = 0;  // the chart of the solver command in progress (0: none)
};

// Empties every series of a chart, so the next points stay in their order of arrival.
void ClearChartSeries(ResultChart& chart);
