/*
 * Generates the model's texts from the open network's stoichiometric matrix: right-hand sides,
 * pools or initial values, chosen by DesignerAction. MetaboliteDesigner orders compounds by their
 * rate-class markers and strips blocks an earlier design wrote. It then runs up to ten passes of
 * GenerateModelText, each on a fresh work file, swapping the compound pairs a pass asks for until
 * none is asked. The text goes to the work file, is read back line by line into the chosen slot,
 * reworked by applyFastReactions and applyTypeAdditions, and saved again. CompoundSwapPair is set
 * before each SwapCompounds call.
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/store_messages.h"
#include "core/util/messages.h"
#include "engine/tasks/model_tasks.h"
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

int networkCapacity() {
  return std::min(kMaxDimension, Store().networkDim);
}

bool networkFits() {
  const PathBlock& path = *Store().PATH;
  const int capacity = networkCapacity();
  // Negative counts fail as well; for example, N1 = 120 against a capacity of 100 shows the box
  // with 120, N2 and 100.
  if (path.N1 >= 0 && path.N2 >= 0 && path.N1 <= capacity && path.N2 <= capacity) return true;
  ErrorBox(FormatText(kNetworkTooLargeFormat, path.N1, path.N2, capacity).c_str());
  return false;
}

bool writeWorkFile(const std::string& path, const std::string& text) {
  return SafeSaveBytes(path, text);
}

bool createWorkFile(const std::string& path) {
  // Saving no bytes leaves an empty work file; a failure is only logged, and the designer then
  // returns -1.
  if (!SafeSaveBytes(path, "")) {
    DebugLogPrintf("Error opening %s \n", path.c_str());
    return false;
  }
  return true;
}

// Reads the work file back; each line that is not a lone line break is appended to the slot.
// 1 when the file cannot be read, 2 when the slot would overflow, 0 otherwise.
int readBack(const std::string& path, int slot, const char* caption) {
  FILE* file = OpenRegularFileForReading(path);
  if (!file) {
    ShowMessage(path, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
    return 1;
  }
  char line[256];
  int result = 0;
  while (ReadWorkFileLine(file, line, sizeof line) != 0) {
    if (std::strcmp(line, "\n") == 0) continue;
    // With slot -1 the file is only read through, which still reports an unreadable file; nothing
    // is appended.
    if (slot >= 0 && !AppendToModelText(slot, line, caption)) {
      result = 2;
      break;
    }
  }
  std::fclose(file);
  return result;
}

std::string rxnSide(int reaction, bool substrates) {
  const PathBlock& path = *Store().PATH;
  std::string text;
  for (int c = 1; c <= path.N2; ++c) {
    const int s = Store().NetworkMatrices->Stoichiometric[reaction][c];
    // Substrates are the negative coefficients and products the positive ones; for example, -2 for
    // A and -1 for B give "2A + B" on the substrate side, with names taken from
    // CompoundVariableNames.
    if (s == 0 || (s < 0) != substrates) continue;
    if (!text.empty()) text += " + ";
    text += std::abs(s) == 1 ? std::string(path.CompoundVariableNames[c])
                             : FormatText("%d%s", std::abs(s), path.CompoundVariableNames[c]);
  }
  return text;
}

// A new design replaces the blocks an earlier one wrote; the user's own lines stay.
void removeGeneratedBlocks(int slot, std::initializer_list<const char*> names) {
  std::string text = Store().text(slot);
  for (const char* name : names) text = WithoutGeneratedBlock(text, name);
  std::memcpy(Store().text(slot), text.c_str(), text.size() + 1);
}

// Fast reactions (mass action, flagged fast) between independent compounds: the pair's total
// becomes one variable split by the equilibrium constant. Returns false after a "Memory" box.
bool applyFastReactions() {
  PathBlock& path = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  std::string rhs = Store().text(RhsSlot(ModelContext));
  std::string ini = Store().text(IniSlot(ModelContext));
  for (int i = 1; i <= path.N1; ++i) {
    if (path.MechanismRateFast[i] != 1 || path.MechanismIndex[i] != 0) continue;
    int sub = 0, prod = 0;
    // Only coefficients of exactly -1 and +1 count; with several, the last compound of each sign
    // is taken, and a reaction lacking either is skipped.
    for (int c = 1; c <= path.N2; ++c) {
      if (S[i][c] == -1) sub = c;
      if (S[i][c] == 1) prod = c;
    }
    // n is read anew for each reaction, so a pair merged earlier in the loop lowers the bound for
    // the next ones.
    const int n = IndependentCount;
    if (sub == 0 || prod == 0 || sub > n || prod > n) continue;
    // The partner reaction: odd reactions pair with the next one and even ones with the previous,
    // so R3 pairs with R4 and R4 with R3.
    const int q = i % 2 == 1 ? i + 1 : i - 1;
    bool always = false;
    if (sub != n) {
      // Bring the substrate to position n; a product at n takes the substrate's old place.
      const bool productAtN = prod == n;
      CompoundSwapPair = {sub, n};
      SwapCompounds();
      ShowMessage(FormatText(kColumnsSwappedFormat, sub, n),
                  productAtN ? kFastReactionsProductCaption : kFastReactionsCaption, MsgIcon::None,
                  MsgOk | MsgCancel);
      // The two names swap in both texts so that they follow the moved columns; with sub 2 and n
      // 5, X[2] becomes X5 and X5 becomes X[2].
      const std::map<std::string, std::string> exchange = {{FormatText("X[%d]", sub), FormatText("X%d", n)},
                                                           {FormatText("X%d", n), FormatText("X[%d]", sub)}};
      rhs = ReplaceWholeNames(rhs, exchange);
      ini = ReplaceWholeNames(ini, exchange);
      rhs += FormatText("//Swap %s<->%s\n", FormatText("X[%d]", sub).c_str(), FormatText("X%d", n).c_str());
      if (productAtN) prod = sub;
      sub = n;
      always = true;
    }
    // Both compounds of the pair are written as plain Xk in the right-hand sides, not as state
    // entries X[k].
    rhs = ReplaceWholeNames(rhs, {{FormatText("X[%d]", n), FormatText("X%d", n)},
                                  {FormatText("X[%d]", prod), FormatText("X%d", prod)}});
    // The state entry X[prod] now carries the pair's total; with i 3, q 4, n 5 and prod 2 this
    // gives X5=X[2]/(1+Keq3to4); and X2=X[2]-X5;.
    std::string pending = FormatText("X%d=X[%d]/(1+Keq%dto%d);\n", n, prod, i, q);
    pending += FormatText("X%d=X[%d]-X%d;\n", prod, prod, n);
    // After a swap, the derivative and pool lines are written whatever the action; otherwise only
    // action 0 folds F[n] into F[prod], and only action 3 adds the pool line.
    if (always || DesignerAction == 0) rhs += FormatText("F[%d]=F[%d]+F[%d];\n", prod, prod, n);
    if (always || DesignerAction == 3)
      ini +=
          FormatText("X[%d]=X[%d]+X[%d];//New pool:Fast R%d %s\n", prod, prod, n, i, path.ReactionNames[i]);
    // The substrate, now at n, leaves the independent set.
    --IndependentCount;
    const std::string equilibrium =
        FormatText("Keq%dto%d=k%d/k%d;//Fast->%s\n", i, q, i, q, path.ReactionNames[i]);
    // Checked before prepending, so on overflow neither slot is written back.
    if (rhs.size() + pending.size() + equilibrium.size() > static_cast<std::size_t>(kTextSlotSize - 1)) {
      ShowMessage(kMemoryText, kRhsBufferFull, MsgIcon::None, MsgOk | MsgCancel);
      return false;
    }
    // Each pair goes in front of the text so far, equilibrium first, so Keq is defined before the
    // split lines use it; a later reaction's lines land above an earlier one's.
    rhs = equilibrium + pending + rhs;
  }
  // The initial values grow unchecked in the loop and are tested here; a text of exactly the slot
  // size would leave no byte for its terminator.
  if (rhs.size() >= static_cast<std::size_t>(kTextSlotSize) ||
      ini.size() >= static_cast<std::size_t>(kTextSlotSize)) {
    ShowMessage(kMemoryText, kRhsBufferFull, MsgIcon::None, MsgOk | MsgCancel);
    return false;
  }
  std::memcpy(Store().text(RhsSlot(ModelContext)), rhs.c_str(), rhs.size() + 1);
  std::memcpy(Store().text(IniSlot(ModelContext)), ini.c_str(), ini.size() + 1);
  return true;
}

// The model type's additions, in the language's statement syntax; false after a "Memory" box.
// The right-hand-side lines come with the right-hand sides (the action that writes them anew), and
// the initial-value lines are a generated block that the next action replaces, so that no action
// repeats them.
bool applyTypeAdditions() {
  const PathBlock& path = *Store().PATH;
  char* rhsSlot = Store().text(RhsSlot(ModelContext));
  if (ModelVariant == 2) {
    const double* k = Store().DesignerTables->DesignerRateConstants;
    // Kd is k2/k1 from the designer's rate constants, or 0 when k1 is 0; for example, k1 = 2 and
    // k2 = 0.5 give Kd=2.500000e-01.
    const std::string kd =
        FormatText("Kd=%e;// \n//k2/k1 or From saturation experiments\n", k[1] != 0 ? k[2] / k[1] : 0.0);
    const std::string closing = "//k2=k1*Kd; if we would fix Kd from saturation experiments\n";
    // The old block is removed before the new one is appended, so each design leaves one copy.
    removeGeneratedBlocks(IniSlot(ModelContext), {"Model type parameters"});
    if (!AppendToModelText(IniSlot(ModelContext),
                           "<?NB?><?Model type parameters?>\n//Additional Parameters for models;\n"
                           "RTotal=400;// Total Receptor\nNSB=85;// From saturation experiments\n" +
                               kd + closing + "<?NE?><?Model type parameters?>\n",
                           kInitialDataBufferFull))
      return false;
    // Only action 0 gets the explicit formula lines.
    if (DesignerAction != 0) return true;
    if (!AppendToModelText(
            RhsSlot(ModelContext),
            "RLTotal = X[1]*RTotal;//Due to RL Total Model\n"
            "RLTotNSB = X[1]*RTotal+NSB;//Due to RL Total Model\n"
            "// Tessaly explicit formula;\n"
            "Ki=k4/k3;\nKd=k2/k1;\nRLeq=RTotal*Pool[1]/((Kd*(1+Pool[2]/Ki+Pool[1]/Kd)))+NSB;\n",
            kRhsBufferFull))
      return false;
    // The closing note and the Kd line go ahead of the whole right-hand side, including the lines
    // just appended.
    const std::string rhs = closing + kd + rhsSlot;
    if (rhs.size() >= static_cast<std::size_t>(kTextSlotSize)) {
      ShowMessage(kMemoryText, kRhsBufferFull, MsgIcon::None, MsgOk | MsgCancel);
      return false;
    }
    std::memcpy(rhsSlot, rhs.c_str(), rhs.size() + 1);
  } else if (ModelVariant == 1 && DesignerAction == 0) {
    if (!AppendToModelText(RhsSlot(ModelContext),
                           "\n//Explicit rate low formula for Uni-Uni\n"
                           "\nE=X3;\nA=X[2];\nP=X4;\nEA=X[1];\nV=F[4];\nEt=E+EA;\n"
                           "VE=(Et*(k1*k3*A-k2*k4*P))/((k2+k3+k1*A+k4*P));\nVEP=-VE;\n"
                           "V1=k3*Et;\nV2=k2*Et;\nKa=(k2+k3)/k1;\nKp=(k2+k3)/k4;\n"
                           "Keq=(V1*Kp)/(V2*Ka);\nNUMK=V1*V2*(A-P/Keq);\nDENK=Ka*V2+V2*A+V1*P/Keq;\n"
                           "VK=NUMK/DENK;\nVKP=-VK;\nVK2=((V1*A/Ka-V2*P/Kp)/(1+A/Ka+P/Kp));\nVK2P=-VK2;\n",
                           kRhsBufferFull))
      return false;
  } else if (ModelVariant == 4) {
    removeGeneratedBlocks(IniSlot(ModelContext), {"Initial concentration"});
    if (!AppendToModelText(IniSlot(ModelContext), "<?NB?><?Initial concentration?>\n",
                           kInitialDataBufferFull))
      return false;
    for (int k = 1; k <= path.N2; ++k) {
      // The first IndependentCount compounds map to their state entries and the rest to plain
      // names; with 3 independent, compound 2 gives name=X[2]; and compound 5 gives name=X5;.
      const std::string line = k <= IndependentCount ? FormatText("%s=X[%d];\n", CompoundTextName(k), k)
                                                     : FormatText("%s=X%d;\n", CompoundTextName(k), k);
      if (!AppendToModelText(IniSlot(ModelContext), line, kInitialDataBufferFull)) return false;
    }
    if (!AppendToModelText(IniSlot(ModelContext), "<?NE?><?Initial concentration?>\n",
                           kInitialDataBufferFull))
      return false;
  }
  return true;
}

}  // namespace

int MetaboliteDesigner() {
  // Returns 1 without a message when the store, its tables or the catalogue are missing.
  if (!Store().allocated() || !Store().NetworkMatrices || !Store().DesignerTables || !RateLawCatalogue())
    return 1;
  if (!networkFits()) return 1;
  PathBlock& path = *Store().PATH;
  DesignerTablesBlock& tables = *Store().DesignerTables;
  short** S = Store().NetworkMatrices->Stoichiometric;
  const std::string workPath = DesignerWorkFilePath();
  const int n1 = path.N1, n2 = path.N2;
  // Starts each design at zero; applyFastReactions and the final dimension read it later.
  IndependentCount = 0;
  ClearMessageLog();
  FillRateLawCatalogue();

  double* markers = tables.CompoundRateClass;
  // Variant 5 marks every compound.
  if (ModelVariant == 5)
    for (int i = 1; i <= n2; ++i) markers[i] = 1.0;
  if (ModelVariant == 4) {
    for (int i = 1; i <= n2; ++i) {
      // For each unmarked position i, the last marked compound after it is swapped in; markers
      // 0,1,0,1 swap compounds 1 and 4 first.
      if (markers[i] != 0) continue;
      for (int j = n2; j > i; --j)
        if (markers[j] != 0) {
          CompoundSwapPair = {i, j};
          SwapCompounds();
          break;
        }
    }
  }
  for (int i = n2; i >= 1; --i) {
    // Scanning from the end, each compound marked 100000 is swapped with the first earlier one
    // marked nonzero and below 100000.
    if (markers[i] != 100000) continue;
    for (int j = 1; j < i; ++j)
      if (markers[j] < 100000 && markers[j] != 0) {
        CompoundSwapPair = {i, j};
        SwapCompounds();
        break;
      }
  }

  // Action 3 drops the generated initial-value blocks and action 1 the pool blocks, so regenerated
  // ones are not duplicated.
  if (DesignerAction == 3)
    removeGeneratedBlocks(IniSlot(ModelContext),
                          {"Initial concentration", "Kinetic parameters", "Buffered concentrations"});
  if (DesignerAction == 1) {
    removeGeneratedBlocks(IniSlot(ModelContext), {"Pools initial"});
    removeGeneratedBlocks(PoolsSlot(ModelContext), {"Pools"});
  }

  DesignerWork w;
  // Compounds are indexed from 1, as in the network tables.
  std::vector<double> X(static_cast<std::size_t>(kTableSize), 0.0);
  for (int pass = 1, passes = 10;; ++pass) {
    // Only on the first pass, and only for a negative ModelVariant, may the user wipe the old
    // texts: the pools slot for action 1, otherwise the initial values and right-hand sides.
    if (pass == 1 && ModelVariant < 0 &&
        AskQuestion(kDeleteObsoleteRhsText, kMetaboliteDesignerCaption, MsgIcon::None) == MsgYes) {
      if (DesignerAction == 1) {
        Store().text(PoolsSlot(ModelContext))[0] = '\0';
      } else {
        Store().text(IniSlot(ModelContext))[0] = '\0';
        Store().text(RhsSlot(ModelContext))[0] = '\0';
      }
      if (!createWorkFile(workPath)) return -1;
    }
    // Each pass starts from an empty work file and a cleared work buffer, so text from a pass that
    // asked for swaps is discarded.
    if (!createWorkFile(workPath)) return -1;
    w.work.clear();
    w.writeSections = true;
    w.firstPass = true;
    ClearMessageLog();
    if (MessageLoggingOn()) {
      for (int i = 1; i <= n1; ++i) {
        DebugLogPrintf("Reaction N%d: %s, %s, %s, %s \n", i, path.ReactionNames[i], path.EColiIDs[i],
                       path.TigrSequenceIDs[i], path.GoEvidence[i]);
        DebugLogPrintf("%s -> %s\n", rxnSide(i, true).c_str(), rxnSide(i, false).c_str());
      }
    }
    FillDesignerConstants();
    std::fill(X.begin(), X.end(), 0.0);
    // The generator starts from the compounds' current variable values.
    for (int i = 1; i <= n2; ++i) X[i] = GetVariable(CompoundTextName(i));
    GenerateModelText(w, X);
    if (DesignerAction == 3) {
      DebugLogPrintf("Initial Concentrations\n");
      DebugLogPrintf("<?NB?><?Initial concentration?>\n");
      // A compound keeps the concentration it has: the network's, else the value the model's texts
      // give it (an earlier design's start value, or the user's); only one without either gets a
      // drawn value, so designing again does not move the start point.
      std::vector<double> current(n2 + 1, 0.0);
      for (int i = 1; i <= n2; ++i) current[i] = GetVariable(CompoundTextName(i));
      for (int i = 1; i <= n2; ++i) {
        const double has = path.CompoundConcentration[i] != 0 ? path.CompoundConcentration[i] : current[i];
        // A non-finite value counts as missing; the chosen value is also set as the variable X[i].
        X[i] = has != 0 && std::isfinite(has) ? has : DesignerRandom();
        tables.DesignerInitialConcentrations[i] = X[i];
        SetVariable(FormatText("X[%d]", i), X[i]);
        DebugLogPrintf("%s=%e;\n", path.CompoundNames[i], X[i]);
      }
      DebugLogPrintf("<?NE?><?Initial concentration?>\n");
    }
    // passes starts at 10 and drops after each pass, so at most ten passes run; swap pairs outside
    // 1..n2 are ignored.
    if (!w.swapNeeded || --passes <= 0) break;
    for (const auto& [a, b] : w.swaps) {
      if (a < 1 || b < 1 || a > n2 || b > n2) continue;
      CompoundSwapPair = {a, b};
      SwapCompounds();
    }
  }
  DebugLogPrintf("After model analysis\n<?NB?><?Initial concentration?>\n");
  for (int i = 1; i <= n2; ++i)
    DebugLogPrintf("%s=%e;\n", path.CompoundVariableNames[i], tables.DesignerInitialConcentrations[i]);
  DebugLogPrintf("<?NE?><?Initial concentration?>\n");
  if (!writeWorkFile(workPath, w.work)) {
    ShowMessage(workPath, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
    return 1;
  }

  // Action 0 replaces the slot's text, while action 1 appends after its Pools block was removed.
  if (DesignerAction == 0) Store().text(RhsSlot(ModelContext))[0] = '\0';
  // Other actions, such as 3, read the file with slot -1, so nothing is appended and the final
  // work file is left empty.
  const int slot = DesignerAction == 0   ? RhsSlot(ModelContext)
                   : DesignerAction == 1 ? PoolsSlot(ModelContext)
                                         : -1;
  const int read = readBack(workPath, slot, DesignerAction == 0 ? kRhsBufferFull : kInitialDataBufferFull);
  if (read != 0) return 1;

  if (!applyFastReactions()) return 1;
  if (!applyTypeAdditions()) return 1;
  const std::string result = slot >= 0 ? std::string(Store().text(slot)) : std::string();
  if (!writeWorkFile(workPath, result)) {
    ShowMessage(workPath, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
    return 1;
  }

  // Uses IndependentCount after the fast-reaction merges; variant 4 caps it at the number of
  // marked compounds, so 6 independent and 4 marked give 4.
  int dimension = IndependentCount;
  if (ModelVariant == 4) {
    int marked = 0;
    for (int i = 1; i <= n2; ++i)
      if (markers[i] != 0) ++marked;
    dimension = std::min(marked, IndependentCount);
  }
  ModelOptions.DesignerVariableCount = dimension;
  RegisterModelVariables(X.data());
  (void)S;
  return 0;
}
