#include "network/network_state.h"

#include "network/designer_work.h"
#include "network/enzyme_db.h"
#include "network/graph_analysis.h"
#include "network/network_edit.h"
#include "network/rate_law_catalogue.h"
#include "network/reports.h"

void ResetNetworkState() {
  DesignerRandomSeed = -1;
  CurrentMechanism = 0;
  GraphOptions = GraphAnalysisOptions{};
  CofactorList.clear();
  GraphProcessing = GraphAnalysisDone = 0;
  ReactionSwapPair = CompoundSwapPair = IndexPair{};
  CompressFromCompound = CompressFromReaction = 0;
  NetworkToolOptions = NetworkToolPreferences{};
  ReportOptions = CompoundReactionReportOptions{};
  ReportRunning = 0;
  // The database's block lives in the enzyme store: the model store's reset gives back a preallocated
  // one, this the one the load made for itself.
  EnzymeDBReset();
  // A file the user chose for one load; the next process reads the program folder's.
  EnzymeDBFilePathOverride.clear();
  QuickEnzymeListLoaded = 0;
  EnzymeDBQuickFree();
  CloseEnzymeDBFile();
}
