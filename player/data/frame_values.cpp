#include "player/data/frame_values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

void AppendNumber(std::string& text, double v) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, " %f", v);
  text.append(buffer, size_t(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

// The values file's line of frame f.
void AppendFrameLine(std::string& text, const std::vector<std::vector<double>>& frames, int f,
                     double timeStep) {
  AppendNumber(text, f * timeStep);
  for (size_t j = 1; j < frames.size(); ++j) AppendNumber(text, frames[j][f]);
  text += '\n';
}

constexpr size_t kFileChunk = size_t{1} << 20;

}  // namespace

std::string FrameTableTooLargeText(long double frameCount, int columns) {
  const int64_t perFrame = int64_t{columns} * int64_t{sizeof(double)};
  const int64_t most = perFrame > 0 ? kMaxFrameTableBytes / perFrame : 0;
  // Rounded up to a tenth: a need just past the limit never reads as the limit itself. In floating
  // point, as the count of a long play times its columns passes 64 bits.
  const double mib = std::ceil(double(frameCount) * double(perFrame) / double(1 << 20) * 10) / 10;
  char need[64], count[64];
  std::snprintf(need, sizeof need, "%.1f", mib);
  // Whole counts of up to 64 bits are exact in a long double.
  std::snprintf(count, sizeof count, "%.0Lf", frameCount);
  return "The play cannot be prepared: " + std::string(count) + " frames of " + std::to_string(columns) +
         " values need " + need + " MiB, beyond the limit of " + std::to_string(kMaxFrameTableBytes >> 20) +
         " MiB for the prepared frames (at most " + std::to_string(most) +
         " frames of this data). Shorten \"Tavi, se\u0441\" or lower \"Cadr/sec\".";
}

FramePreparation::FramePreparation(const VisualizationData& data, const FrameScales& scales, int frameCount,
                                   double timeStep, std::string valuesFile)
    : data_(data), scales_(scales), count_(frameCount > 0 ? frameCount : 0), timeStep_(timeStep) {
  const int columns = data.ColumnCount();
  if (int64_t{count_} * columns > kMaxFrameTableBytes / int64_t{sizeof(double)})
    throw std::runtime_error(FrameTableTooLargeText(count_, columns));
  if (!std::isfinite(timeStep) || !std::isfinite(scales.Vmax - scales.Vmin) ||
      !std::isfinite(scales.Cmax - scales.Cmin))
    throw std::runtime_error(kValuesCannotBeShownText);
  if (!data.Series.empty() && !data.Series[0].empty()) {
    const auto [tmin, tmax] = std::minmax_element(data.Series[0].begin(), data.Series[0].end());
    if (!std::isfinite(*tmax - *tmin)) throw std::runtime_error(kValuesCannotBeShownText);
  }
  // Every value of every column must have a size, whether or not a frame falls near its row: a
  // huge value between two frames would otherwise only stretch the scale until all else is 0.
  for (int j = 1; j < columns; ++j)
    for (int n = 0; n < data.RowCount; ++n)
      if (!std::isfinite(ScaledValue(data, scales, j, data.Series[j][n])))
        throw std::runtime_error(kValuesCannotBeShownText);
  frames_.assign(columns, std::vector<double>(count_, 0.0));
  if (!valuesFile.empty()) {
    // A file that cannot be made is left out; playing goes on without it.
    file_ = std::make_unique<SafeSave>(std::move(valuesFile));
    if (!file_->open()) file_.reset();
  }
}

FramePreparation::~FramePreparation() = default;

bool FramePreparation::Step(int64_t work) {
  if (phase_ == Phase::Resample && resample(work)) phase_ = Phase::Check;
  if (phase_ == Phase::Check && check(work)) phase_ = Phase::Done;
  return phase_ == Phase::Done;
}

// For each pair of rows n, n + 1 (times t0, t1), the frames from firstFrame on whose time lies in
// [t0, t1] are filled from those rows; the scan ends at the first frame past t1, where the next
// pair's scan starts (a scan that reaches the last frame leaves firstFrame as it was).
bool FramePreparation::resample(int64_t& work) {
  const int columns = data_.ColumnCount();
  while (row_ + 1 < data_.RowCount) {
    if (!scanning_) {
      frame_ = firstFrame_;
      scanning_ = true;
    }
    const double t0 = data_.Series[0][row_], t1 = data_.Series[0][row_ + 1];
    for (; frame_ < count_; ++frame_) {
      if (work <= 0) return false;
      const double t = frame_ * (count_ * timeStep_ / count_);
      if (t < t0) {
        --work;
        continue;
      }
      if (t > t1) {
        firstFrame_ = frame_;
        break;
      }
      // Two rows at one time: the frame on it takes the later row's values.
      const double width = t1 - t0;
      const double a = width != 0 ? (t1 - t) / width : 0.0;
      const double b = width != 0 ? (t - t0) / width : 1.0;
      for (int j = 1; j < columns; ++j)
        frames_[j][frame_] =
            ScaledValue(data_, scales_, j, data_.Series[j][row_] * a + data_.Series[j][row_ + 1] * b);
      work -= columns;
    }
    scanning_ = false;
    ++row_;
  }
  frame_ = 0;
  return true;
}

// Overflow between rows (a difference of two huge values) shows only in the frames themselves; the
// file's lines are made frame by frame as they are checked, the last frame having none.
bool FramePreparation::check(int64_t& work) {
  const int columns = int(frames_.size());
  for (; frame_ < count_; ++frame_) {
    if (work <= 0) return false;
    for (const std::vector<double>& column : frames_)
      if (!std::isfinite(column[frame_])) throw std::runtime_error(kValuesCannotBeShownText);
    work -= columns + 1;
    if (!file_ || frame_ + 1 >= count_) continue;
    AppendFrameLine(pending_, frames_, frame_, timeStep_);
    if (pending_.size() >= kFileChunk) {
      if (!file_->write(pending_)) file_.reset();
      pending_.clear();
    }
  }
  if (file_ && file_->write(pending_)) file_->commit();
  file_.reset();
  pending_.clear();
  return true;
}

std::vector<std::vector<double>> PrepareFrames(const VisualizationData& data, const FrameScales& scales,
                                               int frameCount, double timeStep) {
  FramePreparation preparation(data, scales, frameCount, timeStep);
  preparation.Step(INT64_MAX);
  return preparation.TakeFrames();
}

std::string FrameValuesText(const std::vector<std::vector<double>>& frames, int frameCount, double timeStep) {
  std::string text;
  for (int f = 0; f + 1 < frameCount; ++f) AppendFrameLine(text, frames, f, timeStep);
  return text;
}

bool WriteFrameValuesFile(const std::string& path, const std::vector<std::vector<double>>& frames,
                          int frameCount, double timeStep) {
  return SafeSaveBytes(path, FrameValuesText(frames, frameCount, timeStep));
}
