/*
 * Edits the open model's reaction network in place: the per-reaction and per-compound fields of
 * PATH, the stoichiometric and Cleland matrices, and the enzyme database's compound table and
 * EnzymeMatrix. The swap entry points take no arguments and read their indexes from
 * ReactionSwapPair or CompoundSwapPair, so deletion and compaction set a pair first and then call
 * SwapReactions, SwapCompounds or SwapEnzymeDBCompounds. The compressors follow one order:
 * collapse spaces in names, merge each duplicate's matrix entries into the earlier match and clear
 * it, clear all-zero rows or columns, then compact the survivors and store the new N1, N2 or
 * CompoundCount. Clearing never lowers a count; only DeleteReaction and the compactions do.
 */
#include "network/network_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "core/store/model_helpers.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "core/util/warning_flags.h"
#include "network/enzyme_db.h"
#include "platform/dialogs.h"

// The helpers below rewrite these pairs before each swap, so after a deletion or a compression
// they hold the last pair exchanged.
IndexPair ReactionSwapPair;
IndexPair CompoundSwapPair;
int CompressFromCompound = 0;
int CompressFromReaction = 0;
NetworkToolPreferences NetworkToolOptions;

namespace {

// Both accessors dereference the store's pointers without a check; every tool here that reaches
// them calls ready() first.
PathBlock& path() {
  return *Store().PATH;
}
NetworkMatricesBlock& matrices() {
  return *Store().NetworkMatrices;
}

// The largest index the tables and the matrices both hold.
int capacity() {
  return std::min(kMaxDimension, Store().networkDim);
}
// The designer tables are required because SwapCompounds exchanges their CompoundRateClass
// entries.
bool ready() {
  return Store().allocated() && Store().NetworkMatrices && Store().DesignerTables;
}
bool inRange(int index) {
  return index >= 1 && index <= capacity();
}
// The counts the tools walk, never past the capacity.
int reactionCount() {
  return std::clamp<int>(path().N1, 0, capacity());
}
int compoundCount() {
  return std::clamp<int>(path().N2, 0, capacity());
}

template <typename T>
void swapFields(T& a, T& b) {
  std::swap(a, b);
}
// Text fields are fixed-size buffers, so the whole buffer of N bytes is exchanged through a stack
// copy, not only the characters up to the terminator.
template <std::size_t N>
void swapFields(char (&a)[N], char (&b)[N]) {
  char t[N];
  std::memcpy(t, a, N);
  std::memcpy(a, b, N);
  std::memcpy(b, t, N);
}

// Rows are exchanged only over the live compound columns 1..compoundCount(); entries in columns
// past N2 stay where they are.
void swapRows(int a, int b) {
  NetworkMatricesBlock& m = matrices();
  for (int c = 1; c <= compoundCount(); ++c) {
    std::swap(m.Stoichiometric[a][c], m.Stoichiometric[b][c]);
    std::swap(m.ClelandIndexes[a][c], m.ClelandIndexes[b][c]);
  }
}

// The matrix holds integer coefficients, so the 1e-10 tolerance makes any nonzero entry count;
// columnIsZero below applies the same test down a column.
bool rowIsZero(int r) {
  for (int c = 1; c <= compoundCount(); ++c)
    if (std::fabs(static_cast<double>(matrices().Stoichiometric[r][c])) >= 1e-10) return false;
  return true;
}

bool columnIsZero(int c) {
  for (int r = 1; r <= reactionCount(); ++r)
    if (std::fabs(static_cast<double>(matrices().Stoichiometric[r][c])) >= 1e-10) return false;
  return true;
}

// Only stoichiometric coefficients are compared: rows that differ only in Cleland indexes count as
// equal, and so do two all-zero rows.
bool sameRows(int a, int b) {
  for (int c = 1; c <= compoundCount(); ++c)
    if (matrices().Stoichiometric[a][c] != matrices().Stoichiometric[b][c]) return false;
  return true;
}

// Moves the non-empty entries after `from` together (the last entries fill the gaps) and returns
// the new count.
int compact(int from, int count, const std::function<bool(int)>& empty,
            const std::function<void(int, int)>& swap) {
  // Trace with from 0, count 5 and entries 2 and 5 empty: at s=2, end drops from 5 to 4, entry 4
  // moves into slot 2 and end becomes 3; s=3 is kept; s=4 passes end, so 3 is returned. Survivors
  // do not keep their order. If every entry after from is empty, the result is from; if count <=
  // from, count comes back unchanged.
  int end = count;
  for (int s = from + 1; s <= end; ++s) {
    if (!empty(s)) continue;
    while (end > s && empty(end)) --end;
    if (end > s) {
      swap(s, end);
      --end;
    } else {
      // No non-empty entry is left beyond s, so the count ends just before it.
      end = s - 1;
      break;
    }
  }
  return end;
}

// These wrappers serve as compact's swap callback for the compound and reaction tables.
void swapCompoundsAt(int a, int b) {
  CompoundSwapPair = {a, b};
  SwapCompounds();
}
void swapReactionsAt(int a, int b) {
  ReactionSwapPair = {a, b};
  SwapReactions();
}

// The line is logged first and then passed, together with the two compressor-conflict ignore
// flags, to AskSuppressMessages.
void askConflict(const char* caption, const std::string& line) {
  LogPrintf("%s", line.c_str());
  const std::string text = FormatText(
      "%s\nDo you wish to ignore such warnings in the future?\n(Cancel is not enabled)", line.c_str());
  AskSuppressMessages(&IgnoreWarningFlags.IgnoreCompressorConflicts,
                      &IgnoreWarningFlags.IgnoreCompressorConflictsAllModels, caption, text.c_str());
}

// Column merge of compound i into compound j; byId selects the KRX compressor's texts.
void mergeColumn(int i, int j, bool byId) {
  NetworkMatricesBlock& m = matrices();
  PathBlock& p = path();
  // Only rows after CompressFromReaction are merged; in earlier rows compound i's entries do not
  // reach j and are zeroed by ClearCompound(i) at the end.
  for (int k = CompressFromReaction + 1; k <= reactionCount(); ++k) {
    // When both compounds take part in reaction k, the coefficients are not added: the conflict is
    // reported and i's entry in that row is lost to ClearCompound. For example, S[k][j]=-1 and
    // S[k][i]=-1 leaves -1, not -2.
    if (m.Stoichiometric[k][j] != 0 && m.Stoichiometric[k][i] != 0) {
      if (byId)
        askConflict(
            "Possible conflict in CompoundKRXCompressor",
            FormatText(
                "!? Compound #%d {%d} <%s> in reaction #%d already exists. No stoichiometry correction.\n", j,
                p.EIndexMetabolic[j], p.CompoundNames[j], k));
      else
        askConflict(
            "Possible conflict in CompoundCompressor",
            FormatText("!? Compound #%d <%s> in reaction #%d already exists. No stoichiometry correction.\n",
                       j, p.CompoundNames[j], k));
      continue;
    }
    // Here at most one coefficient is nonzero, so j takes i's value: S[k][j]=0 and S[k][i]=2 gives
    // 2. The Cleland indexes are summed alongside it.
    const int coefficient = m.Stoichiometric[k][j] + m.Stoichiometric[k][i];
    const int cleland = m.ClelandIndexes[k][j] + m.ClelandIndexes[k][i];
    if (coefficient < std::numeric_limits<short>::min() || coefficient > std::numeric_limits<short>::max() ||
        cleland < std::numeric_limits<signed char>::min() ||
        cleland > std::numeric_limits<signed char>::max()) {
      // A sum the matrix cannot hold would wrap around into another coefficient.
      const std::string line = FormatText(
          "Compound #%d <%s> in reaction #%d: the merged entry (%d, Cleland %d) does not fit the matrix; not "
          "merged.\n",
          j, p.CompoundNames[j], k, coefficient, cleland);
      LogPrintf("%s", line.c_str());
      ErrorBox(line.c_str());
      continue;
    }
    m.Stoichiometric[k][j] = static_cast<short>(coefficient);
    m.ClelandIndexes[k][j] = static_cast<signed char>(cleland);
  }
  // Clearing i empties its name and its id, which are the marks the later zero-column removal and
  // compaction key on.
  ClearCompound(i);
}

// Piles field `from` into field `into` (260 characters); false when the user refused it.
bool pileUp(char* into, const char* from, int reaction, const char* label) {
  // There is nothing to add when from is empty or equal to into under CompareNames; an empty into
  // just takes a copy.
  if (IsNullOrEmpty(from) || CompareNames(from, into) == 0) return true;
  if (IsNullOrEmpty(into)) {
    CopyToField(into, kNameSize, from);
    return true;
  }
  const std::string owner = FormatNameNumber("Reaction", reaction);
  // Otherwise "into;from" is written through AppendTwoChecked, with the IgnorePileUpOverrun flag,
  // the owner reaction's name-number text and the field label; a zero return counts as refusal.
  return AppendTwoChecked(into, ";", from, kNameSize, &IgnoreWarningFlags.IgnorePileUpOverrun, owner.c_str(),
                          label) != 0;
}

}  // namespace

// Empties reaction r's matrix row and its enzyme, mechanism, identifier and name fields but keeps
// the slot, so N1 is unchanged; compaction later removes the slot because of its empty
// ReactionNames entry. It returns 0 in every case.
int ClearReactionRow(int r) {
  if (!ready() || !inRange(r)) return 0;
  PathBlock& p = path();
  for (int c = 1; c <= compoundCount(); ++c) {
    matrices().Stoichiometric[r][c] = 0;
    matrices().ClelandIndexes[r][c] = 0;
  }
  p.MechanismIndex[r] = 0;
  p.EnzymeLocation[r] = 0;
  p.EnzymeConcentration[r] = 0;
  p.ECCodeIndex[r] = 0;
  p.OrganismIndex[r] = 0;
  p.PIndexMetabolic[r] = 0;
  p.TigrSequenceIDs[r][0] = '\0';
  p.EColiIDs[r][0] = '\0';
  p.GoEvidence[r][0] = '\0';
  p.ReactionNames[r][0] = '\0';
  p.VarnelReactionNames[r][0] = '\0';
  return 0;
}

// The compound counterpart: names and id are emptied and the column is zeroed over the live
// reactions, while N2 is kept.
int ClearCompound(int c) {
  if (!ready() || !inRange(c)) return 0;
  PathBlock& p = path();
  p.VarnelCompoundNames[c][0] = '\0';
  p.VarnelLocations[c][0] = '\0';
  p.CompoundNames[c][0] = '\0';
  p.EIndexMetabolic[c] = 0;
  for (int r = 1; r <= reactionCount(); ++r) {
    matrices().Stoichiometric[r][c] = 0;
    matrices().ClelandIndexes[r][c] = 0;
  }
  return 0;
}

// Exchanges every per-reaction field listed, the flux-balance records and both matrix rows, with
// text fields moved as whole buffers.
int SwapReactions() {
  const int a = ReactionSwapPair.first, b = ReactionSwapPair.second;
  if (!ready() || !inRange(a) || !inRange(b) || a == b) return 0;
  PathBlock& p = path();
  swapFields(p.ReactionNames[a], p.ReactionNames[b]);
  swapFields(p.VarnelReactionNames[a], p.VarnelReactionNames[b]);
  std::swap(p.ECCodeIndex[a], p.ECCodeIndex[b]);
  std::swap(p.EnzymeLocation[a], p.EnzymeLocation[b]);
  std::swap(p.EnzymeConcentration[a], p.EnzymeConcentration[b]);
  std::swap(p.MechanismIndex[a], p.MechanismIndex[b]);
  std::swap(p.OrganismIndex[a], p.OrganismIndex[b]);
  swapFields(p.TigrSequenceIDs[a], p.TigrSequenceIDs[b]);
  swapFields(p.EColiIDs[a], p.EColiIDs[b]);
  std::swap(p.UserLaws[a], p.UserLaws[b]);
  std::swap(p.UseUserLaw[a], p.UseUserLaw[b]);
  std::swap(p.SimilarityCommentIDs[a], p.SimilarityCommentIDs[b]);
  std::swap(p.MechanismRateLaw[a], p.MechanismRateLaw[b]);
  std::swap(p.MechanismRateFast[a], p.MechanismRateFast[b]);
  std::swap(p.ReverseReactionID[a], p.ReverseReactionID[b]);
  std::swap(p.ExternalFluxID[a], p.ExternalFluxID[b]);
  std::swap(p.PIndexMetabolic[a], p.PIndexMetabolic[b]);
  swapFields(p.GoEvidence[a], p.GoEvidence[b]);
  SwapFbaReactionRecords(a, b);
  swapRows(a, b);
  return 0;
}

// A narrower exchange than SwapReactions: UserLaws, UseUserLaw, the rate-law fields,
// ReverseReactionID, ExternalFluxID, PIndexMetabolic, SimilarityCommentIDs and GoEvidence stay in
// place.
int SwapFluxReactions() {
  const int a = ReactionSwapPair.first, b = ReactionSwapPair.second;
  if (!ready() || !inRange(a) || !inRange(b) || a == b) return 0;
  PathBlock& p = path();
  swapFields(p.VarnelReactionNames[a], p.VarnelReactionNames[b]);
  swapFields(p.ReactionNames[a], p.ReactionNames[b]);
  swapRows(a, b);
  std::swap(p.EnzymeConcentration[a], p.EnzymeConcentration[b]);
  std::swap(p.MechanismIndex[a], p.MechanismIndex[b]);
  std::swap(p.EnzymeLocation[a], p.EnzymeLocation[b]);
  std::swap(p.ECCodeIndex[a], p.ECCodeIndex[b]);
  std::swap(p.OrganismIndex[a], p.OrganismIndex[b]);
  swapFields(p.TigrSequenceIDs[a], p.TigrSequenceIDs[b]);
  swapFields(p.EColiIDs[a], p.EColiIDs[b]);
  SwapFbaReactionRecords(a, b);
  return 0;
}

// Exchanges names, indexes, locations, concentrations, id, rate class and flux-balance records,
// then the two columns over the live reactions.
int SwapCompounds() {
  const int a = CompoundSwapPair.first, b = CompoundSwapPair.second;
  if (!ready() || !inRange(a) || !inRange(b) || a == b) return 0;
  PathBlock& p = path();
  swapFields(p.CompoundNames[a], p.CompoundNames[b]);
  swapFields(p.CompoundVariableNames[a], p.CompoundVariableNames[b]);
  swapFields(p.VarnelCompoundNames[a], p.VarnelCompoundNames[b]);
  swapFields(p.VarnelLocations[a], p.VarnelLocations[b]);
  std::swap(p.CompoundIndex[a], p.CompoundIndex[b]);
  std::swap(p.CompoundLocation[a], p.CompoundLocation[b]);
  std::swap(p.CompoundConcentration[a], p.CompoundConcentration[b]);
  std::swap(p.XConcentration[a], p.XConcentration[b]);
  std::swap(p.EIndexMetabolic[a], p.EIndexMetabolic[b]);
  std::swap(Store().DesignerTables->CompoundRateClass[a], Store().DesignerTables->CompoundRateClass[b]);
  SwapFbaCompoundRecords(a, b);
  NetworkMatricesBlock& m = matrices();
  for (int r = 1; r <= reactionCount(); ++r) {
    std::swap(m.Stoichiometric[r][a], m.Stoichiometric[r][b]);
    std::swap(m.ClelandIndexes[r][a], m.ClelandIndexes[r][b]);
  }
  return 0;
}

// Trace with r=2 and N1=5: with KeepOrderWhenDeleting, the swaps 2↔3, 3↔4 and 4↔5 shift reactions
// 3..5 up by one; without it, the single swap 2↔5 moves reaction 5 into slot 2. In both cases N1
// becomes 4. Reactions after r are renumbered, so a caller walking upward must look at slot r
// again.
int DeleteReaction(int r) {
  if (!ready() || r < 1 || r > reactionCount()) return 0;
  ClearReactionRow(r);
  const int n1 = reactionCount();
  if (NetworkToolOptions.KeepOrderWhenDeleting) {
    for (int q = r; q < n1; ++q) swapReactionsAt(q, q + 1);
  } else if (r != n1) {
    swapReactionsAt(r, n1);
  }
  path().N1 = n1 - 1;
  return 0;
}

// Clears each named reaction after CompressFromReaction whose row is all zero, without compacting;
// unnamed rows are skipped.
int RemoveZeroRowReactions() {
  if (!ready()) return 0;
  for (int i = std::max(CompressFromReaction, 0) + 1; i <= reactionCount(); ++i) {
    if (IsNullOrEmpty(path().ReactionNames[i]) || !rowIsZero(i)) continue;
    LogPrintf("Reaction #%d <%s> has been deleted. Because of the line of zeroes.\n", i,
              path().ReactionNames[i]);
    ClearReactionRow(i);
  }
  return 0;
}

// RemoveZeroColumnCompoundsByID below does the same but keys on a nonzero EIndexMetabolic instead
// of a non-empty name, to match CompoundKRXCompressor, which identifies compounds by id.
int RemoveZeroColumnCompounds() {
  if (!ready()) return 0;
  for (int i = std::max(CompressFromCompound, 0) + 1; i <= compoundCount(); ++i) {
    if (IsNullOrEmpty(path().CompoundNames[i]) || !columnIsZero(i)) continue;
    LogPrintf("Compound #%d <%s> has been deleted. Because of the column of zeroes.\n", i,
              path().CompoundNames[i]);
    ClearCompound(i);
  }
  return 0;
}

int RemoveZeroColumnCompoundsByID() {
  if (!ready()) return 0;
  for (int i = std::max(CompressFromCompound, 0) + 1; i <= compoundCount(); ++i) {
    if (path().EIndexMetabolic[i] == 0 || !columnIsZero(i)) continue;
    LogPrintf("Compound #%d <%s> has been deleted. Because of the column of zeroes.\n", i,
              path().CompoundNames[i]);
    ClearCompound(i);
  }
  return 0;
}

// Compounds with id 0 are deleted outright. The others merge into the first earlier compound with
// the same id and the same VarnelLocations; j starts at 1, so entries up to CompressFromCompound
// can receive merges but are never removed.
int CompoundKRXCompressor() {
  if (!ready()) return 0;
  PathBlock& p = path();
  const int from = std::max(CompressFromCompound, 0);
  LogPrintf("Total number of Compounds before compression: %d\n", compoundCount());
  for (int i = from + 1; i <= compoundCount(); ++i) {
    CollapseSpaces(p.CompoundNames[i]);
    CollapseSpaces(p.VarnelCompoundNames[i]);
    CollapseSpaces(p.VarnelLocations[i]);
  }
  for (int i = from + 1; i <= compoundCount(); ++i) {
    if (p.EIndexMetabolic[i] == 0) {
      LogPrintf("Zero id of compound #%d <%s> in <%s>.  Will be deleted.\n", i, p.CompoundNames[i],
                p.VarnelLocations[i]);
      ClearCompound(i);
      continue;
    }
    // Cleared compounds have id 0 and i's id is nonzero here, so a cleared j never matches.
    for (int j = 1; j < i; ++j) {
      if (p.EIndexMetabolic[j] != p.EIndexMetabolic[i] ||
          CompareNames(p.VarnelLocations[j], p.VarnelLocations[i]) != 0)
        continue;
      LogPrintf(
          "KRX Compound #%d {%d} <%s> in <%s> was deleted. Because of the same ID and Location to compound "
          "#%d <%s>\n",
          i, p.EIndexMetabolic[i], p.CompoundNames[i], p.VarnelLocations[i], j, p.CompoundNames[j]);
      mergeColumn(i, j, true);
      break;
    }
  }
  // Zero-column removal runs after the merges, so a column that received merged entries is judged
  // by its merged contents.
  RemoveZeroColumnCompoundsByID();
  // Compaction keys on id 0, which ClearCompound sets, and N2 becomes the number of survivors.
  p.N2 = compact(
      from, compoundCount(), [&](int c) { return p.EIndexMetabolic[c] == 0; }, swapCompoundsAt);
  LogPrintf("Total number of Compounds after compression %d\n", compoundCount());
  return 0;
}

// Follows the same flow as the KRX compressor but matches on CompoundNames plus VarnelLocations;
// unnamed compounds are deleted.
int CompoundCompressor() {
  if (!ready()) return 0;
  PathBlock& p = path();
  const int from = std::max(CompressFromCompound, 0);
  for (int i = from + 1; i <= compoundCount(); ++i) {
    CollapseSpaces(p.CompoundNames[i]);
    CollapseSpaces(p.VarnelCompoundNames[i]);
    CollapseSpaces(p.VarnelLocations[i]);
  }
  for (int i = from + 1; i <= compoundCount(); ++i) {
    if (IsNullOrEmpty(p.CompoundNames[i])) {
      LogPrintf("Empty name of compound #%d in <%s> [%s].  Will be deleted.\n", i, p.VarnelLocations[i],
                p.VarnelCompoundNames[i]);
      ClearCompound(i);
      continue;
    }
    for (int j = 1; j < i; ++j) {
      if (IsNullOrEmpty(p.CompoundNames[j]) || CompareNames(p.CompoundNames[j], p.CompoundNames[i]) != 0 ||
          CompareNames(p.VarnelLocations[j], p.VarnelLocations[i]) != 0)
        continue;
      // In old-style mode, a duplicate without a Varnel name is kept unmerged.
      if (NetworkToolOptions.OldStyleCompoundCompression && IsNullOrEmpty(p.VarnelCompoundNames[i])) break;
      LogPrintf(
          "Compound #%d <%s> in <%s> [%s] was deleted. Because of the same Name and Location to compound #%d "
          "[%s] \n",
          i, p.CompoundNames[i], p.VarnelLocations[i], p.VarnelCompoundNames[i], j, p.VarnelCompoundNames[j]);
      mergeColumn(i, j, false);
      break;
    }
  }
  RemoveZeroColumnCompounds();
  const int before = compoundCount();
  const int after = compact(
      from, before, [&](int c) { return IsNullOrEmpty(p.CompoundNames[c]); }, swapCompoundsAt);
  // Old-style count: N2 is the pre-compaction count plus the compounds in from+1..before that have
  // a Varnel name, capped at capacity. For example, before 10, four named and capacity 12 gives
  // 12.
  if (NetworkToolOptions.OldStyleCompoundCompression) {
    int named = 0;
    for (int c = from + 1; c <= before; ++c)
      if (!IsNullOrEmpty(p.VarnelCompoundNames[c])) ++named;
    // The old count can run past the tables; it never goes beyond what they hold.
    p.N2 = std::min(before + named, capacity());
  } else {
    p.N2 = after;
  }
  return 0;
}

// Duplicates need an equal name under CompareNames and identical stoichiometric rows; the later
// reaction is cleared.
int ReactionCompressor() {
  if (!ready()) return 0;
  PathBlock& p = path();
  const int from = std::max(CompressFromReaction, 0);
  for (int i = from + 1; i <= reactionCount(); ++i) {
    CollapseSpaces(p.ReactionNames[i]);
    CollapseSpaces(p.VarnelReactionNames[i]);
  }
  // A refused pile-up stops the search at that reaction and skips zero-row removal, but compaction
  // still runs, so reactions cleared before the refusal are removed.
  bool refused = false;
  for (int i = from + 1; i <= reactionCount() && !refused; ++i) {
    if (IsNullOrEmpty(p.ReactionNames[i])) {
      LogPrintf("Empty name of reaction #%d [%s].  Will be deleted.\n", i, p.VarnelReactionNames[i]);
      ClearReactionRow(i);
      continue;
    }
    for (int j = 1; j < i; ++j) {
      if (IsNullOrEmpty(p.ReactionNames[j]) || CompareNames(p.ReactionNames[j], p.ReactionNames[i]) != 0 ||
          !sameRows(i, j))
        continue;
      // Varnel names are piled into j before i is cleared, so i's names live on in j.
      if (NetworkToolOptions.PileUpVarnelNames &&
          !pileUp(p.VarnelReactionNames[j], p.VarnelReactionNames[i], j, "ReactionVarnelName")) {
        refused = true;
        break;
      }
      LogPrintf(
          "Reaction #%d <%s> [%s] was deleted. Because of the same Name and stoichiometry to reaction #%d "
          "[%s]\n",
          i, p.ReactionNames[i], p.VarnelReactionNames[i], j, p.VarnelReactionNames[j]);
      ClearReactionRow(i);
      break;
    }
  }
  if (!refused) RemoveZeroRowReactions();
  p.N1 = compact(
      from, reactionCount(), [&](int r) { return IsNullOrEmpty(p.ReactionNames[r]); }, swapReactionsAt);
  return 0;
}

// A second entry point that gives exactly ReactionCompressor's result.
int CompressReactions() {
  return ReactionCompressor();
}

// For each reaction i whose name differs from the one just before it, later reactions with the
// same name under strcmp, not CompareNames, are deleted. Before a deletion, their Cleland indexes
// are copied into i for compounds only they carry, and coefficients that disagree are logged; i
// keeps its own coefficients.
int MergeSameNameReactions() {
  if (!ready()) return 0;
  PathBlock& p = path();
  NetworkMatricesBlock& m = matrices();
  for (int i = 2; i <= reactionCount(); ++i) {
    if (std::strcmp(p.ReactionNames[i], p.ReactionNames[i - 1]) == 0) continue;
    // The scan starts at i+2, so the reaction at i+1 is not compared. d does not advance after a
    // deletion because DeleteReaction puts another reaction into slot d, and the bound is read
    // again as N1 falls.
    for (int d = i + 2; d <= reactionCount();) {
      if (std::strcmp(p.ReactionNames[d], p.ReactionNames[i]) != 0) {
        ++d;
        continue;
      }
      for (int j = 1; j <= compoundCount(); ++j) {
        if (m.Stoichiometric[d][j] != 0 && m.Stoichiometric[i][j] == 0) {
          m.ClelandIndexes[i][j] = m.ClelandIndexes[d][j];
        } else if (m.Stoichiometric[d][j] != 0 && m.Stoichiometric[i][j] != 0 &&
                   m.Stoichiometric[d][j] != m.Stoichiometric[i][j]) {
          LogPrintf(
              "Deletion reaction #%d = #%d, <%s>: for compound #%d <%s> delete stoichiometry [%2.0e] keep "
              "[%2.0e]\n",
              d, i, p.ReactionNames[d], j, p.CompoundNames[j], static_cast<double>(m.Stoichiometric[d][j]),
              static_cast<double>(m.Stoichiometric[i][j]));
        }
      }
      LogPrintf("Reaction deleted: #%d = #%d.  Reaction name: <%s>.  Total reactions left: %d\n", d, i,
                p.ReactionNames[d], reactionCount() - 1);
      DeleteReaction(d);
    }
  }
  return 0;
}

// Reactions are matched by stoichiometric row alone, against the first earlier equal row,
// including rows before CompressFromReaction. Text fields of i are piled into j in a fixed order,
// and a refusal returns 1 at once, leaving the earlier pile-ups in j and i undeleted.
int DeleteDuplicateReactions() {
  if (!ready()) return 0;
  PathBlock& p = path();
  for (int i = std::max(CompressFromReaction, 0) + 1; i <= reactionCount();) {
    int j = 1;
    while (j < i && !sameRows(i, j)) ++j;
    if (j >= i) {
      ++i;
      continue;
    }
    if (NetworkToolOptions.PileUpVarnelNames &&
        !pileUp(p.VarnelReactionNames[j], p.VarnelReactionNames[i], j, "ReactionVarnelName"))
      return 1;
    if (NetworkToolOptions.PileUpReactionNames &&
        !pileUp(p.ReactionNames[j], p.ReactionNames[i], j, "ReactionName"))
      return 1;
    if (!pileUp(p.GoEvidence[j], p.GoEvidence[i], j, "Enzyme_Confidence")) return 1;
    if (!pileUp(p.EColiIDs[j], p.EColiIDs[i], j, "EcoliId")) return 1;
    if (!pileUp(p.TigrSequenceIDs[j], p.TigrSequenceIDs[i], j, "TigrId")) return 1;
    LogPrintf(
        "Reaction #%d <%s> [%s] was deleted. Because of the same stoichiometry to reaction #%d <%s> [%s]\n",
        i, p.ReactionNames[i], p.VarnelReactionNames[i], j, p.ReactionNames[j], p.VarnelReactionNames[j]);
    // i does not advance, so the reaction moved into slot i is checked next.
    DeleteReaction(i);
  }
  return 0;
}

// Each id-0 compound gets a distinct negative id in order: ids 5,0,7,0 become 5,-1,7,-2. After
// this, the id-keyed tools no longer treat these compounds as id 0, and distinct negatives never
// match each other in CompoundKRXCompressor.
int SecureCompounds() {
  if (!ready()) return 0;
  int k = 0;
  for (int c = 1; c <= compoundCount(); ++c)
    if (path().EIndexMetabolic[c] == 0) path().EIndexMetabolic[c] = --k;
  return 0;
}

// Every negative id goes back to 0, including negatives that SecureCompounds did not assign; the
// result is the compound count.
int UnsecureCompounds() {
  if (!ready()) return 0;
  for (int c = 1; c <= compoundCount(); ++c)
    if (path().EIndexMetabolic[c] < 0) path().EIndexMetabolic[c] = 0;
  return compoundCount();
}

// Indexes are checked against the database dimension, not CompoundCount, and the columns are
// exchanged over reactions 1..min(EnzymeCount, dim).
int SwapEnzymeDBCompounds() {
  ENZYME* db = EnzymeDB();
  if (!db) return 0;
  const int dim = EnzymeDimension();
  const int a = CompoundSwapPair.first;
  const int b = CompoundSwapPair.second;
  if (a < 1 || b < 1 || a > dim || b > dim) return 0;
  swapFields(db->CompoundName[a], db->CompoundName[b]);
  for (int k = 1; k <= std::min(db->EnzymeCount, dim); ++k) std::swap(EnzymeMatrix[k][a], EnzymeMatrix[k][b]);
  return 0;
}

int CompoundCompressorLIGAND() {
  ENZYME* db = EnzymeDB();
  if (!db) return 0;
  const int dim = EnzymeDimension();
  // Both counts are clamped to 0..dim, so a negative or oversized count in the database walks
  // nothing past its tables.
  const int count = std::clamp(db->CompoundCount, 0, dim);
  const int reactions = std::clamp(db->EnzymeCount, 0, dim);
  const int from = std::max(CompressFromCompound, 0);
  const bool debug = NetworkToolOptions.DebugOutputLigand != 0;
  for (int i = from + 1; i <= count; ++i) CollapseSpaces(db->CompoundName[i]);
  for (int i = from + 1; i <= count; ++i) {
    // An unnamed compound is only skipped, because compaction removes any empty name anyway; its
    // matrix column is not zeroed.
    if (IsNullOrEmpty(db->CompoundName[i])) {
      if (debug) LogPrintf("Empty name of compound #%d.  Will be deleted.\n", i);
      continue;
    }
    for (int j = 1; j < i; ++j) {
      if (IsNullOrEmpty(db->CompoundName[j]) || CompareNames(db->CompoundName[j], db->CompoundName[i]) != 0)
        continue;
      if (debug)
        LogPrintf("Compound #%d <%s> was deleted. Because of the same Name to compound #%d\n", i,
                  db->CompoundName[i], j);
      // If either entry is zero, j takes their sum, which is the nonzero one: mj=0 and mi=-1 gives
      // mj=-1 and mi=0. If both are nonzero, j keeps its own value, i's is dropped, and the
      // conflict dialog appears only in debug mode.
      for (int k = std::max(CompressFromReaction, 0) + 1; k <= reactions; ++k) {
        signed char& mj = EnzymeMatrix[k][j];
        signed char& mi = EnzymeMatrix[k][i];
        if (mj == 0 || mi == 0) {
          mj = static_cast<signed char>(mj + mi);
          mi = 0;
        } else {
          // The merged compound's coefficient in this reaction is dropped.
          mi = 0;
          if (!debug) continue;
          askConflict(
              "Possible conflict in CompoundCompressorLIGAND",
              FormatText(
                  "!? Compound #%d <%s> in reaction #%d already exists. No stoichiometry correction.\n", j,
                  db->CompoundName[j], k));
        }
      }
      // Emptying the name marks i for the compaction below.
      db->CompoundName[i][0] = '\0';
      break;
    }
  }
  // The lambda routes compact's swaps through CompoundSwapPair to SwapEnzymeDBCompounds.
  db->CompoundCount = compact(
      from, count, [&](int c) { return IsNullOrEmpty(db->CompoundName[c]); },
      [](int a, int b) {
        CompoundSwapPair = {a, b};
        SwapEnzymeDBCompounds();
      });
  return 0;
}

// The handle is reset to null, so a second call does nothing.
void CloseEnzymeDBFile() {
  if (EnzymeDBFile) std::fclose(EnzymeDBFile);
  EnzymeDBFile = nullptr;
}
