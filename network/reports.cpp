/*
 * Writes the compound, missing-identifier and reaction reports of the network in the model store.
 * Each report opens its SafeSave file through beginReport, prints through the report printer to
 * that file and/or the window, and commits the file in endReport. RunChosenReports first checks
 * the network's counts against the store dimension, then runs each chosen report while
 * ReportRunning stays set. Every report loop stops early when the flag clears, and a file failure
 * clears it, so the later reports are skipped. Progress goes to ReportProgressHook when one is
 * set: one reset with the total, then one step per entry.
 */
#include "network/reports.h"

#include <cstdio>
#include <string>

#include "core/store/model_helpers.h"
#include "core/store/model_store.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "core/util/sort_helpers.h"
#include "core/util/text_helpers.h"
#include "core/util/vectors.h"
#include "network/enzyme_quick_list.h"
#include "platform/dialogs.h"
#include "platform/safe_save.h"

// Shared options that every report reads; ReportFileNames fills the four file paths.
CompoundReactionReportOptions ReportOptions;
// Cleared here when a report file cannot be opened or committed, which makes RunChosenReports skip
// the reports still to come.
int ReportRunning = 0;
std::function<void(const GraphProgressStep&)> ReportProgressHook;

namespace {

// Sends the hook a reset step built from a and b with empty text; without a hook nothing happens.
void progressReset(int a, int b) {
  if (ReportProgressHook) ReportProgressHook(GraphProgressStep{true, std::string(), a, a, b});
}

// One step per entry: the format is filled with a and b (for example "Compounds processing\n3 of
// 10") and the position is a.
void progressStep(const char* format, int a, int b) {
  if (!ReportProgressHook) return;
  GraphProgressStep step;
  step.text = FormatText(format, a, b);
  step.position = a;
  ReportProgressHook(step);
}

// Both counts are 0 while no path block exists, so loops over them run zero times.
int reactionCount() {
  return Store().PATH ? Store().PATH->N1 : 0;
}
int compoundCount() {
  return Store().PATH ? Store().PATH->N2 : 0;
}

// Opens a report's file (with plain file output) and selects the output; false when the file
// cannot be opened (the run is then stopped). The file replaces an older report only when complete.
bool beginReport(SafeSave& file, const char* failure) {
  // Only plain-file output opens the file; with it off, the report goes only where the window
  // setting sends it.
  if (ReportOptions.PlainFile && !file.open("w")) {
    ErrorBox(failure);
    ReportRunning = 0;
    return false;
  }
  SetReportOutput(file.stream(), ReportOptions.Window, 1);
  return true;
}

// A report that could not be written completely is said so and stops the run, as one that could
// not be opened.
void endReport(SafeSave& file) {
  SetReportOutput(nullptr, 0);
  // Only an opened file is committed, so window-only output ends without an error.
  if (file.isOpen() && !file.commit()) {
    ErrorBox(file.error().c_str());
    ReportRunning = 0;
  }
}

// The store must be allocated and hold the network matrices, and both counts must lie in
// 0..networkDim, because every loop indexes rows 1..N1 and columns 1..N2.
bool networkReady() {
  ModelStore& s = Store();
  return s.allocated() && s.NetworkMatrices && s.PATH->N1 >= 0 && s.PATH->N2 >= 0 &&
         s.PATH->N1 <= s.networkDim && s.PATH->N2 <= s.networkDim;
}

}  // namespace

void ReportFileNames(const std::string& modelFile, const std::string& folder,
                     CompoundReactionReportOptions& options) {
  // Strips the folder at the last slash or backslash; for example "models/a.vmr" with prefix
  // "comp." becomes folder + "comp.a.out".
  std::string base = modelFile;
  const std::size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  auto name = [&](const char* prefix) { return folder + ReplaceExtension(prefix + base, 0, ".vmr", ".out"); };
  options.CompoundsFile = name("comp.");
  options.MissingIdFile = name("MTmiss.");
  options.ReactionsFile = name("react.");
  options.EnzymesFile = name("enz.");
}

void PrintReactionEquation(int reaction, int oldStyle) {
  PathBlock& path = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  std::string left, right;
  // Walks the reaction's row: negative coefficients go to the left side and positive ones to the
  // right, with a magnitude above 1 written before the name, so -2 for ATP gives "2ATP".
  for (int c = 1; c <= path.N2; ++c) {
    const int k = S[reaction][c];
    if (k == 0) continue;
    std::string& side = k < 0 ? left : right;
    const int magnitude = k < 0 ? -k : k;
    if (!side.empty()) side += " + ";
    side += magnitude > 1 ? FormatText("%d%s", magnitude, path.CompoundNames[c])
                          : std::string(path.CompoundNames[c]);
  }
  // Old style puts the equation on one line; the other style puts each side on its own line,
  // indented by four tabs.
  if (oldStyle) {
    ReportPrintf("%s -> %s\n", left.c_str(), right.c_str());
  } else {
    ReportPrintf("\t\t\t\t%s ->\n", left.c_str());
    ReportPrintf("\t\t\t\t%s\n", right.c_str());
  }
}

void PrintReactionLine(int reaction, int oldStyle, int detailed) {
  PathBlock& path = *Store().PATH;
  if (oldStyle)
    ReportPrintf("Reaction %d ; %s ; %s ; %s ; %s\n ", reaction, path.ReactionNames[reaction],
                 path.EColiIDs[reaction], path.TigrSequenceIDs[reaction], path.GoEvidence[reaction]);
  else
    ReportPrintf("%-5d\t%-15s\t%s\n", reaction, path.ReactionNames[reaction],
                 EnzymeNameText(ReportOptions.EnzymeName, path.ReactionNames[reaction]));
  if (detailed) PrintReactionEquation(reaction, oldStyle);
}

void PrintCompoundReactions(int compound) {
  short** S = Store().NetworkMatrices->Stoichiometric;
  ReportPrintf("======================================================================\n");
  // Lists every reaction whose coefficient for the compound is nonzero, marked as substrate
  // (negative) or product (positive), in the report's own line style and detail.
  for (int r = 1; r <= reactionCount(); ++r) {
    const int k = S[r][compound];
    if (k == 0) continue;
    ReportPrintf(k < 0 ? "\tSubstrate in reaction Velmora ID " : "\tProduct in reaction   Velmora ID ");
    PrintReactionLine(r, ReportOptions.OldStyle, ReportOptions.ReactionsDetailed);
  }
  ReportPrintf("\n");
}

void CompoundsReport() {
  SafeSave file(ReportOptions.CompoundsFile);
  if (!beginReport(file, "Unable Open Compounds Report Output File")) return;
  PathBlock& path = *Store().PATH;
  const int n = compoundCount();
  progressReset(0, n);
  // OnlyNames prints no header, and each name is printed as CopyUntilSubstring cuts it at "from".
  if (!ReportOptions.OnlyNames) {
    ReportPrintf("ID\tKRXID\tCompound\n");
    ReportPrintf("--\t-----\t--------\n");
    if (ReportOptions.CompoundsDetailed) ReportPrintf("\n");
  }
  for (int i = 1; i <= n; ++i) {
    // Tested before each entry, so Stop ends the report after the current line, and the partly
    // written file is still committed.
    if (!ReportRunning) break;
    progressStep("Compounds processing\n%d of %d", i, n);
    if (ReportOptions.OnlyNames) {
      ReportPrintf("%s\n", CopyUntilSubstring(path.CompoundNames[i], "from").c_str());
    } else {
      ReportPrintf("%-5d\t%-6d\t%s\n", i, path.EIndexMetabolic[i], path.CompoundNames[i]);
      if (ReportOptions.CompoundsDetailed) PrintCompoundReactions(i);
    }
  }
  ReportPrintf("\n");
  endReport(file);
}

void MissingIdReport() {
  SafeSave file(ReportOptions.MissingIdFile);
  if (!beginReport(file, "Unable Open MT Missing Compounds Report Output File")) return;
  PathBlock& path = *Store().PATH;
  const int n = compoundCount();
  // A 1-based list of the compounds with no positive EIndexMetabolic entry; a failed allocation
  // ends the report with an empty file.
  int* missing = NewIntVector(n, "sMTmiss");
  if (!missing) {
    endReport(file);
    return;
  }
  int count = 0;
  for (int i = 1; i <= n; ++i)
    if (path.EIndexMetabolic[i] <= 0) missing[++count] = i;
  if (count > 0) {
    // Short names are built only when there is something to sort; the indices are sorted by short
    // name so that equal names end up next to each other.
    MakeShortCompoundNames();
    ShellSortIndexByName(path.ShortCompoundNames, count, missing);
    progressReset(0, count);
    for (int i = 1; i <= count; ++i) {
      if (!ReportRunning) break;
      progressStep("MT missing compounds processing\n%d of %d", i, count);
      const int c = missing[i];
      // Detailed output lists every compound with its number and its reactions; otherwise a short
      // name equal (ignoring case) to the previous sorted entry is skipped, so each name prints
      // once.
      if (ReportOptions.CompoundsDetailed) {
        ReportPrintf("%s  (Velmora ID %d)\n", path.CompoundNames[c], c);
        PrintCompoundReactions(c);
      } else if (i == 1 ||
                 CompareNoCase(path.ShortCompoundNames[c], path.ShortCompoundNames[missing[i - 1]]) != 0) {
        ReportPrintf("%s\n", path.ShortCompoundNames[c]);
      }
    }
    ReportPrintf("\n");
  }
  FreeIntVector(missing);
  endReport(file);
}

void ReactionsReport() {
  SafeSave file(ReportOptions.ReactionsFile);
  if (!beginReport(file, "Unable Open Reactions Report Output File")) return;
  const int n = reactionCount();
  progressReset(0, n);
  // The header matches the line style that PrintReactionLine uses.
  if (ReportOptions.OldStyle) {
    ReportPrintf("Reaction Number; Name; EcoliId; TigrId; Enzyme_Confidence\n");
    ReportPrintf("---------------------------------------------------------\n");
  } else {
    ReportPrintf("ID\tReaction/Name\n");
    ReportPrintf("--\t-------------\n");
  }
  for (int i = 1; i <= n; ++i) {
    if (!ReportRunning) break;
    progressStep("Reactions processing\n%d of %d", i, n);
    PrintReactionLine(i, ReportOptions.OldStyle, ReportOptions.ReactionsDetailed);
  }
  ReportPrintf("\n");
  endReport(file);
}

void EnzymesReport() {}

// Each report runs only if the flag is still set, so a failure or Stop in one report skips the
// rest.
void RunChosenReports() {
  if (!networkReady()) return;
  if (ReportRunning && ReportOptions.Compounds) CompoundsReport();
  if (ReportRunning && ReportOptions.MissingId) MissingIdReport();
  if (ReportRunning && ReportOptions.Reactions) ReactionsReport();
  if (ReportRunning && ReportOptions.Enzymes) EnzymesReport();
}
