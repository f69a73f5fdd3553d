#include "app/result_chart.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QEvent>
#include <QGraphicsLayout>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QList>
#include <QLocale>
#include <QMouseEvent>
#include <QPen>
#include <QPixmap>
#include <QRubberBand>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
// Linux's number for a synchronous collapse into a large page; older C libraries do not name it and
// older kernels refuse it, which changes nothing.
#if !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25
#endif
#endif

namespace {
QColor FromTColor(uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// The step of 1, 2 or 5 times a power of ten that splits `span` into about `parts` parts.
double NiceStep(double span, int parts) {
  const double raw = span / parts;
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / power;
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
}

// Axis bounds on round numbers around [low, high]; a flat curve still gets an axis of some length.
void NiceBounds(double low, double high, double* from, double* to) {
  if (!(high > low)) {
    const double pad = std::abs(low) > 0 ? std::abs(low) * 0.05 : 1;
    low -= pad;
    high += pad;
  }
  const double step = NiceStep(high - low, 10);
  *from = std::floor(low / step) * step;
  *to = std::ceil(high / step) * step;
  if (!(*to > *from)) {
    *from = low;
    *to = high;
  }
}

// Tick marks on the multiples of a round step, labelled with as many decimals as the step needs.
void RoundTicks(QValueAxis* axis, double from, double to) {
  if (!(to > from) || !std::isfinite(to - from)) return;
  const double step = NiceStep(to - from, 6);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  axis->setTickInterval(step);
  const double largest = std::max(std::abs(from), std::abs(to));
  if (step >= 1e-5 && largest < 1e7) {
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    axis->setLabelFormat(QString("%.%1f").arg(decimals));
  } else {
    axis->setLabelFormat("%g");
  }
}

QString Number(double v) {
  return QLocale::c().toString(v, 'g', QLocale::FloatingPointShortest);
}

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// Asks for large pages under a series' data: a long run fills its fresh memory page by page, and a
// fault per small page costs more than the points it makes room for. A block that starts just past
// a large page's edge (behind the allocator's own few bytes) gets that page too, so a short run's
// points sit in one large page rather than in hundreds of small ones. Where the system does not
// offer them nothing changes.
void PreferLargePages(const void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kAllocatorHeader = 64;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t from = start & ~(kLargePage - 1);
  const bool headerPage = start - from <= kAllocatorHeader;
  if (!headerPage) from += kLargePage;
  const std::uintptr_t to = (start + bytes) & ~(kLargePage - 1);
  if (to <= from) return;
  madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  // The allocator wrote its header into the first page already, which left that large page to small
  // ones: it is made one large page now, while it holds only the header.
  if (headerPage) madvise(reinterpret_cast<void*>(from), kLargePage, MADV_COLLAPSE);
#else
  (void)data;
  (void)bytes;
#endif
}

// The first capacity of a series, for the many series of a few points; it grows fourfold up to
// the small capacity, so that a series of a few thousand points (a member of a family of curves)
// does not hold a large page.
constexpr size_t kFirstPointCapacity = 1024;
constexpr size_t kSmallPointCapacity = 16384;
// The step beyond: about a million points. Pages not yet touched cost nothing, so a run of up to
// that length fills one block and never copies its points into fresh memory again (a copy touches
// every page again, and a page touched for the first time is the dearest part of storing a point).
constexpr size_t kLargePointCapacity = size_t{1} << 20;

// A capacity of at least `points` whose block, with the allocator's header, is a whole number of
// large pages: the system hands such a block out on a large page's edge.
size_t LargePageCapacity(size_t points) {
  constexpr size_t kHeader = 32;
  const size_t pages = (points * sizeof(QPointF) + kHeader + kLargePage - 1) / kLargePage;
  return (pages * kLargePage - kHeader) / sizeof(QPointF);
}

// Below this many points a line series shows every point; the reduction pays off only beyond.
constexpr size_t kPointsPerColumn = 4;
// The fewest columns a line series is reduced to, whatever the plot's width.
constexpr long long kFewestColumns = 256;

// A double click resets the zoom; a click without a drag zooms nothing; the right button opens the
// context menu and never zooms out.
class ViewEvents : public QObject {
 public:
  explicit ViewEvents(ResultChart* chart) : chart_(chart) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
      chart_->resetZoom();
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
      pressedAt_ = mouse->position().toPoint();
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
        (mouse->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
      if (auto* band = chart_->view()->findChild<QRubberBand*>()) band->hide();
      return true;
    }
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
      return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  ResultChart* chart_;
  QPoint pressedAt_;
};
}  // namespace

ResultChart::ResultChart(QChartView* view, int seriesCount, std::vector<int> pointSeries)
    : view_(view), chart_(new QChart), axisX_(new QValueAxis), axisY_(new QValueAxis), series_(seriesCount) {
  for (int index : pointSeries)
    if (index >= 0 && index < seriesCount) series_[index].asPoints = true;
  chart_->setAnimationOptions(QChart::NoAnimation);
  chart_->legend()->setAlignment(Qt::AlignBottom);
  chart_->legend()->hide();
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  setAxisTitles("Undefined", "Undefined");
  initialMinX_ = axisX_->min();
  initialMaxX_ = axisX_->max();
  initialMinY_ = axisY_->min();
  initialMaxY_ = axisY_->max();
  view_->setChart(chart_);
  view_->setRubberBand(QChartView::RectangleRubberBand);
  view_->setToolTip("Drag a rectangle to zoom in; double-click to reset the zoom");

  events_ = std::make_unique<ViewEvents>(this);
  view_->viewport()->installEventFilter(events_.get());
  for (QValueAxis* axis : {axisX_, axisY_})
    QObject::connect(axis, &QValueAxis::rangeChanged, events_.get(), [this, axis] { axisMoved(axis); });
  // The plot's width decides the columns; it settles only after the axes' labels are laid out.
  QObject::connect(chart_, &QChart::plotAreaChanged, events_.get(), [this] {
    if (updateColumns() && !flushing_) showAll();
  });

  copyImage_ = new QAction("Copy image", view_);
  copyImage_->setObjectName("CopyImage");
  QObject::connect(copyImage_, &QAction::triggered, events_.get(),
                   [this] { QApplication::clipboard()->setImage(image()); });
  copyData_ = new QAction("Copy data", view_);
  copyData_->setObjectName("CopyData");
  QObject::connect(copyData_, &QAction::triggered, events_.get(),
                   [this] { QApplication::clipboard()->setText(dataText()); });
  view_->addAction(copyImage_);
  view_->addAction(copyData_);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

ResultChart::~ResultChart() = default;

bool ResultChart::addPoint(int index, double x, double y, uint32_t colour) {
  if (index < 0 || index >= seriesCount()) return false;
  Series& s = series_[index];
  // Growing in large steps copies few points into fresh memory, and pages of the capacity not yet
  // used cost nothing. The large pages are asked for before the copy touches any.
  if (s.points.size() == s.points.capacity()) {
    const size_t capacity = s.points.capacity();
    std::vector<QPointF> grown;
    grown.reserve(capacity < kFirstPointCapacity   ? kFirstPointCapacity
                  : capacity < kSmallPointCapacity ? capacity * 4
                  : capacity < kLargePointCapacity ? LargePageCapacity(kLargePointCapacity)
                                                   : LargePageCapacity(capacity * 4));
    PreferLargePages(grown.data(), grown.capacity() * sizeof(QPointF));
    grown.insert(grown.end(), s.points.begin(), s.points.end());
    s.points.swap(grown);
  }
  s.points.emplace_back(x, y);
  if (s.colour != colour) s.colourShown = false;
  s.colour = colour;
  dirty_ = true;
  if (std::isfinite(x) && std::isfinite(y)) {
    if (!haveRange_) {
      minX_ = maxX_ = x;
      minY_ = maxY_ = y;
      haveRange_ = true;
    } else {
      minX_ = std::min(minX_, x);
      maxX_ = std::max(maxX_, x);
      minY_ = std::min(minY_, y);
      maxY_ = std::max(maxY_, y);
    }
  }
  return true;
}

int ResultChart::totalPoints() const {
  int total = 0;
  for (const Series& s : series_) total += static_cast<int>(s.points.size());
  return total;
}

int ResultChart::shownPoints() const {
  int total = 0;
  for (const Series& s : series_) total += s.item ? static_cast<int>(s.item->count()) : 0;
  return total;
}

void ResultChart::setSeriesTitle(int index, const QString& title) {
  if (index < 0 || index >= seriesCount()) return;
  Series& s = series_[index];
  if (s.title == title) return;
  s.title = title;
  s.titleShown = false;
  dirty_ = true;
}

void ResultChart::nameOnFirstPoint(int index, const char* variable, int familyMember) {
  if (index < 0 || index >= seriesCount() || !series_[index].points.empty()) return;
  QString title = QString::fromLocal8Bit(variable);
  if (familyMember >= 1) title += QString(" (%1)").arg(familyMember);
  setSeriesTitle(index, title);
}

void ResultChart::clear() {
  // The series keep their memory: the next run, mostly the same model run again, fills it without
  // growing and without faulting fresh pages in. A new model (reset) gives it back.
  for (Series& s : series_) {
    s.points.clear();
    s.stretches.clear();
    s.stretched = 0;
    s.reduced.clear();
    s.run = Run();
    s.taken = 0;
    s.shown = 0;
    if (s.item) s.item->clear();
  }
  haveRange_ = false;
  if (zoomed_) {
    settingRange_ = true;
    chart_->zoomReset();
    settingRange_ = false;
    zoomed_ = false;
  }
  dirty_ = true;
}

void ResultChart::reset() {
  clear();
  for (Series& s : series_) {
    s.points.shrink_to_fit();
    s.stretches.shrink_to_fit();
    s.reduced.shrink_to_fit();
  }
  for (int index = 0; index < seriesCount(); ++index) setSeriesTitle(index, QString());
  setAxisTitles("Undefined", "Undefined");
  setRange(axisX_, initialMinX_, initialMaxX_);
  setRange(axisY_, initialMinY_, initialMaxY_);
  flush();
}

void ResultChart::closeRun(const Series& s, Run& run, std::vector<QPointF>& out) const {
  if (!run.open) return;
  size_t order[4] = {run.first, run.low, run.high, run.last};
  std::sort(order, order + 4);
  for (int i = 0; i < 4; ++i)
    if (i == 0 || order[i] != order[i - 1]) out.push_back(s.points[order[i]]);
  run.open = false;
}

long long ResultChart::columnOf(double x) const {
  // Points off the axis to either side share one column there: they are clipped anyway, and
  // their last point still carries the line back into the plot.
  const double at =
      std::floor((x - columnsFrom_) / (columnsTo_ - columnsFrom_) * static_cast<double>(columns_));
  return at < 0 ? -1 : at >= static_cast<double>(columns_) ? columns_ : static_cast<long long>(at);
}

void ResultChart::feedPoint(const Series& s, size_t i, std::vector<QPointF>& out, Run& run) const {
  const QPointF& p = s.points[i];
  if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
    closeRun(s, run, out);
    out.push_back(p);
    return;
  }
  const long long column = columnOf(p.x());
  if (run.open && run.column == column) {
    if (p.y() < s.points[run.low].y()) run.low = i;
    if (p.y() > s.points[run.high].y()) run.high = i;
    run.last = i;
  } else {
    closeRun(s, run, out);
    run = {column, i, i, i, i, true};
  }
}

void ResultChart::feed(const Series& s, const Stretch& stretch, std::vector<QPointF>& out, Run& run) const {
  if (std::isnan(stretch.bucket)) {
    feedPoint(s, stretch.first, out, run);
    return;
  }
  // The column of a point never decreases with its X, so a stretch whose ends share a column lies
  // in it whole. One cut by a column's edge is laid out point by point.
  const long long column = columnOf(stretch.minX);
  if (column != columnOf(stretch.maxX)) {
    for (size_t i = stretch.first; i <= stretch.last; ++i) feedPoint(s, i, out, run);
    return;
  }
  // Strictly lower or higher: the earliest of equal extremes stays, as point by point.
  if (run.open && run.column == column) {
    if (s.points[stretch.low].y() < s.points[run.low].y()) run.low = stretch.low;
    if (s.points[stretch.high].y() > s.points[run.high].y()) run.high = stretch.high;
    run.last = stretch.last;
  } else {
    closeRun(s, run, out);
    run = {column, stretch.first, stretch.low, stretch.high, stretch.last, true};
  }
}

void ResultChart::gather(Series& s) {
  // Room for the new stretches at once, at most one per bucket of the axis: growing step by step
  // would copy them into fresh memory again and again.
  const size_t adding = s.points.size() - s.stretched;
  if (bucketWidth_ > 0 && adding > 0) {
    const double buckets = (columnsTo_ - columnsFrom_) / bucketWidth_ + 2;
    const size_t room = buckets < static_cast<double>(adding) ? static_cast<size_t>(buckets) : adding;
    if (s.stretches.capacity() < s.stretches.size() + room) s.stretches.reserve(s.stretches.size() + room);
  }
  const QPointF* points = s.points.data();
  const size_t end = s.points.size();
  // With a width of a power of two in the range of normal numbers, a point lies in bucket b exactly
  // when b * width <= x < (b + 1) * width: the points after a stretch's first are tested against
  // those bounds, without a division per point.
  const bool bounded = bucketWidth_ > 0x1p-900 && bucketWidth_ < 0x1p900;
  size_t i = s.stretched;
  while (i < end) {
    const QPointF& p = points[i];
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
      s.stretches.push_back({std::nan(""), p.x(), p.x(), i, i, i, i});
      ++i;
      continue;
    }
    const double bucket = bucketWidth_ > 0 ? std::floor(p.x() / bucketWidth_) : 0;
    if (!s.stretches.empty() && s.stretches.back().bucket == bucket) {
      Stretch& t = s.stretches.back();
      if (p.y() < points[t.low].y()) t.low = i;
      if (p.y() > points[t.high].y()) t.high = i;
      t.minX = std::min(t.minX, p.x());
      t.maxX = std::max(t.maxX, p.x());
      t.last = i;
    } else {
      s.stretches.push_back({bucket, p.x(), p.x(), i, i, i, i});
    }
    ++i;
    double from = -HUGE_VAL, to = HUGE_VAL;
    if (bucketWidth_ > 0) {
      if (!bounded || !(std::abs(bucket) < 0x1p52)) continue;
      from = bucket * bucketWidth_;
      to = (bucket + 1) * bucketWidth_;
    }
    Stretch& t = s.stretches.back();
    size_t low = t.low, high = t.high;
    double lowY = points[low].y(), highY = points[high].y(), minX = t.minX, maxX = t.maxX;
    for (; i < end; ++i) {
      const double x = points[i].x(), y = points[i].y();
      if (!std::isfinite(x) || !std::isfinite(y) || !(x >= from && x < to)) break;
      // Strictly lower or higher: the earliest of equal extremes stays.
      if (y < lowY) {
        lowY = y;
        low = i;
      }
      if (y > highY) {
        highY = y;
        high = i;
      }
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
    t.low = low;
    t.high = high;
    t.minX = minX;
    t.maxX = maxX;
    t.last = i - 1;
  }
  s.stretched = end;
}

void ResultChart::reduce(Series& s) {
  if (columns_ <= 0) return;
  gather(s);
  // The last stretch may still grow: it is laid out afresh at each showing (showSeries).
  while (s.taken + 1 < s.stretches.size()) feed(s, s.stretches[s.taken++], s.reduced, s.run);
}

void ResultChart::fitBuckets() {
  // Between a sixteenth and a thirty-second of a column: few stretches are cut by a column's edge.
  constexpr double kBucketsPerColumn = 16;
  const double column = (columnsTo_ - columnsFrom_) / static_cast<double>(columns_);
  double width = std::exp2(std::floor(std::log2(column / kBucketsPerColumn)));
  if (!(width > 0) || !std::isfinite(width) || !std::isfinite(columnsFrom_) || !std::isfinite(columnsTo_))
    width = 0;
  if (bucketWidth_ > 0 && width > bucketWidth_) {
    // Wider columns: each bucket merges with its neighbour until they fit again.
    while (bucketWidth_ < width) {
      bucketWidth_ *= 2;
      for (Series& s : series_) {
        size_t kept = 0;
        for (size_t i = 0; i < s.stretches.size(); ++i) {
          Stretch t = s.stretches[i];
          if (!std::isnan(t.bucket)) t.bucket = std::floor(t.bucket / 2);
          if (kept > 0 && s.stretches[kept - 1].bucket == t.bucket) {
            Stretch& into = s.stretches[kept - 1];
            if (s.points[t.low].y() < s.points[into.low].y()) into.low = t.low;
            if (s.points[t.high].y() > s.points[into.high].y()) into.high = t.high;
            into.minX = std::min(into.minX, t.minX);
            into.maxX = std::max(into.maxX, t.maxX);
            into.last = t.last;
          } else {
            s.stretches[kept++] = t;
          }
        }
        s.stretches.resize(kept);
      }
    }
    return;
  }
  if (bucketWidth_ > 0 && width > 0 && bucketWidth_ <= 2 * width) return;
  if (bucketWidth_ == width) return;
  // Narrower columns (a zoom, a new run's first axis): the buckets are too coarse, gather again.
  bucketWidth_ = width;
  for (Series& s : series_) {
    s.stretches.clear();
    s.stretched = 0;
  }
}

bool ResultChart::updateColumns() {
  const long long pixels = std::max<long long>(1, std::llround(chart_->plotArea().width()));
  // Whole multiples of the pixel width, so each pixel column is made of whole reduction columns.
  const long long columns = pixels * ((kFewestColumns + pixels - 1) / pixels);
  const double from = axisX_->min(), to = axisX_->max();
  if (columns == columns_ && from == columnsFrom_ && to == columnsTo_) return false;
  columns_ = columns;
  columnsFrom_ = from;
  columnsTo_ = to;
  fitBuckets();
  for (Series& s : series_) {
    if (s.asPoints || s.points.empty()) continue;
    s.reduced.clear();
    s.run = Run();
    s.taken = 0;
    s.shownStale = true;
  }
  return true;
}

void ResultChart::showSeries(Series& s) {
  if (!s.item) return;
  if (!s.asPoints) reduce(s);
  if (!s.shownStale && s.shown == s.points.size()) return;
  QList<QPointF> list;
  if (s.asPoints || columns_ <= 0 || s.points.size() <= kPointsPerColumn * static_cast<size_t>(columns_)) {
    list = QList<QPointF>(s.points.begin(), s.points.end());
  } else {
    list.reserve(static_cast<qsizetype>(s.reduced.size() + 4));
    list.append(QList<QPointF>(s.reduced.begin(), s.reduced.end()));
    std::vector<QPointF> tail;
    Run run = s.run;
    if (s.taken < s.stretches.size()) feed(s, s.stretches.back(), tail, run);
    closeRun(s, run, tail);
    list.append(QList<QPointF>(tail.begin(), tail.end()));
  }
  // One replace costs one redraw; appending would redraw the series once per point.
  s.item->replace(list);
  s.shown = s.points.size();
  s.shownStale = false;
}

void ResultChart::showAll() {
  for (Series& s : series_) showSeries(s);
}

void ResultChart::setRange(QValueAxis* axis, double low, double high) {
  if (axis->min() == low && axis->max() == high) return;
  // The axis lays out a label per tick at once: a wider range takes its wider step first.
  const bool wider = high - low > axis->max() - axis->min();
  if (wider) RoundTicks(axis, low, high);
  settingRange_ = true;
  axis->setRange(low, high);
  settingRange_ = false;
  if (!wider) RoundTicks(axis, low, high);
}

void ResultChart::layOut(bool moved) {
  double fromX = axisX_->min(), toX = axisX_->max(), fromY = axisY_->min(), toY = axisY_->max();
  if (haveRange_ && !zoomed_) {
    NiceBounds(minX_, maxX_, &fromX, &toX);
    NiceBounds(minY_, maxY_, &fromY, &toY);
  }
  const bool axesMove =
      axisX_->min() != fromX || axisX_->max() != toX || axisY_->min() != fromY || axisY_->max() != toY;
  if (!axesMove && !moved) return;
  // Each move of an axis lays every shown curve out again at once, as does handing it new points:
  // the shown series are emptied first, so that a flush lays each curve out once, when it is
  // handed its points again, rather than once per axis and once more for the new points.
  for (Series& s : series_) {
    if (!s.item || s.item->count() == 0) continue;
    s.item->clear();
    s.shownStale = true;
  }
  if (axesMove) {
    setRange(axisX_, fromX, toX);
    setRange(axisY_, fromY, toY);
  }
  // Labels for the new ticks, a new series and a changed legend move the plot area: it moves now,
  // while the curves are empty, and they are laid out once, in the plot they are drawn in (left to
  // the window's next pass, the move would lay every curve out a second time).
  if (QGraphicsLayout* layout = chart_->layout()) layout->activate();
}

void ResultChart::axisMoved(QValueAxis* axis) {
  if (settingRange_) return;
  RoundTicks(axis, axis->min(), axis->max());
  // The rubber band zooms; a series attached by others (error bars) moved the axes, and the next
  // flush fits them again.
  if (chart_->isZoomed())
    zoomed_ = true;
  else
    dirty_ = true;
  if (axis == axisX_ && updateColumns()) showAll();
}

void ResultChart::resetZoom() {
  settingRange_ = true;
  chart_->zoomReset();
  settingRange_ = false;
  zoomed_ = false;
  dirty_ = true;
  flush();
}

void ResultChart::flush() {
  if (!dirty_) return;
  dirty_ = false;
  // A new series or axis moves the plot area at once; the curves are laid out below, for the axes
  // they end with, rather than for the axes on the way.
  flushing_ = true;
  bool legendChanged = false, added = false;
  for (Series& s : series_) {
    if (!s.item) {
      if (s.points.empty()) continue;
      added = true;
      if (s.asPoints) {
        auto* scatter = new QScatterSeries;
        scatter->setMarkerSize(6);
        s.item = scatter;
      } else {
        s.item = new QLineSeries;
      }
      // Attaching fits the axes to the new series; the fit below decides them.
      settingRange_ = true;
      chart_->addSeries(s.item);
      s.item->attachAxis(axisX_);
      s.item->attachAxis(axisY_);
      settingRange_ = false;
      s.shownStale = true;
      s.titleShown = false;
    }
    if (!s.colourShown) {
      if (s.asPoints) {
        s.item->setColor(FromTColor(s.colour));
      } else {
        // A one-pixel pen draws long curves without the costly stroking of wide lines.
        QPen pen(FromTColor(s.colour));
        pen.setWidth(1);
        pen.setCosmetic(true);
        s.item->setPen(pen);
      }
      s.colourShown = true;
    }
    if (!s.titleShown) {
      s.item->setName(s.title);
      s.titleShown = true;
      legendChanged = true;
    }
  }
  if (legendChanged || chart_->legend()->markers().size() != legendMarkers_) {
    updateLegend();
    legendChanged = true;
  }
  // The axes move at most once per flush, and only to round numbers, so the reduction above
  // restarts a few times per run rather than at every flush.
  layOut(added || legendChanged);
  updateColumns();
  showAll();
  flushing_ = false;
  if (updateColumns()) showAll();
}

void ResultChart::updateLegend() {
  // The legend names the series that carry a variable's name; others (error bars) stay out.
  bool any = false;
  const QList<QLegendMarker*> markers = chart_->legend()->markers();
  for (QLegendMarker* marker : markers) {
    const bool named = !marker->series()->name().isEmpty();
    marker->setVisible(named);
    any = any || named;
  }
  legendMarkers_ = markers.size();
  chart_->legend()->setVisible(any);
}

void ResultChart::setAxisTitles(const QString& x, const QString& y) {
  axisX_->setTitleText(x);
  axisY_->setTitleText(y);
}

QString ResultChart::xTitle() const {
  return axisX_->titleText();
}
QString ResultChart::yTitle() const {
  return axisY_->titleText();
}

QString ResultChart::dataText() const {
  std::vector<const Series*> filled;
  for (const Series& s : series_)
    if (!s.points.empty()) filled.push_back(&s);
  if (filled.empty()) return {};
  // Series over the same X values share one X column.
  bool sharedX = true;
  for (const Series* s : filled) {
    if (s->points.size() != filled[0]->points.size()) {
      sharedX = false;
      break;
    }
    for (size_t i = 0; sharedX && i < s->points.size(); ++i)
      sharedX = s->points[i].x() == filled[0]->points[i].x();
    if (!sharedX) break;
  }
  auto name = [this](const Series* s) { return s->title.isEmpty() ? yTitle() : s->title; };
  QStringList header;
  if (sharedX) header << xTitle();
  for (const Series* s : filled) {
    if (!sharedX) header << xTitle();
    header << name(s);
  }
  QString text = header.join('\t') + '\n';
  size_t rows = 0;
  for (const Series* s : filled) rows = std::max(rows, s->points.size());
  for (size_t r = 0; r < rows; ++r) {
    QStringList cells;
    if (sharedX) cells << Number(filled[0]->points[r].x());
    for (const Series* s : filled) {
      const bool has = r < s->points.size();
      if (!sharedX) cells << (has ? Number(s->points[r].x()) : QString());
      cells << (has ? Number(s->points[r].y()) : QString());
    }
    text += cells.join('\t') + '\n';
  }
  return text;
}

QImage ResultChart::image() const {
  return view_->grab().toImage();
}
