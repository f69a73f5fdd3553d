#pragma once
// The Tecplot point file of the running task ("velmora.plt", in the current folder) and the rows of
// the visualization data file that the diagram player reads. Numbers are written in the C
// conventions; names and values come from the open model's network and variables.

#include <cstdio>
#include <string>

inline constexpr const char* kTecplotPointFile = "velmora.plt";

// The title line, ending in a line end.
std::string TecplotTitleLine();
// "VARIABLES = " with X, every compound and V[1]..V[N1], ending in a line end.
std::string TecplotVariablesLine();
// x, every compound's value and every reaction rate, each "%f" and a tab, then a line end.
std::string TecplotPointRow(double x);
// Appends the point to the current folder's "velmora.plt", first creating it with its header when
// MainFormState.TecplotFileNew is 1. A file that cannot be written is skipped silently.
void AppendTecplotPoint(double x);

// The visualization data file: the header (rowFlag 0: the two counts and the names line) or one
// data row (rowFlag 1) with x, every compound's value and every reaction rate.
void WriteVisualizationDataLine(FILE* file, int rowFlag, double x);
