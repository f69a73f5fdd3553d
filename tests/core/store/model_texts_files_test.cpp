// The temporary model text files and the experimental data file.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/store/experimental_data.h"
#include "core/util/file_helpers.h"
#include "platform/folders.h"
#include "platform/read_file.h"
#include "store_fixture.h"
#include "support/save_targets.h"

namespace {

using TempFilesTest = StoreTest;

TEST_F(TempFilesTest, NamesFollowTheModelFile) {
  struct Case {
    const char* model;
    int context;
    int pass;
    const char* file;
  } cases[] = {
      {"/m/glyc.vmr", 1, 1, "glyc.fun.tmp"},         {"C:\\models\\glyc.vmr", 1, 1, "glyc.fun.tmp"},
      {"/m/model.VMR", 0, 0, "model.init.tmp"},      {"/m/model.txt", 1, 1, "model.txt.fun.tmp"},
      {"/m/model.vmr", 6, 0, "model.inig.Flux.tmp"}, {"/m/model.vmr", 7, 2, "model.pllp.Flux.tmp"},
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

// In the program's private folder an empty text's file is made when it is first named, never
// before; a file already at the name is emptied at once (no stale text can stay behind it).
TEST_F(TempFilesTest, EmptyTextsFilesInThePrivateFolderAreMadeWhenNamed) {
  TempDir.clear();
  ModelFilePath = folder + "/owed.vmr";
  BuildModelTextTempFileNames();
  const std::string rhs = ModelTextTempFileName(1, 1), ini = ModelTextTempFileName(2, 0),
                    pools = ModelTextTempFileName(3, 2), conditions = ModelTextTempFileName(0, 3),
                    flux = ModelTextTempFileName(5, 1);
  ASSERT_EQ(rhs.rfind(PrivateTempFolder() + "/", 0), 0u);
  for (int slot = 0; slot < kTextSlotCount; ++slot) Store().text(slot)[0] = '\0';
  CopyToField(Store().text(RhsSlot(1)), kTextSlotSize, "F[1]=1;\n");
  CopyToField(Store().text(IniSlot(2)), kTextSlotSize, "G=1;\n");
  testenv::WriteFile(pools, "Pool[1]=X[1];");  // left by an earlier model of this name

  ASSERT_TRUE(WriteModelTextTempFiles());
  EXPECT_EQ(testenv::ReadFile(rhs), "F[1]=1;\n");
  EXPECT_EQ(testenv::ReadFile(ini), "G=1;\n");
  ASSERT_TRUE(FileExists(pools));
  EXPECT_EQ(testenv::ReadFile(pools), "");
  EXPECT_FALSE(FileExists(conditions));
  EXPECT_FALSE(FileExists(flux));
  // Named under any context, the fit conditions' one file is made.
  EXPECT_EQ(ModelTextTempFileName(6, 3), conditions);
  ASSERT_TRUE(FileExists(conditions));
  EXPECT_EQ(testenv::ReadFile(conditions), "");
  EXPECT_EQ(testenv::ReadFile(ModelTextTempFileName(5, 1)), "");

  // A text emptied since its file was written empties the file.
  Store().text(IniSlot(2))[0] = '\0';
  ASSERT_TRUE(WriteModelTextTempFiles());
  EXPECT_EQ(testenv::ReadFile(ini), "");

  // Removed, the set leaves nothing behind, and naming a file no longer makes it.
  RemoveModelTextTempFiles();
  for (const std::string& name : {rhs, ini, pools, conditions, flux}) EXPECT_FALSE(FileExists(name)) << name;
  EXPECT_FALSE(FileExists(ModelTextTempFileName(4, 0)));
  EXPECT_TRUE(dialogs.messages.empty());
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

// A data file that is a pipe or a folder is refused without being opened: the fit never blocks on
// it, and the refusal names the file and the reason.
TEST_F(ExperimentalDataTest, PipesAndFoldersAreRefusedWithoutOpeningThem) {
  const std::string pipe = folder + "/pipe.dat", sub = folder + "/folder.dat";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  const std::pair<std::string, std::string> cases[] = {{pipe, kNotARegularFileText},
                                                       {sub, std::strerror(EISDIR)}};
  ReportMissingExpData = 1;
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    dialogs.messages.clear();
    Store().ExperimentalData->PointCount[1] = 4;
    ExperimentalDataFault fault;
    int read = -1;
    EXPECT_TRUE(testenv::ReturnsWithoutAWriter(path, [&] { read = ReadExperimentalDataFrom(path, &fault); }));
    EXPECT_EQ(read, 1);
    EXPECT_EQ(ExpDataMissing, 1);
    EXPECT_EQ(Store().ExperimentalData->PointCount[1], 0);
    EXPECT_EQ(ExperimentalDataFaultText(fault), reason);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text, path + ": " + reason);
  }
  ReportMissingExpData = 0;
  EXPECT_TRUE(testenv::IsFifo(pipe));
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
    bytes +=
        "$\n#1 1 X[" + std::to_string(n) + "]\n#" + (n <= 52 ? std::string(60, 't') : "50% bound") + "\n";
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

// The length limit that refuses a file unread is above every file the tables can fill: the
// writer's longest file (full fit conditions, 52 experiments of 300 points at the widest numbers,
// names and titles at their longest) stays below it and reads back whole; a byte more than the
// limit is refused with the reason and the counts at 0.
TEST_F(ExperimentalDataTest, TheLengthLimitIsAboveEveryFileTheTablesCanFill) {
  std::string conditions(kTextSlotSize - 1, 'c');
  for (std::size_t i = 80; i < conditions.size(); i += 81) conditions[i] = '\n';
  CopyToField(Store().text(kFitConditionsSlot), kTextSlotSize, conditions.c_str());
  ExperimentalDataBlock& d = *Store().ExperimentalData;
  const std::string name(kShortNameSize - 1, 'n');
  for (int n = 1; n <= kExperimentCapacity; ++n) {
    setExperiment(n, kPointsPerExperiment, name.c_str(), name.c_str());
    d.UseFlag[n] = -2147483647;
    for (int p = 1; p <= kPointsPerExperiment; ++p) {
      const int i = PointIndex(n, p);
      d.X[i] = d.Y[i] = d.Weight[i] = d.Deviation[i] = -1.7e308;
    }
    for (int j = 1; j <= kNamedValues; ++j) {
      d.Values[n][j] = -1.7e308;
      CopyToField(d.ValueNames[n][j], name.c_str());
    }
  }
  const std::string path = folder + "/largest.dat";
  std::string error;
  ASSERT_TRUE(WriteExperimentalDataFile(path, &error)) << error;
  const auto size = std::filesystem::file_size(path);
  EXPECT_LT(size, static_cast<std::uintmax_t>(kExperimentalDataFileLimit));
  FreeModelStore();
  ASSERT_EQ(AllocateModelStore(), 1);
  ExperimentalDataFault fault;
  ASSERT_EQ(ReadExperimentalDataFrom(path, &fault), 0);
  EXPECT_EQ(fault.problem, "");
  EXPECT_EQ(Store().ExperimentalData->ExperimentCount, kExperimentCapacity);
  EXPECT_EQ(Store().ExperimentalData->PointCount[kExperimentCapacity], kPointsPerExperiment);

  std::filesystem::resize_file(path, kExperimentalDataFileLimit + 1);
  EXPECT_EQ(ReadExperimentalDataFrom(path, &fault), 1);
  EXPECT_EQ(fault.problem, "the file is " + std::to_string(kExperimentalDataFileLimit + 1) +
                               " bytes long, more than the " + std::to_string(kExperimentalDataFileLimit) +
                               " bytes that 52 experiments of 300 points can take; it is not read");
  EXPECT_EQ(Store().ExperimentalData->PointCount[1], 0);
  EXPECT_EQ(ExpDataMissing, 1);
}

// The data file is replaced only by a complete file: a pipe or device at its name is refused at
// once and stays, on a full disk the older file keeps every byte, and two processes saving one name
// each end with their own complete file or say that another save replaced it.
TEST_F(ExperimentalDataTest, SavesKeepWhatIsAtTheName) {
  setExperiment(1, 200, "X[3]", "X[1]");
  const std::string pipe = folder + "/pipe.dat", device = folder + "/device.dat";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(WriteExperimentalDataFile(pipe, &error));
  EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
  EXPECT_TRUE(testenv::IsFifo(pipe));
  if (testenv::MakeFullDevice(device)) {
    EXPECT_FALSE(WriteExperimentalDataFile(device, &error));
    EXPECT_TRUE(testenv::IsCharDevice(device));
  }

  const std::string shared = folder + "/shared.dat";
  std::vector<pid_t> children;
  for (int who = 0; who < 2; ++who) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setExperiment(1, who == 0 ? 200 : 100, "X[3]", "X[1]");
      int wrong = 0;
      for (int i = 0; i < 100; ++i) {
        std::string message;
        if (!WriteExperimentalDataFile(shared, &message) &&
            message.find("replaced by another save") == std::string::npos)
          ++wrong;
      }
      ::_exit(wrong);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(ReadExperimentalDataFrom(shared), 0);
  const int points = Store().ExperimentalData->PointCount[1];
  EXPECT_TRUE(points == 200 || points == 100) << points;
  EXPECT_EQ(testenv::LeftTemporaryFiles(folder), 0);

  testenv::SmallDisk disk(folder);
  if (!disk.mounted()) GTEST_SKIP() << "a small disk cannot be mounted here";
  const std::string old = disk.folder() + "/old.dat";
  testenv::WriteFile(old, "older data\n");
  disk.fill();
  EXPECT_FALSE(WriteExperimentalDataFile(old, &error));
  EXPECT_EQ(testenv::ReadFile(old), "older data\n");
  EXPECT_EQ(testenv::LeftTemporaryFiles(disk.folder()), 0);
}

// A small file as the writer writes it: empty fit conditions (lines 1-2), two points (3-4), the
// experiment's lines (5-7) and its 52 named values (8-59).
std::string smallDataFile(const std::string& points = "@ 1 2 1 0\n@ 2 3 1 0\n",
                          const std::string& header = "#1 1 X[0]") {
  std::string bytes = "%\n#\n" + points + "$\n" + header + "\n#A\n";
  for (int j = 1; j <= kNamedValues; ++j) bytes += "#0.000000e+00 tmp\n";
  return bytes;
}

std::string cutAfterLine(const std::string& bytes, int lines) {
  std::size_t at = 0;
  for (int i = 0; i < lines; ++i) at = bytes.find('\n', at) + 1;
  return bytes.substr(0, at);
}

TEST_F(ExperimentalDataTest, ReaderReportsWhereAFileIsNotAsWritten) {
  std::string tooManyPoints;
  for (int p = 1; p <= kPointsPerExperiment + 1; ++p) tooManyPoints += "@ " + std::to_string(p) + " 1 1 0\n";
  std::string named = smallDataFile();
  named.replace(named.find("#0.000000e+00 tmp\n#0.000000e+00 tmp"), 18, "#abc tmp\n");
  std::string unnamed = smallDataFile();
  unnamed.replace(unnamed.find("#0.000000e+00 tmp\n#0.000000e+00 tmp"), 18, "#1.5\n");
  struct Case {
    const char* what;
    std::string bytes;
    std::string fault;  // empty: reads cleanly
  } cases[] = {
      {"as written", smallDataFile(), ""},
      {"points without their last value", smallDataFile("@ 1 2 1\n@ 2 3 1 0\n"), ""},
      {"cut inside the fit conditions", "%\nk > 0;\n",
       "line 1: expected a line \"#\" closing the fit conditions, found the end of the file"},
      {"cut after the points", "%\n#\n@ 1 2 1 0\n@ 2 3 1 0\n",
       "line 3: expected a line \"$\" after the points, found the end of the file"},
      {"cut inside a point line", "%\n#\n@ 1 2 1 0\n@ 2 3",
       "line 4: expected a number (weight) after '@', found the end of the file"},
      {"cut inside the named values", cutAfterLine(smallDataFile(), 17),
       "line 5: expected 52 named values \"#value name\" after the title, found 10 before the end of the "
       "file"},
      {"cut after '$'", "%\n#\n@ 1 2 1 0\n$\n",
       "line 4: expected the line \"#use type variable\" after '$', found the end of the file"},
      {"a word for a number in a point line", smallDataFile("@ 1 2 1 0\n@ 2 abc 1 0\n"),
       "line 4: expected a number (y) after '@', found \"abc\""},
      {"a point value that is no number", smallDataFile("@ 1 2 1 0\n@ 2 nan 1 0\n"),
       "line 4: expected a finite number (y) after '@', found \"nan\""},
      {"a word for the use flag", smallDataFile("@ 1 2 1 0\n", "#yes 1 X[0]"),
       "line 5: expected a whole number (use flag) after '#', found \"yes\""},
      {"an unknown type", smallDataFile("@ 1 2 1 0\n", "#1 7 X[0]"),
       "line 5: expected the experiment's type (0, 1 or 2), found \"7\""},
      {"no variable name", smallDataFile("@ 1 2 1 0\n", "#1 1"),
       "line 5: expected the experiment's variable name, found the end of the line"},
      {"a word for a named value", named,
       "line 8: expected a number (named value 1) after '#', found \"abc\""},
      {"a named value without its name", unnamed,
       "line 8: expected the name of named value 1, found the end of the line"},
      {"more points than an experiment holds", smallDataFile(tooManyPoints),
       "line 303: more than 300 points in one experiment"},
  };
  const std::string path = folder + "/exp.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testenv::WriteFile(path, c.bytes);
    ExperimentalDataFault fault;
    EXPECT_EQ(ReadExperimentalDataFrom(path, &fault), 0);
    EXPECT_EQ(fault.problem.empty() ? "" : ExperimentalDataFaultText(fault), c.fault);
  }
  // The rest of a damaged file is still read for the window's grid.
  testenv::WriteFile(path, smallDataFile("@ 1 2 1 0\n@ 2 abc 1 0\n"));
  ASSERT_EQ(ReadExperimentalDataFrom(path), 0);
  EXPECT_EQ(Store().ExperimentalData->ExperimentCount, 1);
  EXPECT_EQ(Store().ExperimentalData->PointCount[1], 2);
  EXPECT_EQ(Store().ExperimentalData->X[PointIndex(1, 2)], 2.0);

  // A file that cannot be opened or read says why, at no line.
  ExperimentalDataFault fault;
  EXPECT_EQ(ReadExperimentalDataFrom(folder + "/absent.dat", &fault), 1);
  EXPECT_EQ(ExperimentalDataFaultText(fault), std::strerror(ENOENT));
  // A folder is refused before it is opened.
  EXPECT_EQ(ReadExperimentalDataFrom(folder, &fault), 1);
  EXPECT_EQ(ExperimentalDataFaultText(fault), std::strerror(EISDIR));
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
