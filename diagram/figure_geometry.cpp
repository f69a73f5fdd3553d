/*
 * Computes shape and text geometry as pure functions on plain points, with no drawing state. The
 * progress-bar functions take BarPoints and return an edited copy, and ProgressBarHandles builds
 * on ProgressBarLayout. The circle and ellipse rims all come from one angle-stepping helper. For
 * text, it places frames and labels, and sorts a face's full names into style slots with
 * LastWordPosition so that ChooseFontName can pick one.
 */
#include "diagram/figure_geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/numeric.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

int t(double v) {
  return FloatToInt(v);
}

}  // namespace

// ---- Progress bar ----

BarLayout ProgressBarLayout(const BarPoints& p) {
  BarLayout l;
  float dx = p.end.x - p.begin.x;
  const float dy = p.end.y - p.begin.y;
  // With dx 0 and dy 100, the length becomes about 100.005 and the angle about 89.43 degrees
  // rather than 90.
  if (dx == 0) dx = 1;
  l.length = std::sqrt(dx * dx + dy * dy);
  l.step = 0.1f * l.length;
  l.px = p.progress.x - p.begin.x;
  l.py = p.progress.y - p.begin.y;
  l.angle = float(std::atan2(dy, dx) * 180 / kPi);
  return l;
}

BarPoints ProgressBarBeginCreate(int x, int y, bool vertical) {
  BarPoints p;
  p.begin = {float(x), float(y)};
  // The progress point starts 7 past begin along the bar's axis: (10, 20) horizontal gives (17,
  // 20). The sum is done in double, so an int near its maximum does not overflow.
  p.progress = vertical ? FPoint{float(x), float(double(y) + 7)} : FPoint{float(double(x) + 7), float(y)};
  p.end = {float(x), float(y)};
  return p;
}

BarPoints ProgressBarDragCreate(BarPoints p, int x, int y, bool vertical) {
  if (!vertical) {
    p.end = {float(x), p.begin.y};
    // Keeps the bar at least 15 long: begin 100 and mouse 90 give end 115.
    if (p.end.x - p.begin.x < 15) p.end.x = p.begin.x + 15;
  } else {
    p.end = {p.begin.x, float(y)};
    if (p.end.y - p.begin.y < 15) p.end.y = p.begin.y + 15;
  }
  return p;
}

BarPoints ProgressBarDragTo(BarPoints p, uint8_t part, int x, int y, bool vertical) {
  // One axis of the bar: begin b, end e (truncated), progress q, mouse m.
  float& b = vertical ? p.begin.y : p.begin.x;
  float& e = vertical ? p.end.y : p.end.x;
  float& q = vertical ? p.progress.y : p.progress.x;
  const double m = vertical ? y : x;
  const double bi = t(b), ei = t(e);
  const double progress = q;
  // Dragging either end keeps the progress point at the same fraction of the bar. With begin 0,
  // end 100 and progress 50 (f = 2), moving begin to 20 gives progress 60; moving end to 200
  // instead gives progress 100.
  switch (part) {
    case 1:
      // A begin within 15 of the end is ignored and the points stay as they were.
      if (ei - m > 15) {
        const double f = (ei - bi) / (ei - progress);
        b = float(m);
        q = float(ei - (ei - m) / f);
      }
      break;
    case 2:
      if (m - bi > 15) {
        const double f = (ei - bi) / (ei - progress);
        e = float(m);
        q = float(m - (m - bi) / f);
      }
      break;
    // The progress handle is held between begin and end: horizontally, a mouse at 120 on a bar
    // from 0 to 100 gives 100.
    case 3:
      if (!vertical) {
        q = float(m <= bi ? bi : (m > ei ? ei : m));
      } else if (m > ei) {
        q = float(ei);
      } else if (m < bi) {
        q = float(bi);
      } else if (m > bi) {
        q = float(m);
      }
      break;
    default:
      break;
  }
  return p;
}

std::array<IPoint, 3> ProgressBarHandles(const BarPoints& p, bool vertical, float thickness) {
  const BarLayout l = ProgressBarLayout(p);
  // Handles are in the bar's own frame with begin at the origin, in the order begin, end,
  // progress. Thickness 15 gives a cross offset of 7 after truncation.
  const double h = thickness / 2;
  if (!vertical) return {IPoint{0, t(h)}, IPoint{t(l.length), t(h)}, IPoint{t(l.px), t(h + l.py)}};
  return {IPoint{t(h), 0}, IPoint{t(h), t(l.length)}, IPoint{t(h), t(l.py)}};
}

// ---- Circle ----

CircleShape CircleOf(FPoint center, FPoint radius) {
  CircleShape c;
  c.cx = t(center.x);
  c.cy = t(center.y);
  // The differences are taken in 64 bits. Centre (0, 0) and radius point (3.9, 4.2) give dx 3, dy
  // 4 and r 5.
  const int64_t dx = int64_t(t(radius.x)) - c.cx, dy = int64_t(t(radius.y)) - c.cy;
  c.dx = int(dx);
  c.dy = int(dy);
  c.r = float(std::sqrt(double(dx * dx + dy * dy)));
  return c;
}

int CircleSegments(float r, float lineScale, float drawScale) {
  // r 10 at unit scales gives 9 * 1.137931 + 10 truncated, which is 20 segments; r 0 still gives
  // 8.
  const int n = t((double(r * lineScale * drawScale) - 1) * 1.137931 + 10);
  return std::clamp(n, 0, kMaxCircleSegments);
}

namespace {

// Returns n points at angles i * 2 pi / divisor, scaled by rx across and ry up. With divisor n - 1
// the last point repeats the first; with divisor n the points are evenly spread and none repeats.
std::vector<FPoint> rim(float rx, float ry, int n, double divisor) {
  std::vector<FPoint> points;
  if (n <= 0 || divisor <= 0) return points;
  points.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    const float a = float(i * 2 * kPi / divisor);  // the angle is held as a single float
    points.push_back({float(rx * std::cos(a)), float(ry * std::sin(a))});
  }
  return points;
}

}  // namespace

std::vector<FPoint> CircleFanRim(float r, int n) {
  return rim(r, r, n, n - 1);
}

std::vector<FPoint> CircleOutlineRim(float r, int n) {
  return rim(r, r, n, n);
}

// ---- Rectangle and ellipse ----

IPoint BoxSize(FPoint p1, FPoint p2) {
  return {t(double(p2.x) - p1.x), t(double(p2.y) - p1.y)};
}

std::array<IPoint, 8> RectangleHandles(IPoint s) {
  // Handles 1 to 4 are the corners, from Point1 round to the opposite corner Point2. Handles 5 to
  // 8 are the midpoints of the edges at x = 0, y = s.y, x = s.x and y = 0. Size (10, 6) puts the
  // midpoints at 5 and 3.
  const int hw = t(s.x * 0.5), hh = t(s.y * 0.5);
  return {IPoint{0, 0}, {0, s.y}, {s.x, s.y}, {s.x, 0}, {0, hh}, {hw, s.y}, {s.x, hh}, {hw, 0}};
}

std::array<IPoint, 8> EllipseHandles(IPoint s) {
  const int l = t(-s.x * 0.5), r = t(s.x * 0.5), b = t(-s.y * 0.5), tp = t(s.y * 0.5);
  return {IPoint{l, b}, {l, tp}, {r, tp}, {r, b}, {l, 0}, {0, tp}, {r, 0}, {0, b}};
}

void BoxDragTo(FPoint& p1, FPoint& p2, uint8_t part, int x, int y) {
  const float fx = float(x), fy = float(y);
  // Each part writes only the coordinates its handle stands on: corner 2 at (Point1.x, Point2.y)
  // sets p1.x and p2.y, and edge 5 at x = 0 sets p1.x alone.
  switch (part) {
    case 1:
      p1 = {fx, fy};
      break;
    case 2:
      p1.x = fx;
      p2.y = fy;
      break;
    case 3:
      p2 = {fx, fy};
      break;
    case 4:
      p2.x = fx;
      p1.y = fy;
      break;
    case 5:
      p1.x = fx;
      break;
    case 6:
      p2.y = fy;
      break;
    case 7:
      p2.x = fx;
      break;
    case 8:
      p1.y = fy;
      break;
    default:
      break;
  }
}

IPoint EllipseRadii(IPoint s) {
  return {t(s.x * 0.5), t(s.y * 0.5)};
}

std::vector<FPoint> EllipseRim(IPoint s) {
  const IPoint r = EllipseRadii(s);
  return rim(float(r.x), float(r.y), kEllipseSegments + 1, kEllipseSegments);
}

// ---- Bezier curve ----

BezierPoints BezierDragCreate(BezierPoints p, int x, int y) {
  // Point 0 stays where the drag began and point 3 follows the mouse; from (0, 0) to (5, 3), both
  // controls go to (2, 1).
  p[3] = {float(x), float(y)};
  const FPoint mid{float(t((double(p[0].x) + p[3].x) * 0.5)), float(t((double(p[0].y) + p[3].y) * 0.5))};
  p[1] = mid;
  p[2] = mid;
  return p;
}

std::vector<FPoint> BezierSamples(const BezierPoints& p, int steps) {
  std::vector<FPoint> out;
  for (int i = 0; i <= steps; ++i) {
    const double u = double(i) / steps, v = 1 - u;
    const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
    out.push_back({float(b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x),
                   float(b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y)});
  }
  return out;
}

// ---- Text ----

TextFrameRect TextFrameOf(FPoint position, int extentWidth, int extentHeight, double dtext) {
  // The margin wraps as an unsigned 16-bit value, so dtext -1 becomes 65535. Position (100, 50),
  // extent 40 by 20 and margin 2 give (98, 38, 142, 72).
  const uint16_t d = static_cast<uint16_t>(t(dtext));
  const double x = position.x, y = position.y;
  return {t(x - d), t(y - extentHeight * 0.5 - d), t(x + extentWidth + d), t(y + extentHeight + d)};
}

FPoint TextPositionInRect(FPoint p1, FPoint p2, int extentWidth, int extentHeight, int boxMargin) {
  const int64_t x1 = t(p1.x), x2 = t(p2.x), y1 = t(p1.y);
  // The text is centred across the rectangle and stands above y1: p1 (0, 100), p2.x 100, extent 40
  // by 10 and margin 5 give (30, 85).
  return {float(x1 + (x2 - x1 - extentWidth) * 0.5), float(y1 - boxMargin - extentHeight)};
}

int LastWordPosition(const QString& name, const QString& word) {
  const auto same = [](QChar a, QChar b) {
    if (a.unicode() < 128 && b.unicode() < 128) return a.toLower() == b.toLower();
    return a == b;
  };
  // Starts at the last offset where word fits and walks back, so the first hit is the last
  // occurrence; a word longer than the name never enters the loop. The match is a plain substring
  // with no word boundary. Non-ASCII letters compare exactly, so the Russian words are case
  // sensitive.
  for (qsizetype p = name.size() - word.size(); p >= 0; --p) {
    bool match = true;
    for (qsizetype k = 0; k < word.size() && match; ++k) match = same(name[p + k], word[k]);
    if (match) return int(p);
  }
  return -1;
}

namespace {

const QString kBoldItalic = QStringLiteral("Bold Italic");
const QString kBold = QStringLiteral("Bold");
const QString kExtraBold = QStringLiteral("Extra Bold");
const QString kItalic = QStringLiteral("Italic");
const QString kBoldItalicRu = QStringLiteral("Полужирный Курсив");
const QString kBoldRu = QStringLiteral("Полужирный");
const QString kItalicRu = QStringLiteral("Курсив");

QString convertAt(const QString& name, int p, const QString& matched, const QString& to) {
  return name.left(p) + to + name.mid(p + matched.size());
}

}  // namespace

FontStyleNames CollectStyleNames(const QStringList& fullNames) {
  FontStyleNames s;
  // Later full names overwrite earlier ones in the same slot, so each slot keeps the last name
  // with that style.
  for (const QString& n : fullNames) {
    bool bi = false, b = false, i = false;
    int p = LastWordPosition(n, kBoldItalic);
    // A bold italic hit blocks the bold and italic tests, which would otherwise also match inside
    // it.
    if (p >= 0) {
      s.boldItalic = n;
      s.boldItalicCyrillic = convertAt(n, p, kBoldItalic, kBoldItalicRu);
      bi = true;
      s.latinSeen = true;
    }
    if (!bi && (p = LastWordPosition(n, kBold)) >= 0) {
      s.bold = n;
      s.boldCyrillic = convertAt(n, p, kBold, kBoldRu);
      b = true;
      s.latinSeen = true;
    }
    // An extra-bold name also contains Bold, so it is stored both as regular and as bold.
    if (!bi && LastWordPosition(n, kExtraBold) >= 0) s.regular = n;
    if (!bi && (p = LastWordPosition(n, kItalic)) >= 0) {
      s.italic = n;
      s.italicCyrillic = convertAt(n, p, kItalic, kItalicRu);
      i = true;
      s.latinSeen = true;
    }
    if ((p = LastWordPosition(n, kBoldItalicRu)) >= 0) {
      s.boldItalic = n;
      s.boldItalicLatin = convertAt(n, p, kBoldItalicRu, kBoldItalic);
      bi = true;
      s.cyrillicSeen = true;
    }
    if (!bi && (p = LastWordPosition(n, kBoldRu)) >= 0) {
      s.bold = n;
      s.boldLatin = convertAt(n, p, kBoldRu, kBold);
      b = true;
      s.cyrillicSeen = true;
    }
    if (!bi && (p = LastWordPosition(n, kItalicRu)) >= 0) {
      s.italic = n;
      s.italicLatin = convertAt(n, p, kItalicRu, kItalic);
      i = true;
      s.cyrillicSeen = true;
    }
    if (!bi && !b && !i) s.regular = n;
  }
  return s;
}

FontNameChoice ChooseFontName(const FontStyleNames& s, bool bold, bool italic) {
  FontNameChoice c;
  if (bold && italic) {
    c = {s.boldItalic, s.boldItalicLatin, s.boldItalicCyrillic};
  } else if (bold) {
    c = {s.bold, s.boldLatin, s.boldCyrillic};
  } else if (italic) {
    c = {s.italic, s.italicLatin, s.italicCyrillic};
  } else {
    c = {s.regular, QString(), QString()};
  }
  // An empty name for the style, including when no names were given at all, falls back to Arial in
  // all three fields.
  if (c.name.isEmpty()) c = {QStringLiteral("Arial"), QStringLiteral("Arial"), QStringLiteral("Arial")};
  return c;
}
