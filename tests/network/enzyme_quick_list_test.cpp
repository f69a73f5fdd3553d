/*
 * Reads a small enzyme file and checks that enzyme names appear beside reaction names.
 * EnzymeNameText gives the tagged name for a known EC number, empty brackets for an unknown one
 * and an empty text when its first argument is 0. The reaction connectivity report prints the same
 * name unless GraphOptions.EnzymeName is cleared.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/util/file_helpers.h"
#include "graph_fixture.h"

namespace {

class EnzymeQuickListTest : public GraphNetworkTest {};

TEST_F(EnzymeQuickListTest, EnzymeNamesBesideReactionNames) {
  read("ENTRY       EC 1.1.1.1\nNAME        alcohol dehydrogenase\nCLASS       Oxidoreductases\n///\n");
  EXPECT_STREQ(EnzymeNameText(1, "1.1.1.1"), "[EnzymeDB]: alcohol dehydrogenase");
  EXPECT_STREQ(EnzymeNameText(1, "9.9.9.9"), "[]");
  EXPECT_STREQ(EnzymeNameText(0, "1.1.1.1"), "");
}

TEST_F(EnzymeQuickListTest, ReactionConnectivityCarriesTheEnzymeName) {
  read("ENTRY       EC 1.1.1.1\nNAME        ADH\n");
  setNetwork({Reaction("1.1.1.1", {"A"}, {"B"}), Reaction("R2", {"B"}, {"C"})});
  GraphOptions.ReactionConnectivity = 1;
  GraphOptions.SplitThreshold = 0;
  ASSERT_EQ(AnalyzeGraph(), 1);
  EXPECT_NE(report().find("\nReaction 1 : 1.1.1.1  [EnzymeDB]: ADH\n"), std::string::npos);
  GraphOptions.EnzymeName = 0;
  // Set again so that the second AnalyzeGraph call runs.
  GraphProcessing = 1;
  ASSERT_EQ(AnalyzeGraph(), 1);
  EXPECT_NE(report().find("\nReaction 1 : 1.1.1.1  \n"), std::string::npos);
}

}  // namespace
