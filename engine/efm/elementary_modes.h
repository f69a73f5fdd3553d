#pragma once
// Elementary flux modes of the open model's reaction network, in exact integer arithmetic: kernel,
// enzyme subsets, reduced system, convex basis and the modes with their overall reactions. The
// report goes to "example.out" (in the current folder) and, section by section, to the message log.

#include <string>
#include <vector>

#include "engine/efm/efm_tableau.h"

struct ElementaryModesSettings {
  std::string reportFile = "example.out";  // a relative name is taken in the current folder
  // Asked as the basis and mode steps go; true ends the analysis as stopped.
  TableauStop stopped;
};

// The network as the analysis reads it: reactions and metabolites in model order, names held to 99
// characters, and the stoichiometric matrix as metabolites x reactions.
struct StoichiometricNetwork {
  struct Reaction {
    std::string name;
    int irreversible = 1;
  };
  struct Metabolite {
    std::string name;
    int external = 0;
  };
  std::vector<Reaction> reactions;
  std::vector<Metabolite> metabolites;
  IntTable matrix;
};

// Reads the open model's network: the editor's counts (or the model's own when the editor has not
// run), irreversible when the reverse reaction ID is 0 or less, external when the compound's rate
// class is exactly 0.
StoichiometricNetwork ReadStoichiometricNetwork();

inline constexpr int kElementaryModesDone = 0;
inline constexpr int kElementaryModesOutOfRange = 1;
inline constexpr int kElementaryModesStopped = 2;

struct ElementaryModesResult {
  int code = kElementaryModesDone;
  bool reportWritten = false;  // false when the report file could not be made (the log still has it)
  IntTable kernel;             // over the reactions
  IntTable subsets;            // over the reactions
  IntTable reduced;            // metabolites touched x subsets
  IntTable basis;              // over the reactions
  IntTable modes;              // over the reactions
};

// The whole analysis of a network with its report; the tables computed before a failure are kept.
ElementaryModesResult AnalyseElementaryModes(const StoichiometricNetwork& network,
                                             ElementaryModesSettings settings);

// The analysis of the open model's network: 0, 1 when a tableau step went out of range, 2 when
// stopped.
int elementary_modes(ElementaryModesSettings settings = {});

// Forgets the last analysis, as before the first one.
void ResetElementaryModesState();

// Installs the analysis in the solver registry (Failed when out of range or without its report file,
// Stopped when its control's Stop came while it ran; pending events run as it goes).
void RegisterElementaryModesSolver();
