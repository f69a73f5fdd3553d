#pragma once
// The texts and captions the continuation's message boxes show; the buffer and temporary-file
// ones are the model store's.

inline constexpr const char* kContinuationOutputFileCaption = "Unable Open Output File";
inline constexpr const char* kBeetleProblemCaption = "BEETLE numerical problem";
