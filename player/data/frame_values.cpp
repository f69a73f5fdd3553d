#include "player/data/frame_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/safe_save.h"

namespace {

// Column j's value v as a display size on the scales s.
double ScaledValue(const VisualizationData& data, const FrameScales& s, int j, double v) {
  if (j <= data.SpeciesCount)
    return (v - s.Cmin) * (s.RectangleMode ? s.HeightV : s.RadiusC) / (s.Cmax - s.Cmin);
  return (v - s.Vmin) * s.HeightV / (s.Vmax - s.Vmin);
}

// Fills the frames whose time lies in [t0, t1] from rows n and n + 1; firstFrame is where the scan
// starts and receives the first frame after the interval once the scan passes t1.
void ResampleInterval(const VisualizationData& data, const FrameScales& s, int frameCount, double timeStep,
                      std::vector<std::vector<double>>& frames, double t0, double t1, int n,
                      int& firstFrame) {
  const int columns = data.ColumnCount();
  for (int f = firstFrame; f < frameCount; ++f) {
    const double t = f * (frameCount * timeStep / frameCount);
    if (t < t0) continue;
    if (t > t1) {
      firstFrame = f;
      return;
    }
    // Two rows at one time: the frame on it takes the later row's values.
    const double width = t1 - t0;
    const double a = width != 0 ? (t1 - t) / width : 0.0;
    const double b = width != 0 ? (t - t0) / width : 1.0;
    for (int j = 1; j < columns; ++j) {
      frames[j][f] = ScaledValue(data, s, j, data.Series[j][n] * a + data.Series[j][n + 1] * b);
    }
  }
}

std::string Number(double v) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, " %f", v);
  return buffer;
}

}  // namespace

std::vector<std::vector<double>> PrepareFrames(const VisualizationData& data, const FrameScales& scales,
                                               int frameCount, double timeStep) {
  const int count = frameCount > 0 ? frameCount : 0;
  std::vector<std::vector<double>> frames(data.ColumnCount(), std::vector<double>(count, 0.0));
  if (!std::isfinite(timeStep) || !std::isfinite(scales.Vmax - scales.Vmin) ||
      !std::isfinite(scales.Cmax - scales.Cmin))
    throw std::runtime_error(kValuesCannotBeShownText);
  if (!data.Series.empty() && !data.Series[0].empty()) {
    const auto [tmin, tmax] = std::minmax_element(data.Series[0].begin(), data.Series[0].end());
    if (!std::isfinite(*tmax - *tmin)) throw std::runtime_error(kValuesCannotBeShownText);
  }
  // Every value of every column must have a size, whether or not a frame falls near its row: a
  // huge value between two frames would otherwise only stretch the scale until all else is 0.
  for (int j = 1; j < data.ColumnCount(); ++j)
    for (int n = 0; n < data.RowCount; ++n)
      if (!std::isfinite(ScaledValue(data, scales, j, data.Series[j][n])))
        throw std::runtime_error(kValuesCannotBeShownText);
  int firstFrame = 0;
  for (int n = 0; n + 1 < data.RowCount; ++n)
    ResampleInterval(data, scales, count, timeStep, frames, data.Series[0][n], data.Series[0][n + 1], n,
                     firstFrame);
  // Overflow between rows (a difference of two huge values) shows only in the frames themselves.
  for (const std::vector<double>& column : frames)
    for (const double v : column)
      if (!std::isfinite(v)) throw std::runtime_error(kValuesCannotBeShownText);
  return frames;
}

std::string FrameValuesText(const std::vector<std::vector<double>>& frames, int frameCount, double timeStep) {
  std::string text;
  for (int f = 0; f + 1 < frameCount; ++f) {
    text += Number(f * timeStep);
    for (size_t j = 1; j < frames.size(); ++j) text += Number(frames[j][f]);
    text += '\n';
  }
  return text;
}

bool WriteFrameValuesFile(const std::string& path, const std::vector<std::vector<double>>& frames,
                          int frameCount, double timeStep) {
  return SafeSaveBytes(path, FrameValuesText(frames, frameCount, timeStep));
}
