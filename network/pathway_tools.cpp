/*
 * Searches the open network for a chain of reactions that leads from one compound to another,
 * reports a compound's yields, and maps the user-pool options to check boxes. FindPathway checks
 * the ends taken from CompoundSwapPair and then runs a PathwaySearch. The search snapshots N1, N2
 * and both matrix pointers and makes up to N1 attempts, each a depth-first walk that logs every
 * step and backtracks at dead ends. A single step counter, bounded by MaxNetworkDim, covers the
 * whole run.
 */
#include "network/pathway_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "network/network_edit.h"

namespace {

void Log(const std::string& line) {
  log_message(line.c_str());
}

// One search over the network: the attempts' compound paths and the run's step counter.
class PathwaySearch {
 public:
  PathwaySearch(int start, int target) : start_(start), target_(target) {
    const PathBlock& path = *Store().PATH;
    reactions_ = path.N1;
    compounds_ = path.N2;
    S_ = Store().NetworkMatrices->Stoichiometric;
    C_ = Store().NetworkMatrices->ClelandIndexes;
    stepLimit_ = StoreOptions.MaxNetworkDim;
  }

  void run() {
    const PathBlock& path = *Store().PATH;
    // Each attempt starts again from start_; run() stops early only when tryAttempt returns false.
    for (int attempt = 1; attempt <= reactions_; ++attempt) {
      Log(FormatText("Trying to create New Pathway %d.\n Starting from %s\n", attempt,
                     path.CompoundNames[start_]));
      if (!tryAttempt(attempt)) return;
    }
  }

 private:
  // False when the whole search ends.
  bool tryAttempt(int attempt) {
    const PathBlock& path = *Store().PATH;
    // The used marks are reset for each attempt, while attempts_ keeps every attempt's compound
    // path, with the current one last.
    usedReaction_.assign(reactions_ + 1, false);
    usedCompound_.assign(compounds_ + 1, false);
    attempts_.emplace_back();
    std::vector<int>& compoundPath = attempts_.back();
    int c = start_;
    int lastReaction = 0;
    int retries = 0;
    for (;;) {
      // steps_ is never reset, so once the limit is reached, every later attempt logs failure at
      // its first step.
      if (++steps_ >= stepLimit_) {
        Log(FormatText("Failure: Final %d Product was not found %s\n", target_, path.CompoundNames[target_]));
        return true;
      }
      int product = 0;
      int reaction = 0;
      // Only odd-numbered reactions that consume c are tried, the rows CompoundYields counts as
      // the forward direction, and each is used at most once per attempt.
      for (int r = 1; r <= reactions_ && !product; r += 2) {
        if (usedReaction_[r] || S_[r][c] >= 0) continue;
        usedReaction_[r] = true;
        lastReaction = r;
        retries = 0;
        Log(FormatText("Step %d Reaction %d\n", steps_, r));
        product = chooseProduct(r, static_cast<int>(compoundPath.size()));
        reaction = r;
      }
      // With no fresh reaction left, the last reaction taken is retried up to five times for
      // another product; the retry count resets whenever a new reaction is taken.
      if (!product && lastReaction && retries < 5) {
        ++retries;
        product = chooseProduct(lastReaction, static_cast<int>(compoundPath.size()));
        reaction = lastReaction;
      }
      if (!product) {
        // Go back one compound.
        usedCompound_[c] = true;
        if (compoundPath.size() > 1) compoundPath.pop_back();
        c = compoundPath.empty() ? start_ : compoundPath.back();
        continue;
      }
      compoundPath.push_back(product);
      Log(FormatText("%s->%s->%s\n", path.CompoundNames[c], path.ReactionNames[reaction],
                     path.CompoundNames[product]));
      if (product == target_) {
        // Reaching the target along exactly the first attempt's path returns false, which ends
        // run().
        if (attempt > 1 && compoundPath == attempts_.front()) {
          Log(FormatText(
              "Failure: The last pathway is identical to Pathway N1.\n No new Pathways can be found by this "
              "method %s\n",
              path.CompoundNames[target_]));
          return false;
        }
        Log(FormatText("Success: Final %d Product is %s\n", target_, path.CompoundNames[target_]));
        return true;
      }
      c = product;
    }
  }

  // The first product of reaction r that qualifies; in the first sweep a compound that an earlier
  // attempt took at this position is passed over, so the attempts differ.
  int chooseProduct(int r, int position) const {
    for (int sweep = 0; sweep < 2; ++sweep)
      for (int o = 1; o <= compounds_; ++o) {
        // A product needs a positive coefficient in r, must not be marked dead, and needs a
        // Cleland index of magnitude at most 2.
        if (S_[r][o] <= 0 || usedCompound_[o] || std::abs(C_[r][o]) > 2) continue;
        // For example, if attempt 1 took compound 7 as its second product, attempt 2 passes over 7
        // at position 1 in the first sweep and takes it only in the second sweep, when nothing
        // else qualifies.
        if (sweep == 0 && takenBefore(o, position)) continue;
        return o;
      }
    return 0;
  }

  bool takenBefore(int compound, int position) const {
    // The last entry is excluded because it is the current attempt's own path.
    for (std::size_t a = 0; a + 1 < attempts_.size(); ++a)
      if (static_cast<int>(attempts_[a].size()) > position && attempts_[a][position] == compound) return true;
    return false;
  }

  int start_, target_;
  int reactions_ = 0, compounds_ = 0;
  short** S_ = nullptr;
  signed char** C_ = nullptr;
  int stepLimit_ = 0;
  int steps_ = 0;
  std::vector<bool> usedReaction_, usedCompound_;
  std::vector<std::vector<int>> attempts_;
};

}  // namespace

bool ValidPathwayEnds(int from, int to, std::string* why) {
  if (!Store().allocated() || !Store().NetworkMatrices) {
    if (why) *why = "No model is open";
    return false;
  }
  const int n = Store().PATH->N2;
  const int capacity = std::min(Store().networkDim, kMaxDimension);
  // An end must lie in 1..N2 and within capacity, although the message quotes only N2 as the upper
  // bound.
  const auto bad = [&](int index) { return index < 1 || index > n || index > capacity; };
  if (bad(from) || bad(to)) {
    if (why) *why = FormatText("Compound index out of range (From %d, To %d): use 1 to %d", from, to, n);
    return false;
  }
  return true;
}

int FindPathway() {
  std::string why;
  if (!ValidPathwayEnds(CompoundSwapPair.first, CompoundSwapPair.second, &why)) {
    // Without an open model the reason is dropped instead of logged.
    if (Store().allocated()) Log(why + "\n");
    return 0;
  }
  const int capacity = std::min(Store().networkDim, kMaxDimension);
  // A network with more reactions than the tables hold is not searched, and 0 is returned without
  // a message.
  if (Store().PATH->N1 > capacity) return 0;
  PathwaySearch(CompoundSwapPair.first, CompoundSwapPair.second).run();
  return 1;
}

int CompoundYields(int compound, std::string& text) {
  text.clear();
  // text stays empty when no model is open or the index lies outside capacity; 0 is returned in
  // every case.
  if (!Store().allocated() || !Store().NetworkMatrices) return 0;
  const int capacity = std::min(Store().networkDim, kMaxDimension);
  if (compound < 1 || compound > capacity) return 0;
  const int reactions = std::min(Store().PATH->N1, capacity);
  short** S = Store().NetworkMatrices->Stoichiometric;
  // Trace with the compound's coefficients -1, 2, -1, 0 in reactions 1..4: all reactions give
  // consumed 2, produced 2, yield 0; odd rows 1 and 3 give 2, 0, -2; even rows 2 and 4 give 0, 2,
  // 2.
  const auto balance = [&](int first, int step, const char* format) {
    int consumed = 0, produced = 0;
    for (int r = first; r <= reactions; r += step) {
      const int s = S[r][compound];
      if (s < 0) consumed -= s;
      if (s > 0) produced += s;
    }
    text += FormatText(format, consumed, produced, produced - consumed);
  };
  static const char* const kFirst =
      "Number of Molecules consumed - %d\nNumber of  Molecules produced - %d\nTotal Yield (Molecules) - %d "
      "\n";
  static const char* const kOther =
      "Number of Molecules consumed - %d\nNumber of Molecules produced - %d\nTotal Yield (Molecules) - %d \n";
  balance(1, 1, kFirst);
  text += "Assuming forward direction only \n";
  balance(1, 2, kOther);
  text += "Assuming backward direction only \n";
  balance(2, 2, kOther);
  return 0;
}

// checks[0..3] mirror UseUsersPools[1..4], and only the stored value 1 counts as checked.
void PoolsToChecks(bool checks[4]) {
  for (int k = 1; k <= 4; ++k) checks[k - 1] = ModelOptions.UseUsersPools[k] == 1;
}

void ChecksToPools(const bool checks[4]) {
  // Only 1 or 0 is written back, so any other stored value is replaced.
  for (int k = 1; k <= 4; ++k) ModelOptions.UseUsersPools[k] = checks[k - 1] ? 1 : 0;
}
