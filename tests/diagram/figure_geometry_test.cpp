/*
 * Checks the plain geometry helpers behind progress bars, circles, rectangles, ellipses, Bézier
 * curves and text frames, plus the logic that picks font names and the font slot table, without
 * any window or GL context. Each helper takes points and numbers and returns new values, so
 * results are compared exactly. Many cases are worked examples of the integer truncation, minimum
 * lengths, clamping, handle order and fallback names the helpers apply.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "diagram/figure_geometry.h"
#include "diagram/font_slots.h"

namespace {

// Horizontal bar on y = 0, given by the x of its begin, progress and end points in that member
// order.
BarPoints bar(float bx, float px, float ex) {
  return {{bx, 0}, {px, 0}, {ex, 0}};
}

}  // namespace

TEST(ProgressBarGeometry, CreationKeepsTheBarAtLeast15Long) {
  // The progress point starts 7 past the press along the bar's axis: x for a horizontal bar (17,
  // 20), y for a vertical one (10, 27).
  BarPoints p = ProgressBarBeginCreate(10, 20, false);
  EXPECT_EQ(p.progress, (FPoint{17, 20}));
  // The end is held at least 15 from the begin, so a click on the begin gives the end (10 + 15,
  // 20).
  p = ProgressBarDragCreate(p, 10, 20, false);  // a click without moving
  EXPECT_EQ(p.end, (FPoint{25, 20}));
  EXPECT_EQ(ProgressBarDragCreate(p, 100, 55, false).end, (FPoint{100, 20}));  // y stays on the bar
  BarPoints v = ProgressBarBeginCreate(10, 20, true);
  EXPECT_EQ(v.progress, (FPoint{10, 27}));
  // A drag to y 0 lies before the begin, so the end is held at 20 + 15 = 35, and x stays 10 on a
  // vertical bar.
  EXPECT_EQ(ProgressBarDragCreate(v, 40, 0, true).end, (FPoint{10, 35}));
  EXPECT_EQ(ProgressBarDragCreate(v, 40, 90, true).end, (FPoint{10, 90}));
}

TEST(ProgressBarGeometry, LayoutTakesAVerticalDifferenceOfZeroAsOne) {
  // A zero x difference counts as 1: bar(5, 5, 5) has length sqrt(1² + 0²) = 1, and the downward
  // bar has length sqrt(1² + 60²).
  EXPECT_FLOAT_EQ(ProgressBarLayout(bar(5, 5, 5)).length, 1);
  BarPoints down{{0, 100}, {0, 90}, {0, 40}};  // a vertical bar whose end lies below its begin
  const BarLayout l = ProgressBarLayout(down);
  EXPECT_NEAR(l.length, std::sqrt(1.0 + 3600.0), 1e-4);
  // py is the progress offset from the begin along y, 90 - 100 = -10; px for h is likewise 50 - 10
  // = 40.
  EXPECT_FLOAT_EQ(l.py, -10);
  const BarLayout h = ProgressBarLayout(bar(10, 50, 110));
  EXPECT_FLOAT_EQ(h.step, 10);
  EXPECT_FLOAT_EQ(h.px, 40);
}

TEST(ProgressBarGeometry, DraggingHandles) {
  struct Case {
    const char* what;
    BarPoints from;
    uint8_t part;
    int x;
    BarPoints to;
  };
  // Parts are 0 body, 1 begin, 2 end and 3 progress. Begin and end drags keep the filled fraction:
  // on bar(0, 40, 100), an end moved to 200 keeps 40 % with progress at 80, and a begin moved to
  // 50 gives the 50-long bar progress at 70. A new end or begin less than 16 from the other end is
  // ignored, while exactly 16 is taken (50 % of 16 = 8). Progress is clamped to the bar.
  const Case cases[] = {
      {"end keeps 40 % filled", bar(0, 40, 100), 2, 200, bar(0, 80, 200)},
      {"begin keeps 40 % filled", bar(0, 40, 100), 1, 50, bar(50, 70, 100)},
      {"a full bar stays full", bar(0, 100, 100), 2, 150, bar(0, 150, 150)},
      {"end closer than 16 does nothing", bar(0, 40, 100), 2, 15, bar(0, 40, 100)},
      {"end 16 along is taken", bar(0, 50, 100), 2, 16, bar(0, 8, 16)},
      {"begin closer than 16 to the end does nothing", bar(0, 40, 100), 1, 85, bar(0, 40, 100)},
      {"progress beyond the end pins it", bar(0, 40, 100), 3, 500, bar(0, 100, 100)},
      {"progress before the start pins it", bar(0, 40, 100), 3, -5, bar(0, 0, 100)},
      {"progress inside", bar(0, 40, 100), 3, 63, bar(0, 63, 100)},
      {"the body changes nothing", bar(0, 40, 100), 0, 63, bar(0, 40, 100)},
  };
  // The fourth argument is the drag's y, which a horizontal bar does not use.
  for (const Case& c : cases) EXPECT_EQ(ProgressBarDragTo(c.from, c.part, c.x, 7, false), c.to) << c.what;
  // Vertical: along y; a y exactly on the begin leaves the progress point where it is.
  const BarPoints v{{3, 0}, {3, 40}, {3, 100}};
  EXPECT_FLOAT_EQ(ProgressBarDragTo(v, 3, 9, 0, true).progress.y, 40);
  // y -1 lies before the begin and is clamped to 0; y 120 lies past the end and is clamped to 100.
  EXPECT_FLOAT_EQ(ProgressBarDragTo(v, 3, 9, -1, true).progress.y, 0);
  EXPECT_FLOAT_EQ(ProgressBarDragTo(v, 3, 9, 120, true).progress.y, 100);
  // Moving the vertical end to 200 keeps 40 % filled, so progress goes to 80.
  EXPECT_FLOAT_EQ(ProgressBarDragTo(v, 2, 9, 200, true).progress.y, 80);
  EXPECT_EQ(ProgressBarDragTo(v, 2, 9, 200, true).end, (FPoint{3, 200}));
}

TEST(ProgressBarGeometry, HandlesSitOnTheBarsMiddleLine) {
  // Handles are relative to the begin and sit 7 = 15 / 2 (truncated) across the bar, listed as
  // begin, end, progress.
  const auto h = ProgressBarHandles(bar(10, 50, 110), false, 15);
  EXPECT_EQ(h[0], (IPoint{0, 7}));
  EXPECT_EQ(h[1], (IPoint{100, 7}));
  EXPECT_EQ(h[2], (IPoint{40, 7}));
  const auto v = ProgressBarHandles({{0, 0}, {0, 30}, {0, 100}}, true, 15);
  EXPECT_EQ(v[0], (IPoint{7, 0}));
  EXPECT_EQ(v[1], (IPoint{7, 100}));
  EXPECT_EQ(v[2], (IPoint{7, 30}));
}

TEST(CircleGeometry, RadiusFromTheIntegerPartsOfBothPoints) {
  struct Case {
    FPoint centre, rim;
    int cx, cy;
    float r;
  };
  // Both points are truncated toward zero before measuring, so -0.5 becomes 0. The last rim, about
  // (135.36, 135.36), becomes (135, 135), which gives r = sqrt(35² + 35²) = sqrt(2450) and not 50.
  const Case cases[] = {
      {{0, 0}, {0, 0}, 0, 0, 0},
      {{0.9f, 0.9f}, {10.9f, 0.9f}, 0, 0, 10},
      {{-0.5f, 3}, {-0.5f, 7}, 0, 3, 4},
      {{100, 100},
       {float(100 + 50 * 0.70710706237320686), float(100 + 50 * 0.70710706237320686)},
       100,
       100,
       float(std::sqrt(2450.0))},
  };
  for (const Case& c : cases) {
    const CircleShape s = CircleOf(c.centre, c.rim);
    EXPECT_EQ(s.cx, c.cx);
    EXPECT_EQ(s.cy, c.cy);
    EXPECT_FLOAT_EQ(s.r, c.r);
  }
  // Moving only the centre changes the radius.
  EXPECT_FLOAT_EQ(CircleOf({4, 0}, {10, 0}).r, 6);
}

TEST(CircleGeometry, SegmentsGrowWithTheRadiusOnScreen) {
  // The count grows with the radius and with the third argument: radius 10 gives 20 with 1 there
  // and 31 with 2.
  EXPECT_EQ(CircleSegments(0, 1, 1), 8);
  EXPECT_EQ(CircleSegments(10, 1, 1), 20);
  EXPECT_EQ(CircleSegments(100, 1, 1), 122);
  EXPECT_EQ(CircleSegments(10, 1, 2), 31);
  // A radius from a damaged file stays drawable.
  EXPECT_EQ(CircleSegments(CircleOf({0, 0}, {1e9f, 0}).r, 1, 1), kMaxCircleSegments);
  EXPECT_EQ(CircleSegments(CircleOf({-2e9f, 0}, {2e9f, 0}).r, 1, 1), 0);  // beyond 32 bits: nothing drawn
  // A NaN radius also gives no segments.
  EXPECT_EQ(CircleSegments(NAN, 1, 1), 0);
}

TEST(CircleGeometry, TheFanClosesOnItsFirstPointAndTheOutlineDoesNotRepeatIt) {
  // Both have 20 points. The fan's last point returns to angle 0 at (10, 0), while the outline
  // stops at 2π·19/20 and leaves the closing to a loop.
  const auto fan = CircleFanRim(10, 20), outline = CircleOutlineRim(10, 20);
  ASSERT_EQ(fan.size(), 20u);
  ASSERT_EQ(outline.size(), 20u);
  EXPECT_NEAR(fan.front().x, 10, 1e-5);
  EXPECT_NEAR(fan.back().x, 10, 1e-4);
  EXPECT_NEAR(fan.back().y, 0, 1e-4);
  EXPECT_NEAR(outline.back().x, 10 * std::cos(2 * M_PI * 19 / 20), 1e-4);
  // Radius 0 puts every point at the origin.
  for (const FPoint& p : CircleFanRim(0, 8)) EXPECT_EQ(p, (FPoint{0, 0}));
}

TEST(BoxGeometry, SizeAndHandles) {
  // The size is the difference of the points, truncated: 20.2 - 10.7 = 9.5 gives 9. A Point2 above
  // and to the left gives negative sizes.
  EXPECT_EQ(BoxSize({10.7f, 0}, {20.2f, 5}), (IPoint{9, 5}));
  EXPECT_EQ(BoxSize({50, 50}, {20, 10}), (IPoint{-30, -40}));
  for (const IPoint& h : RectangleHandles({0, 0})) EXPECT_EQ(h, (IPoint{0, 0}));
  // Order: the corners (0,0), (0,h), (w,h), (w,0), then the midpoints of the x = 0, y = h, x = w
  // and y = 0 edges, at 11 / 2 = 5 and 21 / 2 = 10.
  const auto r = RectangleHandles({21, 11});
  const IPoint rectExpected[8] = {{0, 0}, {0, 11}, {21, 11}, {21, 0}, {0, 5}, {10, 11}, {21, 5}, {10, 0}};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(r[size_t(k)], rectExpected[k]) << k + 1;
  // An ellipse 7 wide has half axes of 3: its side handles at -3 and +3 from its centre.
  EXPECT_EQ(EllipseRadii({7, -5}), (IPoint{3, -2}));
  // Ellipse handles follow the same order but are centred on the box, using radii (3, 2) for a 7
  // by 4 box; -5 halves to -2, truncated toward zero.
  const auto e = EllipseHandles({7, 4});
  const IPoint ellipseExpected[8] = {{-3, -2}, {-3, 2}, {3, 2}, {3, -2}, {-3, 0}, {0, 2}, {3, 0}, {0, -2}};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(e[size_t(k)], ellipseExpected[k]) << k + 1;
}

TEST(BoxGeometry, EachHandleMovesItsCornerOrEdge) {
  struct Case {
    uint8_t part;
    FPoint p1, p2;
  };
  // From Point1 (0, 0) and Point2 (100, 50), dragged to (7, 9).
  const Case cases[] = {
      {1, {7, 9}, {100, 50}}, {2, {7, 0}, {100, 9}},  {3, {0, 0}, {7, 9}},  {4, {0, 9}, {7, 50}},
      {5, {7, 0}, {100, 50}}, {6, {0, 0}, {100, 9}},  {7, {0, 0}, {7, 50}}, {8, {0, 9}, {100, 50}},
      {0, {0, 0}, {100, 50}}, {9, {0, 0}, {100, 50}},
  };
  // Part k moves what the k-th handle sits on. 1 and 3 move the Point1 and Point2 corners. 2 and 4
  // move the mixed corners (Point1.x with Point2.y, Point2.x with Point1.y). 5 to 8 move one edge
  // coordinate each. 0 and 9 change nothing.
  for (const Case& c : cases) {
    FPoint p1{0, 0}, p2{100, 50};
    BoxDragTo(p1, p2, c.part, 7, 9);
    EXPECT_EQ(p1, c.p1) << int(c.part);
    EXPECT_EQ(p2, c.p2) << int(c.part);
  }
}

TEST(BoxGeometry, EllipseRimHas61PointsClosingOnTheFirst) {
  // Sixty steps plus a closing point. A 21 wide box has half width 10. rim[15] is the quarter
  // turn, where y reaches the half height 5, and rim[60] repeats rim[0].
  const auto rim = EllipseRim({21, 10});
  ASSERT_EQ(rim.size(), 61u);
  EXPECT_NEAR(rim[0].x, 10, 1e-5);
  EXPECT_NEAR(rim[15].y, 5, 1e-4);
  EXPECT_NEAR(rim[60].x, 10, 1e-4);
  EXPECT_NEAR(rim[60].y, 0, 1e-4);
}

TEST(BezierGeometry, DrawingPutsBothControlPointsOnTheTruncatedMidpoint) {
  const BezierPoints start{FPoint{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  // Both control points go to half the end, truncated toward zero: (5, 3) gives (2, 1) and (-5,
  // -3) gives (-2, -1).
  const BezierPoints p = BezierDragCreate(start, 5, 3);
  EXPECT_EQ(p[1], (FPoint{2, 1}));
  EXPECT_EQ(p[2], (FPoint{2, 1}));
  EXPECT_EQ(p[3], (FPoint{5, 3}));
  EXPECT_EQ(BezierDragCreate(start, -5, -3)[1], (FPoint{-2, -1}));
  // The curve is sampled at t = k / 50. Sample 25 is t = 0.5, where weights 1/8, 3/8, 3/8, 1/8
  // give x = 37.5 + 12.5 = 50 and y = 37.5 + 37.5 = 75.
  const auto samples = BezierSamples({FPoint{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  ASSERT_EQ(samples.size(), 51u);
  EXPECT_EQ(samples.front(), (FPoint{0, 0}));
  EXPECT_EQ(samples.back(), (FPoint{100, 0}));
  EXPECT_NEAR(samples[25].x, 50, 1e-4);
  EXPECT_NEAR(samples[25].y, 75, 1e-4);
}

TEST(TextGeometry, FrameAndPlaceInARectangle) {
  // The frame runs from the position minus the margin to the position plus width plus margin: 99
  // and 141 for margin 1. A margin of 1.9 is truncated to 1.
  EXPECT_EQ(TextFrameOf({100, 50}, 40, 12, 1), (TextFrameRect{99, 43, 141, 63}));
  EXPECT_EQ(TextFrameOf({100, 50}, 40, 12, 1.9), (TextFrameRect{99, 43, 141, 63}));
  // A margin of -1 is taken as 65535.
  EXPECT_EQ(TextFrameOf({100, 50}, 40, 12, -1),
            (TextFrameRect{100 - 65535, 44 - 65535, 140 + 65535, 62 + 65535}));
  // x centres the width: (200 - 40) / 2 = 80. The second rectangle's corners truncate to 0 and
  // 201, so (201 - 41) / 2 = 80. With the same truncated rectangle, margin 5 gives a y 5 less than
  // the 88 that margin 0 gives.
  EXPECT_EQ(TextPositionInRect({0, 100}, {200, 50}, 40, 12, 5), (FPoint{80, 83}));
  EXPECT_EQ(TextPositionInRect({0.9f, 100.5f}, {201.7f, 50}, 41, 12, 0), (FPoint{80, 88}));
}

TEST(FontStyleNamesTest, StyleWordsPickTheFullNames) {
  const FontStyleNames arial =
      CollectStyleNames({"Arial", "Arial Bold", "Arial Italic", "Arial Bold Italic"});
  // A style request picks the face whose name carries that style word.
  EXPECT_EQ(ChooseFontName(arial, false, false).name, "Arial");
  EXPECT_EQ(ChooseFontName(arial, true, false).name, "Arial Bold");
  EXPECT_EQ(ChooseFontName(arial, false, true).name, "Arial Italic");
  EXPECT_EQ(ChooseFontName(arial, true, true).name, "Arial Bold Italic");
  EXPECT_TRUE(arial.latinSeen);
  EXPECT_FALSE(arial.cyrillicSeen);
  // The Cyrillic name is built with the Russian bold word even though no Cyrillic face was listed.
  EXPECT_EQ(ChooseFontName(arial, true, false).cyrillic, QStringLiteral("Arial Полужирный"));
  // No bold-italic face: Arial in the regular style.
  const FontStyleNames x = CollectStyleNames({"X", "X Bold", "X Italic"});
  const FontNameChoice bi = ChooseFontName(x, true, true);
  EXPECT_EQ(bi.name, "Arial");
  EXPECT_EQ(bi.latin, "Arial");
  EXPECT_EQ(ChooseFontName(CollectStyleNames({}), false, false).name, "Arial");
  // "Extra Bold" is both the bold and the regular name; later names win.
  const FontStyleNames extra = CollectStyleNames({"X", "X Extra Bold"});
  EXPECT_EQ(ChooseFontName(extra, false, false).name, "X Extra Bold");
  EXPECT_EQ(ChooseFontName(extra, true, false).name, "X Extra Bold");
  // Words are matched without case for ASCII letters.
  EXPECT_EQ(ChooseFontName(CollectStyleNames({"y BOLD"}), true, false).name, "y BOLD");
}

TEST(FontStyleNamesTest, RussianStyleWordsGiveLatinVariants) {
  const FontStyleNames s =
      CollectStyleNames({QStringLiteral("X"), QStringLiteral("X Полужирный"),
                         QStringLiteral("X Полужирный Курсив"), QStringLiteral("X Курсив")});
  EXPECT_TRUE(s.cyrillicSeen);
  EXPECT_FALSE(s.latinSeen);
  const FontNameChoice bold = ChooseFontName(s, true, false);
  EXPECT_EQ(bold.name, QStringLiteral("X Полужирный"));
  EXPECT_EQ(bold.latin, "X Bold");
  EXPECT_EQ(ChooseFontName(s, true, true).latin, "X Bold Italic");
  EXPECT_EQ(ChooseFontName(s, false, true).latin, "X Italic");
  EXPECT_EQ(ChooseFontName(s, false, false).name, "X");
  // Finds the last occurrence, ignoring ASCII case: index 5 in "Bold Bold". A word longer than the
  // text gives -1.
  EXPECT_EQ(LastWordPosition("Bold Bold", "bold"), 5);
  EXPECT_EQ(LastWordPosition("Bol", "Bold"), -1);
}

// A family as font lists show it when several foundries make it loses the foundry; names that
// only contain brackets keep them.
TEST(FontStyleNamesTest, AFoundryTagIsTakenOffTheFamily) {
  // Only a trailing bracketed tag is removed, together with the spaces around it. A tag that is
  // the whole name stays, and an empty name stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Nimbus Mono PS [urw]", "Nimbus Mono PS"},
      {"DejaVu Sans  [PfEd] ", "DejaVu Sans"},
      {"Arial", "Arial"},
      {"Odd [name] Font", "Odd [name] Font"},
      {"[urw]", "[urw]"},
      {"", ""},
  };
  for (const auto& [name, family] : cases)
    EXPECT_EQ(FamilyWithoutFoundry(QString::fromUtf8(name)), family) << name;
}

TEST(FontSlotTable, SlotsAreSharedFreedAndReused) {
  // FindSlot matches name and size together; InUse counts the slots not marked kDeletedFontSlot.
  TglFontTable table;
  EXPECT_EQ(table.FindSlot("a.ttf", 9), -1);
  EXPECT_EQ(table.TakeSlot(), 0);
  table.Entries[0] = {"a.ttf", 9};
  EXPECT_EQ(table.TakeSlot(), 1);
  table.Entries[1] = {"b.ttf", 9};
  EXPECT_EQ(table.FindSlot("a.ttf", 9), 0);
  EXPECT_EQ(table.FindSlot("a.ttf", 18), -1);
  EXPECT_EQ(table.InUse(), 2);
  table.Entries[0].Name = kDeletedFontSlot;
  EXPECT_EQ(table.InUse(), 1);
  // A freed slot is handed out before Count grows, so Count stays 2.
  EXPECT_EQ(table.TakeSlot(), 0);  // the freed slot before a new one
  EXPECT_EQ(table.Count, 2);
  // All 50 taken: no slot, and the count does not run past the table.
  table.Entries[0].Name = "c.ttf";
  while (table.Count < TglFontTable::kSlots) table.TakeSlot();
  // Once Count reaches kSlots, TakeSlot gives -1 and Count stays at kSlots.
  EXPECT_EQ(table.TakeSlot(), -1);
  EXPECT_EQ(table.Count, TglFontTable::kSlots);
}
