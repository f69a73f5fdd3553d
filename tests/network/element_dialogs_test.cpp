// The reaction and compound dialogs' logic: the Cleland letters, the rate classes, the enabling
// rules and the copies between the network and the dialog.
#include <cmath>

#include "core/store/model_settings.h"
#include "core/util/conversion.h"
#include "network/element_dialogs.h"
#include "network_fixture.h"

namespace {

// ClelandLetter maps indexes -3 to 6 onto the ten letters in order, so -3 gives 'C', 0 gives 'X'
// and 6 gives 'K', and each letter must decode back to the index it came from.
TEST(ClelandCodec, LettersAndIndexesMatch) {
  const std::string letters = "CBAXPQRIJK";
  for (int index = -3; index <= 6; ++index) {
    EXPECT_EQ(ClelandLetter(index), letters[index + 3]) << index;
    // Starting at 99 means a decoder that returned true without writing its output would fail the
    // equality below.
    int back = 99;
    ASSERT_TRUE(ClelandIndexOfLetter(ClelandLetter(index), &back));
    EXPECT_EQ(back, index);
  }
  EXPECT_EQ(ClelandLetter(-4), '\0');
  EXPECT_EQ(ClelandLetter(7), '\0');
  // Starting at 5 proves that a blank writes 0 rather than leaving the old value; lowercase, other
  // capitals, digits and '-' must all be refused.
  int index = 5;
  EXPECT_TRUE(ClelandIndexOfLetter(' ', &index));
  EXPECT_EQ(index, 0);
  for (char other : {'a', 'Z', '1', '-'}) EXPECT_FALSE(ClelandIndexOfLetter(other, &index)) << other;
}

// Stored rate values fall into bands: negative or NaN gives -1, 0 gives item 0, 0.5 gives 1,
// exactly 1 gives 2, values from 1.5 to 999.9 give 3, and 1000 or more gives 4.
TEST(RateClasses, ItemsForStoredValuesAndBack) {
  const std::pair<double, int> shown[] = {{-1, -1},   {0, 0},    {0.5, 1}, {1, 2},   {1.5, 3},
                                          {999.9, 3}, {1000, 4}, {1e6, 4}, {NAN, -1}};
  for (auto [value, item] : shown) EXPECT_EQ(RateClassItem(value), item) << value;
  // Going back, each item writes one fixed value, so a stored 0.5 shown as item 1 comes back as
  // 0.001 after OK.
  const double written[] = {0, 0.001, 1, 1000, 100000};
  for (int item = 0; item < 5; ++item) EXPECT_EQ(RateClassValue(item), written[item]);
}

// Each row gives the Equals, Low and Up ticks and the expected enabling of the six controls.
// Ticking Equals disables both bound boxes, and ticking either bound disables Equals; a value box
// is enabled only while its own box is ticked.
TEST(EnablingRules, ReactionConstraints) {
  struct Row {
    bool eq, low, up;
    ReactionConstraintEnabling expected;
  };
  const Row rows[] = {
      {false, false, false, {true, false, true, false, true, false}},
      {true, false, false, {true, true, false, false, false, false}},
      {false, true, false, {false, false, true, true, true, false}},
      {false, false, true, {false, false, true, false, true, true}},
      {false, true, true, {false, false, true, true, true, true}},
  };
  for (const Row& row : rows) {
    const ReactionConstraintEnabling e = ReactionConstraintRules(row.eq, row.low, row.up);
    // std::tie compares all six flags at once, and the streamed ticks name the failing row.
    EXPECT_EQ(std::tie(e.equals, e.equalsValue, e.low, e.lowValue, e.up, e.upValue),
              std::tie(row.expected.equals, row.expected.equalsValue, row.expected.low, row.expected.lowValue,
                       row.expected.up, row.expected.upValue))
        << row.eq << row.low << row.up;
  }
}

// Beyond the reaction rules, the exchange flag gates every control, and equalsTicked reports
// whether Equals stays ticked after the rules run.
TEST(EnablingRules, CompoundExchange) {
  struct Row {
    bool exchange;
    int direction;
    bool eq, low, up;
    CompoundExchangeEnabling expected;
  };
  const Row rows[] = {
      // No exchange: everything off.
      {false, 0, false, false, false, {false, false, false, false, false, false, false, false, false}},
      {true, 0, false, false, false, {false, true, false, true, false, true, false, true, false}},
      {true, 1, true, false, false, {true, true, true, false, false, false, false, true, false}},
      // Free direction unticks and disables "Equals" and shows the "-".
      {true, 2, true, false, false, {false, false, false, true, false, true, false, true, true}},
      {true, 0, false, true, true, {false, false, false, true, true, true, true, true, false}},
  };
  // With exchange on, the direction list is enabled in every row, and minusLabel is set only for
  // direction 2.
  for (const Row& row : rows) {
    const CompoundExchangeEnabling e =
        CompoundExchangeRules(row.exchange, row.direction, row.eq, row.low, row.up);
    const CompoundExchangeEnabling& x = row.expected;
    EXPECT_EQ(std::tie(e.equalsTicked, e.equals, e.equalsValue, e.low, e.lowValue, e.up, e.upValue,
                       e.direction, e.minusLabel),
              std::tie(x.equalsTicked, x.equals, x.equalsValue, x.low, x.lowValue, x.up, x.upValue,
                       x.direction, x.minusLabel))
        << row.exchange << row.direction << row.eq << row.low << row.up;
  }
}

// Three compounds and three reactions, each given as (compound, coefficient) pairs: E1 turns A
// into B, E2 turns B into 2 C, and E3 turns A into C.
class ElementDialogTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    setNetwork({"A", "B", "C"},
               {{"E1", {{1, -1}, {2, 1}}}, {"E2", {{2, -1}, {3, 2}}}, {"E3", {{1, -1}, {3, 1}}}});
    ModelOptions.ReactionCountCopy = 3;
    ModelOptions.CompoundCountCopy = 3;
  }
  // Returns a reference into the Cleland index matrix, with reaction r as the row and compound c
  // as the column, so a test can both seed and read an entry.
  signed char& cleland(int r, int c) { return Store().NetworkMatrices->ClelandIndexes[r][c]; }
};

TEST_F(ElementDialogTest, ClelandLettersTakeTheSignOfTheCoefficient) {
  cleland(3, 1) = 1;  // A is a substrate of E3
  cleland(1, 1) = -2;
  // E1's -2 shows as 'B', and E2, which holds 0, shows as 'X'. E3's +1 is shown as 'A' because A's
  // coefficient there is -1.
  EXPECT_EQ(CompoundToDialog(1).cleland, "BXA");
  // Reading the compound writes the corrected sign back, so a second read gives the same text.
  EXPECT_EQ(cleland(3, 1), -1);
  EXPECT_EQ(CompoundToDialog(1).cleland, "BXA");

  CompoundDialogValues v = CompoundToDialog(1);
  v.cleland = "?XQ";  // an unknown letter leaves its index
  ASSERT_TRUE(DialogToCompound(1, v));
  EXPECT_EQ(cleland(1, 1), -2);
  // 'Q' decodes to 2 and is stored as typed, with no sign correction on the way in.
  EXPECT_EQ(cleland(3, 1), 2);
  v.cleland = "A";  // the reactions past the text's end get 0
  DialogToCompound(1, v);
  // 'A' decodes to -1 for E1.
  EXPECT_EQ(cleland(1, 1), -1);
  EXPECT_EQ(cleland(2, 1), 0);
  EXPECT_EQ(cleland(3, 1), 0);
}

TEST_F(ElementDialogTest, CompoundFieldsRoundTripAndStopAtTheFirstBadNumber) {
  Store().DesignerTables->CompoundRateClass[3] = 0.5;
  Store().FbaData->Compound[3].ExchangeDirection = -1;
  CompoundDialogValues v = CompoundToDialog(3);
  EXPECT_EQ(v.rateClassItem, 1);
  EXPECT_EQ(v.directionItem, 1);
  ASSERT_EQ(v.asProduct.size(), 2u);
  // Each row holds the reaction number in angle brackets, the reaction name and a letter.
  EXPECT_EQ(v.asProduct[0], "<2> E2 B");
  EXPECT_EQ(v.asProduct[1], "<3> E3 F");
  EXPECT_TRUE(v.asSubstrate.empty());
  // C is produced twice by E2 and once by E3, so the total shown is 3.
  EXPECT_NE(v.yields.find("Number of  Molecules produced - 3"), std::string::npos);

  v.rateClassItem = 1;
  v.directionItem = 2;
  v.name = "Cnew";
  v.concentration = "2.5";
  v.equal = "7";
  ASSERT_TRUE(DialogToCompound(3, v));
  // Item 1 writes its fixed 0.001, not the 0.5 it was read from.
  EXPECT_EQ(Store().DesignerTables->CompoundRateClass[3], 0.001);
  EXPECT_EQ(Store().FbaData->Compound[3].ExchangeDirection, 0);
  EXPECT_EQ(Store().FbaData->Compound[3].Exchange.Equal, 7.0);

  v.name = "Cbad";
  v.variableName = "cv";
  v.concentration = "3";
  v.clientId = "12x";
  v.locationItem = 1;
  // The fields are stored in order until clientId fails to convert and throws ConversionError, so
  // the fields before it keep their new values.
  EXPECT_THROW(DialogToCompound(3, v), ConversionError);
  const PathBlock& p = *Store().PATH;
  EXPECT_STREQ(p.CompoundNames[3], "Cbad");
  EXPECT_STREQ(p.CompoundVariableNames[3], "cv");
  EXPECT_EQ(p.CompoundConcentration[3], 3.0);
  EXPECT_EQ(p.CompoundLocation[3], 0.0);  // after the bad field: not stored
}

TEST_F(ElementDialogTest, ReactionFieldsStopAtTheFirstBadNumber) {
  ReactionDialogValues v = ReactionToDialog(2);
  // The internal id is shown as the reaction's own number as text.
  EXPECT_EQ(v.internalId, "2");
  EXPECT_EQ(v.mechanismItem, 0);
  v.fast = true;
  v.mechanismItem = 5;
  v.name = "E2x";
  v.evidence = "IDA";
  v.formula = "k*A";
  v.parameter = "k";
  v.regulator = "R";
  v.concentration = "1e-3";
  v.reverseId = "four";
  v.externalId = "9";
  v.locationItem = 2;
  // reverseId "four" fails to convert, so the mechanism, name, evidence, formula and concentration
  // are stored, but the external id and location after it are not.
  EXPECT_THROW(DialogToReaction(2, v), ConversionError);
  const PathBlock& p = *Store().PATH;
  EXPECT_EQ(p.MechanismRateFast[2], 1);
  EXPECT_EQ(p.MechanismIndex[2], 5);
  EXPECT_STREQ(p.ReactionNames[2], "E2x");
  EXPECT_STREQ(p.GoEvidence[2], "IDA");
  EXPECT_STREQ(p.UserLaws[2].Formula, "k*A");
  EXPECT_EQ(p.EnzymeConcentration[2], 1e-3);
  EXPECT_EQ(p.ExternalFluxID[2], 0);
  EXPECT_EQ(p.EnzymeLocation[2], 0.0);

  v.reverseId = "4.9";
  v.equal = "1.5";
  v.useEqual = true;
  v.objective = "2";
  ASSERT_TRUE(DialogToReaction(2, v));
  // "4.9" is stored as 4, with the fraction cut off.
  EXPECT_EQ(p.ReverseReactionID[2], 4);
  EXPECT_EQ(p.ExternalFluxID[2], 9);
  EXPECT_EQ(p.EnzymeLocation[2], 2.0);
  EXPECT_EQ(Store().FbaData->Internal[2].UseEqual, 1);
  EXPECT_EQ(Store().FbaData->Internal[2].Equal, 1.5);
  EXPECT_EQ(Store().FbaData->InternalObjective[2], 2.0);
  // The equal value is shown with two decimals.
  EXPECT_EQ(ReactionToDialog(2).equal, "1.50");
}

TEST_F(ElementDialogTest, ReactionChoicesTheDialogCannotShowAreKept) {
  PathBlock& p = *Store().PATH;
  p.MechanismIndex[1] = 85;
  p.OrganismIndex[1] = 3000;
  p.GoEvidence[1][0] = '\0';
  // A 1 in the slot just after the reaction's constants is read back as the knockout mark.
  p.ElementaryConstants[1][kConstantsPerReaction] = 1.0f;
  CopyToField(p.TigrSequenceIDs[1], "TIGR1");
  ReactionDialogValues v = ReactionToDialog(1);
  // A mechanism index missing from the list selects no item, and the number is shown as text with
  // a trailing blank instead.
  EXPECT_EQ(v.mechanismItem, -1);
  EXPECT_EQ(v.mechanismId, "85 ");
  EXPECT_EQ(v.organism, "3000");
  EXPECT_EQ(v.evidenceItem, 0);  // "NAS" shown for a blank code
  EXPECT_EQ(v.evidence, "");
  EXPECT_TRUE(v.knockout);
  EXPECT_EQ(v.sequence, "TIGR1 ");
  v.knockout = false;  // unticking does not clear the mark
  ASSERT_TRUE(DialogToReaction(1, v));
  EXPECT_EQ(p.MechanismIndex[1], -1);  // no mechanism chosen is stored as -1
  // The organism index the dialog only shows as text is written back unchanged.
  EXPECT_EQ(p.OrganismIndex[1], 3000);
  EXPECT_STREQ(p.GoEvidence[1], "");
  EXPECT_EQ(p.ElementaryConstants[1][kConstantsPerReaction], 1.0f);
  // The blank the display adds is not stored, so OK after OK keeps the identifier.
  EXPECT_STREQ(p.TigrSequenceIDs[1], "TIGR1");
  // List items take the form [index],"name".
  EXPECT_EQ(MechanismListItems()[2], "[2],\"Michaelis-Menten\"");
}

// Substrate and product lists are filled only while RunFlags.Logging is set; the test turns it
// back on at the end so later tests start with logging on.
TEST_F(ElementDialogTest, ParticipantsShownOnlyWhileLogging) {
  RunFlags.Logging = 1;
  EXPECT_EQ(ReactionToDialog(3).substrates, "A");
  EXPECT_EQ(ReactionToDialog(3).products, "C");
  setNetwork({"A", "B", "C"}, {{"E1", {{1, -1}, {2, -1}, {3, 2}}}});
  // Several substrates are joined with " + ".
  EXPECT_EQ(ReactionToDialog(1).substrates, "A + B");
  RunFlags.Logging = 0;
  EXPECT_EQ(ReactionToDialog(1).substrates, "");
  EXPECT_EQ(ReactionToDialog(1).products, "");
  RunFlags.Logging = 1;
}

}  // namespace
