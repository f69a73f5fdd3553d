#pragma once
// Checks of the maximum-dimension preferences and of a model's dimensions against them. Each
// correction is explained to the user in an error box.

#include <functional>

// Keeps setting between 6 and limit - 1, with a message for each correction.
void ClampDimensionSetting(int& setting, int limit, const char* name);
// Reduces setting to max when it exceeds it, with a warning that further work may crash.
void CheckMaxDimensionValue(int& setting, int max, const char* name);
// The same; after a correction showValue (the window's edit control) receives the new value.
void CheckMaxDimension(int& setting, int max, const char* name, const std::function<void(int)>& showValue);
