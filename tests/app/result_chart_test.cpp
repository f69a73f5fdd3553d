// The charts of the Edit and View window as a user sees them after a run from the main window: a
// legend naming the plotted variables, ticks on round numbers, zoom by a rubber band and reset by a
// double click, the context menu's copies of the image and of the data, and a long curve whose
// lowest and highest value in every pixel column stay on screen however few points are drawn.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QTest>
#include <QValueAxis>
#include <QXYSeries>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "app/all_tables_window.h"
#include "app/form/form_controls.h"
#include "app/form/run_session.h"
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "core/store/model_settings.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

class ResultChartTest : public MainWindowFixture<> {
 protected:
  // Opens a copy of an example and shows Edit and View beside the main window on the ODE page.
  TfrmMain& openExample(const std::string& name) {
    const std::string path = folder + "/" + name;
    testenv::WriteFile(path, testenv::ReadFile(testenv::ProgramHome() + "/Examples/" + name));
    EXPECT_TRUE(program.Start({}));
    TfrmMain& w = *program.MainWindow();
    QApplication::processEvents();
    dialogs.fileAnswers.push_back(path);
    w.findChild<QAction*>("Open1")->trigger();
    w.findChild<QAbstractButton*>("SpeedButton9")->click();
    w.View().setActivePage(kPageOde);
    QApplication::processEvents();
    return w;
  }
  void solve(TfrmMain& w) {
    w.findChild<QAbstractButton*>("BitBtn19")->click();
    // Let the plot settle into its final layout, as it does on screen.
    QApplication::processEvents();
    QApplication::processEvents();
  }
  ResultChart& chart() { return program.Windows().allTables->Chart(1); }
  QValueAxis* axis(Qt::Orientation o) {
    return static_cast<QValueAxis*>(chart().view()->chart()->axes(o).first());
  }
};

bool IsRoundStep(double step) {
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
  for (double nice : {1.0, 2.0, 5.0, 10.0})
    if (std::abs(mantissa - nice) < 1e-9) return true;
  return false;
}

// For every pixel column of the plot: the lowest and highest Y of the points in it.
std::map<long long, std::pair<double, double>> ColumnExtremes(const QList<QPointF>& points, double from,
                                                              double to, long long pixels) {
  std::map<long long, std::pair<double, double>> columns;
  for (const QPointF& p : points) {
    if (p.x() < from || p.x() >= to) continue;
    const long long c = static_cast<long long>(std::floor((p.x() - from) / (to - from) * pixels));
    auto [it, added] = columns.try_emplace(c, p.y(), p.y());
    if (!added) {
      it->second.first = std::min(it->second.first, p.y());
      it->second.second = std::max(it->second.second, p.y());
    }
  }
  return columns;
}

TEST_F(ResultChartTest, LegendRoundTicksAndTheContextMenusCopies) {
  TfrmMain& w = openExample("enzyme.vmr");
  // The substrate on the page, the product as output variable 1.
  w.View().setText("Edit21", "S");
  w.View().setText("Edit19", "P");
  w.View().setChecked("CheckBox30", true);
  solve(w);
  ASSERT_GT(chart().points(1).size(), 10u);
  ASSERT_EQ(chart().points(2).size(), chart().points(1).size());

  // The legend names the two curves and nothing else.
  QLegend* legend = chart().view()->chart()->legend();
  EXPECT_TRUE(legend->isVisible());
  std::vector<std::string> names;
  for (QLegendMarker* marker : legend->markers())
    if (marker->isVisible()) names.push_back(marker->label().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"S", "P"}));

  // Both axes: ticks every 1, 2 or 5 times a power of ten, on its multiples, over all points.
  for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
    QValueAxis* a = axis(o);
    EXPECT_EQ(a->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(a->tickAnchor(), 0.0);
    EXPECT_TRUE(IsRoundStep(a->tickInterval())) << a->tickInterval();
    EXPECT_LE((a->max() - a->min()) / a->tickInterval(), 12) << o;
    for (int series : {1, 2})
      for (const QPointF& p : chart().points(series)) {
        const double v = o == Qt::Horizontal ? p.x() : p.y();
        ASSERT_GE(v, a->min());
        ASSERT_LE(v, a->max());
      }
  }

  // "Copy data": a header naming the variables, then one row per point with the shared time.
  QList<QAction*> menu = chart().view()->actions();
  ASSERT_EQ(menu.size(), 2);
  EXPECT_EQ(chart().view()->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_EQ(menu[0]->text(), "Copy image");
  EXPECT_EQ(menu[1]->text(), "Copy data");
  QApplication::clipboard()->clear();
  menu[1]->trigger();
  const QStringList rows = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), static_cast<qsizetype>(chart().points(1).size()) + 1);
  EXPECT_EQ(rows[0], QString::fromLocal8Bit(PlotSettings[kPlotOde].XTitle) + "\tS\tP");
  for (size_t i = 0; i < chart().points(1).size(); ++i) {
    const QStringList cells = rows[static_cast<qsizetype>(i) + 1].split('\t');
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0].toDouble(), chart().points(1)[i].x());
    EXPECT_EQ(cells[1].toDouble(), chart().points(1)[i].y());
    EXPECT_EQ(cells[2].toDouble(), chart().points(2)[i].y());
  }

  // "Copy image": the chart as it is shown.
  menu[0]->trigger();
  const QImage image = QApplication::clipboard()->image();
  EXPECT_EQ(image.size(), chart().view()->size() * chart().view()->devicePixelRatio());
}

TEST_F(ResultChartTest, RubberBandZoomsAndADoubleClickResets) {
  TfrmMain& w = openExample("enzyme.vmr");
  solve(w);
  QValueAxis* x = axis(Qt::Horizontal);
  QValueAxis* y = axis(Qt::Vertical);
  const double fullX[] = {x->min(), x->max()}, fullY[] = {y->min(), y->max()};
  QWidget* viewport = chart().view()->viewport();
  EXPECT_TRUE(chart().view()->toolTip().contains("double-click")) << chart().view()->toolTip().toStdString();

  // Drag over the middle of the plot.
  const QRectF plot = chart().view()->chart()->plotArea();
  const QPoint from =
      chart().view()->mapFromScene(plot.topLeft() + QPointF(plot.width() * 0.25, plot.height() * 0.25));
  const QPoint to =
      chart().view()->mapFromScene(plot.topLeft() + QPointF(plot.width() * 0.5, plot.height() * 0.75));
  QTest::mousePress(viewport, Qt::LeftButton, {}, from);
  QTest::mouseMove(viewport, to);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
  QApplication::processEvents();
  EXPECT_TRUE(chart().zoomed());
  EXPECT_GT(x->min(), fullX[0]);
  EXPECT_LT(x->max(), fullX[1]);
  EXPECT_LT(x->max() - x->min(), (fullX[1] - fullX[0]) * 0.5);
  EXPECT_TRUE(IsRoundStep(x->tickInterval()));
  EXPECT_LT(x->tickInterval(), x->max() - x->min());

  // The right button opens the menu and leaves the zoom as it is.
  QTest::mouseClick(viewport, Qt::RightButton, {}, to);
  EXPECT_TRUE(chart().zoomed());
  const double zoomedSpan = x->max() - x->min();
  EXPECT_LT(zoomedSpan, (fullX[1] - fullX[0]) * 0.5);

  QTest::mouseDClick(viewport, Qt::LeftButton, {}, from);
  QApplication::processEvents();
  EXPECT_FALSE(chart().zoomed());
  EXPECT_EQ(x->min(), fullX[0]);
  EXPECT_EQ(x->max(), fullX[1]);
  EXPECT_EQ(y->min(), fullY[0]);
  EXPECT_EQ(y->max(), fullY[1]);

  // A new run fits the axes again even when the last one was left zoomed.
  QTest::mousePress(viewport, Qt::LeftButton, {}, from);
  QTest::mouseMove(viewport, to);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
  ASSERT_TRUE(chart().zoomed());
  solve(w);
  EXPECT_FALSE(chart().zoomed());
  EXPECT_EQ(x->min(), fullX[0]);
  EXPECT_EQ(x->max(), fullX[1]);
}

TEST_F(ResultChartTest, ALongCurveKeepsItsShapeInEveryPixelColumn) {
  TfrmMain& w = openExample("brusselator.vmr");
  w.View().setText("Edit37777", "1000");  // about 30,000 points of an oscillation
  solve(w);
  const std::vector<QPointF>& all = chart().points(1);
  ASSERT_GT(all.size(), 20000u);
  QXYSeries* shown = chart().shownSeries(1);
  ASSERT_NE(shown, nullptr);
  QValueAxis* x = axis(Qt::Horizontal);
  const QList<QPointF> full(all.begin(), all.end());

  // The whole curve, then a zoomed part of it: the shown points are far fewer than the points,
  // and each pixel column keeps its lowest and highest value.
  QChart* plot = chart().view()->chart();
  const double spans[][2] = {{x->min(), x->max()}, {100, 130}};
  for (const auto& span : spans) {
    if (span[0] != x->min()) {
      const QPointF left = plot->mapToPosition(QPointF(span[0], axis(Qt::Vertical)->max()), shown);
      const QPointF right = plot->mapToPosition(QPointF(span[1], axis(Qt::Vertical)->min()), shown);
      plot->zoomIn(QRectF(left, right));
      ASSERT_TRUE(chart().zoomed());
    }
    QApplication::processEvents();
    const long long pixels = std::llround(chart().view()->chart()->plotArea().width());
    ASSERT_GT(pixels, 100);
    const QList<QPointF> drawn = shown->points();
    EXPECT_LT(drawn.size(), static_cast<qsizetype>(all.size()) / 2) << span[0];
    const auto expected = ColumnExtremes(full, x->min(), x->max(), pixels);
    const auto got = ColumnExtremes(drawn, x->min(), x->max(), pixels);
    ASSERT_EQ(got.size(), expected.size()) << span[0];
    for (const auto& [column, extremes] : expected) {
      ASSERT_EQ(got.at(column).first, extremes.first) << "column " << column << " from " << span[0];
      ASSERT_EQ(got.at(column).second, extremes.second) << "column " << column << " from " << span[0];
    }
  }
  // The data behind the curve is all there.
  EXPECT_EQ(static_cast<int>(all.size()), chart().totalPoints());
}

// The curve drawn while a run goes on, at repaints between which the X axis grew: at each, every
// pixel column shows the lowest and highest value of the points computed so far.
TEST_F(ResultChartTest, TheCurveKeepsItsShapeWhileTheAxisGrowsDuringARun) {
  TfrmMain& w = openExample("brusselator.vmr");
  w.View().setText("Edit37777", "1000");
  QObject repaints;
  int checked = 0, points = 0;
  std::vector<double> axisEnds;
  QObject::connect(
      &w.Session(), &RunSession::pointComputed, &repaints,
      [&](const PlottedPoint& point) {
        if (point.chart != 1 || point.series != 1 || ++points % 2500 != 0) return;
        chart().flush();
        const std::vector<QPointF>& all = chart().points(1);
        QXYSeries* shown = chart().shownSeries(1);
        ASSERT_NE(shown, nullptr);
        const QList<QPointF> drawn = shown->points();
        if (drawn.size() >= static_cast<qsizetype>(all.size())) return;
        QValueAxis* x = axis(Qt::Horizontal);
        const long long pixels = std::llround(chart().view()->chart()->plotArea().width());
        const auto expected =
            ColumnExtremes(QList<QPointF>(all.begin(), all.end()), x->min(), x->max(), pixels);
        const auto got = ColumnExtremes(drawn, x->min(), x->max(), pixels);
        ASSERT_EQ(got.size(), expected.size()) << "after " << all.size() << " points";
        for (const auto& [column, extremes] : expected) {
          ASSERT_EQ(got.at(column), extremes) << "column " << column << " after " << all.size() << " points";
        }
        ++checked;
        if (axisEnds.empty() || axisEnds.back() != x->max()) axisEnds.push_back(x->max());
      },
      Qt::DirectConnection);
  solve(w);
  EXPECT_GT(chart().totalPoints(), 20000);
  EXPECT_GE(checked, 5);
  EXPECT_GE(axisEnds.size(), 3u) << "the X axis did not grow between repaints";
}

// A run longer than the chart's storage steps (a thousand points, then about a million): every
// point stays in its place as the storage grows, and the curve shows the last one and the lowest
// and highest value of every pixel column.
TEST(ResultChartStorage, EveryPointSurvivesTheStorageSteps) {
  QChartView view;
  view.resize(640, 400);
  ResultChart chart(&view, 2, {0});
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  auto y = [](size_t i) { return std::sin(static_cast<double>(i) * 0.001) + static_cast<double>(i % 7); };
  constexpr size_t kPoints = 1200000;
  for (size_t i = 0; i < kPoints; ++i) ASSERT_TRUE(chart.addPoint(1, static_cast<double>(i), y(i), 0xFF));
  chart.flush();
  QApplication::processEvents();
  const std::vector<QPointF>& all = chart.points(1);
  ASSERT_EQ(all.size(), kPoints);
  size_t wrong = 0;
  for (size_t i = 0; i < kPoints; ++i)
    if (all[i] != QPointF(static_cast<double>(i), y(i))) ++wrong;
  EXPECT_EQ(wrong, 0u);
  QXYSeries* shown = chart.shownSeries(1);
  ASSERT_NE(shown, nullptr);
  const QList<QPointF> drawn = shown->points();
  ASSERT_FALSE(drawn.isEmpty());
  EXPECT_EQ(drawn.back(), all.back());
  auto* x = static_cast<QValueAxis*>(view.chart()->axes(Qt::Horizontal).first());
  const long long pixels = std::llround(view.chart()->plotArea().width());
  const auto expected = ColumnExtremes(QList<QPointF>(all.begin(), all.end()), x->min(), x->max(), pixels);
  EXPECT_EQ(ColumnExtremes(drawn, x->min(), x->max(), pixels), expected);
}

}  // namespace
