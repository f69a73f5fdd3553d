#pragma once
// The program's version text: the head line of every model file, the main window's title and the
// caption of the program's messages. Defined here only: CMakeLists.txt reads the project's version
// from this line, and a test holds the About box's text (examples/Velmora.txt) to it.

inline constexpr const char* kProgramVersionText = "Velmora7.47";
