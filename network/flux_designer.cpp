/*
 * Turns the open model's stoichiometric network into flux-designer text. CreateFluxModel seeds
 * starting values and runs fluxAnalysis. While elimination leaves some index within the first rank
 * dependent, it swaps reaction pairs and repeats, up to 20 passes. Each pass rebuilds the
 * DesignerWork text from nothing: one pool relation per dependent reaction, then one F balance per
 * compound, while pool values and independent starting values go into the initial-data text. The
 * finished work text is saved to the designer work file, read back line by line into the
 * right-hand-side text, and that text is saved over the file. IndependentCount, the rank, is
 * shared state: writers use "V[j]" and "F[i]" for indices within it and "Vj" and "Fi" beyond it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/store_messages.h"
#include "core/util/messages.h"
#include "core/util/model_names.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_state.h"
#include "network/conservation_pools.h"
#include "network/designer_work.h"
#include "network/model_designers.h"
#include "network/network_edit.h"
#include "network/network_messages.h"
#include "network/rate_law_catalogue.h"
#include "platform/dialogs.h"
#include "platform/read_file.h"
#include "platform/safe_save.h"

namespace {

// Creates or empties the work file; a failure is only written to the debug log, and the caller
// then stops with -1.
bool createWorkFile(const std::string& path) {
  if (!SafeSaveBytes(path, "")) {
    DebugLogPrintf("Error opening %s \n", path.c_str());
    return false;
  }
  return true;
}

// Indices outside 1..kMaxDimension give "" rather than reading past the name table.
const char* reactionName(int index) {
  return index >= 1 && index <= kMaxDimension ? Store().PATH->ReactionNames[index] : "";
}

// The flux balances: one F line per compound over the reactions' fluxes, in the old row form.
void writeFluxBalances(DesignerWork& w, int compounds, int reactions, const WorkMatrix& T,
                       const std::vector<double>& V) {
  if (w.writeSections) {
    DebugLogPrintf("%s %d %s %d \n", "Reactions ", reactions, " Substrates ", compounds);
    DebugLogPrintf("%s %d \n", "Total Independent Equations", IndependentCount);
  }
  // estimate[i] is the balance evaluated at the current values; it only reaches the debug log.
  std::vector<double> estimate(static_cast<std::size_t>(compounds) + 1, 0.0);
  for (int i = 1; i <= compounds; ++i) {
    // Compounds within IndependentCount are array elements F[i], the rest plain symbols Fi; flux
    // terms follow the same split by reaction index.
    std::string line = i > IndependentCount ? FormatText("//for %s\n%s%d=", reactionName(i), "F", i)
                                            : FormatText("//for %s\n%s[%d]=", reactionName(i), "F", i);
    bool first = true;
    for (int j = 1; j <= reactions; ++j) {
      const double c = T.at(i, j);
      if (std::fabs(c) < 1e-20) continue;
      const bool positive = c > 0;
      // Worked case with IndependentCount 2: c = 1 at j = 1 as the first term appends "V[1]" with
      // no "+", and c = -2 at j = 3 appends "-V3" and then "*2".
      if (j <= IndependentCount)
        Appendf(line, "%s%d]", positive ? (first ? "V[" : "+V[") : "-V[", j);
      else
        Appendf(line, "%s%d", positive ? "+V" : "-V", j);
      // Magnitudes other than 1 are printed with "%1.0f", so a fractional coefficient appears
      // rounded to a whole number in the text.
      if (std::fabs(c) != 1) Appendf(line, "*%1.0f", std::fabs(c));
      first = false;
      estimate[i] += c * V[j];
    }
    // A balance without terms is an explicit zero, and every statement ends with ";".
    if (first) line += "0.0";
    line += ";\n";
    w.work += line;
    DebugLogPrintf("%s=%e\n", line.c_str(), estimate[i]);
  }
  for (int i = 1; i <= compounds; ++i) {
    const double value = i < static_cast<int>(V.size()) ? V[i] : 0.0;
    if (i > IndependentCount)
      DebugLogPrintf("%s%d%s%e %s%d%s%e\n", "F", i, "=", estimate[i], "V", i, "=", value);
    else
      DebugLogPrintf("%s%d%s%e %s%d%s%e\n", "F[", i, "]=", estimate[i], "V[", i, "]=", value);
  }
}

// One flux analysis pass; fills w.swaps with reaction pairs.
void fluxAnalysis(DesignerWork& w, std::vector<double>& V) {
  const PathBlock& path = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  const int n1 = path.N1, n2 = path.N2;
  const int n = std::max(n1, n2);
  // Works on a copy of V[0..n], n being the larger of the reaction and compound counts, so V must
  // hold at least n + 1 entries; V is written back only at the end.
  std::vector<double> values(V.begin(), V.begin() + n + 1);
  // Zero fluxes get random values, scaled by 1e-5 in variant 2.
  for (int l = 1; l <= n1; ++l)
    if (values[l] == 0) values[l] = ModelVariant == 2 ? DesignerRandom() * 1e-5 : DesignerRandom();
  WorkMatrix A(n), C(n), T(n);
  // A holds S as reactions by compounds; T is its transpose, read by writeFluxBalances as
  // compounds by reactions.
  for (int r = 1; r <= n1; ++r)
    for (int c = 1; c <= n2; ++c) {
      A.at(r, c) = S[r][c];
      T.at(c, r) = S[r][c];
    }
  // EliminateFluxes reduces A into C and returns the rank with w.perm, whose entries from rank + 1
  // on are the dependent indices; the rank becomes the shared IndependentCount.
  const int rank = EliminateFluxes(A, C, n, n, w.perm);
  IndependentCount = rank;
  const int f = rank + 1;
  // Pools are reactions minus rank: 5 reactions of rank 3 leave 2 pools.
  DebugLogPrintf("%s %d\n", "Total Pools", n1 - rank);
  w.swapNeeded = false;
  w.swaps.clear();
  std::vector<bool> used(static_cast<std::size_t>(n) + 1, false),
      independent(static_cast<std::size_t>(n) + 1, false);
  for (int p = 1; p <= rank; ++p) independent[w.perm[p]] = true;
  // A dependent index that lies within 1..rank is paired with an independent index beyond rank,
  // each partner taken once through used; with none left, b stays p. Example: rank 2 and perm 1,
  // 3, 2 give at p = 3 the pair (2, 3).
  for (int p = f; p <= n; ++p) {
    const int dependent = w.perm[p];
    if (dependent > rank) continue;
    w.swapNeeded = true;
    int b = p;
    for (int q = f; q <= n; ++q)
      if (independent[q] && !used[q]) {
        b = q;
        used[q] = true;
        break;
      }
    w.swaps.emplace_back(dependent, b);
    DebugLogPrintf("%s%d%s%d%s\n", "Before Next Parsing Column V[", dependent, "] will be changed to V[", b,
                   "]");
  }
  // Variant 5 runs a second sweep that writes the same relations again, using reaction names
  // instead of V symbols.
  const int sweeps = ModelVariant == 5 ? 2 : 1;
  for (int sweep = 1; sweep <= sweeps; ++sweep) {
    int k = 0;
    for (int p = f; p <= n; ++p) {
      const int d = w.perm[p];
      // Only indices that are reactions get a pool; k numbers the pools from 1 again in each
      // sweep.
      if (d > n1) continue;
      ++k;
      std::string header;
      if (sweep == 2)
        header = Store().DesignerTables->CompoundRateClass[d] == 0
                     ? FormatText(";%s%s", path.ReactionNames[d], "=")
                     : FormatText("%s%s", path.ReactionNames[d], "=");
      else
        header = FormatText("%s%d%s", "V", d, "=");
      w.work += header;
      // The relation own*V_d + sum c_j V_j = T reads V_d = sum (-c_j/own) V_j + T/own.
      const double own = C.at(p, d) != 0 ? C.at(p, d) : 1.0;
      bool first = true;
      // Variant 4 takes each flux from the model variable named after its reaction and mirrors it
      // into V[c] and values.
      if (ModelVariant == 4)
        for (int c = 1; c <= n1; ++c) {
          const double value = GetVariable(path.ReactionNames[c]);
          SetVariable(FormatText("V[%d]", c), value);
          values[c] = value;
        }
      // The pool sum includes the j == d term, so it equals T/own at the current values. Example:
      // own 2, c1 -1, c2 4, values 3 and 0.5, V_d 1 give pool 1 - 1.5 + 1 = 0.5, with terms 0.5
      // for V1 and -2 for V2.
      double pool = 0;
      for (int j = 1; j <= n1; ++j) {
        const double cj = C.at(p, j);
        if (cj == 0) continue;
        pool += cj / own * values[j];
        if (j == d) continue;
        const std::string name = sweep == 2  ? std::string(path.ReactionNames[j])
                                 : j <= rank ? FormatText("V[%d]", j)
                                             : FormatText("V%d", j);
        w.work += PoolTermText(-cj / own, first, name);
        first = false;
      }
      // The pool's value becomes the initial value VPool[k], commented with the reaction name.
      AppendToModelText(
          IniSlot(ModelContext),
          FormatText("VPool[%d]=%s;//%s\n", k, ShortestNumberText(pool).c_str(), path.ReactionNames[d]),
          kInitialDataBufferFull);
      // A pool with no other member is the pool alone ("V1=VPool[1]"): a leading "+" does not parse.
      Appendf(w.work, "%sVPool[%d];//=%e for %s\n", first ? "" : "+", k, pool, path.ReactionNames[d]);
      DebugLogPrintf("%sVPool[%d];=%e\n", header.c_str(), k, pool);
    }
  }
  writeFluxBalances(w, n2, n1, T, values);
  // Values go back to V in elimination order: V[i] takes the value of index perm[i].
  for (int i = 1; i <= n; ++i) V[i] = values[w.perm[i]];
}

}  // namespace

// Returns 0 on success; 1 when the store is not ready, the network exceeds capacity, or the work
// text cannot be saved or does not fit; -1 when the work file cannot be created.
int CreateFluxModel() {
  if (!Store().allocated() || !Store().NetworkMatrices || !Store().DesignerTables || !RateLawCatalogue())
    return 1;
  PathBlock& path = *Store().PATH;
  const int capacity = std::min(kMaxDimension, Store().networkDim);
  // Both counts must lie in 0..min(kMaxDimension, networkDim), since every loop below indexes S
  // and the name tables up to them.
  if (path.N1 < 0 || path.N2 < 0 || path.N1 > capacity || path.N2 > capacity) {
    ErrorBox(FormatText(kNetworkTooLargeFormat, path.N1, path.N2, capacity).c_str());
    return 1;
  }
  DesignerTablesBlock& tables = *Store().DesignerTables;
  short** S = Store().NetworkMatrices->Stoichiometric;
  const std::string workPath = DesignerWorkFilePath();
  const int n1 = path.N1;
  IndependentCount = 0;
  ClearMessageLog();
  FillRateLawCatalogue();
  DesignerWork w;
  std::vector<double> V(static_cast<std::size_t>(kTableSize), 0.0);
  // passes drops by one each time, so at most 20 passes run; the loop also ends as soon as no swap
  // is needed.
  for (int pass = 1, passes = 20;; ++pass) {
    if (MessageLoggingOn()) {
      DebugLogPrintf("transpose Stoichiometric Matrix\n ");
      for (int r = 1; r <= n1; ++r) {
        std::string line;
        for (int c = 1; c <= path.N2; ++c) Appendf(line, "%3.0f", static_cast<double>(S[r][c]));
        DebugLogPrintf("%s\n", line.c_str());
      }
    }
    // Only the first pass may ask, and only when ModelVariant is negative, whether to clear the
    // old right-hand sides.
    if (pass == 1) {
      Store().text(IniSlot(ModelContext))[0] = '\0';
      if (ModelVariant < 0 &&
          AskQuestion(kDeleteObsoleteRhsText,
                      (std::string(kProgramVersionText) + kFluxDesignerCaptionSuffix).c_str(),
                      MsgIcon::None) == MsgYes) {
        Store().text(RhsSlot(ModelContext))[0] = '\0';
        Store().text(IniSlot(ModelContext))[0] = '\0';
        if (!createWorkFile(workPath)) return -1;
      }
    }
    if (!createWorkFile(workPath)) return -1;
    w.work.clear();
    w.writeSections = true;
    w.firstPass = true;
    // Initial data is rebuilt on every pass, so only the last pass's V[...] and VPool lines
    // remain.
    Store().text(IniSlot(ModelContext))[0] = '\0';
    ClearMessageLog();
    FillDesignerConstants();
    DebugLogPrintf("Initial Concentrations\n");
    // IndependentCount still holds the previous pass's rank here, so on pass 1 every value goes
    // only to the debug log; later passes write V[l] starting values for indices within that rank.
    // Zero concentrations are replaced by random values.
    for (int l = 1; l <= n1; ++l) {
      double value = path.CompoundConcentration[l];
      if (value == 0) value = DesignerRandom();
      V[l] = value;
      SetVariable(FormatText("X[%d]", l), value);
      if (IndependentCount != 0 && l <= IndependentCount) {
        const std::string line =
            FormatText("V[%d]=%s;//%s\n", l, ShortestNumberText(value).c_str(), path.ReactionNames[l]);
        AppendToModelText(IniSlot(ModelContext), line, kInitialDataBufferFull);
        DebugLogPrintf("%s", line.c_str());
      } else {
        DebugLogPrintf("V%d=%e;%s\n", l, value, path.ReactionNames[l]);
      }
    }
    fluxAnalysis(w, V);
    if (!w.swapNeeded || --passes <= 0) break;
    for (const auto& [a, b] : w.swaps) {
      // Pairs outside 1..n1, such as a fallback partner beyond the reaction count, are skipped;
      // the next pass reads S in the swapped order.
      if (a < 1 || b < 1 || a > n1 || b > n1) continue;
      ReactionSwapPair = {a, b};
      SwapFluxReactions();
    }
  }
  DebugLogPrintf("After model analysis\n");
  for (int f = 1; f <= n1; ++f) {
    if (f <= IndependentCount)
      DebugLogPrintf("X[%d]=%e;%s\n", f, V[f], path.ReactionNames[f]);
    else
      DebugLogPrintf("X%d=%e;Has been changed to dependent variable\n", f, V[f]);
  }
  // The work text goes through the file: saved, then read back in lines of up to 256 bytes, blank
  // lines dropped, into the right-hand-side text.
  if (!SafeSaveBytes(workPath, w.work)) {
    ShowMessage(workPath, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
    return 1;
  }
  char* rhs = Store().text(RhsSlot(ModelContext));
  rhs[0] = '\0';
  FILE* file = OpenRegularFileForReading(workPath);
  if (!file) {
    ShowMessage(workPath, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
    return 1;
  }
  char line[256];
  bool full = false;
  // AppendToModelText returning false means the right-hand-side buffer is full; reading stops and
  // the function returns 1.
  while (!full && ReadWorkFileLine(file, line, sizeof line) != 0)
    if (std::strcmp(line, "\n") != 0) full = !AppendToModelText(RhsSlot(ModelContext), line, kRhsBufferFull);
  std::fclose(file);
  if (full) return 1;
  // The work file is then replaced by the right-hand-side text as it was accepted.
  if (!SafeSaveBytes(workPath, rhs)) {
    ShowMessage(workPath, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
    return 1;
  }

  // The designer's variable count: the rank; in variant 4 the smaller of the rank and the count of
  // entries 1..n1 with a nonzero CompoundRateClass; in variant 1 one less than the rank.
  int dimension = IndependentCount;
  if (ModelVariant == 4) {
    int marked = 0;
    for (int i = 1; i <= n1; ++i)
      if (tables.CompoundRateClass[i] != 0) ++marked;
    dimension = std::min(marked, IndependentCount);
  } else if (ModelVariant == 1) {
    dimension = IndependentCount - 1;
  }
  ModelOptions.DesignerVariableCount = dimension;
  // StartX takes the first dimension values of V, already in elimination order.
  for (int i = 1; i <= dimension && i <= kMaxDimension; ++i) StartX[i] = V[i];
  return 0;
}
