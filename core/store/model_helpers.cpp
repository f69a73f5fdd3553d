/*
 * Derives variable names and short names from the open model's compound names, copies the
 * file-output variables into a table of their own, sets the effective run count, and resets, swaps
 * and checks flux-balance records. Each helper that reads the store returns at once when its PATH
 * or FbaData block is absent. Indices run from 1, and counts taken from the model are clamped to
 * 0..kMaxDimension.
 */
#include "core/store/model_helpers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "core/util/model_names.h"
#include "core/util/numeric_compare.h"

// Sized one past the count so the 1-based loop in CopyFileOutputVariables can fill entries
// 1..kFileOutputVariables.
ShortName FileOutputVariables[kFileOutputVariables + 1];

namespace {

bool validIndex(int i) {
  return i >= 1 && i <= kMaxDimension;
}

int compoundCount(const PathBlock& path) {
  // Keeps a damaged N2 from indexing past the name arrays; for example, N2 = -3 gives 0 and the
  // loops do nothing.
  return std::clamp(path.N2, 0, kMaxDimension);
}

}  // namespace

void ConvertCompoundNamesToVariables() {
  ModelStore& s = Store();
  if (!s.PATH) return;
  PathBlock& path = *s.PATH;
  const int n = compoundCount(path);
  // A name that is an identifier keeps it; the others get one no other compound has.
  ModelIdentifiers identifiers;
  // Every identifier name is reserved in a first pass, so a name assigned in the second pass never
  // equals a name that a later compound already has.
  for (int i = 1; i <= n; ++i) {
    // Reading stops at kNameSize - 1 even when the field lacks a terminator.
    const std::string_view name(path.CompoundNames[i], strnlen(path.CompoundNames[i], kNameSize - 1));
    if (IsModelIdentifier(name)) identifiers.reserve(std::string(name));
  }
  for (int i = 1; i <= n; ++i) {
    const std::string_view name(path.CompoundNames[i], strnlen(path.CompoundNames[i], kNameSize - 1));
    if (IsModelIdentifier(name)) {
      CopyToField(path.CompoundVariableNames[i], std::string(name).c_str());
      continue;
    }
    const std::string variable = identifiers.assign(name);
    CopyToField(path.CompoundVariableNames[i], variable.c_str());
    const std::string line = std::string(name) + " -> " + variable + "\n";
    log_message(line.c_str());
  }
}

void MakeShortCompoundNames() {
  ModelStore& s = Store();
  if (!s.PATH) return;
  PathBlock& path = *s.PATH;
  for (int i = 1; i <= compoundCount(path); ++i) {
    std::string name(path.CompoundNames[i], strnlen(path.CompoundNames[i], kNameSize - 1));
    // When "from" is absent, npos makes substr keep the whole name; "ATP from x" gives "ATP ",
    // with its trailing blank.
    std::size_t from = name.find("from");
    CopyToField(path.ShortCompoundNames[i], name.substr(0, from).c_str());
  }
}

void CopyFileOutputVariables() {
  for (int i = 1; i <= kFileOutputVariables; ++i)
    CopyToField(FileOutputVariables[i], ModelOptions.FileOutputVariables[i]);
}

void UpdateRunCounts() {
  // A Count of 0 while Enabled is raised to 1, so a run always happens at least once.
  FamilySettings.EffectiveCount = FamilySettings.Enabled ? FamilySettings.Count : 1;
  if (FamilySettings.EffectiveCount < 1) FamilySettings.EffectiveCount = 1;
}

void ResetFbaData(int count) {
  ModelStore& s = Store();
  if (!s.FbaData) return;
  FbaDataBlock& fba = *s.FbaData;
  count = std::clamp(count, 0, kMaxDimension);
  for (int i = 1; i <= count; ++i) {
    fba.Internal[i] = FluxConstraint{};
    fba.InternalObjective[i] = 0.0;
    fba.Compound[i] = FbaCompoundRecord{};
    fba.ExchangeObjective[i] = 0.0;
  }
  ResetZeroFilledFbaData();
}

void ResetZeroFilledFbaData() {
  ModelStore& s = Store();
  if (!s.FbaData) return;
  FbaDataBlock& fba = *s.FbaData;
  // Defaults: the biomass flux is on with objective 1, the maintenance flux is off with objective
  // 0, and the objective is maximized.
  fba.UseBiomassFlux = 1;
  fba.Biomass = FluxConstraint{};
  fba.UseMaintenanceFlux = 0;
  fba.Maintenance = FluxConstraint{};
  fba.BiomassObjective = 1.0;
  fba.MaintenanceObjective = 0.0;
  fba.Maximize = 1;
}

void SwapFbaReactionRecords(int a, int b) {
  ModelStore& s = Store();
  if (!s.FbaData || !validIndex(a) || !validIndex(b)) return;
  // The constraint and its objective weight swap together so each stays with its reaction.
  std::swap(s.FbaData->Internal[a], s.FbaData->Internal[b]);
  std::swap(s.FbaData->InternalObjective[a], s.FbaData->InternalObjective[b]);
}

void SwapFbaCompoundRecords(int a, int b) {
  ModelStore& s = Store();
  if (!s.FbaData || !validIndex(a) || !validIndex(b)) return;
  std::swap(s.FbaData->Compound[a], s.FbaData->Compound[b]);
  std::swap(s.FbaData->ExchangeObjective[a], s.FbaData->ExchangeObjective[b]);
}

bool IsOutsideLimits(double value, const FluxConstraint& record, double tolerance) {
  // An equality constraint overrides the bounds. A value exactly at Lower or Upper counts as
  // inside.
  if (record.UseEqual) return !is_near(value, record.Equal, tolerance);
  if (record.UseLower && value < record.Lower) return true;
  if (record.UseUpper && value > record.Upper) return true;
  return false;
}
