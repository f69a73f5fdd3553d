/*
 * Builds the "Edit and View" window: a tab widget holding the network grid, six chart views each
 * wrapped by a ResultChart, and an options grid. FollowRuns ties a RunSession to the charts. Its
 * start, open, close and finish signals title, empty and flush charts, and a point sink writes
 * each computed point straight into its chart. While a run is open, a timer flushes the
 * auto-repainting charts and stretches its own interval with the number of points they show. Mouse
 * releases on the network grid are passed on later as NetworkGridReleased calls.
 */
#include "app/all_tables_window.h"

#include <QChartView>
#include <algorithm>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/form/run_session.h"
#include "core/store/model_store.h"

namespace {
// How often a running task's new points are drawn.
constexpr int kRunRepaintMs = 150;
// This is the ceiling for the stretched repaint interval, however many points are on screen.
constexpr int kLongestRepaintMs = 2000;

QTableWidget* MakeGrid(const char* name) {
  auto* table = new QTableWidget;
  table->setObjectName(name);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  return table;
}
}  // namespace

TfrmAllTables::TfrmAllTables(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmAllTables");
  setWindowTitle("Edit and View");
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  layout->addWidget(pages_);

  grid2_ = MakeGrid("StringGrid2");
  // The grid is square, for example 102 by 102 when MaxNetworkDim is 100.
  const int size = StoreOptions.MaxNetworkDim + 2;
  grid2_->setColumnCount(size);
  grid2_->setRowCount(size);
  pages_->addTab(grid2_, "Metabolic Network");
  // Mouse events of a table arrive at its viewport, not the table itself, so the filter is
  // installed there.
  grid2_->viewport()->installEventFilter(this);

  struct ChartTab {
    const char* name;
    const char* caption;
  };
  // Tab order; the chart numbers follow the window's own naming.
  const ChartTab tabs[] = {
      {"Chart1", "ODEs"},        {"Chart2", "Explicit Solver"}, {"Chart3", "Implicit Solver"},
      {"Chart5", "Bifurcation"}, {"Chart4", "Fitter"},          {"Chart6", "Experimental Data"}};
  for (const ChartTab& tab : tabs) {
    auto* view = new QChartView;
    view->setObjectName(tab.name);
    // The chart number comes from the digit after "Chart", so "Chart5" gives 5. Storing at number
    // - 1 keeps Chart(n) right even though the tab order puts Chart5 before Chart4.
    const int number = tab.name[5] - '0';
    // Each solver chart draws series 0 and 101 as points. Chart 6 draws 0, 101 to 197 and 199 as
    // points, which is 99 series, leaving 198 for the error bars.
    std::vector<int> pointSeries = {0, 101};
    int count = kSolverChartSeries;
    if (number == 6) {
      count = kExperimentalChartSeries;
      pointSeries.clear();
      pointSeries.push_back(0);
      for (int i = 101; i <= 197; ++i) pointSeries.push_back(i);
      pointSeries.push_back(199);
    }
    charts_[number - 1] = std::make_unique<ResultChart>(view, count, pointSeries);
    pages_->addTab(view, tab.caption);
  }

  grid4_ = MakeGrid("StringGrid4");
  grid4_->setColumnCount(2);
  pages_->addTab(grid4_, "Options");
  pages_->setCurrentIndex(kNetworkTab);

  repaintTimer_ = new QTimer(this);
  repaintTimer_->setInterval(kRunRepaintMs);
  // Only charts with auto-repaint on are flushed. For example, 20,000 shown points give 150 + 200
  // = 350 ms, while 300,000 would give 3,150 ms and are capped at 2,000.
  connect(repaintTimer_, &QTimer::timeout, this, [this] {
    int points = 0;
    for (auto& chart : charts_)
      if (chart->autoRepaint()) {
        chart->flush();
        points += chart->shownPoints();
      }
    // Each repaint redraws the points on screen, a few per pixel column of each curve: many
    // curves repaint less often, so drawing never costs much more than the run itself.
    repaintTimer_->setInterval(std::min(kRunRepaintMs + points / 100, kLongestRepaintMs));
  });
  resize(800, 560);
}

bool TfrmAllTables::eventFilter(QObject* watched, QEvent* event) {
  // Releases are passed on only while the grid is enabled and a handler is set.
  if (watched == grid2_->viewport() && event->type() == QEvent::MouseButtonRelease && grid2_->isEnabled() &&
      NetworkGridReleased) {
    const QModelIndex cell = grid2_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // A release outside any cell reports column and row as -1.
    const int column = cell.isValid() ? cell.column() : -1;
    const int row = cell.isValid() ? cell.row() : -1;
    // The dialogs refill this grid: they open once the grid has finished with the release.
    QMetaObject::invokeMethod(
        this,
        [this, column, row] {
          // The handler is checked again because it can be cleared between posting and running.
          if (NetworkGridReleased) NetworkGridReleased(column, row);
        },
        Qt::QueuedConnection);
  }
  // The event is not consumed, so the grid still processes the release itself.
  return QWidget::eventFilter(watched, event);
}

void TfrmAllTables::ShowTabForPage(int index) {
  // Indexes outside 0 to 7 are ignored.
  if (index >= 0 && index <= kOptionsTab) pages_->setCurrentIndex(index);
}

void TfrmAllTables::StartRunRepaints() {
  // Each run starts at the base interval, undoing any stretch left over from the previous run.
  repaintTimer_->start(kRunRepaintMs);
}

void TfrmAllTables::StopRunRepaints() {
  repaintTimer_->stop();
}

void TfrmAllTables::FlushCharts() {
  for (auto& chart : charts_) chart->flush();
}

void TfrmAllTables::ClearAllCharts() {
  for (auto& chart : charts_) chart->reset();
}

void TfrmAllTables::FollowRuns(RunSession& session) {
  connect(&session, &RunSession::started, this, [this](const RunStart& start) {
    // Chart number 0 marks a command without a chart; runChart_ then keeps its previous value.
    if (start.chart == 0) return;
    runChart_ = start.chart;
    ResultChart& chart = Chart(start.chart);
    chart.setAxisTitles(QString::fromLocal8Bit(start.xTitle), QString::fromLocal8Bit(start.yTitle));
    chart.setAutoRepaint(true);
    if (start.clearChart) ClearChartSeries(chart);
    chart.flush();
  });
  connect(&session, &RunSession::runOpened, this, [this] { StartRunRepaints(); });
  // The chart of the closing run is flushed with auto-repaint on, so its final points appear, and
  // only then is the timer stopped.
  connect(&session, &RunSession::runClosed, this, [this] {
    if (runChart_ != 0) {
      ResultChart& chart = Chart(runChart_);
      chart.setAutoRepaint(true);
      chart.flush();
      runChart_ = 0;
    }
    StopRunRepaints();
  });
  connect(&session, &RunSession::finished, this, [this](const RunEnd& end) {
    // A quick report's points are shown at once on all charts.
    if (end.command == SolverCommandId::QuickReport) FlushCharts();
  });
  // The hot path of a run: every point straight into its chart, no copy, no queue and no signal.
  session.SetPointSink(this, [this](const PlottedPoint& point) {
    // Chart() uses at(), so a chart number outside 1 to 6 throws std::out_of_range.
    ResultChart& chart = Chart(point.chart);
    chart.nameOnFirstPoint(point.series, point.name, point.familyMember);
    // A point that is not drawn still names its series on first arrival.
    if (point.drawn) chart.addPoint(point.series, point.x, point.y, point.colour);
  });
}

void ClearChartSeries(ResultChart& chart) {
  chart.clear();
}
