#pragma once
// Frame values: the data columns resampled onto the animation's frames and scaled to display sizes
// (0 at the lower end of a column's scale, the full size at its upper end), computed once when
// playing starts, and their text file "test.int".

#include <string>
#include <vector>

#include "player/data/visualization_data.h"

struct FrameScales {
  double Vmax = 0, Vmin = 0, Cmax = 0, Cmin = 0;
  double HeightV = 0;  // display size of rates (and of species in rectangle mode)
  double RadiusC = 0;  // largest circle radius
  bool RectangleMode = false;
};

// Column 0 stays 0; entry [j][f] is column j at time f x timeStep (frames start at time 0, not at
// the data's first time), linearly interpolated between the rows around it and scaled; frames
// outside the data stay 0. The caller ensures Vmax != Vmin and Cmax != Cmin. Values so large that
// scaling them overflows (near +-1e308), in any row of any column, have no size on the screen:
// then std::runtime_error with kValuesCannotBeShownText, instead of frames that draw nothing.
std::vector<std::vector<double>> PrepareFrames(const VisualizationData& data, const FrameScales& scales,
                                               int frameCount, double timeStep);

// The text of "test.int": for frames 0 .. frameCount - 2 a line of a blank and the frame time, then
// a blank and each column's value from 1 on, all "%f".
std::string FrameValuesText(const std::vector<std::vector<double>>& frames, int frameCount, double timeStep);
// Writes that text to the file; false (nothing written) when it cannot be created.
bool WriteFrameValuesFile(const std::string& path, const std::vector<std::vector<double>>& frames,
                          int frameCount, double timeStep);

inline constexpr const char* kFrameValuesFile = "test.int";
inline constexpr const char* kValuesCannotBeShownText =
    "The values of the data file cannot be shown: they are too large to scale";
