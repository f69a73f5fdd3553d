#pragma once
// The quick enzyme list: EC number, name and systematic name of every entry of the enzyme database
// file "enzyme.db" (program folder), read on first use. It puts enzyme names beside reaction names
// in the graph and reaction reports.

#include <cstdio>
#include <string>

struct QuickEnzyme {
  std::string EC;       // the ENTRY line from column 16, at most 259 characters
  std::string Name;     // NAME lines joined by " ; " (grows as needed)
  std::string SysName;  // SYSNAME lines joined by " ; "
  bool hasName = false;
  bool hasSysName = false;
  QuickEnzyme* next = nullptr;
};

extern QuickEnzyme* QENZYME;  // head of the list, in file order
extern int QuickEnzymeCount;
extern int QuickEnzymeListLoaded;

// Reads the list once (while QuickEnzymeListLoaded is clear) from ProgramPath("enzyme.db").
void EnzymeDBQuickLoad();
// Empties the list.
void EnzymeDBQuickReset();
// Reads the list from an open file (appending to it): 1, or -1 after an allocation failure.
int EnzymeDBQuickParse(FILE* file);
// Frees every node; the caller clears QuickEnzymeListLoaded.
void EnzymeDBQuickFree();
// Logs the list into the message log.
void EnzymeDBQuickReport();
// The first node whose EC equals text (ASCII case ignored), loading the list first; nullptr if none.
QuickEnzyme* FindQuickEnzyme(const char* text);
// That node's name, or nullptr.
const char* QuickEnzymeName(const char* text);
// "[EnzymeDB]: name" for the entry whose EC equals the reaction name, "[]" when there is none, ""
// when not enabled. The text stays valid until the next call.
const char* EnzymeNameText(int enabled, const char* reactionName);
