#pragma once
// The texts and captions the platform's own message boxes show.

inline constexpr const char* kProgramCaption = "Velmora";
inline constexpr const char* kWarningCaption = "Warning";
inline constexpr const char* kDisableForAllModelsText =
    "Do you wish to disable such messages for ALL OTHER models as well?";
inline constexpr const char* kInterruptProcessingText = "Do you want to interrupt the processing?";
