#pragma once
// The experimental data file: the fit conditions text and up to 52 experiments of up to 300 points,
// each with its description and 52 named values. ReadExperimentalData loads it into the store's
// ExperimentalData block and the fit-conditions text slot; WriteExperimentalDataFile writes it.

#include <string>

// The main window sets the first (1: show the missing-file message) and reads the second.
extern int ReportMissingExpData;
extern int ExpDataMissing;

// The file named by the model's "Experimental Data File Name"; a relative name is taken from the
// model file's folder.
std::string ExperimentalDataFilePath();
// The same for a name a run was started with.
std::string ExperimentalDataFilePath(const std::string& name);

// The first place where a read found the file not as the writer writes it: cut short, a value that
// is no number, a type other than 0, 1 or 2, more experiments or points than the block holds; or
// why the file could not be opened or read.
struct ExperimentalDataFault {
  int line = 0;         // 1-based; 0 when the fault is not at one line
  std::string problem;  // what was expected and what was found; empty when the file read cleanly
};
// "line 7: expected ..." (or the problem alone when it is not at one line).
std::string ExperimentalDataFaultText(const ExperimentalDataFault& fault);

// 0 after a read, 1 when the file could not be opened (the point counts are 0 then). A damaged file
// is read as far as it goes (a value that is no number keeps its previous contents, reading goes on
// at the next mark); the first fault goes to *fault.
int ReadExperimentalData(ExperimentalDataFault* fault = nullptr);
// Reads a given file (the same rules).
int ReadExperimentalDataFrom(const std::string& path, ExperimentalDataFault* fault = nullptr);

// Writes the fit conditions and every experiment with at least one point. Empty value names are
// written, and kept in memory, as "tmp" (an empty variable name is written as "tmp"). False with the
// reason in *error when a value cannot be written so that it reads back or the file cannot be
// written; the file is then left as it was.
bool WriteExperimentalDataFile(const std::string& path, std::string* error = nullptr);
