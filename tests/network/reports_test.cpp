#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "graph_fixture.h"
#include "network/reports.h"
#include "support/save_targets.h"

namespace {

class ReportsTest : public GraphNetworkTest {
 protected:
  void SetUp() override {
    GraphNetworkTest::SetUp();
    ReportOptions = CompoundReactionReportOptions{};
    ReportOptions.Window = 0;
    ReportFileNames("/m/net.vmr", folder, ReportOptions);
    ReportProgressHook = nullptr;
    ReportRunning = 1;
  }
  void TearDown() override {
    ReportProgressHook = nullptr;
    GraphNetworkTest::TearDown();
  }
  void setReactionTwoAToBAndC() {
    setNetwork({{"1.1.1.1", {{"A", -2}, {"B", 1}, {"C", 1}}}, Reaction("R2", {"C"}, {"D"})});
    PathBlock& path = *Store().PATH;
    CopyToField(path.EColiIDs[1], "b0001");
    CopyToField(path.TigrSequenceIDs[1], "T1");
    CopyToField(path.GoEvidence[1], "IDA");
  }
};

TEST_F(ReportsTest, ReactionsInTheOldAndTheCompactStyle) {
  setReactionTwoAToBAndC();
  ReportOptions.Compounds = 0;
  ReportOptions.Reactions = 1;
  ReportOptions.OldStyle = 1;
  RunChosenReports();
  EXPECT_EQ(testenv::ReadFile(ReportOptions.ReactionsFile),
            "Reaction Number; Name; EcoliId; TigrId; Enzyme_Confidence\n"
            "---------------------------------------------------------\n"
            "Reaction 1 ; 1.1.1.1 ; b0001 ; T1 ; IDA\n 2A -> B + C\n"
            "Reaction 2 ; R2 ;  ;  ; \n C -> D\n"
            "\n");

  read("ENTRY       EC 1.1.1.1\nNAME        ADH\n");
  ReportOptions.OldStyle = 0;
  RunChosenReports();
  EXPECT_EQ(testenv::ReadFile(ReportOptions.ReactionsFile),
            "ID\tReaction/Name\n--\t-------------\n"
            "1    \t1.1.1.1        \t[EnzymeDB]: ADH\n\t\t\t\t2A ->\n\t\t\t\tB + C\n"
            "2    \tR2             \t[]\n\t\t\t\tC ->\n\t\t\t\tD\n"
            "\n");
}

TEST_F(ReportsTest, CompoundsWithIdentifiersOnlyNamesAndDetailed) {
  setReactionTwoAToBAndC();
  PathBlock& path = *Store().PATH;
  CopyToField(path.CompoundNames[1], "ATP from yeast");
  path.EIndexMetabolic[1] = 42;
  RunChosenReports();
  EXPECT_EQ(testenv::ReadFile(ReportOptions.CompoundsFile),
            "ID\tKRXID\tCompound\n--\t-----\t--------\n"
            "1    \t42    \tATP from yeast\n2    \t0     \tB\n3    \t0     \tC\n4    \t0     \tD\n\n");

  ReportOptions.OnlyNames = 1;
  RunChosenReports();
  EXPECT_EQ(testenv::ReadFile(ReportOptions.CompoundsFile), "ATP \nB\nC\nD\n\n");

  ReportOptions.OnlyNames = 0;
  ReportOptions.CompoundsDetailed = 1;
  RunChosenReports();
  const std::string text = testenv::ReadFile(ReportOptions.CompoundsFile);
  EXPECT_NE(
      text.find("3    \t0     \tC\n"
                "======================================================================\n"
                "\tProduct in reaction   Velmora ID 1    \t1.1.1.1        \t[]\n\t\t\t\t2ATP from yeast ->\n"
                "\t\t\t\tB + C\n"
                "\tSubstrate in reaction Velmora ID 2    \tR2             \t[]\n\t\t\t\tC ->\n\t\t\t\tD\n\n"),
      std::string::npos);
}

TEST_F(ReportsTest, MissingIdentifiersAreListedOncePerShortName) {
  setNetwork(
      {Reaction("R1", {"glucose from yeast", "Glucose"}, {"ATP"}), Reaction("R2", {"atp"}, {"Citrate"})});
  Store().PATH->EIndexMetabolic[5] = 7;  // Citrate has an identifier
  ReportOptions.Compounds = 0;
  ReportOptions.MissingId = 1;
  RunChosenReports();
  // "ATP" and "atp" differ only in case: one line. The short name of "glucose from yeast" keeps
  // its blank, so it differs from "Glucose".
  EXPECT_EQ(testenv::ReadFile(ReportOptions.MissingIdFile), "ATP\nGlucose\nglucose \n\n");

  for (int c = 1; c <= 5; ++c) Store().PATH->EIndexMetabolic[c] = 1;
  RunChosenReports();
  EXPECT_EQ(testenv::ReadFile(ReportOptions.MissingIdFile), "");
}

TEST_F(ReportsTest, OutputChoicesAndUnwritableFiles) {
  setReactionTwoAToBAndC();
  ReportOptions.PlainFile = 0;
  ReportOptions.Window = 1;
  ClearMessageLog();
  RunChosenReports();
  EXPECT_FALSE(FileExists(ReportOptions.CompoundsFile));
  EXPECT_EQ(std::string(MessageLogText()).rfind("ID\tKRXID\tCompound\n", 0), 0u);

  ReportOptions.PlainFile = 1;
  ReportOptions.Reactions = 1;
  ReportFileNames("/m/net.vmr", folder + "none/", ReportOptions);
  RunChosenReports();
  EXPECT_TRUE(shown("Unable Open Compounds Report Output File"));
  EXPECT_EQ(ReportRunning, 0);  // the run stops: the reactions report is not tried
  EXPECT_FALSE(shown("Unable Open Reactions Report Output File"));
}

// A report's file is replaced only when it is complete: a pipe or device at its name is refused at
// once and stays, and on a full disk the older report keeps every byte; either way the user is told
// and the run stops.
TEST_F(ReportsTest, ReportsKeepWhatIsAtTheirNames) {
  setReactionTwoAToBAndC();
  ReportOptions.PlainFile = 1;
  ReportOptions.CompoundsDetailed = 1;
  struct Report {
    std::string CompoundReactionReportOptions::*file;
    void (*run)();
    const char* failure;
  } reports[] = {
      {&CompoundReactionReportOptions::CompoundsFile, CompoundsReport,
       "Unable Open Compounds Report Output File"},
      {&CompoundReactionReportOptions::ReactionsFile, ReactionsReport,
       "Unable Open Reactions Report Output File"},
      {&CompoundReactionReportOptions::MissingIdFile, MissingIdReport,
       "Unable Open MT Missing Compounds Report Output File"},
  };
  testenv::SmallDisk disk(folder);
  for (const Report& r : reports) {
    SCOPED_TRACE(r.failure);
    const std::string pipe = folder + "pipe.out", device = folder + "device.out";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ReportOptions.*r.file = pipe;
    dialogs.messages.clear();
    ReportRunning = 1;
    r.run();
    EXPECT_TRUE(shown(r.failure));
    EXPECT_EQ(ReportRunning, 0);
    EXPECT_TRUE(testenv::IsFifo(pipe));
    std::filesystem::remove(pipe);
    if (testenv::MakeFullDevice(device)) {
      ReportOptions.*r.file = device;
      dialogs.messages.clear();
      r.run();
      EXPECT_TRUE(shown(r.failure));
      EXPECT_TRUE(testenv::IsCharDevice(device));
      std::filesystem::remove(device);
    }
    if (!disk.mounted()) continue;
    const std::string old = disk.folder() + "/report.out";
    testenv::WriteFile(old, "older report\n");
    disk.fill();
    ReportOptions.*r.file = old;
    dialogs.messages.clear();
    ReportRunning = 1;
    r.run();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].request.text.find(old), std::string::npos)
        << dialogs.messages[0].request.text;
    EXPECT_EQ(ReportRunning, 0);
    EXPECT_EQ(testenv::ReadFile(old), "older report\n");
    EXPECT_EQ(testenv::LeftTemporaryFiles(disk.folder()), 0);
    std::filesystem::remove(disk.folder() + "/filler");
  }
  if (!disk.mounted()) GTEST_SKIP() << "the full-disk rows need a small disk, which cannot be mounted here";
}

TEST_F(ReportsTest, StopEndsTheLoopAndProgressCounts) {
  std::vector<TestReaction> reactions;
  for (int i = 1; i <= 10; ++i) reactions.push_back(Reaction("R" + std::to_string(i), {"A"}, {"B"}));
  setNetwork(reactions);
  ReportOptions.Compounds = 0;
  ReportOptions.Reactions = 1;
  ReportOptions.EnzymeName = 0;
  ReportProgressHook = [](const GraphProgressStep& step) {
    if (step.text == "Reactions processing\n3 of 10") ReportRunning = 0;
  };
  RunChosenReports();
  const std::string text = testenv::ReadFile(ReportOptions.ReactionsFile);
  EXPECT_NE(text.find("3    \tR3"), std::string::npos);
  EXPECT_EQ(text.find("4    \tR4"), std::string::npos);
}

TEST(ReportFileNamesTest, PrefixesAndExtension) {
  CompoundReactionReportOptions options;
  ReportFileNames("C:\\models\\net.VMR", "", options);
  EXPECT_EQ(options.CompoundsFile, "comp.net.out");
  EXPECT_EQ(options.MissingIdFile, "MTmiss.net.out");
  EXPECT_EQ(options.ReactionsFile, "react.net.out");
  EXPECT_EQ(options.EnzymesFile, "enz.net.out");
  ReportFileNames("net.txt", "/w/", options);
  EXPECT_EQ(options.CompoundsFile, "/w/comp.net.txt.out");
}

}  // namespace
