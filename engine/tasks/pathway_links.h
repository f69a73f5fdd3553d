#pragma once
// Web addresses of a reaction imported from the outside pathway database: the pathway-diagram page
// and the database's pathway page. Callers put the identifier into the shared block, call
// MakeMPWLink and read the two addresses back, as the reports and the reaction dialog do.

#include <string>

constexpr int kLinkTextSize = 260;

struct PathwayLinkBlock {
  char diagramAddress[kLinkTextSize] = {};      // written by MakeMPWLink
  char enzymeAddress[kLinkTextSize] = {};       // written by MakeEMPLink
  char identifier[kLinkTextSize] = {};          // written by the caller
  char pathwayPageAddress[kLinkTextSize] = {};  // written by MakeMPWLink
};
extern PathwayLinkBlock PathwayLinks;

// The preferences behind the addresses (the main window loads them from its settings).
struct PathwayLinkPreferences {
  int mpwIndex = 1;  // 0 and 2 local folder, 1 intranet, 3 internet server
  std::string mpwLocal;
  std::string mpwIntranet;
  std::string mpwFromServer;
  int empIndex = 3;
  std::string empLocal;
  std::string empIntranet;
  std::string empFromServer;
  // Scheme and host of the pathway database's public server.
  std::string pathwayDatabaseHost = "http://pathway-database.invalid";
};
extern PathwayLinkPreferences PathwayLinkSettings;

int MakeMPWLink();
int MakeEMPLink();

// The key MakeMPWLink uses: the identifier after the last "\" and "/", and after "from ".
std::string PathwayKey(const std::string& identifier);
