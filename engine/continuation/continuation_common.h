#pragma once
// What the continuation and explicit solvers share inside this library: the run's output file, the
// flags a fit keeps, and the transfer of a point into the initial-values text.

#include <optional>
#include <string>

#include "core/store/model_settings.h"
#include "engine/tasks/run_control.h"

namespace continuation_detail {

// In a fit the run gets display switches of its own, cleared (the log too when withLogging), and
// the control's switches come back at its end; the stored ones are never touched.
class FitFlagsGuard {
 public:
  FitFlagsGuard(RunControl& control, bool fit, bool withLogging);
  FitFlagsGuard(const FitFlagsGuard&) = delete;
  FitFlagsGuard& operator=(const FitFlagsGuard&) = delete;

 private:
  std::optional<DisplaySwitches::OwnScope> own_;
};

// Whether this run is the first or the last member of the family loop (both without a family).
bool FirstFamilyMember(const FamilySettingsRecord& family);
bool LastFamilyMember(const FamilySettingsRecord& family);

// Opens OutputFile on path for writing unless it is open already (a family keeps one file for all
// its members, so every member's curve is in it); false when it cannot be opened.
bool OpenContinuationOutput(const FamilySettingsRecord& family, const std::string& path);
// Closes OutputFile, if open; path names it in the box when it could not be written.
void CloseContinuationOutput(const std::string& path);

// Appends lines to the initial-values text of the current context; false when the text would grow
// past its slot (nothing appended).
bool AppendInitialValues(const std::string& lines);
// Writes the initial-values text to its temporary file; false (path set) when it cannot.
bool WriteInitialValuesFile(std::string& path);

}  // namespace continuation_detail
