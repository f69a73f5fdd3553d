#include "diagram/grid_fix.h"

#include <cmath>
#include <vector>

#include "diagram/canvas.h"
#include "platform/numeric.h"

namespace {

int SnapCoordinate(int c, double s) {
  const double b = std::trunc(c / s);
  return c >= b * s + s / 2 ? FloatToInt(s + s * b) : FloatToInt(s * b);
}

// The anchor point of a selected figure, the points that follow it, and the progress point of a
// bar; a null anchor for figures the command leaves alone.
struct FixPoints {
  TxmlPoint anchor;
  std::vector<TxmlPoint> followers;
  TxmlProgressBar bar;
};

template <class Node>
Node As(const TxmlNode& item) {
  return Node(item.Document(), item.Element());
}

FixPoints PointsOf(TglCanvas& canvas, const TglFigure& figure) {
  const TxmlNode item = canvas.FigureItem(&figure);
  if (item.IsNull()) return {};
  const QString kind = figure.GetKindName();
  if (kind == QLatin1String("Rectangle")) {
    const auto n = As<TxmlRectangle>(item);
    return {n.Get_Point1(), {n.Get_Point2()}, {}};
  }
  if (kind == QLatin1String("Line")) {
    const auto n = As<TxmlLine>(item);
    return {n.Get_PointBegin(), {n.Get_PointEnd()}, {}};
  }
  if (kind == QLatin1String("Ellipse")) {
    const auto n = As<TxmlEllipse>(item);
    return {n.Get_Point1(), {n.Get_Point2()}, {}};
  }
  if (kind == QLatin1String("ProgressBar")) {
    const auto n = As<TxmlProgressBar>(item);
    return {n.Get_PointBegin(), {n.Get_PointEnd()}, n};
  }
  if (kind == QLatin1String("Circle")) {
    const auto n = As<TxmlCircle>(item);
    return {n.Get_PointCenter(), {n.Get_PointRadius()}, {}};
  }
  if (kind == QLatin1String("CurveBesje")) {
    const auto n = As<TxmlCurveBesje>(item);
    return {n.Get_Point1(), {n.Get_Point2(), n.Get_Point3(), n.Get_Point4()}, {}};
  }
  if (kind == QLatin1String("Text") && !figure.IsBoundToArrow())
    return {As<TxmlText>(item).Get_Position(), {}, {}};
  if (kind == QLatin1String("Arrow") && !figure.IsCombinePart()) {
    const auto n = As<TxmlArrow>(item);
    return {n.Get_Point1(), {n.Get_Point4()}, {}};
  }
  if (kind == QLatin1String("Point")) return {As<TxmlPoint>(item), {}, {}};
  return {};
}

}  // namespace

void SnapPoint(int& x, int& y, double step) {
  x = SnapCoordinate(x, step);
  y = SnapCoordinate(y, step);
}

void FixSelectedToGrid(TglCanvas& canvas) {
  const IxmlGrid grid = Diagram().ShemaDoc.Get_Grid();
  const double s = double(grid.Get_LineEvery()) / double(grid.Get_Subdevision());
  if (std::isfinite(s) && s > 0) {
    for (int i = 0; i < canvas.Figures().Count(); ++i) {
      const TglFigure& figure = *canvas.Figures().GetItem(i);
      if (!figure.Selected) continue;
      const FixPoints points = PointsOf(canvas, figure);
      if (points.anchor.IsNull()) continue;
      const float x = points.anchor.Get_x(), y = points.anchor.Get_y();
      int ax = FloatToInt(x), ay = FloatToInt(y);
      SnapPoint(ax, ay, s);
      const int dx = FloatToInt(ax - double(x)), dy = FloatToInt(ay - double(y));
      points.anchor.Set_x(float(ax));
      points.anchor.Set_y(float(ay));
      for (const TxmlPoint& p : points.followers) {
        p.Set_x(float(double(p.Get_x()) + dx));
        p.Set_y(float(double(p.Get_y()) + dy));
      }
      if (!points.bar.IsNull()) {
        const TxmlPoint progress = points.bar.Get_PointProgress();
        if (points.bar.Get_Orientation() != 0)
          progress.Set_x(float(ax));
        else
          progress.Set_y(float(ay));
      }
    }
  }
  RedrawViews();
}
