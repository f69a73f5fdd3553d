/*
 * Corrects dimension settings in place and explains each correction in an error box.
 * ClampDimensionSetting bounds both ends, the other two only the top. CheckMaxDimension also hands
 * the corrected value to a display callback.
 */
#include "core/util/dimension_checks.h"

#include "core/util/messages.h"
#include "core/util/util_messages.h"
#include "platform/dialogs.h"

namespace {

constexpr int MinimumDimension = 6;

const char* orEmpty(const char* text) {
  return text ? text : "";
}

}  // namespace

// A limit of 100 turns 150 into 99 and 3 into 6. When limit - 1 is below 6, both boxes show and 6
// wins.
void ClampDimensionSetting(int& setting, int limit, const char* name) {
  const int max = limit - 1;
  name = orEmpty(name);
  if (setting > max) {
    ErrorBox(FormatText(kAboveInternalLimitFormat, name, setting, max, name).c_str());
    setting = max;
  }
  if (setting < MinimumDimension) {
    ErrorBox(FormatText(kBelowInternalLimitFormat, name, setting, MinimumDimension, name).c_str());
    setting = MinimumDimension;
  }
}

void CheckMaxDimensionValue(int& setting, int max, const char* name) {
  if (setting <= max) return;
  name = orEmpty(name);
  ErrorBox(FormatText(kAboveMaxDimensionFormat, name, setting, max, name).c_str());
  setting = max;
}

void CheckMaxDimension(int& setting, int max, const char* name, const std::function<void(int)>& showValue) {
  if (setting <= max) return;
  CheckMaxDimensionValue(setting, max, name);
  if (showValue) showValue(setting);
}
