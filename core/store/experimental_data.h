#pragma once
// The experimental data file: the fit conditions text and up to 52 experiments of up to 300 points,
// each with its description and 52 named values. ReadExperimentalData loads it into the store's
// ExperimentalData block and the fit-conditions text slot; WriteExperimentalDataFile writes it.

#include <functional>
#include <string>

#include "core/store/model_file_format.h"
#include "core/store/model_store.h"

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

// The longest file whose contents the tables can hold: the fit conditions (a text slot, with room
// for the blank lines the reader drops) and 52 experiments of 300 point lines, their "$", header
// and title lines and 52 named values, each line up to the reader's piece of 1,024 characters. A
// longer file is refused before it is read (a file of gigabytes would hold the fit for minutes),
// and a file that grows past it while it is read is read no further.
inline constexpr long long kExperimentalDataFileLimit =
    2LL * kTextSlotSize +
    1LL * kExperimentCapacity * (kPointsPerExperiment + 3 + kNamedValues) * kTextPieceSize;

// ReadExperimentalDataFrom's result when its stop test asked it to stop.
inline constexpr int kExperimentalDataStopped = 2;

// 0 after a read, 1 when the file could not be opened or is longer than kExperimentalDataFileLimit
// (the point counts are 0 then), kExperimentalDataStopped when `stopped` (tested now and then
// while the file is read) said so. A damaged file is read as far as it goes (a value that is no
// number keeps its previous contents, reading goes on at the next mark); the first fault goes to
// *fault.
int ReadExperimentalData(ExperimentalDataFault* fault = nullptr);
// Reads a given file (the same rules).
int ReadExperimentalDataFrom(const std::string& path, ExperimentalDataFault* fault = nullptr,
                             const std::function<bool()>& stopped = {});

// Writes the fit conditions and every experiment with at least one point. Empty value names are
// written, and kept in memory, as "tmp" (an empty variable name is written as "tmp"). False with the
// reason in *error when a value cannot be written so that it reads back or the file cannot be
// written; the file is then left as it was.
bool WriteExperimentalDataFile(const std::string& path, std::string* error = nullptr);
