#pragma once
// The reaction network of the open model as a graph of compounds (or, inversed, of reactions):
// degree statistics, all-pairs shortest paths, clusters and strong components, mean distances and
// central nodes, path-length distributions, reachability and the connectivity analyses, written as
// a text report through the report printer. Runs on the caller's thread; progress and the stop
// request go through GraphHooks and GraphProcessing.

#include <functional>
#include <string>
#include <vector>

#include "core/util/text_helpers.h"

struct GraphAnalysisOptions {
  int NodeConnectivity = 0;
  int EdgeConnectivity = 0;
  int ReactionConnectivity = 0;  // never together with Inversed
  int PrintLimit = 50;
  int SplitThreshold = 1;
  int SplitMinimum = 4;
  int SplitMaximum = 100;
  int PlainFile = 1;
  int HtmlFile = 0;  // an output choice only; nothing is written for it
  int Window = 1;
  int OmitCofactors = 1;
  int Inversed = 0;
  int DistanceReport = 0;
  int BasicOutput = 1;
  int SaveMatrices = 1;
  int LoadMatrices = 0;
  int EnzymeName = 1;
  // Built by GraphFileNames from the open model's file name.
  std::string OutputFile;
  std::string DirectedDistanceFile;
  std::string DirectedPathFile;
  std::string UndirectedDistanceFile;
  std::string UndirectedPathFile;
};
extern GraphAnalysisOptions GraphOptions;

// Cofactor patterns: a pattern ending in "*" matches every name that begins with the text before
// it, any other pattern a name equal to it; ASCII case is ignored either way.
extern std::vector<std::string> CofactorList;
bool MatchesCofactor(const char* name, const std::vector<std::string>& patterns);
// Reads a cofactor file: one pattern per line (lines of at most 259 characters), white space
// trimmed and collapsed, blank lines skipped, then sorted as the window's list shows them.
// False when the file cannot be opened (the list is then empty).
bool ReadCofactorFile(const std::string& path, std::vector<std::string>& patterns);

// The report and matrix file names of a model file: prefix + the name without its folder, ".vmr"
// replaced (or the extension appended), in folder (given with its trailing separator, or empty).
void GraphFileNames(const std::string& modelFile, int inversed, const std::string& folder,
                    GraphAnalysisOptions& options);

// Progress display: a reset gives the range a..b and the title that prefixes later steps; a step
// shows title + the step's format applied to (a, b) at position a and lets pending events run.
struct GraphProgressStep {
  bool reset = false;
  std::string text;  // the formatted step text (empty for a reset)
  int position = 0;
  int minimum = 0;
  int maximum = 0;
};

struct GraphHooks {
  std::function<void(const GraphProgressStep&)> progress;
  // Opens the distances window on the directed distance matrix; 0 when its list cannot be made.
  std::function<int(int** distances, int n, const int* entityId, NameTable names)> showDistanceReport;
};
void SetGraphHooks(GraphHooks hooks);
GraphHooks& CurrentGraphHooks();

// The window's processing flag: set while a run is active, cleared by Stop; every long loop tests
// it once per node.
extern int GraphProcessing;
// Set when a run passes the basic analysis without a stop; cleared when the window is shown.
extern int GraphAnalysisDone;

// Runs one analysis with GraphOptions and CofactorList over the open model's network. Returns the
// processing flag at the end: 1 when the run went to the end, 0 when it was stopped or failed.
int AnalyzeGraph();

// Matrix files: the dimension, then n rows of n tab-separated integers. Write: 1 when every row
// was written. Read: 1 when exactly n x n integers, each within 0..n, followed the dimension n;
// otherwise the matrix is left unchanged.
int WriteMatrixFile(int n, int** matrix, const std::string& path, const char* title);
int ReadMatrixFile(int n, int** matrix, const std::string& path, const char* title);
