#pragma once
// Geometry of the shape figures (progress bar, circle, Bezier curve, rectangle, ellipse) and of the
// text frame, as pure functions over plain values: the figures draw and edit through them, and the
// tests check them without a GL context. Float-to-int conversions truncate toward zero.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

struct FPoint {
  float x = 0, y = 0;
  bool operator==(const FPoint&) const = default;
};

struct IPoint {
  int x = 0, y = 0;
  bool operator==(const IPoint&) const = default;
};

// ---- Progress bar ----

constexpr float kProgressBarThickness = 15;

struct BarPoints {
  FPoint begin, progress, end;
  bool operator==(const BarPoints&) const = default;
};

// The bar's length (a horizontal difference of exactly 0 taken as 1), tick step, the progress
// offsets from the begin point and the angle of the begin-to-end direction in degrees.
struct BarLayout {
  float length = 0, step = 0, px = 0, py = 0, angle = 0;
};
BarLayout ProgressBarLayout(const BarPoints& p);
BarPoints ProgressBarBeginCreate(int x, int y, bool vertical);
BarPoints ProgressBarDragCreate(BarPoints p, int x, int y, bool vertical);
// The points after dragging handle part (1 begin, 2 end, 3 progress) to (x, y).
BarPoints ProgressBarDragTo(BarPoints p, uint8_t part, int x, int y, bool vertical);
// Handles 1 to 3 relative to the begin point (the thickness as drawn).
std::array<IPoint, 3> ProgressBarHandles(const BarPoints& p, bool vertical, float thickness);

// ---- Circle ----

// The circle works on the integer parts of its two points.
struct CircleShape {
  int cx = 0, cy = 0, dx = 0, dy = 0;
  float r = 0;
};
CircleShape CircleOf(FPoint center, FPoint radius);
// Segments of the disc and of its outline at this zoom; at most kMaxCircleSegments (a radius
// read from a damaged file must not ask for billions of vertices).
constexpr int kMaxCircleSegments = 1 << 16;
int CircleSegments(float r, float lineScale, float drawScale);
// The n rim points of the disc (the last one closes the fan on the first) and of the outline.
std::vector<FPoint> CircleFanRim(float r, int n);
std::vector<FPoint> CircleOutlineRim(float r, int n);

// ---- Rectangle and ellipse ----

// Width and height from Point1 to Point2, truncated (either may be negative).
IPoint BoxSize(FPoint p1, FPoint p2);
// Handles 1 to 8: the rectangle's from Point1, the ellipse's from its centre.
std::array<IPoint, 8> RectangleHandles(IPoint size);
std::array<IPoint, 8> EllipseHandles(IPoint size);
// The corners after dragging handle part to (x, y); other parts change nothing.
void BoxDragTo(FPoint& p1, FPoint& p2, uint8_t part, int x, int y);
// The ellipse's half axes (truncated) and its 61 rim points from the centre (the last on the first).
IPoint EllipseRadii(IPoint size);
std::vector<FPoint> EllipseRim(IPoint size);
constexpr int kEllipseSegments = 60;

// ---- Bezier curve ----

using BezierPoints = std::array<FPoint, 4>;
// While drawn, the curve is a straight segment: both control points at the truncated midpoint.
BezierPoints BezierDragCreate(BezierPoints p, int x, int y);
constexpr int kBezierSteps = 50;
// The 51 points of the cubic through the four control points at t = i / 50.
std::vector<FPoint> BezierSamples(const BezierPoints& p, int steps = kBezierSteps);

// ---- Text ----

struct TextFrameRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TextFrameRect&) const = default;
};
// The outline widened by the frame margin dtext (truncated and taken as an unsigned 16-bit number).
TextFrameRect TextFrameOf(FPoint position, int extentWidth, int extentHeight, double dtext);
// Where a text labelling the rectangle (Point1, Point2) with this margin stands.
FPoint TextPositionInRect(FPoint p1, FPoint p2, int extentWidth, int extentHeight, int boxMargin);

// The style names found among a face's full names (English and Russian style words).
struct FontStyleNames {
  QString regular, bold, italic, boldItalic;
  QString boldCyrillic, boldLatin, italicCyrillic, italicLatin, boldItalicCyrillic, boldItalicLatin;
  bool latinSeen = false, cyrillicSeen = false;
};
FontStyleNames CollectStyleNames(const QStringList& fullNames);
// The full name for the style, and its other-script variants; "Arial" when the face has no such
// style.
struct FontNameChoice {
  QString name, latin, cyrillic;
};
FontNameChoice ChooseFontName(const FontStyleNames& names, bool bold, bool italic);
// The last position of word in name, ASCII letters compared without case; -1 when absent.
int LastWordPosition(const QString& name, const QString& word);
