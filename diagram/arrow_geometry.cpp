/*
 * Computes arrow shapes in a frame whose origin is Point1 and whose x axis runs along the chord to
 * Point4; ArrowFrameToWorld maps frame points back to world coordinates. ComputeArrowOutline sizes
 * the head from the height. It then samples the cubic Bezier from the origin through Point2 and
 * Point3 to the head's base, thins the samples and offsets each kept one by the band's half width.
 * ArrowDragCreate and ArrowDragTo rewrite the points and height as handles move.
 */
#include "diagram/arrow_geometry.h"

#include <cmath>

#include "platform/numeric.h"

double ArrowFrameAngle(const ArrowState& a) {
  const double dx = double(a.p4x) - a.p1x, dy = double(a.p4y) - a.p1y;
  if (dx == 0 && dy == 0) return 0;
  return std::atan2(dy, dx);
}

ArrowVec ArrowFrameToWorld(const ArrowState& a, double fx, double fy) {
  const double phi = ArrowFrameAngle(a);
  const double c = std::cos(phi), s = std::sin(phi);
  return {a.p1x + fx * c - fy * s, a.p1y + fx * s + fy * c};
}

ArrowHeadSize ComputeArrowHead(int32_t height, bool hasHead, const ArrowHeadShape& shape) {
  ArrowHeadSize h;
  const double H = float(height);
  // t places the height between h0 and h1 and is not clamped. With the defaults, a height of 21
  // gives t 0.5, r 9, alpha 55 and width 39.
  h.t = (H - shape.h0) / (double(shape.h1) - shape.h0);
  h.r = h.t * shape.r1 + (1 - h.t) * shape.r0;
  h.alpha = h.t * shape.angle1 + (1 - h.t) * shape.angle0;
  h.width = 2 * h.r + H;
  // L is the apex height of a triangle with base W and apex angle alpha. For width 39 and alpha 55
  // this is tan(62.5°) * 19.5, about 37.5.
  h.length = hasHead ? std::tan((90 - h.alpha * 0.5) * M_PI / 180) * (h.width * 0.5) : 0;
  return h;
}

std::vector<int> ThinArrowSamples(const std::vector<ArrowVec>& c) {
  std::vector<int> kept;
  // n is the last point's index; that point only serves as the neighbour of sample n - 1.
  const int n = static_cast<int>(c.size()) - 1;
  int skipped = 0;
  for (int i = 0; i < n; ++i) {
    if (i == 0 || i == n - 1) {
      kept.push_back(i);
      continue;
    }
    // The second difference measures the bend. A difference along y alone gives an infinite k,
    // which is kept.
    const double ex = 2 * c[i].x - c[i + 1].x - c[i - 1].x;
    const double ey = 2 * c[i].y - c[i + 1].y - c[i - 1].y;
    const double k = (ex == 0 && ey == 0) ? 0 : std::fabs(ey / ex);
    // skipped counts drops since the last kept sample. A bend above 0.1 is kept after one drop and
    // a straight sample after five; bends in (0, 0.1] are never kept.
    const bool keep =
        k > 0.3 || (k > 0.2 && skipped >= 1) || (k > 0.1 && skipped >= 1) || (k == 0 && skipped >= 5);
    if (keep) {
      kept.push_back(i);
      skipped = 0;
    } else {
      ++skipped;
    }
  }
  return kept;
}

ArrowOutline ComputeArrowOutline(const ArrowState& a, const ArrowHeadShape& shape, int segments, int step) {
  ArrowOutline o;
  const float cdx = a.p4x - a.p1x, cdy = a.p4y - a.p1y;
  o.chord = std::sqrt(cdx * cdx + cdy * cdy);
  o.angle = ArrowFrameAngle(a);
  o.head = ComputeArrowHead(a.height, a.hasHead, shape);
  // By W = 2r + H this is H / 2, so a height of 21 gives a half thickness of 10.5.
  const double half = o.head.width * 0.5 - o.head.r;
  const double D = o.chord, L = o.head.length;

  // theta1 is the tail's direction toward Point2. theta2 runs from Point3 to the tip, and the
  // head's base sits L back from the tip along it.
  const double theta1 = (a.p2x == 0 && a.p2y == 0) ? 0 : std::atan2(double(a.p2y), double(a.p2x));
  o.n1 = {-std::sin(theta1) * half, std::cos(theta1) * half};
  const double ex = D - a.p3x, ey = 0.0 - a.p3y;
  const double theta2 = (ex == 0 && ey == 0) ? 0 : std::atan2(ey, ex);
  const ArrowVec normal{-std::sin(theta2), std::cos(theta2)};
  o.headBase = {D - L * std::cos(theta2), -L * std::sin(theta2)};
  o.n2 = {normal.x * half, normal.y * half};
  const double w2 = o.head.width * 0.5;
  o.headLeft = {o.headBase.x + normal.x * w2, o.headBase.y + normal.y * w2};
  o.headRight = {o.headBase.x - normal.x * w2, o.headBase.y - normal.y * w2};
  o.tip = {D, 0};
  o.bandHalfWidth = FloatToInt(std::sqrt(o.n1.x * o.n1.x + o.n1.y * o.n1.y));

  // The Bezier (0,0), Point2, Point3, HB; the first control point is the frame's origin.
  std::vector<ArrowVec> c(static_cast<size_t>(segments) + 1);
  // With the defaults t runs from 0 to 124/128 in steps of 4/128. The last point gives sample 30
  // its neighbour.
  for (int i = 0; i <= segments; ++i) {
    const double t = double(step * i) / 128;
    const double b1 = 3 * t * (1 - t) * (1 - t), b2 = 3 * t * t * (1 - t), b3 = t * t * t;
    c[size_t(i)] = {b1 * a.p2x + b2 * a.p3x + b3 * o.headBase.x, b1 * a.p2y + b2 * a.p3y + b3 * o.headBase.y};
  }
  o.kept = ThinArrowSamples(c);
  const double d = o.bandHalfWidth;
  for (int i : o.kept) {
    const ArrowVec p = c[size_t(i)], q = c[size_t(i) + 1];
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // Two samples at one spot have no direction: both edges meet there.
    if (len == 0) {
      o.right.push_back(p);
      o.left.push_back(p);
      continue;
    }
    // The edges lie d along the segment's normal. For a segment along +x with d 10, right is 10
    // lower in y and left 10 higher.
    o.right.push_back({p.x + d * dy / len, p.y - d * dx / len});
    o.left.push_back({p.x - d * dy / len, p.y + d * dx / len});
  }
  return o;
}

void ArrowDragCreate(ArrowState& a, int x, int y) {
  a.p4x = float(x);
  a.p4y = float(y);
  // Measured between rounded points, a chord of 100 puts Point2 at (45, 0) and Point3 at (55, 0).
  const double dx = double(FloatToInt(a.p4x)) - FloatToInt(a.p1x);
  const double dy = double(FloatToInt(a.p4y)) - FloatToInt(a.p1y);
  const int d = FloatToInt(std::sqrt(dx * dx + dy * dy));
  a.p2x = static_cast<float>(d * 0.5 - 5);
  a.p2y = 0;
  a.p3x = a.p2x + 10;
  a.p3y = a.p2y;
}

bool ArrowDragTo(ArrowState& a, uint8_t part, int x, int y, bool ctrl, int anchorX, int anchorY,
                 int32_t startHeight, float h0, float h1, bool& placeTexts) {
  placeTexts = false;
  const int x1 = FloatToInt(a.p1x), y1 = FloatToInt(a.p1y);
  const int x4 = FloatToInt(a.p4x), y4 = FloatToInt(a.p4y);
  const int p2x = FloatToInt(a.p2x), p3x = FloatToInt(a.p3x);
  const double cx = double(x4) - x1, cy = double(y4) - y1;
  const int chord = FloatToInt(std::sqrt(cx * cx + cy * cy));
  const double phi = (cx == 0 && cy == 0) ? 0 : std::atan2(cy, cx);
  const double cphi = std::cos(phi), sphi = std::sin(phi);
  const double dx = double(x) - x1, dy = double(y) - y1;
  // The pointer in frame coordinates: its offset from Point1 rotated by -phi.
  const float lx = static_cast<float>(cphi * dx + sphi * dy);
  const float ly = static_cast<float>(-sphi * dx + cphi * dy);
  // How far the pointer lies past Point4 along the chord. A plain end drag shifts both control
  // points by it, so the curve keeps its bend.
  const int m = FloatToInt(cphi * FloatToInt(double(x) - a.p4x) + sphi * FloatToInt(double(y) - a.p4y));
  if (x == anchorX && y == anchorY) return false;

  // chord is the length before this drag, so with ctrl a moved start or end straightens to the old
  // chord's middle.
  const auto straighten = [&] {
    a.p2x = static_cast<float>(chord * 0.5);
    a.p2y = 0;
    a.p3x = a.p2x;
    a.p3y = a.p2y;
  };
  switch (part) {
    case 1:
      if (ctrl) straighten();
      a.p1x = float(x);
      a.p1y = float(y);
      break;
    case 2:
    case 3:
      if (part == 2) {
        a.p2x = lx;
        a.p2y = ly;
      } else {
        a.p3x = lx;
        a.p3y = ly;
      }
      if (ctrl) straighten();
      placeTexts = true;
      break;
    case 4:
      if (ctrl) {
        straighten();
        a.p4x = float(x);
        a.p4y = float(y);
      } else {
        a.p4x = float(x);
        a.p4y = float(y);
        a.p3x = float(p3x + m);
        a.p2x = float(p2x + m);
      }
      break;
    case 5:
    case 6: {
      // q is Point3 in world coordinates. e chooses whether moving right thickens or thins the
      // arrow, by corner and by where the end lies against q.
      const double qx = a.p1x + a.p3x * cphi - a.p3y * sphi;
      const double qy = a.p1y + a.p3x * sphi + a.p3y * cphi;
      const double mx = double(x) - anchorX, my = double(y) - anchorY;
      const double dist = std::sqrt(mx * mx + my * my);
      const double s = x > anchorX ? 1 : -1;
      // A level end (the same height as the last control point) takes the row of an end below it,
      // so that both corners can widen and narrow a straight horizontal arrow.
      const bool below = a.p4y < qy || (a.p4y == qy && a.p4x != qx);
      double e = 1;
      if (a.p4x != qx) {
        if (a.p4y > qy)
          e = part == 5 ? s : -s;
        else if (below)
          e = part == 5 ? -s : s;
      }
      // For example, startHeight 20, e 1 and a distance of 3 give 14. A result outside the open
      // range (h0, h1) leaves the height unchanged.
      const double h = startHeight - 2 * e * dist;
      if (h > h0 && h < h1) a.height = FloatToInt(h);
      break;
    }
    default:
      break;
  }
  return true;
}

void ClipToFrame(float x, float y, const TextFrameRect& f, float& outX, float& outY) {
  const float l = float(f.Left), t = float(f.Top), r = float(f.Right), b = float(f.Bottom);
  // The frame's diagonals as lines y = k*x + c. Which ones the point lies on or above picks the
  // edge it faces, and the line to the centre is cut there.
  const float k1 = (t - b) / (l - r), c1 = t - k1 * l;
  const float k2 = (b - t) / (l - r), c2 = b - k2 * l;
  const bool above1 = k1 * x + c1 >= y, above2 = k2 * x + c2 >= y;
  const float mx = (r - l) * 0.5f + l, my = (b - t) * 0.5f + t;
  const float k = (y - my) / (x - mx), c = y - k * x;
  if (above1 && above2) {
    outY = t;
    outX = (outY - c) / k;
  } else if (above1) {
    outX = r;
    outY = k * outX + c;
  } else if (above2) {
    outX = l;
    outY = k * outX + c;
  } else {
    outY = b;
    outX = (outY - c) / k;
  }
}

bool IsPlacedCoordinate(float v) {
  // Infinities count as placed; NaN and 0 do not.
  return std::isfinite(v) ? v != 0 : !std::isnan(v);
}

int CombineDiscSegments(int r, float lineScale, float drawScale) {
  const float scaled = float(r) * lineScale * drawScale;
  // For example, r 10 at scales 1 and 1 gives 9 * 1.137931 + 10, about 20.24, before FloatToInt.
  return FloatToInt((double(scaled) - 1) * 1.137931 + 10);
}

uint16_t CombineDiscOpacity(uint16_t percent, int oneArrows) {
  return static_cast<uint16_t>(percent - oneArrows);
}
