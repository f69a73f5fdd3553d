// The temporary model text files and the experimental data file.

#include <sys/stat.h>

#include <cstring>

#include "core/store/experimental_data.h"
#include "core/util/file_helpers.h"
#include "store_fixture.h"

namespace {

using TempFilesTest = StoreTest;

TEST_F(TempFilesTest, NamesFollowTheModelFile) {
  struct Case {
    const char* model;
    int context;
    int pass;
    const char* file;
  } cases[] = {
      {"/m/glyc.vmr", 1, 1, "glyc.fun.tmp"},
      {"C:\\models\\glyc.vmr", 1, 1, "glyc.fun.tmp"},
      {"/m/model.VMR", 0, 0, "model.init.tmp"},
      {"/m/model.txt", 1, 1, "model.txt.fun.tmp"},
      {"/m/model.vmr", 6, 0, "model.inig.Flux.tmp"},
      {"/m/model.vmr", 7, 2, "model.pllp.Flux.tmp"},
      {"/m/model.vmr", 3, 3, "model.fic.tmp"},
  };
  for (const Case& c : cases) {
    ModelFilePath = c.model;
    BuildModelTextTempFileNames();
    EXPECT_EQ(ModelTextTempFileName(c.context, c.pass), TempDir + c.file) << c.model;
  }
}

TEST_F(TempFilesTest, FilesHoldTheTextsExactly) {
  ModelFilePath = folder + "/net.vmr";
  BuildModelTextTempFileNames();
  CopyToField(Store().text(IniSlot(2)), kTextSlotSize, "G=1;\n");
  CopyToField(Store().text(PoolsSlot(3)), kTextSlotSize, "Pool[1]=X[1];");
  CopyToField(Store().text(kFitConditionsSlot), kTextSlotSize, "X[1]>0;\n");
  ASSERT_TRUE(WriteModelTextTempFiles());
  EXPECT_EQ(testenv::ReadFile(folder + "/net.inig.tmp"), "G=1;\n");
  EXPECT_EQ(testenv::ReadFile(folder + "/net.pllp.tmp"), "Pool[1]=X[1];");
  EXPECT_EQ(testenv::ReadFile(folder + "/net.fic.tmp"), "X[1]>0;\n");
  EXPECT_EQ(testenv::ReadFile(folder + "/net.fun.Flux.tmp"), "");
}

TEST_F(TempFilesTest, AFileThatCannotBeWrittenRemovesTheSet) {
  ModelFilePath = folder + "/net.vmr";
  BuildModelTextTempFileNames();
  ASSERT_TRUE(WriteModelTextTempFiles());
  // A folder in the place of one file makes its creation fail.
  std::remove((folder + "/net.inig.tmp").c_str());
  ASSERT_EQ(::mkdir((folder + "/net.inig.tmp").c_str(), 0700), 0);
  EXPECT_FALSE(WriteModelTextTempFiles());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "Unable Open Temporary File");
  EXPECT_EQ(dialogs.messages[0].request.text, folder + "/net.inig.tmp");
  EXPECT_FALSE(FileExists(folder + "/net.fun.tmp"));
  EXPECT_FALSE(FileExists(folder + "/net.funp.Flux.tmp"));
}

using ExperimentalDataTest = StoreTest;

void setExperiment(int n, int points, const char* variable, const char* title) {
  ExperimentalDataBlock& d = *Store().ExperimentalData;
  d.PointCount[n] = points;
  d.UseFlag[n] = 1;
  d.Type[n] = n % 3;
  CopyToField(d.VariableName[n], variable);
  CopyToField(d.Title[n], title);
  for (int p = 1; p <= points; ++p) {
    int i = PointIndex(n, p);
    d.X[i] = p;
    d.Y[i] = 0.1234567891 * p;
    d.Weight[i] = p == 1 ? 0.0 : 2.0;
    d.Deviation[i] = 0;
  }
  d.Values[n][1] = 0.5;
  CopyToField(d.ValueNames[n][1], "k1");
}

TEST_F(ExperimentalDataTest, WrittenFileReadsBack) {
  CopyToField(Store().text(kFitConditionsSlot), kTextSlotSize, "X[1]>0;\n\nX[2]<1;");
  setExperiment(1, 3, "X[3]", "X[1]");
  setExperiment(3, 2, "TIME", "a title");  // experiment 2 has no points
  const std::string path = folder + "/exp.dat";
  std::string error;
  ASSERT_TRUE(WriteExperimentalDataFile(path, &error)) << error;
  EXPECT_STREQ(Store().ExperimentalData->ValueNames[1][2], "tmp");
  const std::string bytes = testenv::ReadFile(path);
  EXPECT_EQ(bytes.substr(0, 26), "%\nX[1]>0;\n\nX[2]<1;\n#\n@ 1.0");
  EXPECT_NE(bytes.find("$\n#1 1 X[3]\n#X[1]\n#5.000000e-01 k1\n#0.000000e+00 tmp\n"), std::string::npos);

  FreeModelStore();
  ASSERT_EQ(AllocateModelStore(), 1);
  ASSERT_EQ(ReadExperimentalDataFrom(path), 0);
  const ExperimentalDataBlock& d = *Store().ExperimentalData;
  EXPECT_EQ(d.ExperimentCount, 2);
  EXPECT_EQ(d.PointCount[1], 3);
  EXPECT_EQ(d.PointCount[2], 2);
  EXPECT_STREQ(d.Title[2], "a title");
  EXPECT_STREQ(d.VariableName[1], "X[3]");
  EXPECT_EQ(d.VariableIndex[1], 3);
  EXPECT_EQ(d.Weight[PointIndex(1, 1)], 1.0);  // a weight of 0 reads as 1
  EXPECT_EQ(d.Y[PointIndex(1, 1)], 0.1234568);
  EXPECT_EQ(d.X[PointIndex(2, 2)], 2.0);
  EXPECT_EQ(d.Values[1][1], 0.5);
  EXPECT_STREQ(Store().text(kFitConditionsSlot), "X[1]>0;\nX[2]<1;\n");
  EXPECT_EQ(ExpDataMissing, 0);
}

TEST_F(ExperimentalDataTest, MissingFileAndLimits) {
  ReportMissingExpData = 1;
  Store().ExperimentalData->PointCount[4] = 9;
  EXPECT_EQ(ReadExperimentalDataFrom(folder + "/absent.dat"), 1);
  EXPECT_EQ(ExpDataMissing, 1);
  EXPECT_EQ(Store().ExperimentalData->PointCount[4], 0);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "Experimental Data File doesn't exist");
  ReportMissingExpData = 0;

  // More experiments and points than the block holds: the surplus is skipped and reported.
  std::string bytes = "%\nFC;\n#\n";
  for (int n = 1; n <= 55; ++n) {
    for (int p = 1; p <= (n == 2 ? 320 : 1); ++p) bytes += "@ 1 2 3 4\n";
    // A dropped experiment's description is passed over whole, its '%' included.
    bytes += "$\n#1 1 X[" + std::to_string(n) + "]\n#" + (n <= 52 ? std::string(60, 't') : "50% bound") + "\n";
    for (int j = 1; j <= 53; ++j) bytes += "#1.5 " + std::string(50, 'v') + "\n";
  }
  const std::string path = folder + "/big.dat";
  testenv::WriteFile(path, bytes);
  ASSERT_EQ(ReadExperimentalDataFrom(path), 0);
  const ExperimentalDataBlock& d = *Store().ExperimentalData;
  EXPECT_EQ(d.ExperimentCount, kExperimentCapacity);
  EXPECT_EQ(d.PointCount[2], kPointsPerExperiment);
  EXPECT_EQ(std::strlen(d.Title[52]), 39u);
  EXPECT_EQ(std::strlen(d.ValueNames[52][52]), 39u);
  EXPECT_NE(std::string(MessageLogText()).find("were skipped"), std::string::npos);
  EXPECT_STREQ(Store().text(kFitConditionsSlot), "FC;\n");

  // A value that would not read back is refused, and the file is left alone.
  testenv::WriteFile(path, "kept\n");
  CopyToField(Store().ExperimentalData->ValueNames[1][3], "two words");
  Store().ExperimentalData->PointCount[1] = 1;
  std::string error;
  EXPECT_FALSE(WriteExperimentalDataFile(path, &error));
  EXPECT_NE(error.find("Value name 3 of experiment 1"), std::string::npos);
  EXPECT_EQ(testenv::ReadFile(path), "kept\n");
}

}  // namespace

namespace {

// A long model name (245 characters) still gives temporary names the file system can hold: the
// model's name in them is cut, so they do not grow with it.
TEST_F(StoreTest, TemporaryNamesDoNotGrowWithTheModelsName) {
  ModelFilePath = folder + "/" + std::string(245, 'm') + ".vmr";
  BuildModelTextTempFileNames();
  const std::string name = ModelTextTempFileName(1, 1);
  EXPECT_EQ(name, folder + "/" + std::string(64, 'm') + ".fun.tmp");
  ASSERT_TRUE(WriteModelTextTempFiles());
  EXPECT_EQ(testenv::ReadFile(name), Store().text(RhsSlot(1)));
  // A cut never splits a character.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xc3\xa9";
  ModelFilePath = folder + "/" + wide + ".vmr";
  BuildModelTextTempFileNames();
  EXPECT_EQ(ModelTextTempFileName(1, 1), folder + "/" + wide.substr(0, 64) + ".fun.tmp");
}

}  // namespace
