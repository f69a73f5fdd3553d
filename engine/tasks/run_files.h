#pragma once
// The files of a run, named after the output file: the points ("FileOutput"), the HTML report
// "%s.html" (the "HTML report" option or a report-only run) and the tab report "%s.tab". The ODE
// driver and the other solvers open them before computing and close each once at the end.

#include <cstdio>
#include <string>

struct RunFiles {
  FILE* html = nullptr;
  FILE* tab = nullptr;
  bool output = false;  // OutputFile (output_path.h) was opened for this run
};

std::string HtmlReportPath();  // "%s.html" of OdeSettings.OutputFileName
std::string TabReportPath();   // "%s.tab"

// Opens the files the run flags and options ask for. When one cannot be created, an information
// box names it ("Error opening output file", "Error opening HTML output file", "Error opening
// ASCII output file"), the files already opened are closed again and the result is false.
bool OpenRunFiles(RunFiles& files);
// Closes every file OpenRunFiles opened, each once.
void CloseRunFiles(RunFiles& files);
