#pragma once
// The program's second settings record (database connection, fonts, variable-name masks, grid and
// editor options, ten model flags), kept under a registry key and written back when the main
// window closes. Within the program only the connection status is read; every other field is
// loaded and written back unchanged so the values survive from one run to the next.

#include <cstdint>
#include <string>

inline constexpr const char* kRegSettingsKey = "SOFTWARE\\Tarnix\\QZ\\1";

// Text fields: capacities include the terminating zero.
inline constexpr size_t kDbFieldSize = 255;
inline constexpr size_t kFontFieldSize = 256;
inline constexpr int kModelFlagCount = 10;

class RegSettings {
 public:
  RegSettings();   // empty texts, defaults, then the registry
  ~RegSettings();  // saves to the registry

  RegSettings(const RegSettings&) = delete;
  RegSettings& operator=(const RegSettings&) = delete;

  void SetDefaults();
  void Load();
  void Save();
  void ResetAndSave();

  int32_t LastConnectionStatus;
  char Host[kDbFieldSize];
  char UserName[kDbFieldSize];
  char UserPassword[kDbFieldSize];  // never logged or shown
  char DbName[kDbFieldSize];
  int32_t MessagesColWidth;
  char FixedWidthFont[kFontFieldSize];
  int32_t FixedWidthFontSize;
  char DefaultFont[kFontFieldSize];
  int32_t DefaultFontSize;
  std::string TempPath;
  std::string MetabolitesMask;
  std::string ProteinsMask;
  std::string PPInteractionsMask;
  std::string MRNAMask;
  std::string ReacMetabolitesMask;
  std::string ReacProteinsMask;
  std::string ReacPPInteractionsMask;
  std::string ReacMRNAMask;
  int32_t WidthColMax;
  int32_t WidthColMin;
  int32_t HeightCell;
  int32_t FlagAllCols;
  int32_t EditorType;
  int32_t Indent;
  int32_t ModelVMR[kModelFlagCount];  // "iModelVMR1" .. "iModelVMR10"
};

// The one settings record of the running program (the main window makes and deletes it).
extern RegSettings* RegSettingsInstance;
