#include "core/util/dimension_checks.h"

#include "core/util/messages.h"
#include "platform/dialogs.h"

namespace {

constexpr int MinimumDimension = 6;

const char* orEmpty(const char* text) {
  return text ? text : "";
}

}  // namespace

void ClampDimensionSetting(int& setting, int limit, const char* name) {
  const int max = limit - 1;
  name = orEmpty(name);
  if (setting > max) {
    ErrorBox(
        FormatText("%s (%d) exceeded fixed internal limit (%d)\n%s has been set to the predefined max limit.",
                   name, setting, max, name)
            .c_str());
    setting = max;
  }
  if (setting < MinimumDimension) {
    ErrorBox(
        FormatText("%s (%d) is below fixed internal limit (%d)\n%s has been set to the predefined min limit.",
                   name, setting, MinimumDimension, name)
            .c_str());
    setting = MinimumDimension;
  }
}

void CheckMaxDimensionValue(int& setting, int max, const char* name) {
  if (setting <= max) return;
  name = orEmpty(name);
  ErrorBox(FormatText(
               "%s (%d) exceeded max dimension (%d)\n%s has been reduced to the max limit.\nFurther work may "
               "result in a crash of the software...",
               name, setting, max, name)
               .c_str());
  setting = max;
}

void CheckMaxDimension(int& setting, int max, const char* name, const std::function<void(int)>& showValue) {
  if (setting <= max) return;
  CheckMaxDimensionValue(setting, max, name);
  if (showValue) showValue(setting);
}
