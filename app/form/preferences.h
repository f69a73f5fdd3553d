#pragma once
// The user's preferences: 36 values kept under the preferences key, each in a process-wide
// variable that the subsystems read. Defaults, loading, storing, and the values derived from them.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kPreferencesKey = "SOFTWARE\\Kelvra\\Velmora7\\7";

struct PreferencesRecord {
  int MpwIndex = 1;
  int KeggIndex = 1;
  std::string NetscapeLocation;  // empty: the desktop's default browser
  std::string MpwIntranet;
  std::string MpwLocal;
  std::string MpwFromAnl;
  std::string KeggPathways;
  std::string KeggEnzymes;
  std::string EmpIntranet;
  std::string EmpLocal;
  std::string EmpFromAnl;
  int EmpIndex = 3;
  int MtVersion = 4;
  int VmrCheckWarning = 0;
  int ShowNumProblems = 0;
  int PileUpReactionNames = 0;
  int DebugOutputLigand = 0;
  int OldTransferLastBehaviour = 0;
  int KeepOrderWhenDeleting = 0;
  int UseOldClientServer = 0;
  std::string DefaultFontName;
  int DefaultFontSize = 8;
  std::string FixedFontName;
  int FixedFontSize = 10;
  std::string TempDirectorySetting;
  int MaxNetworkDim = 500;
  int MaxSolverDim = 500;
  int UseOldStyleCompression = 0;
  int ProductsFromCytosol = 1;
  int UseLocalXmlParser = 0;
  int UseUnifiedComparison = 0;
  int MaxEnzymeDim = 500;
  int PileUpVarnelNames = 0;
  int PreallocateEnzyme = 0;
  int DisableOverrunWarnings = 1;
  int TotalZeroInitializing = 0;

  // Derived: the local folders with a final separator, and the work folder.
  std::string MpwLocalDir;
  std::string EmpLocalDir;
};
extern PreferencesRecord Preferences;

// One preference: its registry value name and its variable.
struct PreferenceEntry {
  const char* valueName;
  int PreferencesRecord::*integer;  // or
  std::string PreferencesRecord::*text;
};
// In the order they are read and written.
const std::vector<PreferenceEntry>& PreferenceEntries();

// Every preference to its default, then the derived values.
void SetDefaultPreferences();

// Reads every value; false at the first missing or mistyped integer value (or a missing key): the
// values read so far keep their new contents. The derived values are computed either way.
bool ReadPreferences();
// Writes every value; false with a message when the key cannot be written.
bool WritePreferences(std::string* error = nullptr);

// Recomputes the derived values: separators appended, dimensions clamped (with the clamp's
// messages), the work folder and the subsystems' copies of the preferences.
void DerivePreferences();

// The work folder with a final "/" (where File/Open starts and the write test probes).
std::string WorkPathString();

// Start-up reading: when the key is missing or a value cannot be read, says "Default values will
// be used" and writes the values in force, so the key is complete afterwards.
void LoadPreferences();
