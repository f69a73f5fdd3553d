#pragma once
// The graph analysis of the open model without the window: the window's default options, the
// file names built from ModelFilePath in the current folder, the cofactor file, then AnalyzeGraph
// with the report in its file and in the message log (as ANALYZE does with window output on).

#include <string>

struct GraphRequest {
  int inversed = 0;
  // Empty: "cofactors.in" of the work folder, else of the program folder, and a missing file only leaves no
  // cofactors out (as in the window). A file given here must be readable.
  std::string cofactorFile;
};

// 1 when the run went to the end; 0 when it failed (messages went through the dialog service and
// the message log; error holds a short reason for the caller).
int RunGraphAnalysis(const GraphRequest& request, std::string& error);
