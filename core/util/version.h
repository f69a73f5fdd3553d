#pragma once
// The program's version text: the head line of every model file, the main window's title and the
// caption of the program's messages. Defined here only.

inline constexpr const char* kProgramVersionText = "Velmora7.47";
