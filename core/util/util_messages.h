/*
 * Holds the fixed texts of the core utilities' message boxes as compile-time constants; the texts
 * named *Format are printf-style formats.
 */
#pragma once
// The texts and captions the core utilities' message boxes show; the overrun question is built
// from its owner and field.

inline constexpr const char* kOverrunCaptionSuffix = " is about to overrun";
// The quoted field name goes between this text and kIgnoreOverrunTextEnd.
inline constexpr const char* kIgnoreOverrunTextStart = "Do you wish to ignore future \"";
inline constexpr const char* kIgnoreOverrunTextEnd = "\" overrun messages?";
inline constexpr const char* kReallocationCaptionSuffix =
    " is about to overrun (memory reallocation problem)";
inline constexpr const char* kIgnoreReallocationTextEnd = "\" reallocation messages?";
inline constexpr const char* kDisableOverrunsForAllModelsText =
    "Do you wish to disable such overrun messages for ALL OTHER models as well?";
inline constexpr const char* kSettingsNotSavedText = "Settings are not saved";
inline constexpr const char* kRegistryErrorCaption = "Error opening registry";
// The arguments in order: a quantity's name, its value, the limit, then the name again.
inline constexpr const char* kAboveInternalLimitFormat =
    "%s (%d) exceeded fixed internal limit (%d)\n%s has been set to the predefined max limit.";
// Takes the same argument order as the format above.
inline constexpr const char* kBelowInternalLimitFormat =
    "%s (%d) is below fixed internal limit (%d)\n%s has been set to the predefined min limit.";
// Takes the same argument order: name, value, maximum dimension, then the name again.
inline constexpr const char* kAboveMaxDimensionFormat =
    "%s (%d) exceeded max dimension (%d)\n%s has been reduced to the max limit.\nFurther work may "
    "result in a crash of the software...";
