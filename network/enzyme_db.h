#pragma once
// The enzyme database: the full import of the enzyme flat file "enzyme.db" into EnzymeDB (held in
// the model store's EnzymeStore block, with the enzyme-by-compound stoichiometry in EnzymeMatrix),
// and the quick list of EC numbers, names and systematic names read from the same file.
//
// The file is read as bytes: a byte above 127 belongs to the name it is in (UTF-8 and Latin-1 names
// import whole). Every count is bounded by MaxEnzymeDim and the tables' capacity.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/store/model_store.h"

// Slots of the per-enzyme lists (pathways, genes, motifs, structures, organism codes): 1..31 used.
inline constexpr int kEnzymeListSlots = 32;
inline constexpr int kEnzymeListMax = kEnzymeListSlots - 1;

struct EnzymeEntry {
  Name ENTRY;  // EC number
  Name NAME1;  // names, joined by " ; "
  Name CLASS;
  Name SYSNAME;  // from column 12: starts with a blank
  Name REACTION;
  Name COFACTOR;
  Name COMMENT;
  Name DESEASE;
  Name PATHWAY[kEnzymeListSlots];
  Name GENES[kEnzymeListSlots];
  Name MOTIF[kEnzymeListSlots];
  Name STRUCTURES[kEnzymeListSlots];
  Name orgname[kEnzymeListSlots];  // organism codes: the first three characters of gene lines
  int OrganismCount;
};

struct ENZYME {
  EnzymeEntry Enzyme[kTableSize];  // 1..EnzymeCount
  Name CompoundName[kTableSize];   // 1..CompoundCount
  int EnzymeCount;
  int CompoundCount;
  int CompressedEnzymes;  // counts at the compressor's last run
  int CompressedCompounds;
};

// The database in the model store's EnzymeStore, or nullptr when it is not allocated.
ENZYME* EnzymeDB();
// Makes AllocateEnzymeStore create blocks of the ENZYME layout (idempotent; EnzymeDBLoad does it).
void InstallEnzymeStoreLayout();
// The largest count of enzymes and of compounds: MaxEnzymeDim within the matrix and the tables.
int EnzymeDimension();
// The stoichiometry of enzyme e and compound c (0 outside the matrix).
int EnzymeCoefficient(int e, int c);

extern int EnzymeDBLoaded;
extern int QuickEnzymeListLoaded;
// The flat file open during one read (closed by CloseEnzymeDBFile).
extern FILE* EnzymeDBFile;
// The file read; empty: "enzyme.db" looked up in the work folder, then the program folder.
extern std::string EnzymeDBFilePathOverride;
std::string EnzymeDBFilePath();

// What the import shows and polls in the main window: the EC number of each record as progress
// text, and the run-active flag that Stop clears (the import stops when it reads false). Pending
// events run through the engine host once per record.
struct EnzymeImportHooks {
  std::function<void(const std::string&)> showProgressText;
  std::function<bool()> runActive;
};
void SetEnzymeImportHooks(const EnzymeImportHooks& hooks);

// Once while EnzymeDBLoaded is clear: allocates the store and imports; sets EnzymeDBLoaded.
void EnzymeDBLoad();
// The full import; returns 1.
int ImportEnzymeDB();
// True when the file could be opened for reading.
bool OpenEnzymeFile();
// Frees the database (when loaded) and clears EnzymeDBLoaded.
void EnzymeDBReset();

// ---- Quick list -----------------------------------------------------------------------------------
struct QuickEnzyme {
  std::string EC;
  std::string Name;
  std::string SysName;
};
extern std::vector<QuickEnzyme> QENZYME;

void EnzymeDBQuickLoad();
void EnzymeDBQuickReset();
int EnzymeDBQuickParse();
void EnzymeDBQuickReport();
void EnzymeDBQuickFree();
// The first entry whose EC equals text ignoring case (the list is loaded first when it is not).
const QuickEnzyme* FindQuickEnzyme(const char* text);
// Its Name, or nullptr.
const char* QuickEnzymeName(const char* text);
