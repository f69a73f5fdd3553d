#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/util/file_helpers.h"
#include "graph_fixture.h"

namespace {

class EnzymeQuickListTest : public GraphNetworkTest {};

TEST_F(EnzymeQuickListTest, NamesAndSystematicNamesOfEachEntry) {
  read(
      "ENTRY       EC 1.1.1.1\n"
      "NAME        alcohol dehydrogenase\n"
      "            aldehyde reductase\n"
      "            $ (NADP)\n"
      "CLASS       Oxidoreductases\n"
      "SYSNAME     alcohol:NAD+ oxidoreductase\n"
      "REACTION    an alcohol + NAD+ = an aldehyde\n"
      "///\n"
      "ENTRY       EC 2.7.1.1\n"
      "NAME        hexo#kinase\n"
      "DBLINKS     ExPASy\n"
      "            other\n");
  EXPECT_EQ(QuickEnzymeCount, 2);
  ASSERT_NE(QENZYME, nullptr);
  EXPECT_EQ(QENZYME->EC, "1.1.1.1");
  EXPECT_EQ(QENZYME->Name, "alcohol dehydrogenase ; aldehyde reductase (NADP)");
  EXPECT_EQ(QENZYME->SysName, " alcohol:NAD+ oxidoreductase");
  // "#" is read as character 163; a NAME section is closed only by a line holding CLASS, so the
  // DBLINKS line is still taken as a name item before it closes the section.
  EXPECT_EQ(QENZYME->next->Name, "hexo\xa3kinase ; DBLINKS     ExPASy");

  EXPECT_STREQ(EnzymeNameText(1, "1.1.1.1"), "[EnzymeDB]: alcohol dehydrogenase ; aldehyde reductase (NADP)");
  EXPECT_STREQ(EnzymeNameText(1, "9.9.9.9"), "[]");
  EXPECT_STREQ(EnzymeNameText(0, "1.1.1.1"), "");

  EnzymeDBQuickReport();
  EXPECT_NE(std::string(MessageLogText()).find("Enzyme database: enzymes in total 2\nEC\t\t1.1.1.1\n"),
            std::string::npos);
}

TEST_F(EnzymeQuickListTest, MissingFileIsReportedOnceAndGivesEmptyBrackets) {
  QuickEnzymeListLoaded = 0;
  const std::string saved = ProgramDir;
  ProgramDir = folder + "none";
  EXPECT_STREQ(EnzymeNameText(1, "1.1.1.1"), "[]");
  EXPECT_STREQ(EnzymeNameText(1, "1.1.1.2"), "[]");
  ProgramDir = saved;
  int shownCount = 0;
  for (const auto& m : dialogs.messages)
    if (m.request.text == "EnzymeDB file could not be opened!\nNo records were loaded\n") ++shownCount;
  EXPECT_EQ(shownCount, 1);
}

TEST_F(EnzymeQuickListTest, ReactionConnectivityCarriesTheEnzymeName) {
  read("ENTRY       EC 1.1.1.1\nNAME        ADH\n");
  setNetwork({Reaction("1.1.1.1", {"A"}, {"B"}), Reaction("R2", {"B"}, {"C"})});
  GraphOptions.ReactionConnectivity = 1;
  GraphOptions.SplitThreshold = 0;
  ASSERT_EQ(AnalyzeGraph(), 1);
  EXPECT_NE(report().find("\nReaction 1 : 1.1.1.1  [EnzymeDB]: ADH\n"), std::string::npos);
  GraphOptions.EnzymeName = 0;
  GraphProcessing = 1;
  ASSERT_EQ(AnalyzeGraph(), 1);
  EXPECT_NE(report().find("\nReaction 1 : 1.1.1.1  \n"), std::string::npos);
}

}  // namespace
