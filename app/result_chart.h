#pragma once
// One result chart of the "Edit and View" window: a fixed number of series addressed by index,
// each receiving points with a colour. Points are kept here as they arrive and handed to the
// visible chart in batches (flush), so a run of many points repaints a few times a second instead
// of once per point; the data is complete at every moment.

#include <QPointF>
#include <QString>

#include <cstdint>
#include <vector>

class QChart;
class QChartView;
class QValueAxis;
class QXYSeries;
class QWidget;

class ResultChart {
 public:
  // pointSeries: the indexes drawn as points (the others as lines).
  ResultChart(QChartView* view, int seriesCount, std::vector<int> pointSeries);

  int seriesCount() const { return static_cast<int>(series_.size()); }
  // Adds a point with a colour (0x00BBGGRR); false, and nothing added, for an index beyond the chart.
  bool addPoint(int series, double x, double y, uint32_t colour);
  const std::vector<QPointF>& points(int series) const { return series_.at(series).points; }
  uint32_t colour(int series) const { return series_.at(series).colour; }
  int totalPoints() const;

  // Empties every series; the points that arrive next stay in their order of arrival.
  void clear();
  // Hands the points that arrived since the last flush to the visible chart and fits the axes.
  void flush();
  // While off, points are only collected; flush draws them.
  void setAutoRepaint(bool on) { autoRepaint_ = on; }
  bool autoRepaint() const { return autoRepaint_; }
  bool dirty() const { return dirty_; }

  void setAxisTitles(const QString& x, const QString& y);
  QString xTitle() const;
  QString yTitle() const;
  QChartView* view() const { return view_; }
  // The visible series of an index (null until it first held points).
  QXYSeries* shownSeries(int series) const { return series_.at(series).item; }

 private:
  struct Series {
    std::vector<QPointF> points;
    size_t shown = 0;
    uint32_t colour = 0;
    bool colourShown = false;
    bool asPoints = false;
    QXYSeries* item = nullptr;
  };
  QChartView* view_;
  QChart* chart_;
  QValueAxis* axisX_;
  QValueAxis* axisY_;
  std::vector<Series> series_;
  bool autoRepaint_ = true;
  bool dirty_ = false;
  bool haveRange_ = false;
  double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
};
