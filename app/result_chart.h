#pragma once
// One result chart of the "Edit and View" window: a fixed number of series addressed by index,
// each receiving points with a colour. Points are kept here as they arrive and handed to the
// visible chart in batches (flush), so a run of many points repaints a few times a second instead
// of once per point; the data is complete at every moment.
//
// A line series shows at most a few points per pixel column of the plot: beyond that, each run of
// consecutive points in one column is drawn as its first, lowest, highest and last point, which
// keeps the curve's shape on screen while a flush costs the same however long the run already is.
// The full data stays here (copy, the 3D surface commands).
//
// The view zooms by a rubber band and resets with a double click; its context menu copies the
// chart as an image and its data as text.

#include <QPointF>
#include <QtGlobal>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QChart;
class QChartView;
class QImage;
class QObject;
class QValueAxis;
class QXYSeries;
class QWidget;

class ResultChart {
 public:
  // pointSeries: the indexes drawn as points (the others as lines).
  ResultChart(QChartView* view, int seriesCount, std::vector<int> pointSeries);
  ~ResultChart();

  int seriesCount() const { return static_cast<int>(series_.size()); }
  // Adds a point with a colour (0x00BBGGRR); false, and nothing added, for an index beyond the chart.
  bool addPoint(int series, double x, double y, uint32_t colour);
  const std::vector<QPointF>& points(int series) const { return series_.at(series).points; }
  uint32_t colour(int series) const { return series_.at(series).colour; }
  int totalPoints() const;
  // The points the visible series hold together.
  int shownPoints() const;

  // The name of a series in the legend; a series without one stays out of the legend.
  void setSeriesTitle(int series, const QString& title);
  QString seriesTitle(int series) const { return series_.at(series).title; }
  // Names a series after the variable it draws when the series holds no points yet; a member of a
  // family of curves (from 1; below 1 for none) adds its number.
  void nameOnFirstPoint(int series, const char* variable, int familyMember);

  // Empties every series; the points that arrive next stay in their order of arrival.
  void clear();
  // Back to the chart a new model starts with: empty, no names in the legend, the axes untitled and
  // at the range they had at creation.
  void reset();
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

  // While zoomed, new points leave the axes where the user put them.
  bool zoomed() const { return zoomed_; }
  // Back to axes fitted to all points.
  void resetZoom();
  // Every series holding points as tab-separated columns under a header naming the variables.
  QString dataText() const;
  QImage image() const;
  // The context menu's actions.
  QAction* copyImageAction() const { return copyImage_; }
  QAction* copyDataAction() const { return copyData_; }

 private:
  // A run of consecutive points in one pixel column, by their indexes in the series' data.
  struct Run {
    long long column = 0;
    size_t first = 0, low = 0, high = 0, last = 0;
    bool open = false;
  };
  // Consecutive points of a line series within one bucket of X values. The buckets have a width
  // of a power of two fixed in data space, a small part of a column, so they outlive the axis: when
  // it grows, pairs of buckets merge, and the columns are laid out again from these stretches
  // instead of from every point. A stretch that fits in one column joins that column's run whole.
  struct Stretch {
    double bucket = 0;  // NaN: one point that is not finite
    double minX = 0, maxX = 0;
    size_t first = 0, low = 0, high = 0, last = 0;
  };
  struct Series {
    std::vector<QPointF> points;
    std::vector<Stretch> stretches;
    size_t stretched = 0;          // points that went into stretches
    std::vector<QPointF> reduced;  // the closed runs
    Run run;                       // the run still growing
    size_t taken = 0;              // stretches that went into reduced and run; the last one still grows
    size_t shown = 0;              // points the visible series held after the last flush
    bool shownStale = true;
    uint32_t colour = 0;
    bool colourShown = false;
    bool asPoints = false;
    QString title;
    bool titleShown = true;
    QXYSeries* item = nullptr;
  };
  void reduce(Series& s);
  void gather(Series& s);
  // Lays one stretch, or one point, into the columns' runs: a run that ends goes to `out`.
  void feed(const Series& s, const Stretch& stretch, std::vector<QPointF>& out, Run& run) const;
  void feedPoint(const Series& s, size_t i, std::vector<QPointF>& out, Run& run) const;
  void closeRun(const Series& s, Run& run, std::vector<QPointF>& out) const;
  long long columnOf(double x) const;
  // Fits the buckets to the columns: pairs merge when the columns widened, and the stretches are
  // gathered again from the points only when the columns became narrower than the buckets allow.
  void fitBuckets();
  // Restarts the reduction of every series when the columns no longer match the plot.
  bool updateColumns();
  void showSeries(Series& s);
  void showAll();
  void updateLegend();
  // Fits the axes to the points unless zoomed, and lays the chart out at once when they moved or
  // `moved` says something else moved the plot area.
  void layOut(bool moved);
  void setRange(QValueAxis* axis, double low, double high);
  void axisMoved(QValueAxis* axis);

  QChartView* view_;
  QChart* chart_;
  QValueAxis* axisX_;
  QValueAxis* axisY_;
  std::vector<Series> series_;
  std::unique_ptr<QObject> events_;  // owns the view's connections and event filter
  QAction* copyImage_ = nullptr;
  QAction* copyData_ = nullptr;
  bool autoRepaint_ = true;
  bool dirty_ = false;
  bool haveRange_ = false;
  bool zoomed_ = false;
  bool settingRange_ = false;
  bool flushing_ = false;
  qsizetype legendMarkers_ = 0;
  double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  double initialMinX_ = 0, initialMaxX_ = 0, initialMinY_ = 0, initialMaxY_ = 0;
  // The pixel columns the line series are reduced to: the X axis range split into `columns_`.
  double columnsFrom_ = 0, columnsTo_ = 0;
  long long columns_ = 0;
  double bucketWidth_ = 0;  // 0: every X value in one bucket
};

// The chart colour of series number k: k = 1..30 cycle through ten colours, everything else is black.
uint32_t SeriesColour(int k);
