/*
 * Tests for the per-point output path and the run files. check_and_plot_point and output_point
 * take a state array whose entry 0 holds time. They stop a run on overflow or on the host's stop
 * request, plot through the fixture's host and write lines to OutputFile when RunFlags.FileOutput
 * is set. OpenRunFiles and CloseRunFiles open and close that file and the HTML and tab reports
 * that the options ask for.
 */
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <limits>

#include "core/lang/model_symbols.h"
#include "core/store/model_helpers.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_files.h"
#include "engine_fixture.h"

namespace {

class OutputPathTest : public EngineTest {
 protected:
  void SetUp() override { openShipped("Examples/enzyme.vmr"); }
};

// The bound is strict and one-sided: 2e128 stops the run, while -2e128, exactly 1e128 and NaN all
// pass, NaN because every comparison with it is false. Each stop logs the entry index and the
// model path.
TEST_F(OutputPathTest, OnlyValuesAboveTheBoundStopTheRun) {
  struct Case {
    double value;
    int expected;
  } cases[] = {{2e128, 1}, {-2e128, 0}, {1e128, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EmptyMessageLog();
    double values[] = {0.0, 1.0, 2.0, c.value};
    EXPECT_EQ(check_and_plot_point(values, 3), c.expected);
    const bool logged =
        log().find("Velmora6.0 :X[3] Values >1e128 may cause instability in numerical procedures" +
                   ModelFilePath + "\n") != std::string::npos;
    EXPECT_EQ(logged, c.expected == 1);
  }
  // The stopped point is not plotted; the others are.
  EXPECT_EQ(host.pointCount, 4);
}

// The host presses stop on its second plotted point, so the first call returns 0 and the second
// returns 1. Either way the time is written into entry 0 and into X[0].
TEST_F(OutputPathTest, AStopPressedWhilePlottingIsReturnedByThatPoint) {
  host.stopAtPoint = 2;
  double values[] = {0.0, 1.0};
  EXPECT_EQ(output_point(0.1, values, nullptr, 1, nullptr), 0);
  EXPECT_EQ(output_point(0.2, values, nullptr, 1, nullptr), 1);
  EXPECT_DOUBLE_EQ(values[0], 0.2);
  EXPECT_DOUBLE_EQ(GetVariable("X[0]"), 0.2);
}

// With AllVariablesToFile set, every entry is written, with the time 0.5 in place of entry 0. With
// every listed name set to tmp, the line is empty. With X[0] and Vmax in slots 2 and 5 and a blank
// slot 7, only those two values are written, in slot order.
TEST_F(OutputPathTest, OutputFileLines) {
  const std::string path = folder + "/points.out";
  RunFlags.FileOutput = 1;
  OutputFile = std::fopen(path.c_str(), "w");
  ASSERT_NE(OutputFile, nullptr);
  double values[] = {0.0, 1.5, -2.0, 3.25};
  RunOptions.AllVariablesToFile = 1;
  output_point(0.5, values, nullptr, 3, nullptr);
  RunOptions.AllVariablesToFile = 0;
  for (int i = 1; i <= kFileOutputVariables; ++i) CopyToField(FileOutputVariables[i], "tmp");
  output_point(0.75, values, nullptr, 3, nullptr);
  SetVariable("Vmax", 4.0);
  CopyToField(FileOutputVariables[2], "X[0]");
  CopyToField(FileOutputVariables[5], "Vmax");
  CopyToField(FileOutputVariables[7], " ");
  output_point(1.0, values, nullptr, 3, nullptr);
  std::fclose(OutputFile);
  OutputFile = nullptr;
  RunFlags.FileOutput = 0;
  EXPECT_EQ(testenv::ReadFile(path),
            "5.000000e-01  1.500000e+00  -2.000000e+00  3.250000e+00  \n"
            "\n"
            "1.000000e+00  4.000000e+00  \n");
}

// Point i lands in Values[i], counting from 1. Once Count reaches kHistoryCapacity, the next point
// overwrites the last entry, so it holds kHistoryCapacity + 1 while the entry before keeps
// kHistoryCapacity - 1.
TEST_F(OutputPathTest, HistoryKeepsRecordingIntoItsLastEntry) {
  CopyToField(RunOptions.ControlFunctionName, "Vmax");
  ControlTimeHistory = ControlTimeHistoryRecord();
  ControlTimeHistory.Mode = 1;
  double values[] = {0.0, 1.0};
  for (int i = 1; i <= kHistoryCapacity + 1; ++i) {
    SetVariable("Vmax", i);
    output_point(i * 0.1, values, nullptr, 1, nullptr);
  }
  EXPECT_EQ(ControlTimeHistory.Count, kHistoryCapacity);
  EXPECT_DOUBLE_EQ(ControlTimeHistory.Values[kHistoryCapacity - 1], kHistoryCapacity - 1);
  EXPECT_DOUBLE_EQ(ControlTimeHistory.Values[kHistoryCapacity], kHistoryCapacity + 1);
  ControlTimeHistory.Mode = 0;
}

}  // namespace

namespace {

class RunFilesTest : public EngineTest {
 protected:
  void SetUp() override { openShipped("Examples/enzyme.vmr"); }
};

TEST_F(RunFilesTest, OpensWhatTheOptionsAskForAndClosesIt) {
  CopyToField(OdeSettings.OutputFileName, (folder + "/run.out").c_str());
  struct Case {
    int fileOutput, html, zeroes, tab;
    bool outFile, htmlFile, tabFile;
  } cases[] = {
      {1, 0, 0, 0, true, false, false},
      {0, 1, 0, 1, false, true, true},
      {0, 0, 1, 0, false, true, false},
  };
  // Each case starts with none of the three files on disk. After closing, only the files asked for
  // exist, and ZeroesReport alone also yields the HTML report.
  for (const Case& c : cases) {
    for (const std::string& path : {folder + "/run.out", HtmlReportPath(), TabReportPath()})
      std::remove(path.c_str());
    RunFlags.FileOutput = c.fileOutput;
    RunOptions.HtmlReport = c.html;
    RunFlags.ZeroesReport = c.zeroes;
    RunOptions.TabReport = c.tab;
    RunFiles files;
    ASSERT_TRUE(OpenRunFiles(files));
    EXPECT_EQ(OutputFile != nullptr, c.outFile);
    CloseRunFiles(files);
    EXPECT_EQ(OutputFile, nullptr);
    EXPECT_EQ(std::filesystem::exists(folder + "/run.out"), c.outFile);
    EXPECT_EQ(std::filesystem::exists(HtmlReportPath()), c.htmlFile);
    EXPECT_EQ(std::filesystem::exists(TabReportPath()), c.tabFile);
  }
  RunFlags.FileOutput = 0;
  RunFlags.ZeroesReport = 0;
}

// The HTML report's path is the output name with .html added. When it cannot be created, the task
// fails, showing that caption with the path as the dialog text.
TEST_F(RunFilesTest, AFileThatCannotBeCreatedClosesTheOthers) {
  CopyToField(OdeSettings.OutputFileName, (folder + "/missing folder/run.out").c_str());
  RunOptions.HtmlReport = 1;
  RunFiles files;
  EXPECT_FALSE(OpenRunFiles(files));
  EXPECT_EQ(captions(), std::vector<std::string>{"Error opening HTML output file"});
  EXPECT_EQ(dialogs.messages[0].request.text, folder + "/missing folder/run.out.html");

  dialogs.messages.clear();
  CopyToField(OdeSettings.OutputFileName, (folder + "/run.out").c_str());
  // A folder at the tab report's path makes that open fail. The output file opened before it must
  // be closed again, leaving OutputFile null.
  std::filesystem::create_directory(folder + "/run.out.tab");  // a folder in the tab report's place
  RunFlags.FileOutput = 1;
  RunOptions.TabReport = 1;
  EXPECT_FALSE(OpenRunFiles(files));
  EXPECT_EQ(captions(), std::vector<std::string>{"Error opening ASCII output file"});
  EXPECT_EQ(OutputFile, nullptr);
  RunFlags.FileOutput = 0;
}

}  // namespace
