/*
 * Tests the arrow geometry. An ArrowState holds a start p1, an end p4, two control points p2 and
 * p3 stored relative to the start, a thickness height and a head flag. ComputeArrowHead
 * interpolates the head size between the bounds of an ArrowHeadShape. ComputeArrowOutline uses
 * that size to build the arrow's edges in a frame whose x axis runs along the chord from the
 * start, thinning the curve samples by how strongly they bend. ArrowDragTo reshapes a state for
 * the part being dragged, and ClipToFrame finds where a line meets a text frame's edge.
 */
#include "diagram/arrow_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The end is passed truncated to whole pixels, and ArrowDragCreate lays the control points on the
// chord to it.
ArrowState straightArrow(float x1, float y1, float x4, float y4, int height) {
  ArrowState a;
  a.p1x = x1;
  a.p1y = y1;
  a.p4x = x4;
  a.p4y = y4;
  a.height = height;
  ArrowDragCreate(a, int(x4), int(y4));
  return a;
}

}  // namespace

TEST(ArrowGeometry, HeadSizeInterpolatesBetweenTheDocumentValues) {
  const ArrowHeadShape shape;
  const struct {
    int height;
    bool head;
    double r, alpha, width, length;
  } cases[] = {
      {2, true, 3, 25, 8, 18.0428},
      {40, true, 15, 85, 70, 38.1958},
      {2, false, 3, 25, 8, 0},
      {21, true, 9, 55, 39, 37.4592},
  };
  // Height 21 lies halfway between 2 and 40, so r, alpha and width land halfway too: 9 between 3
  // and 15, 55 between 25 and 85, 39 between 8 and 70. Without a head the sizes stay and only the
  // length drops to 0.
  for (const auto& c : cases) {
    const ArrowHeadSize h = ComputeArrowHead(c.height, c.head, shape);
    EXPECT_NEAR(h.r, c.r, 1e-9) << c.height;
    EXPECT_NEAR(h.alpha, c.alpha, 1e-9) << c.height;
    EXPECT_NEAR(h.width, c.width, 1e-9) << c.height;
    EXPECT_NEAR(h.length, c.length, 1e-3) << c.height;
  }
  // Equal bounds give no usable geometry and raise nothing.
  ArrowHeadShape flat;
  flat.h1 = flat.h0;
  EXPECT_FALSE(std::isfinite(ComputeArrowHead(2, true, flat).width));
}

// The head base sits one head length, about 18.04, short of the 200-unit chord, and the head's
// corners sit half its width of 8 to each side. Height 2 gives a band half-width of 1, so the
// edges run at -1 and +1.
TEST(ArrowGeometry, StraightDefaultArrowKeepsEverySixthSampleAndEndsAtTheHeadBase) {
  ArrowState a = straightArrow(100, 100, 300, 100, 2);
  const ArrowOutline o = ComputeArrowOutline(a, ArrowHeadShape());
  EXPECT_EQ(o.kept, (std::vector<int>{0, 6, 12, 18, 24, 30}));
  EXPECT_DOUBLE_EQ(o.chord, 200);
  EXPECT_EQ(o.bandHalfWidth, 1);
  EXPECT_NEAR(o.headBase.x, 200 - 18.0428, 1e-3);
  EXPECT_NEAR(o.headBase.y, 0, 1e-12);
  EXPECT_NEAR(o.headLeft.y, 4, 1e-9);
  EXPECT_NEAR(o.headRight.y, -4, 1e-9);
  EXPECT_NEAR(o.n1.y, 1, 1e-12);
  EXPECT_NEAR(o.n2.y, 1, 1e-12);
  ASSERT_EQ(o.right.size(), 6u);
  for (size_t k = 0; k < o.right.size(); ++k) {
    EXPECT_NEAR(o.right[k].y, -1, 1e-9);
    EXPECT_NEAR(o.left[k].y, 1, 1e-9);
  }
  EXPECT_NEAR(o.right[0].x, 0, 1e-9);

  // Without a head the band runs to the chord's end.
  a.hasHead = false;
  const ArrowOutline plain = ComputeArrowOutline(a, ArrowHeadShape());
  EXPECT_DOUBLE_EQ(plain.headBase.x, 200);
  EXPECT_DOUBLE_EQ(plain.head.length, 0);
}

TEST(ArrowGeometry, ThicknessOneHasABandOfNoWidthButTailEdgesOfOne) {
  const ArrowOutline o = ComputeArrowOutline(straightArrow(0, 0, 100, 0, 1), ArrowHeadShape());
  // Heights 1 and 3 give half-widths 0 and 1, as if halved in integers, while n1 carries the exact
  // half, 0.5.
  EXPECT_EQ(o.bandHalfWidth, 0);
  EXPECT_NEAR(o.n1.y, 0.5, 1e-12);
  EXPECT_NEAR(o.right[1].y, 0, 1e-12);
  EXPECT_EQ(ComputeArrowOutline(straightArrow(0, 0, 100, 0, 3), ArrowHeadShape()).bandHalfWidth, 1);
}

TEST(ArrowGeometry, ThinningFollowsTheBend) {
  // Bends: strongly bent everywhere keeps all; gently bent (0 < k <= 0.1) keeps the ends only.
  std::vector<ArrowVec> strong, gentle, moderate;
  for (int i = 0; i <= 10; ++i) {
    strong.push_back({double(i), i % 2 ? 1.0 : 0.0});
    gentle.push_back({double(i * i), 0.05 * i * i});
    moderate.push_back({double(i), i % 2 ? 0.1 : 0.0});
  }
  EXPECT_EQ(ThinArrowSamples(strong), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // e = (-2, -0.1): k = 0.05.
  EXPECT_EQ(ThinArrowSamples(gentle), (std::vector<int>{0, 9}));
  // e.x = 0 and e.y != 0: an infinite bend, kept.
  EXPECT_EQ(ThinArrowSamples(moderate).size(), 10u);
  std::vector<ArrowVec> mid;
  for (int i = 0; i <= 10; ++i) mid.push_back({double(i * i), 0.15 * i * i});  // k = 0.15
  EXPECT_EQ(ThinArrowSamples(mid), (std::vector<int>{0, 2, 4, 6, 8, 9}));
}

TEST(ArrowGeometry, CreateAndDragReshapeTheArrow) {
  ArrowState a;
  a.p1x = 170;
  a.p1y = 120;
  ArrowDragCreate(a, 270, 120);
  // A level chord of 100 puts the control points at 45 and 55, measured from the start, with no
  // vertical offset.
  EXPECT_FLOAT_EQ(a.p2x, 45);
  EXPECT_FLOAT_EQ(a.p3x, 55);
  EXPECT_FLOAT_EQ(a.p2y, 0);

  bool place = true;
  // At the anchor nothing changes.
  ArrowState same = a;
  // Dragging the end to the anchor point (10, 10) returns false and changes nothing.
  EXPECT_FALSE(ArrowDragTo(same, 4, 10, 10, false, 10, 10, 2, 2, 40, place));
  EXPECT_FLOAT_EQ(same.p4x, a.p4x);

  // The end along a level chord shifts both control points by its own shift.
  ArrowState b = straightArrow(100, 100, 300, 100, 2);
  const float p2 = b.p2x, p3 = b.p3x;
  // Moving the end 40 to the right along a level chord moves both control points by 40 and clears
  // place.
  EXPECT_TRUE(ArrowDragTo(b, 4, 340, 100, false, 300, 100, 2, 2, 40, place));
  EXPECT_FALSE(place);
  EXPECT_FLOAT_EQ(b.p4x, 340);
  EXPECT_FLOAT_EQ(b.p2x, p2 + 40);
  EXPECT_FLOAT_EQ(b.p3x, p3 + 40);

  // A control point is stored in the frame of the truncated start.
  ArrowState c = straightArrow(100.7f, 50.2f, 300, 50, 2);
  EXPECT_TRUE(ArrowDragTo(c, 2, 150, 80, false, 0, 0, 2, 2, 40, place));
  EXPECT_TRUE(place);
  // These are 150 minus the truncated 100, and 80 minus the truncated 50.
  EXPECT_FLOAT_EQ(c.p2x, 50);
  EXPECT_FLOAT_EQ(c.p2y, 30);

  // The start with Ctrl straightens on the old chord first.
  ArrowState d = straightArrow(0, 0, 101, 0, 2);
  d.p2y = 40;
  // With Ctrl, both control points go to 50.5, half the old chord of 101, and the offset of 40 is
  // dropped before the start moves to -10.
  EXPECT_TRUE(ArrowDragTo(d, 1, -10, 0, true, 0, 0, 2, 2, 40, place));
  EXPECT_FLOAT_EQ(d.p2x, 50.5f);
  EXPECT_FLOAT_EQ(d.p2y, 0);
  EXPECT_FLOAT_EQ(d.p3x, 50.5f);
  EXPECT_FLOAT_EQ(d.p1x, -10);
}

TEST(ArrowGeometry, CornerDragChangesThicknessInsideTheOpenBounds) {
  // An end pointing up (and a little right): moving right narrows at part 5 and widens at part 6.
  const auto drag = [](uint8_t part, int x, int start) {
    ArrowState a = straightArrow(0, 0, 20, 200, start);
    bool place = false;
    ArrowDragTo(a, part, x, 100, false, 0, 100, start, 2, 40, place);
    return a.height;
  };
  // A 3-pixel move changes the thickness by 6, so 20 becomes 14 or 26. Moves of 10 and 9 would
  // reach 40 and 2, which the open bounds refuse, so the height stays 20.
  EXPECT_EQ(drag(5, 3, 20), 14);
  EXPECT_EQ(drag(6, 3, 20), 26);
  EXPECT_EQ(drag(6, 10, 20), 20);  // 40 is not below h1
  EXPECT_EQ(drag(5, 9, 20), 20);   // 2 is not above h0
  // A level arrow can be widened and narrowed.
  ArrowState level = straightArrow(0, 0, 200, 0, 10);
  bool place = false;
  // On a level arrow the roles swap: part 5 widens 10 to 16 and part 6 narrows 10 to 4.
  ArrowDragTo(level, 5, 3, 0, false, 0, 0, 10, 2, 40, place);
  EXPECT_EQ(level.height, 16);
  ArrowDragTo(level, 6, 3, 0, false, 0, 0, 10, 2, 40, place);
  EXPECT_EQ(level.height, 4);
}

TEST(ArrowGeometry, ClipToFrameMeetsTheFacedEdge) {
  // The frame is left 100, top 50, right 160, bottom 70. The line from its centre (130, 60) to the
  // given point is cut where it crosses the frame.
  const TextFrameRect frame{100, 50, 160, 70};
  const struct {
    float x, y, outX, outY;
  } cases[] = {
      {200, 60, 160, 60},       // right
      {40, 60, 100, 60},        // left
      {140, 0, 131.6667f, 50},  // the "Top" edge (the lower value)
      {140, 200, 130.7143f, 70},
  };
  // Toward (140, 0) the line drops 60 while moving 10 across, so it reaches y = 50 after a sixth
  // of that, at x ≈ 131.67. Toward (140, 200) it reaches y = 70 at x = 130 + 10/14.
  for (const auto& c : cases) {
    float x = -1, y = -1;
    ClipToFrame(c.x, c.y, frame, x, y);
    EXPECT_NEAR(x, c.outX, 1e-3) << c.x << "," << c.y;
    EXPECT_NEAR(y, c.outY, 1e-3) << c.x << "," << c.y;
  }
  // 0 and NaN count as unplaced, while every other value, infinity and negatives included, counts
  // as placed.
  EXPECT_FALSE(IsPlacedCoordinate(0));
  EXPECT_FALSE(IsPlacedCoordinate(std::nanf("")));
  EXPECT_TRUE(IsPlacedCoordinate(INFINITY));
  EXPECT_TRUE(IsPlacedCoordinate(-3));
}

TEST(ArrowGeometry, CombineDiscSegmentsAndOpacity) {
  EXPECT_EQ(CombineDiscSegments(1, 1, 2), 11);
  EXPECT_EQ(CombineDiscSegments(0, 1, 1), 8);
  EXPECT_EQ(CombineDiscSegments(15, 1, 1), 25);
  EXPECT_EQ(CombineDiscOpacity(100, 3), 97);
  // 100 - 3 gives 97, and 2 - 3 wraps round to 65535, as in 16-bit unsigned arithmetic.
  EXPECT_EQ(CombineDiscOpacity(2, 3), 65535);
}
