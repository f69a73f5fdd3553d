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

// 0 after a read, 1 when the file could not be opened (the point counts are 0 then).
int ReadExperimentalData();
// Reads a given file (the same rules).
int ReadExperimentalDataFrom(const std::string& path);

// Writes the fit conditions and every experiment with at least one point. Empty value names are
// written, and kept in memory, as "tmp" (an empty variable name is written as "tmp"). False with the
// reason in *error when a value cannot be written so that it reads back or the file cannot be
// written; the file is then left as it was.
bool WriteExperimentalDataFile(const std::string& path, std::string* error = nullptr);
