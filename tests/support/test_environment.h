#pragma once
// Shared test set-up: every test process runs with its own settings folder, work folder and
// runtime folder, so tests never touch the user's files and never see each other's.

#include <string>

namespace testenv {

// Creates the private folders and points XDG_CONFIG_HOME, XDG_RUNTIME_DIR, HOME and the work folder
// at them; sets the numeric locale to C. Called by both test mains before any test runs.
void Prepare();

// A fresh empty folder below the process's private test folder.
std::string MakeTempDir(const std::string& name);

// The source tree (for golden files) and the program folder the tests run against.
std::string SourceDir();
std::string ProgramHome();

// Whole file as bytes; writes bytes.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace testenv
