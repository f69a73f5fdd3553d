#pragma once
// The Tecplot point file of the running task ("velmora.plt", in the current folder) and the rows of
// the visualization data file that the diagram player reads. Numbers are written in the C
// conventions; names and values come from the open model's network and variables.

#include <cstdio>
#include <string>
#include <vector>

inline constexpr const char* kTecplotPointFile = "velmora.plt";

// The title line, ending in a line end.
std::string TecplotTitleLine();
// "VARIABLES = " with X, every compound and V[1]..V[N1], ending in a line end.
std::string TecplotVariablesLine();
// x, every compound's value and every reaction rate, each "%f" and a tab, then a line end.
std::string TecplotPointRow(double x);
// Appends the point to the current folder's "velmora.plt", first creating it with its header when
// MainFormState.TecplotFileNew is 1. A file that cannot be written is skipped; its first failure
// goes to the message log.
void AppendTecplotPoint(double x);

// The visualization data file: the header (rowFlag 0: the two counts and the names line) or one
// data row (rowFlag 1) with x, every compound's value and every reaction rate.
void WriteVisualizationDataLine(FILE* file, int rowFlag, double x);

// ---- Experimental data ----

inline constexpr const char* kExpDataTecplotFile = "vlexpdata.plt";
// The experiment the experimental-data plot draws (1..52).
extern int CurrentExperiment;

// "VARIABLES =" with the experiment's variable name and title, each in double quotes, then a line
// end.
std::string TecplotExpVariablesLine(int experiment);
// One row of the experimental-data plot into "velmora.plt" (x and the value of the current
// experiment's title), first creating the file with its two-name header when
// MainFormState.TecplotFileNew is 1.
void AppendExpDataTecplotRow(double x);
// With Tecplot output on: replaces "vlexpdata.plt" with the title line and, when the experiment
// holds points, its variables line and one "%e \t %e \n" line per point. Sets CurrentExperiment.
void WriteExpDataTecplotFile(int experiment);

// ---- 3D surface ----

inline constexpr const char* kSurfaceFile = "result.plt";

// The zone line of "result.plt": I grid points per slice, J slices.
std::string SurfaceZoneLine(int gridPoints, int slices);
// Creates the current folder's "result.plt" holding only the zone line.
void StartSurfaceFile(int gridPoints, int slices);
// Appends a slice's rows to the current folder's "result.plt".
void AppendSurfaceRows(const std::string& rows);

// One slice of a surface: the curve a run drew, interpolated onto a regular grid of x values at
// the slice's swept value, and written as rows "x slice z 1".
class SurfaceSlice {
 public:
  void AddCurvePoint(double x, double y);
  void AddGridPoint(double x, double sliceValue);
  void AddValue(double z);
  // The stream stays the caller's; none is ignored.
  void SetOutputFile(FILE* file);
  // One value per grid point, with one cursor along the curve that only moves forward; nothing
  // when the curve is empty.
  void Interpolate();
  void InterpolateAt(double x);
  // "%e %e %e 1 " and a line end per interpolated value; nothing without a file.
  void WriteRows() const;

  const std::vector<double>& Values() const { return values_; }

 private:
  std::vector<double> curveX_, curveY_;
  std::vector<double> gridX_, gridSlice_;
  std::vector<double> values_;
  FILE* file_ = nullptr;
  size_t cursor_ = 0;
};
