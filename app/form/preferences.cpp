/*
 * Keeps the user's preferences in one process-wide record, which is read from and written to the
 * registry key through a table pairing each value name with an integer or a text member. Loading
 * defaults and reading both end in DerivePreferences. It appends separators, clamps the
 * dimensions, sets the work folder and copies values into the store, run, warning and pathway-link
 * settings that the subsystems read. LoadPreferences reads at start-up and, when reading is
 * incomplete, writes back the values in force. Texts are cut to the field length on both reading
 * and writing.
 */
#include "app/form/preferences.h"

#include "core/store/model_store.h"
#include "core/util/dimension_checks.h"
#include "core/util/text_helpers.h"
#include "core/util/warning_flags.h"
#include "engine/tasks/pathway_links.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/registry.h"

// The subsystems' copies follow changes to this record only after DerivePreferences runs.
PreferencesRecord Preferences;

namespace {
using P = PreferencesRecord;

// Hosts of the outside databases are ours to configure; the paths and queries are the servers'.
constexpr const char* kIntranetHost = "http://intranet.invalid";
constexpr const char* kPublicMpwHost = "http://mpw.invalid";
constexpr const char* kKeggHost = "http://kegg.invalid";
constexpr const char* kPublicEmpHost = "http://emp.invalid";

// Each entry sets exactly one of its two member pointers. Reading and writing test the integer
// pointer first and otherwise use the text one, so this order is the order of registry reads and
// writes.
const std::vector<PreferenceEntry> kEntries = {
    {"MPW Index", &P::MpwIndex, nullptr},
    {"KEGG Index", &P::KeggIndex, nullptr},
    {"Netscape Location", nullptr, &P::NetscapeLocation},
    {"MPW Intranet", nullptr, &P::MpwIntranet},
    {"MPW Local", nullptr, &P::MpwLocal},
    {"MPW from ANL", nullptr, &P::MpwFromAnl},
    {"KEGG Pathways (Local)", nullptr, &P::KeggPathways},
    {"KEGG Enzymes (from Japan)", nullptr, &P::KeggEnzymes},
    {"EMP Intranet", nullptr, &P::EmpIntranet},
    {"EMP Local", nullptr, &P::EmpLocal},
    {"EMP from ANL", nullptr, &P::EmpFromAnl},
    {"EMP Index", &P::EmpIndex, nullptr},
    {"MT Version", &P::MtVersion, nullptr},
    {"VMR CheckWarning", &P::VmrCheckWarning, nullptr},
    {"Show Num Problems", &P::ShowNumProblems, nullptr},
    {"Pile Up Reaction Names", &P::PileUpReactionNames, nullptr},
    {"Debug Output LIGAND", &P::DebugOutputLigand, nullptr},
    {"OldTransferLastBehaviour", &P::OldTransferLastBehaviour, nullptr},
    {"KeepOrderWhenDeleting", &P::KeepOrderWhenDeleting, nullptr},
    {"Use old client/server routines", &P::UseOldClientServer, nullptr},
    {"Default Font", nullptr, &P::DefaultFontName},
    {"Default Font Size", &P::DefaultFontSize, nullptr},
    {"Fixed Width Font", nullptr, &P::FixedFontName},
    {"Fixed Width Font Size", &P::FixedFontSize, nullptr},
    {"Temp Directory", nullptr, &P::TempDirectorySetting},
    {"Max Dim for networks", &P::MaxNetworkDim, nullptr},
    {"Max Dim for solvers", &P::MaxSolverDim, nullptr},
    {"Use old style Compound Compression", &P::UseOldStyleCompression, nullptr},
    {"Products are from Cytosol (XML default)", &P::ProductsFromCytosol, nullptr},
    {"Use local XML MT parser", &P::UseLocalXmlParser, nullptr},
    {"Use unified comparison", &P::UseUnifiedComparison, nullptr},
    {"Max Dim for EnzymeDB", &P::MaxEnzymeDim, nullptr},
    {"Pile up ReactionVarnelNames when compressing", &P::PileUpVarnelNames, nullptr},
    {"Preallocate ENZYME structure", &P::PreallocateEnzyme, nullptr},
    {"Disable all overrun warnings for EnzymeDB by default", &P::DisableOverrunWarnings, nullptr},
    {"Total zero initializing", &P::TotalZeroInitializing, nullptr},
};

// Texts hold at most 259 characters, as the stored values always did.
std::string Cut(std::string text) {
  // The length to keep comes from FieldCutLength against kNameSize, and resize drops everything
  // past it.
  const size_t length = FieldCutLength(text.c_str(), text.size(), kNameSize);
  text.resize(length);
  return text;
}

void AppendIfMissing(std::string& text, char c) {
  // An empty text gets the character too, so "" becomes "/".
  if (text.empty() || text.back() != c) text += c;
}

std::string LocalFolder(const std::string& setting) {
  // A blank setting falls back to the program's folder; for example, "data" gives "data/" and a
  // blank one gives ProgramFolder() plus "/".
  std::string folder = IsBlank(setting.c_str()) ? ProgramFolder() : setting;
  AppendIfMissing(folder, '/');
  return folder;
}
}  // namespace

const std::vector<PreferenceEntry>& PreferenceEntries() {
  return kEntries;
}

std::string WorkPathString() {
  std::string folder = WorkFolder();
  AppendIfMissing(folder, '/');
  return folder;
}

void DerivePreferences() {
  PreferencesRecord& p = Preferences;
  // Only the intranet and public bases get a separator; the KEGG addresses and the local settings
  // themselves are left unchanged.
  AppendIfMissing(p.MpwIntranet, '/');
  AppendIfMissing(p.MpwFromAnl, '/');
  AppendIfMissing(p.EmpIntranet, '/');
  p.MpwLocalDir = LocalFolder(p.MpwLocal);
  p.EmpLocalDir = LocalFolder(p.EmpLocal);
  // Clamping comes before the copies below, so the store and run settings see only clamped
  // dimensions.
  ClampDimensionSetting(p.MaxNetworkDim, kTableSize, "Network max dimension");
  ClampDimensionSetting(p.MaxSolverDim, kTableSize, "Solver max dimension");
  ClampDimensionSetting(p.MaxEnzymeDim, kTableSize, "EnzymeDB max dimension");
  // A blank "Temp Directory" is the default work folder; another one is made on first use.
  std::string error;
  // When the chosen folder cannot be set, the default work folder is set instead, and the error
  // text is not shown here.
  if (!SetWorkFolder(IsBlank(p.TempDirectorySetting.c_str()) ? std::string() : p.TempDirectorySetting,
                     &error))
    SetWorkFolder(std::string());

  // The local folders go out in their derived ...Dir forms, not as the raw settings.
  StoreOptions.MaxNetworkDim = p.MaxNetworkDim;
  StoreOptions.MaxSolverDim = p.MaxSolverDim;
  StoreOptions.MaxEnzymeDim = p.MaxEnzymeDim;
  StoreOptions.TotalZeroInitializing = p.TotalZeroInitializing;
  StoreOptions.PreallocateEnzymeStore = p.PreallocateEnzyme;
  RunOptions.ShowNumProblems = p.ShowNumProblems;
  RunOptions.DisableEnzymeOverrunWarnings = p.DisableOverrunWarnings;
  IgnoreWarningFlags.UnifiedComparison = p.UseUnifiedComparison;
  PathwayLinkSettings.mpwIndex = p.MpwIndex;
  PathwayLinkSettings.mpwLocal = p.MpwLocalDir;
  PathwayLinkSettings.mpwIntranet = p.MpwIntranet;
  PathwayLinkSettings.mpwFromServer = p.MpwFromAnl;
  PathwayLinkSettings.empIndex = p.EmpIndex;
  PathwayLinkSettings.empLocal = p.EmpLocalDir;
  PathwayLinkSettings.empIntranet = p.EmpIntranet;
  PathwayLinkSettings.empFromServer = p.EmpFromAnl;
}

void SetDefaultPreferences() {
  // A fresh record restores every member initialiser, so only the texts need setting below.
  Preferences = PreferencesRecord{};
  PreferencesRecord& p = Preferences;
  p.MpwIntranet = std::string(kIntranetHost) + "/MPW/diagrams";
  p.MpwFromAnl = std::string(kPublicMpwHost) + "/MPW/diagrams/brief/";
  p.KeggPathways = std::string(kKeggHost) + "/dbget-bin/get_pathway?org_name=mge&";
  p.KeggEnzymes = std::string(kKeggHost) + "/kegg-bin/ec2gene_www?mge+";
  p.EmpIntranet = std::string(kIntranetHost) + "/EMP";
  p.EmpFromAnl =
      std::string(kPublicEmpHost) +
      "/EMP/select_emp_simple.cgi?database=emp&enzyme_name=&enzyme_name_regexp=on&org_or_taxon=systematic&"
      "org_name=&org_regexp=on&tissue=&tissue_regexp=on&organelle=&organelle_regexp=on&ec_code=";
  p.DefaultFontName = "Courier New";
  p.FixedFontName = "Courier";
  DerivePreferences();
}

bool ReadPreferences() {
  bool complete = true;
  try {
    // A missing key gives an empty optional, and a failed read throws RegistryError; either makes
    // the result false. Entries assigned before a throw keep their new values, while later ones
    // keep their old ones.
    std::optional<RegistryReader> key = RegistryReader::Open(kPreferencesKey);
    if (!key) {
      complete = false;
    } else {
      for (const PreferenceEntry& e : kEntries) {
        if (e.integer)
          Preferences.*e.integer = key->ReadInteger(e.valueName);
        else
          Preferences.*e.text = Cut(key->ReadString(e.valueName));
      }
    }
  } catch (const RegistryError&) {
    complete = false;
  }
  // Runs after a failure as well, so partly read values are still derived.
  DerivePreferences();
  return complete;
}

bool WritePreferences(std::string* error) {
  std::optional<RegistryWriter> key = RegistryWriter::Open(kPreferencesKey, error);
  // Open fills error when the key cannot be opened.
  if (!key) return false;
  for (const PreferenceEntry& e : kEntries) {
    if (e.integer)
      key->WriteInteger(e.valueName, Preferences.*e.integer);
    else
      key->WriteString(e.valueName, Cut(Preferences.*e.text));
  }
  // A failure while closing also makes the result false.
  return key->Close(error);
}

void LoadPreferences() {
  // After an incomplete read, whatever values are in force are written back, so the key holds
  // every entry afterwards.
  if (ReadPreferences()) return;
  InfoBox("Default values will be used", "Error read settings");
  // No error pointer is passed, so the box shows only its fixed text.
  if (!WritePreferences()) InfoBox("Settings are not saved", "Error opening registry");
}
