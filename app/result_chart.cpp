#include "app/result_chart.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QList>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
QColor FromTColor(uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}
}  // namespace

ResultChart::ResultChart(QChartView* view, int seriesCount, std::vector<int> pointSeries)
    : view_(view), chart_(new QChart), axisX_(new QValueAxis), axisY_(new QValueAxis), series_(seriesCount) {
  for (int index : pointSeries)
    if (index >= 0 && index < seriesCount) series_[index].asPoints = true;
  chart_->setAnimationOptions(QChart::NoAnimation);
  chart_->legend()->hide();
  chart_->addAxis(axisX_, Qt::AlignBottom);
  chart_->addAxis(axisY_, Qt::AlignLeft);
  setAxisTitles("Undefined", "Undefined");
  view_->setChart(chart_);
}

bool ResultChart::addPoint(int index, double x, double y, uint32_t colour) {
  if (index < 0 || index >= seriesCount()) return false;
  Series& s = series_[index];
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

void ResultChart::clear() {
  for (Series& s : series_) {
    s.points.clear();
    s.points.shrink_to_fit();
    s.shown = 0;
    if (s.item) s.item->clear();
  }
  haveRange_ = false;
  dirty_ = true;
}

void ResultChart::flush() {
  if (!dirty_) return;
  dirty_ = false;
  for (Series& s : series_) {
    if (s.points.size() == s.shown && s.colourShown) continue;
    if (!s.item) {
      if (s.points.empty()) continue;
      if (s.asPoints) {
        auto* scatter = new QScatterSeries;
        scatter->setMarkerSize(6);
        s.item = scatter;
      } else {
        s.item = new QLineSeries;
      }
      chart_->addSeries(s.item);
      s.item->attachAxis(axisX_);
      s.item->attachAxis(axisY_);
    }
    if (s.points.size() != s.shown) {
      // One replace costs one redraw; appending would redraw the series once per point.
      s.item->replace(QList<QPointF>(s.points.begin(), s.points.end()));
      s.shown = s.points.size();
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
  }
  if (haveRange_) {
    // A flat curve still gets an axis of some length.
    const double padX = maxX_ > minX_ ? 0 : (std::abs(minX_) > 0 ? std::abs(minX_) * 0.05 : 1);
    const double padY = maxY_ > minY_ ? 0 : (std::abs(minY_) > 0 ? std::abs(minY_) * 0.05 : 1);
    axisX_->setRange(minX_ - padX, maxX_ + padX);
    axisY_->setRange(minY_ - padY, maxY_ + padY);
  }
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
