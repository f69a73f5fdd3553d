/*
 * Moves one reaction or one compound between the stored network records and the plain value
 * structs the element dialogs show. ReactionToDialog and CompoundToDialog format the PATH,
 * FbaData, matrix and designer-table entries as texts and list item indexes, and DialogToReaction
 * and DialogToCompound parse them back and write them. Every index is checked against Capacity,
 * which is 0 until the store and its network matrices are allocated, so nothing is read or written
 * before then. Small mappings used in both directions cover the Cleland letters, the rate classes
 * and the list positions of mechanisms, locations and directions. The enabling rules decide which
 * constraint fields stay editable.
 */
#include "network/element_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "core/util/messages.h"
#include "network/pathway_tools.h"

namespace {

int Capacity() {
  // The smaller of the allocated network dimension and kMaxDimension; it bounds every row or
  // column index used below.
  return Store().allocated() && Store().NetworkMatrices ? std::min(Store().networkDim, kMaxDimension) : 0;
}

int ReactionRows() {
  // The count copy in ModelOptions wins when it is positive, else N1 is used; either way no more
  // than Capacity rows are visited.
  return std::min(ModelOptions.ReactionCountCopy > 0 ? ModelOptions.ReactionCountCopy : Store().PATH->N1,
                  Capacity());
}

// Uses the same rule for compounds, with the compound count copy and N2.
int CompoundColumns() {
  return std::min(ModelOptions.CompoundCountCopy > 0 ? ModelOptions.CompoundCountCopy : Store().PATH->N2,
                  Capacity());
}

// A number typed into a whole-number field, cut to its whole part.
int WholeNumber(const std::string& text) {
  const double value = StrToFloat(text);
  // The negated test also rejects NaN; a magnitude of 2^31 or more throws, and anything else is
  // cut toward zero, so "-2.9" gives -2.
  if (!(std::fabs(value) < 2147483648.0))
    throw ConversionError("'" + text + "' is not a valid integer value");
  return static_cast<int>(std::trunc(value));
}

// The display adds one trailing blank to identifiers; it is not part of the stored text.
std::string WithoutDisplayBlank(const std::string& text) {
  return !text.empty() && text.back() == ' ' ? text.substr(0, text.size() - 1) : text;
}

// An empty text counts as blank.
bool IsBlank(const char* text) {
  for (; *text; ++text)
    if (!std::isspace(static_cast<unsigned char>(*text))) return false;
  return true;
}

}  // namespace

// ---- Cleland letters ----------------------------------------------------------------------------------

char ClelandLetter(int index) {
  static const char kLetters[] = "CBAXPQRIJK";
  // The table is read at index + 3: -3 is 'C', -1 is 'A', 0 is 'X', 1 is 'P' and 6 is 'K'; any
  // other index yields a zero character, which callers take as no letter.
  return index >= -3 && index <= 6 ? kLetters[index + 3] : '\0';
}

// Works as the inverse of ClelandLetter, except that a blank also maps to 0; an unknown letter
// returns false and leaves *index as it was.
bool ClelandIndexOfLetter(char letter, int* index) {
  switch (letter) {
    case 'A':
      *index = -1;
      return true;
    case 'B':
      *index = -2;
      return true;
    case 'C':
      *index = -3;
      return true;
    case 'P':
      *index = 1;
      return true;
    case 'Q':
      *index = 2;
      return true;
    case 'R':
      *index = 3;
      return true;
    case 'I':
      *index = 4;
      return true;
    case 'J':
      *index = 5;
      return true;
    case 'K':
      *index = 6;
      return true;
    case ' ':
    case 'X':
      *index = 0;
      return true;
    default:
      return false;
  }
}

// Builds one letter per reaction row in row order; a row whose index has no letter adds nothing,
// so the text is then shorter than the row count.
std::string ClelandLettersOfCompound(int compound) {
  std::string letters;
  if (compound < 1 || compound > Capacity()) return letters;
  short** S = Store().NetworkMatrices->Stoichiometric;
  signed char** C = Store().NetworkMatrices->ClelandIndexes;
  for (int r = 1; r <= ReactionRows(); ++r) {
    // Writes to the store while reading: a positive index on a substrate (negative stoichiometric
    // entry) is negated in place, so 1 ('P') becomes -1 ('A') and substrates keep the letters A to
    // C.
    if (C[r][compound] >= 1 && S[r][compound] < 0) C[r][compound] = static_cast<signed char>(-C[r][compound]);
    if (const char letter = ClelandLetter(C[r][compound])) letters += letter;
  }
  return letters;
}

void StoreClelandLetters(int compound, const std::string& letters) {
  if (compound < 1 || compound > Capacity()) return;
  signed char** C = Store().NetworkMatrices->ClelandIndexes;
  for (int r = 1; r <= ReactionRows(); ++r) {
    int index = 0;
    // Letter r - 1 of the text belongs to row r. Past the end of the text a row gets 0, and a
    // letter ClelandIndexOfLetter rejects leaves that row's stored index as it was.
    const std::size_t at = static_cast<std::size_t>(r - 1);
    if (at >= letters.size() || ClelandIndexOfLetter(letters[at], &index))
      C[r][compound] = static_cast<signed char>(index);
  }
}

// ---- Rate classes -------------------------------------------------------------------------------------

int RateClassItem(double v) {
  // Negative values and NaN give -1 (no item); 0 gives item 0, below 1 gives item 1, exactly 1
  // gives item 2, below 1000 gives item 3, and 1000 or more gives item 4. For example, 250 gives
  // item 3.
  if (!(v >= 0)) return -1;
  if (v == 0) return 0;
  if (v < 1) return 1;
  if (v == 1) return 2;
  if (v < 1000) return 3;
  return 4;
}

double RateClassValue(int item) {
  // Each item maps back to one value of its range, so 250 shown as item 3 is stored as 1000 when
  // written back; items outside 0 to 4 give 0.
  static const double kValues[] = {0, 0.001, 1, 1000, 100000};
  return item >= 0 && item < 5 ? kValues[item] : 0;
}

// ---- Enabling rules -----------------------------------------------------------------------------------

ReactionConstraintEnabling ReactionConstraintRules(bool equalsTicked, bool lowTicked, bool upTicked) {
  // Equals and the bounds exclude each other: the equals box is editable only while neither bound
  // is ticked, and both bound boxes only while equals is not ticked; each value field follows its
  // own tick. Ticking low, for example, disables equals and leaves both bounds editable.
  ReactionConstraintEnabling e{};
  e.equals = !lowTicked && !upTicked;
  e.equalsValue = equalsTicked;
  e.low = !equalsTicked;
  e.lowValue = lowTicked;
  e.up = e.low;
  e.upValue = upTicked;
  return e;
}

CompoundExchangeEnabling CompoundExchangeRules(bool exchange, int directionItem, bool equalsTicked,
                                               bool lowTicked, bool upTicked) {
  CompoundExchangeEnabling e{};
  // Item 2 is the direction DialogToCompound stores as 0; it clears and disables equals and turns
  // on the minus label.
  const bool free = directionItem == 2;
  e.equalsTicked = equalsTicked && !free;
  e.equals = !lowTicked && !upTicked && exchange && !free;
  e.equalsValue = e.equalsTicked && exchange && !free;
  // Without exchange every box and the direction list are disabled, though equalsTicked still
  // passes an existing tick on unless the direction is item 2.
  e.low = !e.equalsTicked && exchange;
  e.lowValue = lowTicked && exchange;
  e.up = e.low && exchange;
  e.upValue = upTicked && exchange;
  e.direction = exchange;
  e.minusLabel = free;
  return e;
}

// ---- Reaction dialog ----------------------------------------------------------------------------------

const std::array<std::string, kMechanismItems>& MechanismListItems() {
  // The position in this list is the stored MechanismIndex; positions 0 and 1 both read Mass
  // Action.
  static const char* const kNames[kMechanismItems] = {"Mass Action",
                                                      "Mass Action",
                                                      "Michaelis-Menten",
                                                      "Uni_Uni Reversible",
                                                      "Iso Uni-Uni Reversible",
                                                      "Hill Classical",
                                                      "Reversible Hill",
                                                      "Reversible Hill with 1 modifier",
                                                      "Reversible Hill with 2 modifier",
                                                      "Substrate inhibition",
                                                      "Reversible Substrate inhibition",
                                                      "Substrate activation",
                                                      "Reversible Substrate activation",
                                                      "Competitive inhibition",
                                                      "Reversible Competitive inhibition",
                                                      "Noncompetitive inhibition",
                                                      "Reversible Noncompetitive inhibition",
                                                      "Uncompetitive inhibition",
                                                      "Reversible Uncompetitive inhibition",
                                                      "Mixed inhibition",
                                                      "Reversible Mixed inhibition",
                                                      "Specific Activation",
                                                      "Reversible Specific Activation",
                                                      "Catalytic Activation",
                                                      "Reversible Catalytic Activation",
                                                      "Mixed Activation",
                                                      "Reversible Mixed Activation",
                                                      "Generic hyperbolic modifier",
                                                      "Reversible Generic hyperbolic modifier",
                                                      "Irreversible Allosteric inhibition",
                                                      "Reversible Allosteric inhibition",
                                                      "Uni_Uni_Dead-End_EAA",
                                                      "Uni_Iso_Uni_Dead-End_EAA",
                                                      "Uni_Iso_Uni_Dead-End_EAA_EPP",
                                                      "Bi-Bi Ping Pong",
                                                      "Ordered Bi Bi",
                                                      "Theorell-Chance_Bi_Bi",
                                                      "Ordered_Uni_Bi",
                                                      "Ordered_Uni_Bi_Dead-End_EAA",
                                                      "Ordered_Uni_Iso_Bi",
                                                      "Ordered_Bi_Uni_Dead End_EAA_EI_EAI",
                                                      "Ordered_Bi_Uni",
                                                      "Ordered_Bi_Iso_Uni",
                                                      "Ordered_Bi_Bi_Dead_End_EA_EP",
                                                      "Ordered_Ter_Ter_Theorell-Chance",
                                                      "Uni_Iso_Theorell-Chance_Iso_Uni",
                                                      "Ordered_Bi_Iso_Bi",
                                                      "Ordered_Ter_Iso_Bi",
                                                      "Ordered_Bi_Iso_Ter",
                                                      "Modified_Ping-Pong_Bi_Bi_1",
                                                      "Ping-Pong_Bi_Bi_Iso",
                                                      "Ping-Pong_Uni_Uni_Uni_Bi",
                                                      "Uni_Uni_Uni_Bi_Ping-Pong",
                                                      "Bi_Uni_Uni_Uni_Ping-Pong",
                                                      "Bi_Uni_Uni_Uni_Ping-Pong_Dead-End_EAC",
                                                      "Bi_Uni_Uni_Uni_Ping-Pong_Dead-End_EC ",
                                                      "Degenerated_Ping-Pong_Bi_Bi",
                                                      "Ping-Pong_Bi_Bi_Dead-end_EAA",
                                                      "Modified_Ping-Pong_Bi_Bi",
                                                      "Ping-Pong_Bi_Bi_Dead_End_EB",
                                                      "Branching_Ping-Pong_Bi_Bi_1",
                                                      "Branching_Ping-Pong_Bi_Bi_2",
                                                      "Ping-Pong_Bi_Bi_Dead-End_EB_EQ_FA_FQ",
                                                      "Random_Bi_Bi",
                                                      "Rapid_Equilibrium_Random_Bi_Bi",
                                                      "Random_Bi_Iso_Bi",
                                                      "Rapid_Equilibrium_Random_Bi_Iso_Bi_Dead-End_EBQ",
                                                      "Random_Bi_Ter",
                                                      "Random_Bi_Uni",
                                                      "Random_Bi_Uni_Ter",
                                                      "Random_Bi_Uni_Uni_Uni_Ping-Pong",
                                                      "Random_Bi_Iso_Uni_Uni_Uni_Ping-Pong",
                                                      "Random_Bi_Uni_Uni_Bi_Ping-Pong",
                                                      "Random_Bi_Uni_Iso_Uni_Bi_Ping-Pong",
                                                      "Random_Bi_Uni_Uni_Ter_Ping-Pong",
                                                      "Random_Bi_Iso_Uni_Uni_Ter_Ping-Pong",
                                                      "Uni_Random_Bi",
                                                      "Random_Bi_Ordered_Bi",
                                                      "Random_Bi_Uni_Uni_Random_Bi_Dead-End_EBQ_EAR",
                                                      "Ordered_Ter_Ter"};
  // The list is built once, on the first call; each item reads [m],"name", for example
  // [2],"Michaelis-Menten".
  static const std::array<std::string, kMechanismItems> items = [] {
    std::array<std::string, kMechanismItems> list;
    for (int m = 0; m < kMechanismItems; ++m) {
      list[m] = FormatText("[%d],\"%s\"", m, kNames[m]);
      if (m == 31) list[m] += " //";
    }
    return list;
  }();
  return items;
}

ReactionDialogValues ReactionToDialog(int r) {
  ReactionDialogValues v;
  // An index outside 1..Capacity returns the default values of the struct.
  if (r < 1 || r > Capacity()) return v;
  const PathBlock& p = *Store().PATH;
  const FbaDataBlock& fba = *Store().FbaData;
  v.internalId = FormatText("%d", r);
  v.name = p.ReactionNames[r];
  v.locationId = FormatText("%4.0f ", p.EnzymeLocation[r]);
  // The location is cut to its whole part before the range check, so 2.7 selects item 2 and
  // anything outside 0 to 3 selects no item (-1); the rate law, similarity and mechanism indexes
  // are checked against their lists the same way.
  const double location = std::trunc(p.EnzymeLocation[r]);
  v.locationItem = location >= 0 && location <= 3 ? static_cast<int>(location) : -1;
  v.rateLawItem = p.MechanismRateLaw[r] >= 0 && p.MechanismRateLaw[r] <= 3 ? p.MechanismRateLaw[r] : -1;
  v.organismId = FormatText("%d", p.OrganismIndex[r]);
  v.organism = FormatText("%d", p.OrganismIndex[r]);
  v.sequence = FormatText("%s ", p.TigrSequenceIDs[r]);
  v.ecoli = FormatText("%s ", p.EColiIDs[r]);
  v.similarityItem =
      p.SimilarityCommentIDs[r] >= 0 && p.SimilarityCommentIDs[r] <= 5 ? p.SimilarityCommentIDs[r] : -1;
  v.fast = p.MechanismRateFast[r] == 1;
  v.concentration = FormatText("%e", p.EnzymeConcentration[r]);
  // The knockout box reads the flag slot at kConstantsPerReaction, the same slot
  // FillDesignerConstants sets for empty reactions.
  v.knockout = p.ElementaryConstants[r][kConstantsPerReaction] == 1.0f;
  v.varnelName = p.VarnelReactionNames[r];
  v.evidence = p.GoEvidence[r];
  // A blank code selects item 0; otherwise the last equal entry of kEvidenceCodes is taken, and
  // with no match the default of the struct stays.
  if (IsBlank(p.GoEvidence[r])) {
    v.evidenceItem = 0;
  } else {
    for (std::size_t i = 0; i < kEvidenceCodes.size(); ++i)
      if (v.evidence == kEvidenceCodes[i]) v.evidenceItem = static_cast<int>(i);
  }
  v.useUserLaw = p.UseUserLaw[r] == 1;
  v.formula = p.UserLaws[r].Formula;
  v.parameter = p.UserLaws[r].ParameterName[1];
  v.regulator = p.UserLaws[r].RegulatorName[1];
  v.mechanismId = FormatText("%d ", p.MechanismIndex[r]);
  v.mechanismItem =
      p.MechanismIndex[r] >= 0 && p.MechanismIndex[r] < kMechanismItems ? p.MechanismIndex[r] : -1;
  // The participant lists are built only while logging: a negative entry lists the compound as a
  // substrate and one of 1 or more as a product, joined by " + ".
  if (RunFlags.Logging) {
    short** S = Store().NetworkMatrices->Stoichiometric;
    for (int c = 1; c <= CompoundColumns(); ++c) {
      if (S[r][c] < 0) v.substrates += (v.substrates.empty() ? "" : " + ") + std::string(p.CompoundNames[c]);
      if (S[r][c] >= 1) v.products += (v.products.empty() ? "" : " + ") + std::string(p.CompoundNames[c]);
    }
  }
  v.reverseId = FormatText("%d", p.ReverseReactionID[r]);
  v.externalId = FormatText("%d", p.ExternalFluxID[r]);
  const FluxConstraint& k = fba.Internal[r];
  v.useEqual = k.UseEqual != 0;
  // Values are shown with two decimals, so a bound of 0.004 reads "0.00" and is stored as 0 if the
  // dialog is written back.
  v.equal = FormatText("%.2f", k.Equal);
  v.useLow = k.UseLower != 0;
  v.low = FormatText("%.2f", k.Lower);
  v.useUp = k.UseUpper != 0;
  v.up = FormatText("%.2f", k.Upper);
  v.objective = FormatText("%.2f", fba.InternalObjective[r]);
  v.ecIndex = FormatText("%4.0f ", p.ECCodeIndex[r]);
  return v;
}

// Returns false only for an index out of range; texts go through CopyToField and numbers through
// StrToFloat.
bool DialogToReaction(int r, const ReactionDialogValues& v) {
  if (r < 1 || r > Capacity()) return false;
  PathBlock& p = *Store().PATH;
  FbaDataBlock& fba = *Store().FbaData;
  p.MechanismRateFast[r] = v.fast ? 1 : 0;
  // No chosen mechanism is stored as -1; the designers then use mass action and say so.
  p.MechanismIndex[r] = v.mechanismItem >= 0 ? v.mechanismItem : -1;
  CopyToField(p.ReactionNames[r], v.name.c_str());
  CopyToField(p.GoEvidence[r], v.evidence.c_str());
  CopyToField(p.UserLaws[r].Formula, v.formula.c_str());
  CopyToField(p.UserLaws[r].ParameterName[1], v.parameter.c_str());
  CopyToField(p.UserLaws[r].RegulatorName[1], v.regulator.c_str());
  p.EnzymeConcentration[r] = StrToFloat(v.concentration);
  // Fields are written in order, so when WholeNumber throws for the reverse or external id, the
  // fields before it are already stored.
  p.ReverseReactionID[r] = WholeNumber(v.reverseId);
  p.ExternalFluxID[r] = WholeNumber(v.externalId);
  // The location item is stored as the location itself, -1 included.
  p.EnzymeLocation[r] = v.locationItem;
  p.MechanismIndex[r] = v.mechanismItem >= 0 ? v.mechanismItem : -1;
  // The organism list is not shipped: the field shows the stored index, which OK keeps.
  p.MechanismRateLaw[r] = v.rateLawItem;
  p.SimilarityCommentIDs[r] = v.similarityItem;
  // Only ever sets the flag; an unticked box leaves a stored flag in place.
  if (v.knockout) p.ElementaryConstants[r][kConstantsPerReaction] = 1.0f;
  p.UseUserLaw[r] = v.useUserLaw ? 1 : 0;
  CopyToField(p.TigrSequenceIDs[r], WithoutDisplayBlank(v.sequence).c_str());
  CopyToField(p.EColiIDs[r], WithoutDisplayBlank(v.ecoli).c_str());
  FluxConstraint& k = fba.Internal[r];
  k.UseEqual = v.useEqual ? 1 : 0;
  k.Equal = StrToFloat(v.equal);
  k.UseLower = v.useLow ? 1 : 0;
  k.Lower = StrToFloat(v.low);
  k.UseUpper = v.useUp ? 1 : 0;
  k.Upper = StrToFloat(v.up);
  fba.InternalObjective[r] = StrToFloat(v.objective);
  return true;
}

// ---- Compound dialog ----------------------------------------------------------------------------------

CompoundDialogValues CompoundToDialog(int c) {
  CompoundDialogValues v;
  if (c < 1 || c > Capacity()) return v;
  const PathBlock& p = *Store().PATH;
  const FbaDataBlock& fba = *Store().FbaData;
  short** S = Store().NetworkMatrices->Stoichiometric;
  // The loop is bounded by min(N1, Capacity) rather than ReactionRows, so the count copy in
  // ModelOptions is not used here.
  for (int r = 1; r <= std::min(p.N1, Capacity()); ++r) {
    // Each line ends with the direction of the reaction: odd ones run forward, even ones back.
    const std::string line = FormatText("<%d> %s %c", r, p.ReactionNames[r], r % 2 ? 'F' : 'B');
    if (S[r][c] < 0) v.asSubstrate.push_back(line);
    if (S[r][c] >= 1) v.asProduct.push_back(line);
  }
  v.internalId = FormatText("%d", c);
  v.name = p.CompoundNames[c];
  v.mpwId = p.VarnelCompoundNames[c];
  v.variableName = p.CompoundVariableNames[c];
  v.mpwLocation = p.VarnelLocations[c];
  v.mpwName = p.CompoundNames[c];
  const ModelReferenceTables& refs = ModelReferences();
  // The model reference values are shown only for an index below kModelTableSize with a reference
  // present; the variable value also needs a symbol of that name.
  if (c < kModelTableSize && refs.X[c]) {
    v.xName = std::string(refs.X[c]->name);
    v.xValue = FormatText("%e", refs.X[c]->Value());
    if (const ModelSymbol* named = ModelSymbolTable().Find(p.CompoundVariableNames[c]))
      v.variableValue = FormatText("%e", named->Value());
  }
  CompoundYields(c, v.yields);
  // This call may change the stored Cleland signs of this compound, as ClelandLettersOfCompound
  // describes.
  v.cleland = ClelandLettersOfCompound(c);
  v.concentration = FormatText("%e", p.CompoundConcentration[c]);
  v.clientId = FormatText("%d", p.EIndexMetabolic[c]);
  v.locationId = FormatText("%4.0f ", p.CompoundLocation[c]);
  const double location = std::trunc(p.CompoundLocation[c]);
  v.locationItem = location >= 0 && location <= 3 ? static_cast<int>(location) : -1;
  v.rateClassItem = RateClassItem(Store().DesignerTables->CompoundRateClass[c]);
  const FbaCompoundRecord& f = fba.Compound[c];
  v.exchange = f.External != 0;
  // Stored direction 1 is item 0, -1 is item 1, 0 is item 2, and anything else is no item;
  // DialogToCompound applies the inverse.
  v.directionItem = f.ExchangeDirection == -1  ? 1
                    : f.ExchangeDirection == 0 ? 2
                    : f.ExchangeDirection == 1 ? 0
                                               : -1;
  v.useEqual = f.Exchange.UseEqual != 0;
  v.equal = FormatText("%.2f", f.Exchange.Equal);
  v.useLow = f.Exchange.UseLower != 0;
  v.low = FormatText("%.2f", f.Exchange.Lower);
  v.useUp = f.Exchange.UseUpper != 0;
  v.up = FormatText("%.2f", f.Exchange.Upper);
  v.biomass = FormatText("%.2f", f.BiomassComposition);
  v.maintenance = FormatText("%.2f", f.MaintenanceComposition);
  v.objective = FormatText("%.2f", fba.ExchangeObjective[c]);
  return v;
}

// The mpw texts, the model reference values and the yields of the dialog are shown only and are
// not written back here.
bool DialogToCompound(int c, const CompoundDialogValues& v) {
  if (c < 1 || c > Capacity()) return false;
  PathBlock& p = *Store().PATH;
  FbaDataBlock& fba = *Store().FbaData;
  CopyToField(p.CompoundNames[c], v.name.c_str());
  CopyToField(p.CompoundVariableNames[c], v.variableName.c_str());
  p.CompoundConcentration[c] = StrToFloat(v.concentration);
  p.EIndexMetabolic[c] = WholeNumber(v.clientId);
  p.CompoundLocation[c] = v.locationItem;
  // Item -1 (a negative stored class) leaves the stored class as it was.
  if (v.rateClassItem >= 0) Store().DesignerTables->CompoundRateClass[c] = RateClassValue(v.rateClassItem);
  StoreClelandLetters(c, v.cleland);
  FbaCompoundRecord& f = fba.Compound[c];
  f.External = v.exchange ? 1 : 0;
  // An item outside 0 to 2 leaves the stored direction unchanged.
  if (v.directionItem >= 0 && v.directionItem <= 2)
    f.ExchangeDirection = v.directionItem == 0 ? 1 : v.directionItem == 1 ? -1 : 0;
  f.Exchange.UseEqual = v.useEqual ? 1 : 0;
  f.Exchange.Equal = StrToFloat(v.equal);
  f.Exchange.UseLower = v.useLow ? 1 : 0;
  f.Exchange.Lower = StrToFloat(v.low);
  f.Exchange.UseUpper = v.useUp ? 1 : 0;
  f.Exchange.Upper = StrToFloat(v.up);
  f.BiomassComposition = StrToFloat(v.biomass);
  f.MaintenanceComposition = StrToFloat(v.maintenance);
  fba.ExchangeObjective[c] = StrToFloat(v.objective);
  return true;
}
