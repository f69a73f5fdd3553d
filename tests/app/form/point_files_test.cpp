// The Tecplot point file and the visualization data rows of a fixed two-point run, byte for byte
// against hand-checked files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/form/main_form.h"
#include "app/form/point_files.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/model_tasks.h"
#include "platform/folders.h"
#include "core/store/message_log.h"
#include "core/util/messages.h"
#include "services/process_state.h"
#include "support/save_targets.h"
#include "support/test_environment.h"

namespace {

class PointFilesTest : public ::testing::Test {
 protected:
  std::string folder = testenv::MakeTempDir("points");
  std::string previousFolder = CurrentFolder();

  void SetUp() override {
    ResetProcessState();
    // enzyme: compounds S and P, one reaction MM.
    const std::string model = folder + "/enzyme.vmr";
    testenv::WriteFile(model, testenv::ReadFile(testenv::ProgramHome() + "/Examples/enzyme.vmr"));
    ModelFilePath = model;
    ASSERT_EQ(open_model(), 0);
    ASSERT_TRUE(SetCurrentFolder(folder));
  }
  void TearDown() override {
    SetCurrentFolder(previousFolder);
    ModelOpen = 0;
    FreeModelStore();
  }

  // The two points of the run: x, then S, P and the rate V[1].
  static void setPoint(int n) {
    const double values[2][4] = {{0.0, 1.5, 0.25, 0.125}, {0.5, -2.0, 1e6, 1.2e-6}};
    SetVariable("S", values[n][1]);
    SetVariable("P", values[n][2]);
    SetVariable("V[1]", values[n][3]);
  }
  static std::string fixture(const char* name) {
    return testenv::ReadFile(testenv::SourceDir() + "/tests/app/form/fixtures/" + name);
  }
};

TEST_F(PointFilesTest, TecplotPointFileOfARun) {
  // A stale file from an earlier run is replaced at the run's first point.
  testenv::WriteFile(folder + "/velmora.plt", "old run\n");
  MainFormState.TecplotFileNew = 1;
  for (int n = 0; n < 2; ++n) {
    setPoint(n);
    AppendTecplotPoint(n == 0 ? 0.0 : 0.5);
  }
  EXPECT_EQ(MainFormState.TecplotFileNew, 0);
  EXPECT_EQ(testenv::ReadFile(folder + "/velmora.plt"), fixture("velmora.plt"));
}

TEST_F(PointFilesTest, VisualizationDataFileOfARun) {
  const std::string path = folder + "/anim.plt";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  WriteVisualizationDataLine(file, 0, 0.0);
  for (int n = 0; n < 2; ++n) {
    setPoint(n);
    WriteVisualizationDataLine(file, 1, n == 0 ? 0.0 : 0.5);
  }
  std::fclose(file);
  EXPECT_EQ(testenv::ReadFile(path), fixture("visualization.plt"));
}

TEST_F(PointFilesTest, AModelWithoutReactionsNamesNoRate) {
  Store().PATH->N1 = 0;
  EXPECT_EQ(TecplotVariablesLine(), "VARIABLES = \"X\",\"S\",\"P\"\n");
  // A folder that cannot take the file: nothing is written and nothing fails.
  ASSERT_TRUE(SetCurrentFolder(folder));
  std::filesystem::create_directory(folder + "/velmora.plt");
  MainFormState.TecplotFileNew = 1;
  AppendTecplotPoint(1.0);
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/velmora.plt"));
}

// The point files never write into a pipe or device at their names, and never wait on one; on a
// full disk the older file keeps every byte. The first failure of each file goes to the log once.
TEST_F(PointFilesTest, PointFilesKeepWhatIsAtTheirNames) {
  const std::string plt = folder + "/velmora.plt", surface = folder + "/result.plt";
  ASSERT_EQ(::mkfifo(plt.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(surface.c_str(), 0600), 0);
  ClearMessageLog();
  MainFormState.TecplotFileNew = 1;
  for (int n = 0; n < 3; ++n) AppendTecplotPoint(n);
  StartSurfaceFile(5, 3);
  AppendSurfaceRows("1 2 3 1 \n");
  EXPECT_TRUE(testenv::IsFifo(plt));
  EXPECT_TRUE(testenv::IsFifo(surface));
  const std::string log = MessageLogText();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_NE(log.find(plt + " is not a regular file"), std::string::npos) << log;
  std::filesystem::remove(plt);

  testenv::SmallDisk disk(folder);
  if (!disk.mounted()) GTEST_SKIP() << "a small disk cannot be mounted here";
  ASSERT_TRUE(SetCurrentFolder(disk.folder()));
  testenv::WriteFile(disk.folder() + "/velmora.plt", "older points\n");
  disk.fill();
  ClearMessageLog();
  MainFormState.TecplotFileNew = 1;
  for (int n = 0; n < 3; ++n) AppendTecplotPoint(n);
  EXPECT_EQ(testenv::ReadFile(disk.folder() + "/velmora.plt"), "older points\n");
  EXPECT_NE(std::string(MessageLogText()).find("velmora.plt"), std::string::npos);
  EXPECT_EQ(testenv::LeftTemporaryFiles(disk.folder()), 0);
  ASSERT_TRUE(SetCurrentFolder(folder));
}

// Experiment 2 of the model: x "t", title "S", two points.
void SetUpExperimentTwo() {
  ExperimentalDataBlock& data = *Store().ExperimentalData;
  data.PointCount[2] = 2;
  data.Type[2] = 1;
  CopyToField(data.VariableName[2], "t");
  CopyToField(data.Title[2], "S");
  data.X[PointIndex(2, 1)] = 0.0;
  data.Y[PointIndex(2, 1)] = 1.5;
  data.X[PointIndex(2, 2)] = 2.5;
  data.Y[PointIndex(2, 2)] = 0.0125;
}

TEST_F(PointFilesTest, ExperimentDataFileOfOneExperiment) {
  SetUpExperimentTwo();
  const std::string path = folder + "/vlexpdata.plt";
  // Only with Tecplot output on.
  RunOptions.AllVariablesToFile = 0;
  WriteExpDataTecplotFile(2);
  EXPECT_FALSE(std::filesystem::exists(path));
  RunOptions.AllVariablesToFile = 1;
  WriteExpDataTecplotFile(2);
  EXPECT_EQ(CurrentExperiment, 2);
  EXPECT_EQ(testenv::ReadFile(path), fixture("vlexpdata.plt"));
  // An experiment without points leaves the title line only; each call replaces the file.
  WriteExpDataTecplotFile(3);
  EXPECT_EQ(CurrentExperiment, 3);
  EXPECT_EQ(testenv::ReadFile(path), TecplotTitleLine());
  RunOptions.AllVariablesToFile = 0;
}

TEST_F(PointFilesTest, ExperimentalDataPlotRowsNameTheCurrentExperiment) {
  SetUpExperimentTwo();
  CurrentExperiment = 2;
  MainFormState.TecplotFileNew = 1;
  SetVariable("S", 0.75);
  AppendExpDataTecplotRow(1.0);
  SetVariable("S", 0.5);
  AppendExpDataTecplotRow(2.0);
  EXPECT_EQ(testenv::ReadFile(folder + "/velmora.plt"),
            TecplotTitleLine() + "VARIABLES =\"t\",\"S\"\n1.000000\t0.750000\t\n2.000000\t0.500000\t\n");
}

// The surface of three runs (D = 2 slices of the swept value 0..1) on a grid of Q = 4 intervals
// of x in 0..2, built as the surface commands build it; each run's curve is the first one scaled by
// its slice number + 1.
TEST_F(PointFilesTest, SurfaceFileOfThreeSlices) {
  const int D = 2, Q = 4;
  const double m0 = 0, m1 = 1, x0 = 0, x1 = 2;
  StartSurfaceFile(Q + 1, D + 1);
  for (int i = 0; i <= D; ++i) {
    SurfaceSlice slice;
    const double value = m0 + (m1 - m0) / D * i;
    const double curve[3][2] = {{0.25, 1}, {1.0, 2}, {1.5, 4}};
    for (const auto& point : curve) slice.AddCurvePoint(point[0], point[1] * (i + 1));
    for (int k = 0; k <= Q; ++k) slice.AddGridPoint(x0 + (x1 - x0) / Q * k, value);
    slice.Interpolate();
    FILE* file = std::fopen((folder + "/result.plt").c_str(), "a");
    ASSERT_NE(file, nullptr);
    slice.SetOutputFile(file);
    slice.WriteRows();
    std::fclose(file);
  }
  EXPECT_EQ(testenv::ReadFile(folder + "/result.plt"), fixture("result.plt"));
  EXPECT_EQ(SurfaceZoneLine(1001, 15), "ZONE T=\"Floor\", I=1001, J=15, F=POINT\n");
}

TEST(SurfaceSliceInterpolation, FollowsTheCurveWithAForwardCursor) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> curve;
    std::vector<double> grid;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"empty curve: no values", {}, {0, 1}, {}},
      {"one point: its value everywhere", {{1, 5}}, {0, 1, 2}, {5, 5, 5}},
      {"ends take the first and last values", {{1, 10}, {3, 30}}, {0, 1, 2, 3, 4}, {10, 10, 20, 30, 30}},
      {"of equal x values the later point counts", {{0, 1}, {1, 2}, {1, 7}, {2, 3}}, {1.5}, {5}},
      {"a curve that turned back goes on from the last point passed",
       {{0, 1}, {2, 5}, {1, 9}, {3, 4}},
       {0.5, 2.5},
       {2, 5.25}},
  };
  for (const Case& c : cases) {
    SurfaceSlice slice;
    for (const auto& [x, y] : c.curve) slice.AddCurvePoint(x, y);
    for (double x : c.grid) slice.AddGridPoint(x, 0);
    slice.Interpolate();
    EXPECT_EQ(slice.Values(), c.expected) << c.what;
  }
  // Without a file nothing is written and nothing fails.
  SurfaceSlice slice;
  slice.AddCurvePoint(0, 1);
  slice.AddGridPoint(0, 0);
  slice.SetOutputFile(nullptr);
  slice.Interpolate();
  slice.WriteRows();
}

}  // namespace
