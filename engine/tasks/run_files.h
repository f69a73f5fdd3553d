#pragma once
// The files of a run, named after the output file: the points ("FileOutput"), the HTML report
// "%s.html" (the "HTML report" option or a report-only run) and the tab report "%s.tab". The ODE
// driver and the other solvers open them before computing and close each once at the end.

#include <cstdio>
#include <string>

struct RunFiles {
  FILE* html = nullptr;
  FILE* tab = nullptr;
  bool output = false;     // OutputFile (output_path.h) was opened for this run
  std::string outputPath;  // the output file's name the files were opened after
};

// Set when the output file's name was given on purpose by the user (vlmrun --out, a save dialog)
// rather than taken from the model file; such a name is not restricted. Opening a model clears it.
extern bool OutputFileNamedByUser;

// A model file may come from someone else: the output files it names are written only inside the
// model's folder or the work folder (after "..", and links, are resolved). False for a name that
// leads elsewhere, unless OutputFileNamedByUser.
bool OutputPathAllowed(const std::string& path);

std::string HtmlReportPath();  // "%s.html" of OdeSettings.OutputFileName
std::string TabReportPath();   // "%s.tab"
// The same of a run's output file name.
std::string HtmlReportPath(const std::string& outputPath);
std::string TabReportPath(const std::string& outputPath);

// Opens the files the run flags and options ask for. When one cannot be created, an information
// box names it ("Error opening output file", "Error opening HTML output file", "Error opening
// ASCII output file"), the files already opened are closed again and the result is false. A name
// that OutputPathAllowed refuses is reported as such and not opened. The files are named after
// outputPath (a run's output file name), or after the stored one.
bool OpenRunFiles(RunFiles& files, const std::string& outputPath);
bool OpenRunFiles(RunFiles& files);
// Closes every file OpenRunFiles opened, each once. False when a write or a close of any of them
// failed (a full disk): an information box "Error writing output file" names the file.
bool CloseRunFiles(RunFiles& files);
// The same for one file: closes it; false (after the box) when a write or the close failed.
bool CloseOutputFile(FILE* file, const std::string& path);
// Set by CloseOutputFile when a file could not be written, for solvers whose result does not say
// so (vlmrun then ends with a failure); the caller clears it before a run.
extern bool OutputFileWriteFailed;
// Why the last file CloseOutputFile could not write failed, naming the file.
extern std::string OutputFileWriteError;

// Opens a run's file for writing through a safe save: the points go to a temporary file beside
// path, which CloseOutputFile renames over path once everything was written (a pipe or a device is
// refused at once, a failed run leaves the file that was there). Null when it cannot be opened.
// Nothing reads the file while the run goes on, so it only has to be complete at the end.
FILE* OpenOutputFileSafely(const std::string& path);
