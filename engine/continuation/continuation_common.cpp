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

FitFlagsGuard::FitFlagsGuard(bool fit, bool withLogging) : fit_(fit), withLogging_(withLogging) {
  if (!fit_) return;
  plotting_ = RunFlags.Plotting;
  fileOutput_ = RunFlags.FileOutput;
  logging_ = RunFlags.Logging;
  transfer_ = RunFlags.TransferLastPoint;
  RunFlags.Plotting = RunFlags.FileOutput = RunFlags.TransferLastPoint = 0;
  if (withLogging_) RunFlags.Logging = 0;
}

FitFlagsGuard::~FitFlagsGuard() {
  if (!fit_) return;
  RunFlags.Plotting = plotting_;
  RunFlags.FileOutput = fileOutput_;
  RunFlags.TransferLastPoint = transfer_;
  if (withLogging_) RunFlags.Logging = logging_;
}

bool FirstFamilyMember(const FamilySettingsRecord& family) {
  return !family.Enabled || family.Member <= 1;
}

bool LastFamilyMember(const FamilySettingsRecord& family) {
  return !family.Enabled || family.Member >= family.EffectiveCount;
}

bool OpenContinuationOutput(const FamilySettingsRecord& family, const std::string& path) {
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
  if (length + lines.size() >= static_cast<size_t>(kTextSlotSize)) return false;
  std::memcpy(text + length, lines.c_str(), lines.size() + 1);
  return true;
}

bool WriteInitialValuesFile(std::string& path) {
  path = ModelTextTempFileName(ModelContext, 0);
  if (!Store().ModelTexts) return false;
  return !path.empty() && SafeSaveBytes(path, Store().text(IniSlot(ModelContext)));
}

}  // namespace continuation_detail
