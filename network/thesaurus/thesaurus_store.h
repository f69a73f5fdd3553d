#pragma once
// The local metabolite thesaurus: "thes.xml" read into memory, with lookups by client identifier
// number and by name. One store for the program; the local thesaurus window loads it, "Reset MT
// XML status" and "Reload" drop it.
//
// The file is read as bytes with a streaming XML reader that resolves no external entity and opens
// nothing else. Only three elements count wherever they stand: `comp` (attribute `id`, "PLQM" and
// a number) begins a compound, `nam` (optional `type="alias"`) and `err` hold its names.

#include <map>
#include <string>
#include <vector>

struct MTIdNode {
  int Number = 0;
  int MainName = -1;  // index in MTStoreData::names, -1 while the compound has no main name
};

struct MTNameNode {
  std::string Name;  // the name's bytes as in the file
  int Number = 0;    // the compound it belongs to (0 before the first compound)
  std::string Key;   // the name normalised for CompareNormalizedNames, lower case
};

struct MTStoreData {
  std::vector<MTIdNode> compounds;  // file order
  std::vector<MTNameNode> names;    // file order
  int CompoundCount = 0;
  int NameCount = 0;
  int MaxId = 0;
  // Number -> index in compounds (the last one in file order). A map, so the index costs what the
  // file holds, not what its largest number says.
  std::map<int, int> sMTids;
};

extern MTStoreData MTStore;
extern bool MTLoaded;

// Why the last parse stopped: 0 none, 1 user interruption, -1 memory, -2 corrupted id.
extern int MTStopReason;

// The file the loader reads: "thes.xml" of the work folder, else of the program folder. Tests may
// name another file.
std::string MTFilePath();
void SetMTFilePath(const std::string& path);  // empty: back to the default lookup

// Loads the store unless it is loaded; a parse that stopped early leaves what was read loaded.
void MTLoad();
// 0 when the whole file was read, 1 otherwise.
int MTParseXML();
bool MTBuildIdIndex();
void MTFree();
void MTResetStatus();
// The main name of a number, or nullptr.
const char* MTNameOfId(int number);
// The number of the first name (file order) equal to text under CompareNormalizedNames; 0 when none.
int MTIdOfName(const char* text);

// ---- What the loader reports through the local thesaurus window -----------------------------------
// Until a window installs itself, nothing is shown, events are not run and the running flag is a
// plain flag (so the headless code and the tests load the same way).
class ThesaurusLoadObserver {
 public:
  virtual ~ThesaurusLoadObserver() = default;
  virtual void showProgress(const std::string& text) = 0;  // MTShowProgress
  virtual void runningChanged(bool running) = 0;           // STOP follows the running flag
  virtual void processPendingMessages() = 0;
};
void SetThesaurusLoadObserver(ThesaurusLoadObserver* observer);  // not owned; nullptr: none

void MTSetRunning(int on);
// Puts the thesaurus back to the program's start: not loaded, no stop reason, not running, the
// default file lookup. The load observer is the window's and stays.
void ResetThesaurusState();
int MTIsRunning();
void MTShowProgress(const char* text);
