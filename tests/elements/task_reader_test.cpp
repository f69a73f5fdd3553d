/*
 * Writes task description texts to temporary files, reads them through VlmINIReader and checks the
 * sections and parameters it builds, its token codes and its missing-file result. It also checks
 * how SBMLModelData fills its four task readers from a list of folders, taking each task file from
 * the first folder that has it.
 */
#include "elements/task_reader.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "elements/model_data.h"
#include "support/test_environment.h"

namespace {

// Fails the calling test if Read does not return 0, then returns the sections read.
std::vector<VlmSECdata> ReadText(const std::string& text) {
  const std::string path = testenv::MakeTempDir("task") + "/t.txt";
  testenv::WriteFile(path, text);
  VlmINIReader reader;
  EXPECT_EQ(reader.Read(path), 0);
  return reader.Sections();
}

TEST(TaskReaderTest, SectionsAndParameters) {
  // One text mixes a remark line, a blank line, a trailing remark, quoted names, repeated VAL
  // choices, CRLF endings and an ID with trailing letters.
  const auto sections = ReadText(
      "SECTION=\"ODE solver\"\n"
      "NAME=\"Abs tol\" TYPE=DOUBLE DEFAULT=1e-6 ID=12\n"
      "// only a remark\n"
      "   \n"
      "NAME=Method TYPE=LIST VAL=BDF VAL=Adams DEFAULT=BDF ID=-3x // the default method\n"
      "NAME=Steps DEFAULT=500\n"
      "END\n"
      "SECTION=Second\r\n"
      "NAME=\"unclosed TYPE=INT\r\n"
      "END");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].name, "ODE solver");
  ASSERT_EQ(sections[0].parameters.size(), 3u);
  const VlmVARdata& tol = sections[0].parameters[0];
  EXPECT_EQ(tol.name, "Abs tol");
  // TYPE=DOUBLE is stored as 1 and TYPE=LIST, on the next parameter, as 4.
  EXPECT_EQ(tol.type, 1);
  EXPECT_EQ(tol.defaultValue, "1e-6");
  EXPECT_EQ(tol.id, 12);
  const VlmVARdata& method = sections[0].parameters[1];
  EXPECT_EQ(method.type, 4);
  EXPECT_EQ(method.choices, (StringList{"BDF", "Adams"}));
  // ID=-3x reads as -3, the trailing letters dropped.
  EXPECT_EQ(method.id, -3);
  EXPECT_EQ(sections[0].parameters[2].type, 4);  // no TYPE: the type of the line before
  // Only the type carries over from the line before; the choices do not.
  EXPECT_TRUE(sections[0].parameters[2].choices.empty());
  EXPECT_EQ(sections[1].name, "Second");
  ASSERT_EQ(sections[1].parameters.size(), 1u);
  EXPECT_EQ(sections[1].parameters[0].name,
            "unclosed TYPE=IN");  // an unclosed quote loses its last character
}

TEST(TaskReaderTest, SectionsWithoutEndAreDropped) {
  // The NAME before any SECTION is lost, A is dropped when B opens before an END, and C, which
  // never ends, is discarded, so only B remains.
  const auto sections =
      ReadText("NAME=a TYPE=INT\nSECTION=A\nNAME=b\nSECTION=B\nNAME=c\nEND\nSECTION=C\nNAME=d\n");
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].name, "B");
  ASSERT_EQ(sections[0].parameters.size(), 1u);
  EXPECT_EQ(sections[0].parameters[0].name, "c");
}

TEST(TaskReaderTest, ParseTokenCodes) {
  VlmINIReader reader;
  std::string value;
  EXPECT_EQ(reader.ParseToken("END", value), VlmINIReader::kEnd);
  // END is recognized only as a bare word; with a value attached it is no token.
  EXPECT_EQ(reader.ParseToken("END=x", value), VlmINIReader::kNone);
  EXPECT_EQ(reader.ParseToken("RULE=x", value), VlmINIReader::kRule);
  // A lone opening quote yields an empty value.
  EXPECT_EQ(reader.ParseToken("NAME=\"", value), VlmINIReader::kName);
  EXPECT_EQ(value, "");
  EXPECT_EQ(reader.ParseToken("other", value), VlmINIReader::kNone);
  // A file that does not exist makes Read return -1.
  EXPECT_EQ(reader.Read(testenv::MakeTempDir("none") + "/missing.txt"), -1);
}

TEST(TaskReaderTest, ShippedTaskFilesAreReadAndAMissingOneLeavesItsReaderEmpty) {
  const std::string work = testenv::MakeTempDir("taskwork");
  std::filesystem::create_directories(work + "/TASK");
  testenv::WriteFile(work + "/TASK/ode.txt", "SECTION=Mine\nNAME=x TYPE=INT\nEND\n");
  // The work folder comes first; the program folder supplies the rest.
  SBMLModelData model(work, nullptr, StringList{work, testenv::ProgramHome()});
  // The work folder's ode.txt is read instead of the program folder's copy.
  ASSERT_EQ(model.OdeTask().Sections().size(), 1u);
  EXPECT_EQ(model.OdeTask().Sections()[0].name, "Mine");
  EXPECT_FALSE(model.ImplicitTask().Sections().empty());
  EXPECT_FALSE(model.ExplicitTask().Sections().empty());
  EXPECT_FALSE(model.BifurcationTask().Sections().empty());

  // With only the work folder listed, the tasks it has no file for stay empty while the ode task
  // still loads.
  SBMLModelData bare(work, nullptr, StringList{work});
  EXPECT_TRUE(bare.BifurcationTask().Sections().empty());
  EXPECT_EQ(bare.OdeTask().Sections().size(), 1u);
}

}  // namespace
