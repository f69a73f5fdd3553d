// Frame values: resampling onto frame times from 0, scaling to display sizes, the "test.int" text,
// and the golden file of the shipped example's real run.
#include "player/data/frame_values.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "support/test_environment.h"

namespace {

// Time 0..10, species A = t, reaction R = 2t.
VisualizationData Linear(double t0 = 0) {
  VisualizationData d;
  std::string text = "1 1 X[0] A R1";
  for (int i = 0; i <= 10; ++i) {
    const double t = t0 + i;
    text += " " + std::to_string(t) + " " + std::to_string(i) + " " + std::to_string(2 * i);
  }
  EXPECT_EQ(ParseVisualizationData(text, d), "");
  return d;
}

TEST(PlayerFrameValues, InterpolateAndScaleEachColumnKind) {
  const VisualizationData d = Linear();
  FrameScales s{20, 0, 10, 0, 30, 50, false};
  const auto frames = PrepareFrames(d, s, 150, 10.0 / 150);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], std::vector<double>(150, 0.0));
  EXPECT_NEAR(frames[1][75], 5 * 50 / 10.0, 1e-9);   // t = 5: A = 5 of 10 -> half of RadiusC
  EXPECT_NEAR(frames[2][75], 10 * 30 / 20.0, 1e-9);  // R = 10 of 20 -> half of HeightV
  EXPECT_NEAR(frames[1][149], 149 * 10.0 / 150 * 5, 1e-9);
  s.RectangleMode = true;
  EXPECT_NEAR(PrepareFrames(d, s, 150, 10.0 / 150)[1][75], 5 * 30 / 10.0, 1e-9);  // species use HeightV
  // The ends of the scales: Cmax gives the full size, Vmin gives 0, below Vmin is negative.
  s = {20, 2, 10, 0, 30, 50, false};
  const auto ends = PrepareFrames(d, s, 11, 1.0);
  EXPECT_NEAR(ends[1][10], 50, 1e-9);
  EXPECT_NEAR(ends[2][1], 0, 1e-9);
  EXPECT_LT(ends[2][0], 0);
}

TEST(PlayerFrameValues, FrameTimesStartAtZeroNotAtTheFirstRow) {
  // Data from t = 5 to 15 played over Tmax - Tmin = 10: frames before t = 5 stay 0.
  const auto frames = PrepareFrames(Linear(5), {20, 0, 10, 0, 30, 50, false}, 10, 1.0);
  for (int f = 0; f < 5; ++f) EXPECT_EQ(frames[1][f], 0) << f;
  EXPECT_NEAR(frames[1][5], 0, 1e-9);
  EXPECT_NEAR(frames[1][9], 4 * 5, 1e-9);
}

TEST(PlayerFrameValues, RowsAtOneTimeAndTooFewFrames) {
  VisualizationData d;
  ASSERT_EQ(ParseVisualizationData("1 0 X[0] A 0 0 1 4 1 8 2 8", d), "");
  // The frame on the repeated time comes from the interval before it ...
  const auto frames = PrepareFrames(d, {1, 0, 8, 0, 1, 8, false}, 3, 1.0);
  EXPECT_EQ(frames[1], (std::vector<double>{0, 4, 8}));
  // ... unless that scan ended without passing it; then the zero-wide interval gives the later row.
  const auto two = PrepareFrames(d, {1, 0, 8, 0, 1, 8, false}, 2, 1.0);
  EXPECT_EQ(two[1], (std::vector<double>{0, 8}));
  EXPECT_TRUE(PrepareFrames(d, {1, 0, 8, 0, 1, 8, false}, 0, 1.0)[1].empty());
  EXPECT_EQ(FrameValuesText(frames, 0, 1.0), "");
}

TEST(PlayerFrameValues, TextHasOneLineLessThanFrames) {
  const auto frames = PrepareFrames(Linear(), {20, 0, 10, 0, 30, 50, false}, 4, 2.5);
  EXPECT_EQ(FrameValuesText(frames, 4, 2.5),
            " 0.000000 0.000000 0.000000\n"
            " 2.500000 12.500000 7.500000\n"
            " 5.000000 25.000000 15.000000\n");
  const std::string dir = testenv::MakeTempDir("frame-values");
  ASSERT_TRUE(WriteFrameValuesFile(dir + "/test.int", frames, 4, 2.5));
  EXPECT_EQ(testenv::ReadFile(dir + "/test.int"), FrameValuesText(frames, 4, 2.5));
  EXPECT_FALSE(WriteFrameValuesFile(dir + "/no/such/folder/test.int", frames, 4, 2.5));
}

}  // namespace

namespace {

// The shipped example's data file, from a real run of "pathway.vmr", played with the player's
// defaults (scales from the data's ranges, Height V 30, Radius C 50, 10 s at 15 frames a second).
// A long play is prepared a piece at a time: whatever the pieces, the frames and the values file
// are those of the whole at once (rows at one time, frames beyond the data, the last frame's line).
TEST(PlayerFrameValues, PreparedInPiecesTheFramesAndTheFileAreThoseOfTheWhole) {
  VisualizationData repeated;
  ASSERT_EQ(ParseVisualizationData("1 0 X[0] A 0 0 1 4 1 8 2 8", repeated), "");
  struct Case {
    const char* what;
    VisualizationData data;
    FrameScales scales;
    int frameCount;
    double timeStep;
  };
  const Case cases[] = {
      {"linear", Linear(), {20, 0, 10, 0, 30, 50, false}, 150, 10.0 / 150},
      {"from t = 5", Linear(5), {20, 0, 10, 0, 30, 50, true}, 10, 1.0},
      {"rows at one time", repeated, {1, 0, 8, 0, 1, 8, false}, 3, 1.0},
      {"a scan that ends without passing", repeated, {1, 0, 8, 0, 1, 8, false}, 2, 1.0},
  };
  const std::string dir = testenv::MakeTempDir("frame-pieces");
  for (const Case& c : cases) {
    const auto whole = PrepareFrames(c.data, c.scales, c.frameCount, c.timeStep);
    for (const int64_t work : {1, 2, 7, 1000}) {
      SCOPED_TRACE(testing::Message() << c.what << ", pieces of " << work);
      const std::string file = dir + "/pieces.int";
      FramePreparation preparation(c.data, c.scales, c.frameCount, c.timeStep, file);
      int pieces = 1;
      while (!preparation.Step(work)) ++pieces;
      EXPECT_TRUE(preparation.Done());
      if (work == 1) EXPECT_GT(pieces, c.frameCount);
      EXPECT_EQ(preparation.TakeFrames(), whole);
      EXPECT_EQ(testenv::ReadFile(file), FrameValuesText(whole, c.frameCount, c.timeStep));
    }
  }
  // A values file that cannot be made leaves the frames as they are.
  const VisualizationData linear = Linear();
  FramePreparation unwritten(linear, {20, 0, 10, 0, 30, 50, false}, 4, 2.5, dir + "/no/such/folder/x.int");
  EXPECT_TRUE(unwritten.Step(INT64_MAX));
  EXPECT_EQ(unwritten.TakeFrames(), PrepareFrames(linear, {20, 0, 10, 0, 30, 50, false}, 4, 2.5));
}

// Frames beyond the table's limit are refused, naming the count and the limit, before any memory
// is taken for them.
TEST(PlayerFrameValues, ATableBeyondTheLimitIsRefusedNamingTheCountAndTheLimit) {
  const VisualizationData d = Linear();  // three columns
  const FrameScales s{20, 0, 10, 0, 30, 50, false};
  const int64_t most = kMaxFrameTableBytes / (3 * int64_t{sizeof(double)});
  for (const int64_t frames : {most + 1, int64_t{INT32_MAX}}) {
    try {
      FramePreparation refused(d, s, int(frames), 1.0);
      ADD_FAILURE() << frames << " frames were not refused";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), FrameTableTooLargeText(frames, 3));
      EXPECT_NE(std::string(e.what()).find(std::to_string(frames) + " frames of 3 values"),
                std::string::npos);
      EXPECT_NE(std::string(e.what()).find("limit of 256 MiB"), std::string::npos);
      EXPECT_NE(std::string(e.what()).find("at most " + std::to_string(most) + " frames"), std::string::npos);
    }
  }
}

// The need is given to a tenth of a MiB, rounded up: just past the limit it is not the limit's figure.
TEST(PlayerFrameValues, TheRefusalGivesTheNeedToATenthOfAMiB) {
  struct Case {
    int64_t frames;
    int columns;
    const char* need;
  };
  // 30375 x 1105 x 8 = 268,515,000 bytes = 256.076 MiB; 15e6 x 11 x 8 = 1,320,000,000 bytes =
  // 1258.850 MiB; 4e9 x 11 x 8 = 352e9 bytes = 335693.359 MiB.
  for (const Case& c : {Case{30375, 1105, "need 256.1 MiB, beyond the limit of 256 MiB"},
                        Case{15000000, 11, "need 1258.9 MiB,"}, Case{4000000000, 11, "need 335693.4 MiB,"}})
    EXPECT_NE(FrameTableTooLargeText(c.frames, c.columns).find(c.need), std::string::npos)
        << FrameTableTooLargeText(c.frames, c.columns);
}

TEST(PlayerFrameValues, ShippedExampleMatchesItsGoldenFile) {
  VisualizationData d;
  ASSERT_EQ(ReadVisualizationData(testenv::ProgramHome() + "/Vistor/pathway.plt", d), "");
  EXPECT_EQ(d.SpeciesCount, 4);
  EXPECT_EQ(d.ReactionCount, 6);
  const VisualizationRanges r = ComputeRangesAndClampSpecies(d);
  EXPECT_EQ(r.Tmin, 0);
  EXPECT_EQ(r.Tmax, 50);
  const int frameCount = 10 * 15;
  const double timeStep = (r.Tmax - r.Tmin) / frameCount;
  const auto frames = PrepareFrames(d, {r.Vmax, r.Vmin, r.Cmax, r.Cmin, 30, 50, false}, frameCount, timeStep);
  const std::string dir = testenv::MakeTempDir("frame-golden");
  ASSERT_TRUE(WriteFrameValuesFile(dir + "/" + kFrameValuesFile, frames, frameCount, timeStep));
  EXPECT_EQ(testenv::ReadFile(dir + "/" + kFrameValuesFile),
            testenv::ReadFile(testenv::SourceDir() + "/tests/player/data/golden/pathway_test.int"));
}

}  // namespace

namespace {

// Values at the edge of double precision have no size on the screen: the scaling says so instead
// of giving frames that draw nothing.
TEST(PlayerFrameValues, ValuesTooLargeToScaleAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    const char* text;
    FrameScales scales;
    double timeStep;
  };
  const Case cases[] = {
      {"species from -1e308 to 1e308",
       "1 0 X[0] A 0 -1e308 10 1e308",
       {1, 0, 1e308, -1e308, 30, 50, false},
       1.0},
      {"rates from -1e308 to 1e308",
       "0 1 X[0] R 0 -1e308 10 1e308",
       {1e308, -1e308, 1, 0, 30, 50, false},
       1.0},
      {"times from -1e308 to 1e308", "1 0 X[0] A -1e308 1 1e308 2", {1, 0, 2, 0, 30, 50, false}, 2e307},
      {"a play length from -1e308 to 1e308",
       "1 0 X[0] A 0 1 10 2",
       {1, 0, 2, 0, 30, 50, false},
       std::numeric_limits<double>::infinity()},
      {"huge values inside a small scale", "1 0 X[0] A 0 -1e308 10 1e308", {1, 0, 1, 0, 30, 50, false}, 1.0},
      {"a huge value in a row between two frames",
       "1 0 X[0] A 0 0 1 0 1.5 1e308 2 0 10 0",
       {1, 0, 1e308, 0, 30, 50, false},
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VisualizationData d;
    VisualizationRefusal refusal = VisualizationRefusal::None;
    const std::string error = ParseVisualizationData(c.text, d, &refusal);
    if (refusal == VisualizationRefusal::TimeColumn) {
      // The reader refuses a time range of no finite length already; given such values, the
      // scaling refuses them as well.
      EXPECT_STREQ(c.what, "times from -1e308 to 1e308") << error;
      d.SpeciesCount = 1;
      d.RowCount = 2;
      d.SeriesNames = {"X[0]", "A"};
      d.Series = {{-1e308, 1e308}, {1, 2}};
    } else {
      ASSERT_EQ(error, "");
    }
    try {
      PrepareFrames(d, c.scales, 10, c.timeStep);
      ADD_FAILURE() << "no message";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "The values of the data file cannot be shown: they are too large to scale");
    }
  }
  // Large values that still scale are played.
  VisualizationData d;
  ASSERT_EQ(ParseVisualizationData("1 0 X[0] A 0 0 10 1e300", d), "");
  EXPECT_NEAR(PrepareFrames(d, {1, 0, 1e300, 0, 30, 50, false}, 11, 1.0)[1][5], 25, 1e-9);
}

}  // namespace
