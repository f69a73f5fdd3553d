#pragma once
// The geometry of the arrow figures without any drawing: the arrow's frame, its head, the band's
// outline with the samples the thinning keeps, how a drag reshapes an arrow, where an attached end
// meets its text's frame, and the junction disc of a combine arrow. The GL figures draw what these
// functions compute.

#include <cstdint>
#include <vector>

#include "diagram/figure_geometry.h"

struct ArrowVec {
  double x = 0, y = 0;
};

// The six values of the document that shape heads (defaults of a new document).
struct ArrowHeadShape {
  float h0 = 2, h1 = 40, r0 = 3, r1 = 15, angle0 = 25, angle1 = 85;
};

// The values of an arrow's item that its geometry reads. Point2 and Point3 are frame coordinates.
struct ArrowState {
  float p1x = 0, p1y = 0, p2x = 0, p2y = 0, p3x = 0, p3y = 0, p4x = 0, p4y = 0;
  int32_t height = 0;
  bool hasHead = true;
};

// The frame's angle: along the chord from Point1 to Point4, 0 for a chord of no length.
double ArrowFrameAngle(const ArrowState& a);
// A frame point in world coordinates.
ArrowVec ArrowFrameToWorld(const ArrowState& a, double fx, double fy);

struct ArrowHeadSize {
  double t = 0, r = 0, alpha = 0;  // interpolation, reach beyond the band, opening in degrees
  double width = 0;                // W, the head's base
  double length = 0;               // L, 0 without a head
};
ArrowHeadSize ComputeArrowHead(int32_t height, bool hasHead, const ArrowHeadShape& shape);

// The band and head in frame coordinates. Samples are those the thinning keeps, in order; right[i]
// and left[i] are the band's edges beside sample kept[i].
struct ArrowOutline {
  double chord = 0;  // D
  double angle = 0;  // the frame angle, radians
  ArrowHeadSize head;
  ArrowVec n1, n2;        // tail and end offsets (half the thickness, to the left)
  ArrowVec headBase;      // HB: the band ends here
  ArrowVec headLeft;      // HB + the end's left normal * W/2
  ArrowVec headRight;     // HB - the same
  ArrowVec tip;           // (D, 0)
  int bandHalfWidth = 0;  // d
  std::vector<int> kept;
  std::vector<ArrowVec> right, left;
};

// segments and step sample the curve at t = step*i/128, i = 0 .. segments - 1.
ArrowOutline ComputeArrowOutline(const ArrowState& a, const ArrowHeadShape& shape, int segments = 31,
                                 int step = 4);

// The sample indexes the thinning keeps among the curve points c[0..n] (n + 1 points, the last
// only looked at): every bend above 0.3, every second above 0.1, none at or below 0.1 but above 0,
// every sixth on a straight stretch, always the first and the last.
std::vector<int> ThinArrowSamples(const std::vector<ArrowVec>& c);

// A drag of a handle (1 start, 2 and 3 control points, 4 end, 5 and 6 the band corners at the
// head) to the world point (x, y); anchor is where the drag began. h0 and h1 bound the thickness a
// corner drag may set (read only for parts 5 and 6). Returns false when nothing changed (the point
// is the anchor, or the part moves nothing); placeTexts tells whether attached ends must be placed
// again (a control point moved).
bool ArrowDragTo(ArrowState& a, uint8_t part, int x, int y, bool ctrl, int anchorX, int anchorY,
                 int32_t startHeight, float h0, float h1, bool& placeTexts);

// A new arrow's straight control points once its end is at (x, y).
void ArrowDragCreate(ArrowState& a, int x, int y);

// Where the line from (x, y) to the frame's centre crosses the frame's edge that faces (x, y).
// Coordinates may come out infinite or not a number for a frame of no width or height.
void ClipToFrame(float x, float y, const TextFrameRect& frame, float& outX, float& outY);
// Whether a placed coordinate is stored: a number other than 0.
bool IsPlacedCoordinate(float v);

// The segment count of a combine arrow's junction disc of radius r.
int CombineDiscSegments(int r, float lineScale, float drawScale);
// The disc's opacity: the brush's percent less one per one-arrow, in 16 bits.
uint16_t CombineDiscOpacity(uint16_t percent, int oneArrows);
