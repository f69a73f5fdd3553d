/*
 * Keeps the RegSettings record in step with its registry key. The constructor fills in defaults
 * and then loads. Load falls back to ResetAndSave when the key cannot be opened or any read throws
 * RegistryError, so the record then holds defaults both in memory and in the registry. The
 * destructor saves, and a writer that fails to open or to close shows a "not saved" box.
 */
#include "core/util/reg_settings.h"

#include <cstring>
#include <optional>

#include "core/util/util_messages.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

RegSettings* RegSettingsInstance = nullptr;

namespace {

// Value names, misspellings included; reader and writer use these.
constexpr const char* kLastConnectionStatus = "LastConnectionStatus";
constexpr const char* kHost = "Host";
constexpr const char* kUserName = "User name";
constexpr const char* kUserPassword = "User password";
constexpr const char* kDbName = "DB Name";
constexpr const char* kMessagesColWidth = "Messages Col Width";
constexpr const char* kFixedWidthFont = "Fixed Width Font";
constexpr const char* kFixedWidthFontSize = "Fixed Width Font Size";
constexpr const char* kDefaultFont = "Default Font";
constexpr const char* kDefaultFontSize = "Default Font Size";
constexpr const char* kTempPath = "TempPath";
constexpr const char* kMetabolitesMask = "sMetabolitesMask";
constexpr const char* kProteinsMask = "sProteinsMask";
constexpr const char* kPPInteractionsMask = "sPPInteractionsMask";
constexpr const char* kMRNAMask = "sMRNAMask";
constexpr const char* kReacMetabolitesMask = "sReacMetabolitesMask";
constexpr const char* kReacProteinsMask = "sReacProteinsMask";
constexpr const char* kReacPPInteractionsMask = "sReacPPInteractionsMask";
constexpr const char* kReacMRNAMask = "sReacMRNAMask";
constexpr const char* kWidthColMax = "iWidthColMax";
constexpr const char* kWidthColMin = "iWidthColMin";
constexpr const char* kHeightCell = "iHeghtCell";
constexpr const char* kFlagAllCols = "iflagAllCols";
constexpr const char* kEditorType = "iEditorType";
constexpr const char* kIndent = "iIndent";
constexpr const char* kModelVMRPrefix = "iModelVMR";

// Entry i is the default of the value "iModelVMR<i+1>"; only flags 1, 2 and 5 start set.
constexpr int32_t kDefaultModelFlags[kModelFlagCount] = {1, 1, 0, 0, 1, 0, 0, 0, 0, 0};

// Example: index 0 gives "iModelVMR1" and index 9 gives "iModelVMR10".
std::string modelFlagName(int index) {
  return kModelVMRPrefix + std::to_string(index + 1);
}

// Copies text into a fixed field, cut so that it fits with its terminating zero (and never inside
// a UTF-8 sequence).
template <size_t N>
void copyField(char (&field)[N], const std::string& text) {
  const size_t length = TruncatedLength(text, N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// Shared by both failure paths of Save: the writer cannot be opened, or its Close fails.
void showNotSaved() {
  InfoBox(kSettingsNotSavedText, kRegistryErrorCaption);
}

}  // namespace

// Load either replaces each field from the registry or, on any failure, resets the fields to
// defaults and writes them, so construction can write the registry and show a box.
RegSettings::RegSettings() {
  Host[0] = UserName[0] = UserPassword[0] = DbName[0] = FixedWidthFont[0] = DefaultFont[0] = '\0';
  SetDefaults();
  Load();
}

// Because the destructor saves, deleting the record writes the registry and may show the "not
// saved" box.
RegSettings::~RegSettings() {
  Save();
}

// Changes only memory; ResetAndSave pairs it with Save.
void RegSettings::SetDefaults() {
  LastConnectionStatus = 0;
  // No default server: no component connects.
  copyField(Host, "");
  copyField(UserName, "velmora");
  copyField(UserPassword, "quorbit");
  copyField(DbName, "my_Velmora");
  MessagesColWidth = 80;
  copyField(FixedWidthFont, "Courier");
  FixedWidthFontSize = 10;
  copyField(DefaultFont, "Courier New");
  DefaultFontSize = 8;
  TempPath.clear();
  MetabolitesMask = "XM[%d]";
  ProteinsMask = "XP[%d]";
  PPInteractionsMask = "XPPI[%d]";
  MRNAMask = "XmRNA[%d]";
  ReacMetabolitesMask = "VM[%d]";
  ReacProteinsMask = "VP[%d]";
  ReacPPInteractionsMask = "VPPI[%d]";
  ReacMRNAMask = "VmRNA[%d]";
  WidthColMax = 100;
  WidthColMin = 50;
  HeightCell = 2;
  FlagAllCols = 0;
  EditorType = 2;
  Indent = 0;
  for (int i = 0; i < kModelFlagCount; ++i) ModelVMR[i] = kDefaultModelFlags[i];
}

void RegSettings::Load() {
  // An empty optional means the key could not be opened; the defaults are then written, so the
  // next Load can find them.
  std::optional<RegistryReader> key = RegistryReader::Open(kRegSettingsKey);
  if (!key) {
    ResetAndSave();
    return;
  }
  // One missing or unreadable value aborts the whole load. ResetAndSave then replaces every field
  // already read with its default, so the record never mixes stored and default values.
  try {
    LastConnectionStatus = key->ReadInteger(kLastConnectionStatus);
    EditorType = key->ReadInteger(kEditorType);
    Indent = key->ReadInteger(kIndent);
    // Flags are read under the names modelFlagName builds, the same names Save writes.
    for (int i = 0; i < kModelFlagCount; ++i) ModelVMR[i] = key->ReadInteger(modelFlagName(i));
    copyField(UserName, key->ReadString(kUserName));
    copyField(UserPassword, key->ReadString(kUserPassword));
    copyField(Host, key->ReadString(kHost));
    copyField(DbName, key->ReadString(kDbName));
    copyField(DefaultFont, key->ReadString(kDefaultFont));
    DefaultFontSize = key->ReadInteger(kDefaultFontSize);
    copyField(FixedWidthFont, key->ReadString(kFixedWidthFont));
    FixedWidthFontSize = key->ReadInteger(kFixedWidthFontSize);
    MetabolitesMask = key->ReadString(kMetabolitesMask);
    ProteinsMask = key->ReadString(kProteinsMask);
    PPInteractionsMask = key->ReadString(kPPInteractionsMask);
    MRNAMask = key->ReadString(kMRNAMask);
    ReacMetabolitesMask = key->ReadString(kReacMetabolitesMask);
    ReacProteinsMask = key->ReadString(kReacProteinsMask);
    ReacPPInteractionsMask = key->ReadString(kReacPPInteractionsMask);
    ReacMRNAMask = key->ReadString(kReacMRNAMask);
    TempPath = key->ReadString(kTempPath);
    WidthColMax = key->ReadInteger(kWidthColMax);
    WidthColMin = key->ReadInteger(kWidthColMin);
    HeightCell = key->ReadInteger(kHeightCell);
    FlagAllCols = key->ReadInteger(kFlagAllCols);
    EditorType = key->ReadInteger(kEditorType);
    MessagesColWidth = key->ReadInteger(kMessagesColWidth);
  } catch (const RegistryError&) {
    ResetAndSave();
  }
}

// Values are written one by one without checking each write; success is judged once, from Close.
void RegSettings::Save() {
  std::optional<RegistryWriter> key = RegistryWriter::Open(kRegSettingsKey);
  // Nothing is written when the key cannot be opened, and the in-memory record stays as it is.
  if (!key) {
    showNotSaved();
    return;
  }
  key->WriteInteger(kLastConnectionStatus, LastConnectionStatus);
  key->WriteString(kUserName, UserName);
  key->WriteString(kUserPassword, UserPassword);
  key->WriteString(kHost, Host);
  key->WriteString(kDbName, DbName);
  key->WriteString(kDefaultFont, DefaultFont);
  key->WriteInteger(kDefaultFontSize, DefaultFontSize);
  key->WriteString(kFixedWidthFont, FixedWidthFont);
  key->WriteInteger(kFixedWidthFontSize, FixedWidthFontSize);
  key->WriteInteger(kMessagesColWidth, MessagesColWidth);
  key->WriteString(kTempPath, TempPath);
  key->WriteInteger(kWidthColMax, WidthColMax);
  key->WriteInteger(kWidthColMin, WidthColMin);
  key->WriteInteger(kHeightCell, HeightCell);
  key->WriteInteger(kFlagAllCols, FlagAllCols);
  key->WriteInteger(kEditorType, EditorType);
  key->WriteInteger(kEditorType, EditorType);
  key->WriteInteger(kIndent, Indent);
  for (int i = 0; i < kModelFlagCount; ++i) key->WriteInteger(modelFlagName(i), ModelVMR[i]);
  if (!key->Close()) showNotSaved();
}

// SetDefaults comes before Save so that the registry receives the defaults rather than the current
// fields.
void RegSettings::ResetAndSave() {
  SetDefaults();
  Save();
}
