/*
 * Reads the stoichiometric network from the model store and runs the tableau steps in order:
 * kernel, enzyme subsets, reduced system, convex basis, then elementary modes. Each result is
 * written as a report section, both to a file and, when logging is on, to the message log.
 * AnalyseElementaryModes holds one Report for the whole run. An IntegerOutOfRange or
 * TableauStopped thrown by any step ends the run with a code, and the sections written so far are
 * kept. elementary_modes stores the result in lastRun, and the registered solver reads its status
 * and counters from there right after the call.
 */
#include "engine/efm/elementary_modes.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"
#include "platform/safe_save.h"

namespace {

constexpr std::size_t kListedNameSize = 100;  // names are held to 99 characters

std::string listedName(const char* name) {
  // The length is the one FieldCutLength gives for a field of kListedNameSize bytes.
  return std::string(name, FieldCutLength(name, std::strlen(name), kListedNameSize));
}

// Writes a section once into the report file and once into the message log. The report is saved
// safely: it replaces the file only once it is complete, and a pipe or a device is refused.
class Report {
 public:
  explicit Report(const std::string& path) : save_(path) {
    // When the file cannot be opened, file_ stays null: sections still go to the log, and open()
    // returns false.
    file_ = save_.open("w") ? save_.stream() : nullptr;
  }
  ~Report() { close(); }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  bool open() const { return file_ != nullptr; }
  // False when the report could not be written in full.
  bool close() {
    if (!file_) return false;
    // Cleared before the commit, so a second close (the destructor's, after an explicit one)
    // returns false without committing again.
    file_ = nullptr;
    return save_.commit();
  }

  void write(const std::string& text) {
    toFile(text);
    log(text);
  }
  void toFile(const std::string& text) {
    if (file_) std::fputs(text.c_str(), file_);
  }
  static void log(const std::string& text) {
    if (RunFlags.Logging) log_message(text.c_str());
  }

 private:
  SafeSave save_;
  FILE* file_;
};

std::string format(const char* fmt, int64_t a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, a);
  return buffer;
}

std::string matrixListing(const IntTable& table) {
  std::string text;
  for (const IntRow& row : table) {
    // Each entry takes at least three columns, right-aligned; a wider number pushes the rest of
    // the row along.
    for (int64_t v : row) text += format("%3" PRId64, v);
    text += "\n";
  }
  return text;
}

std::string modeListing(const IntTable& rows, const StoichiometricNetwork& net) {
  std::string text;
  for (size_t n = 0; n < rows.size(); ++n) {
    text += format("\nMy%" PRId64 ":\t", static_cast<int64_t>(n + 1));
    bool irreversible = false;
    for (size_t i = 0; i < rows[n].size(); ++i) {
      const int64_t v = rows[n][i];
      if (v == 0) continue;
      // A coefficient of 1 prints only the reaction name; any other, -1 included, prints the
      // number first. Row (1, 0, -2) over A, B, C gives " A -2 C".
      text += v == 1 ? " " + net.reactions[i].name : format(" %" PRId64, v) + " " + net.reactions[i].name;
      if (net.reactions[i].irreversible) irreversible = true;
    }
    text += irreversible ? " irreversible" : " reversible";
  }
  return text + "\n";
}

// The net stoichiometry of each row over all metabolites, consumed = produced, metabolites listed
// last compound first.
std::string overallListing(const IntTable& rows, const StoichiometricNetwork& net) {
  // Uses the full matrix, so external metabolites show in the overall reaction too.
  const IntTable w = net_stoichiometry(net.matrix, rows);
  std::string text;
  for (size_t n = 0; n < w.size(); ++n) {
    text += format("\n%" PRId64 ":\t", static_cast<int64_t>(n + 1));
    auto side = [&](int wanted) {
      std::string part;
      for (size_t k = net.metabolites.size(); k-- > 0;) {
        const int64_t v = w[n][k];
        if ((v > 0 ? 1 : v < 0 ? -1 : 0) != wanted) continue;
        if (!part.empty()) part += " + ";
        const int64_t amount = v < 0 ? -v : v;
        part += amount == 1 ? net.metabolites[k].name
                            : format("%" PRId64, amount) + " " + net.metabolites[k].name;
      }
      return part;
    };
    // side(-1) lists the consumed metabolites and side(1) the produced ones. Net (-1, 0, 2) over
    // A, B, C gives "A = 2 C".
    text += side(-1) + " = " + side(1);
  }
  return text + "\n";
}

void writeRows(Report& report, const std::string& header, const IntTable& rows,
               const StoichiometricNetwork& net, const char* overallHeader) {
  report.write(header);
  report.write(matrixListing(rows));
  report.write(modeListing(rows, net));
  report.write(overallHeader);
  report.write(overallListing(rows, net));
}

}  // namespace

StoichiometricNetwork ReadStoichiometricNetwork() {
  StoichiometricNetwork net;
  ModelStore& s = Store();
  // A store without these tables gives an empty network, and the analysis then runs on zero
  // reactions and metabolites.
  if (!s.allocated() || !s.NetworkMatrices || !s.NetworkMatrices->Stoichiometric || !s.DesignerTables)
    return net;
  // The matrices are only as large as the store made them.
  const int limit = std::min(s.networkDim, kMaxDimension);
  // Both counts are held to 0..limit; the store's arrays are 1-based.
  const int r = std::clamp(EffectiveNetworkReactionCount(), 0, limit);
  const int c = std::clamp(EffectiveNetworkCompoundCount(), 0, limit);
  const PathBlock& path = *s.PATH;
  for (int i = 1; i <= r; ++i)
    net.reactions.push_back({listedName(path.ReactionNames[i]), path.ReverseReactionID[i] <= 0});
  for (int j = 1; j <= c; ++j)
    net.metabolites.push_back(
        {listedName(path.CompoundNames[j]), s.DesignerTables->CompoundRateClass[j] == 0.0});
  net.matrix.assign(c, IntRow(r, 0));
  short** stoichiometric = s.NetworkMatrices->Stoichiometric;
  for (int j = 1; j <= c; ++j)
    for (int i = 1; i <= r; ++i) net.matrix[j - 1][i - 1] = stoichiometric[i][j];
  return net;
}

ElementaryModesResult AnalyseElementaryModes(const StoichiometricNetwork& net,
                                             ElementaryModesSettings settings) {
  ElementaryModesResult result;
  Report report(settings.reportFile);
  // Whether the file opened; a completed run replaces this with the commit's result.
  result.reportWritten = report.open();
  const int r = static_cast<int>(net.reactions.size());
  const int c = static_cast<int>(net.metabolites.size());
  std::vector<int> irreversible;
  for (const auto& reaction : net.reactions) irreversible.push_back(reaction.irreversible);

  report.write("\n Input File: example.dat\n");
  // The file's heading has a leading space that the log's heading lacks.
  report.toFile("\n Initial Stoichiometric Matrix:\n");
  Report::log("\nInitial Stoichiometric Matrix:\n");
  report.write(matrixListing(net.matrix));

  IntTable internal;
  // Only internal metabolites enter the steady-state equations; external ones are listed but not
  // balanced.
  for (int j = 0; j < c; ++j)
    if (!net.metabolites[j].external) internal.push_back(net.matrix[j]);
  const int m = static_cast<int>(internal.size());
  report.write(format("\nNumber of internal metabolites: %" PRId64, m));
  report.write(format("\nNumber of external metabolites: %" PRId64, c - m));
  report.write(format("\nNumber of reactions: %" PRId64 "\n", r));
  report.write("\nStoichiometric Matrix:\n");
  report.write("\nThe columns (corresponding to reactions) are arranged in the same order");
  report.write("\nas the reactions in the declarations -ENZREV and -ENZIRREV.\n");
  report.write(matrixListing(internal));
  Report::log("\nstoichiometric matrix saved\n");

  try {
    result.kernel = compute_kernel(internal, r);
    report.write(format("\nDimension of Nullspace (kernel): %" PRId64 "\n",
                        static_cast<int64_t>(result.kernel.size())));
    report.write("\nNullspace (kernel):\n");
    report.write(matrixListing(result.kernel));
    Report::log("kernel saved \n");

    const EnzymeSubsets subsets = compute_enzyme_subsets(result.kernel, r, irreversible);
    result.subsets = subsets.ratios;
    writeRows(report, format("\n%" PRId64 " Enzyme subsets:\n", static_cast<int64_t>(subsets.ratios.size())),
              subsets.ratios, net, "\nOverall reaction of enzyme subsets:");

    const int n = static_cast<int>(subsets.ratios.size());
    result.reduced = reduced_system(internal, subsets.ratios);
    char header[128];
    std::snprintf(header, sizeof header, "\nreduced System with %d metabolites and %d reactions:\n",
                  static_cast<int>(result.reduced.size()), n);
    report.write(header);
    report.write(matrixListing(result.reduced));
    Report::log("sets and reduced system saved  \n");

    // The basis is computed over the subsets, then mapped back to reactions for the report and the
    // result.
    result.basis = map_to_reactions(convex_basis(result.reduced, n, subsets.irreversible, settings.stopped),
                                    subsets.ratios, r);
    writeRows(report,
              format("\nConvex basis (original, Dimension %" PRId64 " ): \n",
                     static_cast<int64_t>(result.basis.size())),
              result.basis, net, "\nOverall reaction of convex basis:");

    const IntTable modes = elementary_mode_tableau(
        result.reduced, n, subsets.irreversible,
        [](int column, int rows) {
          char line[96];
          std::snprintf(line, sizeof line, "calculating tableau %d with %d rows\n", column, rows);
          // Progress goes to the log only, never to the file.
          Report::log(line);
        },
        settings.stopped);
    result.modes = map_to_reactions(modes, subsets.ratios, r);
    writeRows(report,
              format("\nElementary modes (original, Number: %" PRId64 " ): \n",
                     static_cast<int64_t>(result.modes.size())),
              result.modes, net, "\nOverall reaction of elementary modes:");
  } catch (const IntegerOutOfRange&) {
    Report::log("integer out of range");
    // Sections already written stay in the file; the close's result is not kept, so reportWritten
    // keeps what open() gave.
    report.close();
    result.code = kElementaryModesOutOfRange;
    return result;
  } catch (const TableauStopped&) {
    // What was reported before the stop stays; no modes were found.
    report.close();
    result.code = kElementaryModesStopped;
    return result;
  }
  Report::log("modes saved \n");
  result.reportWritten = report.close();
  Report::log("program terminated \n");
  return result;
}

namespace {
// Read by the registered solver right after elementary_modes returns; ResetElementaryModesState
// clears it.
ElementaryModesResult lastRun;
}

int elementary_modes(ElementaryModesSettings settings) {
  lastRun = AnalyseElementaryModes(ReadStoichiometricNetwork(), std::move(settings));
  return lastRun.code;
}

void RegisterElementaryModesSolver() {
  RegisterSolver(SolverId::ElementaryModes, [](const RunInputs&, RunControl& control) {
    SolverOutcome outcome;
    ElementaryModesSettings settings;
    // Pending events run before each test, so a Stop request made during a long tableau step is
    // seen; control is used only within the call.
    settings.stopped = [&control] {
      Host().processPendingMessages();
      return control.stopRequested();
    };
    outcome.code = elementary_modes(std::move(settings));
    if (outcome.code == kElementaryModesStopped)
      outcome.status = TaskStatus::Stopped;
    else if (outcome.code != kElementaryModesDone || !lastRun.reportWritten)
      outcome.status = TaskStatus::Failed;
    // Taken from lastRun on every outcome. After a stop, subsets found before it still count,
    // while modes stay empty.
    outcome.counters = "modes=" + std::to_string(lastRun.modes.size()) +
                       " subsets=" + std::to_string(lastRun.subsets.size());
    return outcome;
  });
}

void ResetElementaryModesState() {
  lastRun = ElementaryModesResult{};
}
