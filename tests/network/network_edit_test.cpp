/*
 * Exercises the network editing operations on a model opened by NetworkTest: deleting and swapping
 * reactions and compounds, the compound compressors by id and by name, the reaction compressor,
 * the same-name merge, the duplicate-reaction janitor and the check that a merged Cleland entry
 * still fits. Each test builds a small network with setNetwork, runs one global operation and
 * reads the result back from the store's tables, the message log or the scripted dialogs. The
 * operations take their inputs from globals such as ReactionSwapPair, CompoundSwapPair and
 * NetworkToolOptions. The scripted dialogs answer prompts in the order the answers were queued in
 * messageAnswers. EditTest resets the tool preferences, the two compress settings and the
 * remembered warning answers before and after every test, so no answer carries from one test into
 * the next.
 */
#include <cstring>

#include "core/store/message_log.h"
#include "core/util/warning_flags.h"
#include "network/network_edit.h"
#include "network_fixture.h"

namespace {

class EditTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    NetworkToolOptions = NetworkToolPreferences();
    CompressFromCompound = CompressFromReaction = 0;
    IgnoreWarningFlags = RememberedWarningAnswers();
  }
  void TearDown() override {
    IgnoreWarningFlags = RememberedWarningAnswers();
    NetworkToolOptions = NetworkToolPreferences();
    NetworkTest::TearDown();
  }
  std::vector<std::string> reactionNames() {
    std::vector<std::string> names;
    for (int r = 1; r <= Store().PATH->N1; ++r) names.push_back(Store().PATH->ReactionNames[r]);
    return names;
  }
  // Returns the stoichiometric coefficient of reaction r for compound c, both 1-based.
  short s(int r, int c) { return Store().NetworkMatrices->Stoichiometric[r][c]; }
  // Five reactions r1..r5 over five compounds, reaction i turning compound i into the next.
  void fiveReactions() {
    std::vector<Reaction> reactions;
    // i % 5 + 1 wraps the last index round, so r5 turns E back into A.
    for (int i = 1; i <= 5; ++i) reactions.push_back({"r" + std::to_string(i), {{i, -1}, {i % 5 + 1, 1}}, 0});
    setNetwork({"A", "B", "C", "D", "E"}, reactions);
  }
};

TEST_F(EditTest, DeleteReactionInBothModes) {
  fiveReactions();
  // By default the last reaction is moved into the freed place instead of the rest shifting up.
  DeleteReaction(2);
  EXPECT_EQ(reactionNames(), (std::vector<std::string>{"r1", "r5", "r3", "r4"}));
  EXPECT_EQ(s(2, 5), -1);  // the moved reaction keeps its row
  fiveReactions();
  // With KeepOrderWhenDeleting set, each later reaction shifts up one place.
  NetworkToolOptions.KeepOrderWhenDeleting = 1;
  DeleteReaction(2);
  EXPECT_EQ(reactionNames(), (std::vector<std::string>{"r1", "r3", "r4", "r5"}));
  // r5 consumed E and now sits in row 4.
  EXPECT_EQ(s(4, 5), -1);
  EXPECT_EQ(s(5, 2), 0);  // the cleared row went to the dropped place
  // Deleting the last reaction, r5, just shortens the list.
  DeleteReaction(4);
  EXPECT_EQ(reactionNames(), (std::vector<std::string>{"r1", "r3", "r4"}));
  DeleteReaction(9);  // past the count: nothing
  EXPECT_EQ(Store().PATH->N1, 3);
}

TEST_F(EditTest, SwapsExchangeEveryField) {
  fiveReactions();
  PathBlock& p = *Store().PATH;
  FbaDataBlock& fba = *Store().FbaData;
  DesignerTablesBlock& t = *Store().DesignerTables;
  // Reactions 1 and 2 get distinct values in every per-reaction table: v + k with v = 10r, or r +
  // k. A swapped value then shows where it came from; for example, ECCodeIndex 21 belongs to
  // reaction 2.
  for (int r : {1, 2}) {
    const double v = r * 10;
    CopyToField(p.VarnelReactionNames[r], ("varnel" + std::to_string(r)).c_str());
    p.ECCodeIndex[r] = v + 1;
    p.EnzymeLocation[r] = v + 2;
    p.EnzymeConcentration[r] = v + 3;
    p.MechanismIndex[r] = r + 3;
    p.OrganismIndex[r] = r + 4;
    CopyToField(p.TigrSequenceIDs[r], ("tigr" + std::to_string(r)).c_str());
    CopyToField(p.EColiIDs[r], ("ecoli" + std::to_string(r)).c_str());
    CopyToField(p.UserLaws[r].Formula, ("law" + std::to_string(r)).c_str());
    p.UseUserLaw[r] = r;
    p.SimilarityCommentIDs[r] = r + 5;
    p.MechanismRateLaw[r] = r + 6;
    p.MechanismRateFast[r] = r + 7;
    p.ReverseReactionID[r] = r + 8;
    p.ExternalFluxID[r] = r + 9;
    p.PIndexMetabolic[r] = r + 10;
    CopyToField(p.GoEvidence[r], ("ev" + std::to_string(r)).c_str());
    fba.Internal[r].Lower = v + 4;
    fba.InternalObjective[r] = v + 5;
    // Each reaction marks its own diagonal Cleland entry, so after the swap reaction 2's mark is
    // expected at [1][2].
    Store().NetworkMatrices->ClelandIndexes[r][r] = static_cast<signed char>(r);
  }
  // SwapReactions reads the pair to exchange from ReactionSwapPair.
  ReactionSwapPair = {1, 2};
  SwapReactions();
  EXPECT_STREQ(p.ReactionNames[1], "r2");
  EXPECT_STREQ(p.VarnelReactionNames[1], "varnel2");
  EXPECT_EQ(p.ECCodeIndex[1], 21);
  EXPECT_EQ(p.EnzymeLocation[1], 22);
  EXPECT_EQ(p.EnzymeConcentration[1], 23);
  EXPECT_EQ(p.MechanismIndex[1], 5);
  EXPECT_EQ(p.OrganismIndex[1], 6);
  EXPECT_STREQ(p.TigrSequenceIDs[1], "tigr2");
  EXPECT_STREQ(p.EColiIDs[1], "ecoli2");
  EXPECT_STREQ(p.UserLaws[1].Formula, "law2");
  EXPECT_EQ(p.UseUserLaw[1], 2);
  EXPECT_EQ(p.SimilarityCommentIDs[1], 7);
  EXPECT_EQ(p.MechanismRateLaw[1], 8);
  EXPECT_EQ(p.MechanismRateFast[1], 9);
  EXPECT_EQ(p.ReverseReactionID[1], 10);
  EXPECT_EQ(p.ExternalFluxID[1], 11);
  EXPECT_EQ(p.PIndexMetabolic[1], 12);
  EXPECT_STREQ(p.GoEvidence[1], "ev2");
  EXPECT_EQ(fba.Internal[1].Lower, 24);
  EXPECT_EQ(fba.InternalObjective[1], 25);
  // Row 1 now holds r2's stoichiometry: it consumes B and makes C.
  EXPECT_EQ(s(1, 2), -1);
  EXPECT_EQ(s(1, 3), 1);
  EXPECT_EQ(Store().NetworkMatrices->ClelandIndexes[1][2], 2);
  EXPECT_STREQ(p.ReactionNames[2], "r1");
  // Reaction 1's objective, 15, went the other way, to row 2.
  EXPECT_EQ(fba.InternalObjective[2], 15);

  // Applies the same scheme to compounds 1 and 2. The compound swap exchanges matrix columns as
  // well as the per-compound entries of the path, FBA and designer tables.
  for (int c : {1, 2}) {
    const double v = c * 10;
    CopyToField(p.VarnelCompoundNames[c], ("cv" + std::to_string(c)).c_str());
    CopyToField(p.VarnelLocations[c], ("loc" + std::to_string(c)).c_str());
    p.CompoundIndex[c] = v + 1;
    p.CompoundLocation[c] = v + 2;
    p.CompoundConcentration[c] = v + 3;
    p.XConcentration[c] = v + 4;
    p.EIndexMetabolic[c] = c + 5;
    t.CompoundRateClass[c] = v + 6;
    fba.Compound[c].Exchange.Upper = v + 7;
    fba.ExchangeObjective[c] = v + 8;
  }
  CompoundSwapPair = {1, 2};
  SwapCompounds();
  EXPECT_STREQ(p.CompoundNames[1], "B");
  EXPECT_STREQ(p.CompoundVariableNames[1], "B");
  EXPECT_STREQ(p.VarnelCompoundNames[1], "cv2");
  EXPECT_STREQ(p.VarnelLocations[1], "loc2");
  EXPECT_EQ(p.CompoundIndex[1], 21);
  EXPECT_EQ(p.CompoundLocation[1], 22);
  EXPECT_EQ(p.CompoundConcentration[1], 23);
  EXPECT_EQ(p.XConcentration[1], 24);
  EXPECT_EQ(p.EIndexMetabolic[1], 7);
  EXPECT_EQ(t.CompoundRateClass[1], 26);
  EXPECT_EQ(fba.Compound[1].Exchange.Upper, 27);
  EXPECT_EQ(fba.ExchangeObjective[1], 28);
  EXPECT_EQ(s(1, 1), -1);  // reaction 1 (formerly r2) consumed B, now compound 1
  // The mark 2 that the reaction swap left at [1][2] moves with B's column to [1][1].
  EXPECT_EQ(Store().NetworkMatrices->ClelandIndexes[1][1], 2);

  // networkDim + 1 lies past the tables, so the swap is ignored and the earlier result stays.
  ReactionSwapPair = {1, Store().networkDim + 1};  // outside the tables: nothing
  SwapReactions();
  EXPECT_STREQ(p.ReactionNames[1], "r2");
}

TEST_F(EditTest, CompressorByIdDeletesZeroIdsUnlessSecured) {
  // Each reaction makes W from one of X, Y or Z.
  const std::vector<Reaction> reactions = {
      {"r1", {{1, -1}, {4, 1}}, 0}, {"r2", {{2, -1}, {4, 1}}, 0}, {"r3", {{3, -1}, {4, 1}}, 0}};
  for (bool secure : {false, true}) {
    setNetwork({"X", "Y", "Z", "W"}, reactions);
    // X and Z share id 7, so Z is folded into X. Y has id 0, and W keeps its own id 9.
    const int ids[] = {7, 0, 7, 9};
    for (int c = 1; c <= 4; ++c) Store().PATH->EIndexMetabolic[c] = ids[c - 1];
    // Once SecureCompounds has run, the zero-id Y survives the compressor. Its id reads -1 while
    // secured and comes back as 0 after UnsecureCompounds.
    if (secure) SecureCompounds();
    CompoundKRXCompressor();
    SCOPED_TRACE(secure);
    if (secure) {
      EXPECT_EQ(Store().PATH->N2, 3);
      EXPECT_EQ(Store().PATH->EIndexMetabolic[2], -1);
      EXPECT_EQ(UnsecureCompounds(), 3);
      EXPECT_EQ(Store().PATH->EIndexMetabolic[2], 0);
    } else {
      // Unsecured, Y is deleted and Z is folded away, leaving X and W, and the log names the
      // deleted compound.
      EXPECT_EQ(Store().PATH->N2, 2);
      EXPECT_STREQ(Store().PATH->CompoundNames[2], "W");
      EXPECT_NE(std::string(MessageLogText()).find("Zero id of compound #2 <Y> in <>.  Will be deleted.\n"),
                std::string::npos);
    }
    EXPECT_EQ(s(3, 1), -1);  // Z's reaction now consumes X
  }
}

TEST_F(EditTest, CompressorByNameAsksAboutConflictsOnceIgnored) {
  // Compounds 1, 2 and 4 are all named X, with compound 4 in another location. r1 makes compound 1
  // and consumes compound 2, so merging 2 into 1 meets an entry r1 already has.
  setNetwork({"X", "X", "Y", "X"}, {{"r1", {{1, 1}, {2, -1}, {3, 1}}, 0}, {"r2", {{1, -1}, {4, 1}}, 0}});
  CopyToField(Store().PATH->VarnelLocations[4], "membrane");
  dialogs.messageAnswers = {MsgYes, MsgNo};  // ignore from now on; not for all models
  CompoundCompressor();
  EXPECT_EQ(Store().PATH->N2, 3);
  // Summing would have given 1 + (-1) = 0; instead, the conflict leaves compound 1's coefficient
  // of 1 untouched.
  EXPECT_EQ(s(1, 1), 1);  // the kept compound keeps its own coefficient
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "Possible conflict in CompoundCompressor");
  // The Yes answer is stored in IgnoreWarningFlags. SetUp and TearDown reset it only between
  // tests, so the next network in this test raises no prompt.
  EXPECT_EQ(IgnoreWarningFlags.IgnoreCompressorConflicts, 1);
  EXPECT_NE(std::string(MessageLogText())
                .find("!? Compound #1 <X> in reaction #1 already exists. No stoichiometry correction.\n"),
            std::string::npos);
  // The same name in another location stays (moved into the freed place).
  EXPECT_STREQ(Store().PATH->CompoundNames[2], "X");
  EXPECT_STREQ(Store().PATH->VarnelLocations[2], "membrane");
  dialogs.messages.clear();
  // Compound 2 again duplicates compound 1 inside r1, which would prompt if the answer had not
  // been remembered.
  setNetwork({"X", "X"}, {{"r1", {{1, 1}, {2, -1}}, 0}});
  CompoundCompressor();
  EXPECT_TRUE(dialogs.messages.empty());  // remembered
}

TEST_F(EditTest, ReactionCompressorNeedsNameAndStoichiometry) {
  // All three reactions are named r. The first and third also share their coefficients, while the
  // second consumes two A.
  setNetwork({"A", "B"},
             {{"r", {{1, -1}, {2, 1}}, 0}, {"r", {{1, -2}, {2, 1}}, 0}, {"r", {{1, -1}, {2, 1}}, 0}});
  CompressReactions();
  // Only the third reaction, which matches the first in both name and stoichiometry, is merged
  // away. The second stays as row 2.
  EXPECT_EQ(reactionNames(), (std::vector<std::string>{"r", "r"}));
  EXPECT_EQ(s(2, 1), -2);
}

TEST_F(EditTest, AnalyserMergesOnlyDistantNamesakes) {
  // Each pair gives the reaction names before and after the merge.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {{"A", "B", "C", "B"}, {"A", "B", "C"}},
      {{"A", "B", "B"}, {"A", "B", "B"}},
      {{"A", "B", "A"}, {"A", "B", "A"}}};
  for (const auto& [before, after] : cases) {
    std::vector<Reaction> reactions;
    for (std::size_t i = 0; i < before.size(); ++i)
      reactions.push_back({before[i], {{1, -1}, {2, static_cast<int>(i) + 1}}, 0});
    setNetwork({"S", "T"}, reactions);
    MergeSameNameReactions();
    EXPECT_EQ(reactionNames(), after);
  }
}

TEST_F(EditTest, JanitorPilesFieldsAndStopsWhenTheOverrunIsCancelled) {
  // Both reactions have the same stoichiometry, so the second is a duplicate of the first.
  setNetwork({"A", "B"}, {{"first", {{1, -1}, {2, 1}}, 0}, {"second", {{1, -1}, {2, 1}}, 0}});
  CopyToField(Store().PATH->GoEvidence[1], "NAS");
  CopyToField(Store().PATH->GoEvidence[2], "IDA");
  CopyToField(Store().PATH->EColiIDs[2], "b0001");
  // The janitor joins GoEvidence, set in both reactions, with ';' and takes EColiIDs from the
  // second reaction, the only one that set it.
  EXPECT_EQ(DeleteDuplicateReactions(), 0);
  EXPECT_EQ(reactionNames(), (std::vector<std::string>{"first"}));
  EXPECT_STREQ(Store().PATH->GoEvidence[1], "NAS;IDA");
  EXPECT_STREQ(Store().PATH->EColiIDs[1], "b0001");

  // With 250 x's kept, merging 10 y's needs 250 + 1 + 10 = 261 characters and overruns. Eight y's
  // need 259 and fit.
  for (const auto& [length, cancelled] : std::vector<std::pair<int, bool>>{{10, true}, {8, false}}) {
    setNetwork({"A", "B"}, {{"first", {{1, -1}, {2, 1}}, 0}, {"second", {{1, -1}, {2, 1}}, 0}});
    CopyToField(Store().PATH->TigrSequenceIDs[1], std::string(250, 'x').c_str());
    CopyToField(Store().PATH->TigrSequenceIDs[2], std::string(length, 'y').c_str());
    dialogs.messages.clear();
    // The overrun prompt is answered Cancel, which leaves both reactions in place and makes the
    // janitor return 1.
    dialogs.messageAnswers = {MsgCancel};
    const int result = DeleteDuplicateReactions();
    SCOPED_TRACE(length);
    EXPECT_EQ(result, cancelled ? 1 : 0);
    EXPECT_EQ(Store().PATH->N1, cancelled ? 2 : 1);
    if (cancelled) {
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_EQ(dialogs.messages[0].request.caption, "Reaction 1 is about to overrun");
      EXPECT_EQ(dialogs.messages[0].request.text,
                "Do you wish to ignore future \"TigrId\" overrun messages?");
    } else {
      EXPECT_TRUE(dialogs.messages.empty());
      EXPECT_EQ(std::strlen(Store().PATH->TigrSequenceIDs[1]), 259u);
    }
  }
}

TEST_F(EditTest, MergedEntryThatDoesNotFitIsRefused) {
  // Compounds 1 and 2 share the name X, so the compressor merges them within r1.
  setNetwork({"X", "X"}, {{"r1", {{1, 1}}, 0}});
  // Both Cleland entries are 100. Together they make 200, outside the -128 to 127 that a signed
  // char holds, so the merge is refused and the old value stays.
  Store().NetworkMatrices->ClelandIndexes[1][1] = 100;
  Store().NetworkMatrices->ClelandIndexes[1][2] = 100;
  CompoundCompressor();
  EXPECT_EQ(Store().NetworkMatrices->ClelandIndexes[1][1], 100);
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_NE(dialogs.messages[0].request.text.find("does not fit the matrix"), std::string::npos);
}

}  // namespace
