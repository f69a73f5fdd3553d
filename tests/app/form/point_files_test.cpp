// The Tecplot point file and the visualization data rows of a fixed two-point run, byte for byte
// against hand-checked files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/form/main_form.h"
#include "app/form/point_files.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "platform/folders.h"
#include "support/test_environment.h"

namespace {

class PointFilesTest : public ::testing::Test {
 protected:
  std::string folder = testenv::MakeTempDir("points");
  std::string previousFolder = CurrentFolder();

  void SetUp() override {
    ResetModelSettings();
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

}  // namespace
