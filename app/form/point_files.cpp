/*
 * Writes Tecplot point files into the current folder (the running model's network rows,
 * experimental data, 3D surface rows) and writes visualization data lines to a stream the caller
 * supplies. All file output goes through Write, which either starts a file in one safe save or
 * appends a row. Write remembers each path that failed, so each failure is logged once and later
 * rows to that path are dropped until the file is started again. AppendTecplotPoint and
 * AppendExpDataTecplotRow share MainFormState.TecplotFileNew: while it is 1, the next call
 * rewrites the header and clears the flag, so a caller sets it back to 1 to begin a new file.
 * SurfaceSlice gathers one run's curve and a grid, interpolates the curve onto the grid and writes
 * the rows to its stream.
 */
#include "app/form/point_files.h"

#include <algorithm>
#include <set>

#include "app/form/main_form.h"
#include "core/lang/model_symbols.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/visualization_data.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/safe_save.h"

namespace {
std::string Number(const char* format, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string RateName(int j) {
  return "V[" + std::to_string(j) + "]";
}

std::string CurrentFolderFile(const char* name) {
  return PathJoin(CurrentFolder(), name);
}

// Files that failed since they were last started: one line in the message log for each, not one
// per point.
std::set<std::string>& failedFiles() {
  static std::set<std::string> files;
  return files;
}

// Mode "w" starts the file in one safe save (a failure keeps the older file); "a" appends a row to
// the file so started. Neither ever writes into a pipe or device put at the name.
void Write(const std::string& path, const char* mode, const std::string& text) {
  // Only the first letter of the mode is tested, so any mode starting with 'w' starts the file and
  // anything else appends.
  const bool start = mode[0] == 'w';
  if (start)
    failedFiles().erase(path);
  else if (failedFiles().count(path))
    return;  // a file that could not be started gets no rows: they would go after an older file's
  std::string error;
  const bool written = start ? SafeSaveBytes(path, text, &error) : AppendToRegularFile(path, text, &error);
  // insert(...).second is false when the path had already failed, so only the first failure since
  // the last start reaches the log. A failed append also marks the path, so the rows after it are
  // dropped until the next start.
  if (written || !failedFiles().insert(path).second) return;
  log_message((error + "\n").c_str());
}
}  // namespace

std::string TecplotTitleLine() {
  std::string line;
  AppendCapped(line,
               std::string("TITLE = \"") + kProgramVersionText + " file for TechPlot 9.0 visualization\"");
  line += '\n';
  return line;
}

std::string TecplotVariablesLine() {
  const PointFileNetwork n = PointFileNetworkCounts();
  std::string line;
  AppendCapped(line, "VARIABLES = \"X\",");
  for (int i = 1; i <= n.compounds; ++i)
    AppendCapped(line, "\"" + std::string(Store().PATH->CompoundNames[i]) + "\",");
  // Every rate but the last is followed by a comma. With 3 reactions this writes V[1] and V[2]
  // here, and V[3] below without a comma.
  for (int j = 1; j < n.reactions; ++j) AppendCapped(line, "\"" + RateName(j) + "\",");
  // A model without reactions ends the list with its last compound rather than a rate it has no
  // column for.
  if (n.reactions > 0)
    AppendCapped(line, "\"" + RateName(n.reactions) + "\"");
  else if (!line.empty() && line.back() == ',')
    line.pop_back();
  line += '\n';
  return line;
}

std::string TecplotPointRow(double x) {
  return VisualizationDataRow(x);
}

void AppendTecplotPoint(double x) {
  const std::string path = CurrentFolderFile(kTecplotPointFile);
  // The header is written only on the first point after the flag was set to 1. Later points are
  // appended under it.
  if (MainFormState.TecplotFileNew == 1) {
    Write(path, "w", TecplotTitleLine() + TecplotVariablesLine());
    MainFormState.TecplotFileNew = 0;
  }
  Write(path, "a", TecplotPointRow(x));
}

void WriteVisualizationDataLine(FILE* file, int rowFlag, double x) {
  if (!file) return;
  const std::string text = rowFlag == 0 ? VisualizationDataHeader() : VisualizationDataRow(x);
  std::fwrite(text.data(), 1, text.size(), file);
}

// ---- Experimental data ----

int CurrentExperiment = 1;

namespace {
const ExperimentalDataBlock* Experiments() {
  return Store().allocated() && Store().ExperimentalData ? Store().ExperimentalData.get() : nullptr;
}

bool ValidExperiment(int e) {
  return e >= 1 && e <= kExperimentCapacity;
}
}  // namespace

std::string TecplotExpVariablesLine(int experiment) {
  const ExperimentalDataBlock* data = Experiments();
  std::string line;
  AppendCapped(line, "VARIABLES =");
  if (data && ValidExperiment(experiment))
    AppendCapped(line, "\"" + std::string(data->VariableName[experiment]) + "\",\"" +
                           std::string(data->Title[experiment]) + "\"");
  line += '\n';
  return line;
}

void AppendExpDataTecplotRow(double x) {
  const std::string path = CurrentFolderFile(kTecplotPointFile);
  if (MainFormState.TecplotFileNew == 1) {
    Write(path, "w", TecplotTitleLine() + TecplotExpVariablesLine(CurrentExperiment));
    MainFormState.TecplotFileNew = 0;
  }
  const ExperimentalDataBlock* data = Experiments();
  // y is 0 when no experimental data is loaded or CurrentExperiment is outside
  // 1..kExperimentCapacity.
  const double y =
      data && ValidExperiment(CurrentExperiment) ? GetVariable(data->Title[CurrentExperiment]) : 0.0;
  std::string row;
  AppendCapped(row, Number("%f\t", x));
  AppendCapped(row, Number("%f\t", y));
  row += '\n';
  Write(path, "a", row);
}

void WriteExpDataTecplotFile(int experiment) {
  if (!RunOptions.AllVariablesToFile) return;
  std::string text = TecplotTitleLine();
  // CurrentExperiment is set even when the output is skipped for an invalid or empty experiment,
  // so later AppendExpDataTecplotRow calls read that experiment.
  CurrentExperiment = experiment;
  const ExperimentalDataBlock* data = Experiments();
  if (data && ValidExperiment(experiment) && data->PointCount[experiment] > 0) {
    text += TecplotExpVariablesLine(experiment);
    // A point count above kPointsPerExperiment is capped, so the loop never runs past the
    // experiment's slots.
    const int count = std::min(data->PointCount[experiment], kPointsPerExperiment);
    for (int p = 1; p <= count; ++p) {
      std::string line;
      AppendCapped(line, Number("%e \t ", data->X[PointIndex(experiment, p)]));
      AppendCapped(line, Number("%e ", data->Y[PointIndex(experiment, p)]));
      line += '\n';
      text += line;
    }
  }
  // Without data, or with an empty experiment, the file is replaced by the title line alone.
  Write(CurrentFolderFile(kExpDataTecplotFile), "w", text);
}

// ---- 3D surface ----

std::string SurfaceZoneLine(int gridPoints, int slices) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "ZONE T=\"Floor\", I=%d, J=%d, F=POINT\n", gridPoints, slices);
  return buffer;
}

void StartSurfaceFile(int gridPoints, int slices) {
  Write(CurrentFolderFile(kSurfaceFile), "w", SurfaceZoneLine(gridPoints, slices));
}

void AppendSurfaceRows(const std::string& rows) {
  Write(CurrentFolderFile(kSurfaceFile), "a", rows);
}

void SurfaceSlice::AddCurvePoint(double x, double y) {
  curveX_.push_back(x);
  curveY_.push_back(y);
}

void SurfaceSlice::AddGridPoint(double x, double sliceValue) {
  gridX_.push_back(x);
  gridSlice_.push_back(sliceValue);
}

void SurfaceSlice::AddValue(double z) {
  values_.push_back(z);
}

void SurfaceSlice::SetOutputFile(FILE* file) {
  // A null stream is ignored, so a stream once set stays until another one replaces it.
  if (file) file_ = file;
}

void SurfaceSlice::Interpolate() {
  // Resetting the cursor makes each Interpolate pass start at the curve's first point.
  // InterpolateAt called alone resumes where the last call stopped, which suits grid x values in
  // ascending order.
  cursor_ = 0;
  for (double x : gridX_) InterpolateAt(x);
}

void SurfaceSlice::InterpolateAt(double x) {
  const size_t n = curveX_.size();
  if (n == 0) return;
  if (curveX_[cursor_] >= x) {
    // Grid points left of the curve take its first value.
    AddValue(curveY_[cursor_]);
    return;
  }
  double px = curveX_[cursor_], py = curveY_[cursor_];
  size_t i = cursor_;
  // The loop leaves px/py at the last curve point left of x and i at the first point at or right
  // of x. The cursor stays on that left point for the next grid x.
  while (curveX_[i] < x) {
    if (i + 1 == n) {
      // Right of the curve: its last value.
      AddValue(curveY_[i]);
      return;
    }
    cursor_ = i;
    px = curveX_[i];
    py = curveY_[i];
    ++i;
  }
  // For example, a curve x 0,2,4 and y 10,20,30 at x=3 gives px 2, py 20, cx 4, cy 30, so the
  // value is 20·1/2 + 30·1/2 = 25.
  const double cx = curveX_[i], cy = curveY_[i];
  if (cx == px)
    AddValue(cy);
  else if (cx > px)
    AddValue(py * (cx - x) / (cx - px) + cy * (x - px) / (cx - px));
  else
    AddValue(py);  // a curve that turned back
}

void SurfaceSlice::WriteRows() const {
  if (!file_) return;
  // Only grid points that already have a value are written.
  const size_t n = std::min(values_.size(), gridX_.size());
  for (size_t k = 0; k < n; ++k) {
    char buffer[256];
    const int length =
        std::snprintf(buffer, sizeof buffer, "%e %e %e 1 \n", gridX_[k], gridSlice_[k], values_[k]);
    if (length > 0)
      std::fwrite(buffer, 1, std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1), file_);
  }
}
