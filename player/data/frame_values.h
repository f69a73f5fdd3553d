#pragma once
// Frame values: the data columns resampled onto the animation's frames and scaled to display sizes
// (0 at the lower end of a column's scale, the full size at its upper end), computed once when
// playing starts, and their text file "test.int".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/data/visualization_data.h"

class SafeSave;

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

// The frame values of one play made a piece at a time, so that the window goes on answering (and
// can stop it) while a long play is prepared: the resampling, then the check of every value and the
// lines of the values file, then that file put in place. Step by step or at once, the frames and the
// file are those PrepareFrames and WriteFrameValuesFile give.
class FramePreparation {
 public:
  // Refuses (std::runtime_error) a table beyond kMaxFrameTableBytes with FrameTableTooLargeText, and
  // values that cannot be scaled with kValuesCannotBeShownText. An empty valuesFile writes no file.
  // data must stay as it is while the preparation lives.
  FramePreparation(const VisualizationData& data, const FrameScales& scales, int frameCount, double timeStep,
                   std::string valuesFile = {});
  ~FramePreparation();
  FramePreparation(const FramePreparation&) = delete;
  FramePreparation& operator=(const FramePreparation&) = delete;

  // Does about work values' worth more; true once the frames are complete (the file written, or
  // given up when it could not be). Frames that do not scale throw kValuesCannotBeShownText.
  bool Step(int64_t work);
  bool Done() const { return phase_ == Phase::Done; }
  std::vector<std::vector<double>> TakeFrames() { return std::move(frames_); }

 private:
  enum class Phase { Resample, Check, Done };
  bool resample(int64_t& work);
  bool check(int64_t& work);

  const VisualizationData& data_;
  FrameScales scales_;
  int count_ = 0;
  double timeStep_ = 0;
  std::vector<std::vector<double>> frames_;
  Phase phase_ = Phase::Resample;
  int row_ = 0, frame_ = 0, firstFrame_ = 0;
  bool scanning_ = false;
  std::unique_ptr<SafeSave> file_;
  std::string pending_;  // lines not yet written to the file
};

// The most bytes of frame values a play prepares (a double per column and frame): 256 MiB, over
// three million frames of the example's eleven columns, half an hour at 15 frames a second for the
// largest network the tables hold.
inline constexpr int64_t kMaxFrameTableBytes = int64_t{256} << 20;
// The refusal of a play whose frames would pass that limit. The count may pass 64 bits (the play
// length's edits are read without a bound when their product is only compared with the limit).
std::string FrameTableTooLargeText(long double frameCount, int columns);

inline constexpr const char* kFrameValuesFile = "test.int";
inline constexpr const char* kValuesCannotBeShownText =
    "The values of the data file cannot be shown: they are too large to scale";
