/*
 * Helpers shared by the continuation solvers: a guard that silences the display switches during a
 * fit, tests for the first and last member of a family, opening and closing the shared OutputFile,
 * and writing initial-value statements into the model's initial-values text and a file. Members
 * after the first append to the file the first member opened.
 */
#include "engine/continuation/continuation_common.h"

#include <cstdio>
#include <cstring>

#include "core/store/model_helpers.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_files.h"
#include "engine/tasks/run_state.h"
#include "platform/safe_save.h"

namespace continuation_detail {

// own_ is taken before any switch changes; outside a fit nothing is touched.
FitFlagsGuard::FitFlagsGuard(RunControl& control, bool fit, bool withLogging) {
  if (!fit) return;
  DisplaySwitches& switches = control.switches();
  own_.emplace(switches);
  switches.setPlotting(0);
  switches.setFileOutput(0);
  switches.setTransferLastPoint(0);
  if (withLogging) switches.setLogging(0);
}

bool FirstFamilyMember(const FamilySettingsRecord& family) {
  return !family.Enabled || family.Member <= 1;
}

bool LastFamilyMember(const FamilySettingsRecord& family) {
  return !family.Enabled || family.Member >= family.EffectiveCount;
}

bool OpenContinuationOutput(const FamilySettingsRecord& family, const std::string& path) {
  // A first member, or a run outside a family, always reopens the file.
  if (OutputFile && !FirstFamilyMember(family)) return true;
  CloseContinuationOutput(path);
  if (path.empty() || !OutputPathAllowed(path)) return false;
  OutputFile = OpenOutputFileSafely(path);
  return OutputFile != nullptr;
}

void CloseContinuationOutput(const std::string& path) {
  if (!OutputFile) return;
  CloseOutputFile(OutputFile, path);
  OutputFile = nullptr;
}

bool AppendInitialValues(const std::string& lines) {
  if (!Store().ModelTexts) return false;
  char* text = Store().text(IniSlot(ModelContext));
  const size_t length = std::strlen(text);
  // The >= keeps room for the terminating null: with a slot of 100, 90 used and 10 new bytes, it
  // is refused.
  if (length + lines.size() >= static_cast<size_t>(kTextSlotSize)) return false;
  std::memcpy(text + length, lines.c_str(), lines.size() + 1);
  return true;
}

bool WriteInitialValuesFile(std::string& path) {
  // The path is set before the check so a caller can show it on failure.
  path = ModelTextTempFileName(ModelContext, 0);
  if (!Store().ModelTexts) return false;
  return !path.empty() && SafeSaveBytes(path, Store().text(IniSlot(ModelContext)));
}

}  // namespace continuation_detail
