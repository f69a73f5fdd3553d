#include "network/graph_headless.h"

#include "core/store/model_file.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "network/graph_analysis.h"
#include "network/network_messages.h"
#include "platform/dialogs.h"
#include "platform/folders.h"

// Runs the graph analysis without the window. It resets the shared GraphOptions, builds the file
// names from the model path, loads the cofactor list and calls AnalyzeGraph with GraphProcessing
// set for the run. An unreadable default cofactor file is only reported, but a named one ends the
// run with 0.
int RunGraphAnalysis(const GraphRequest& request, std::string& error) {
  GraphOptions = GraphAnalysisOptions{};
  GraphOptions.Inversed = request.inversed;
  GraphFileNames(ModelFilePath, request.inversed, GetCurrentDriveDir() + "/", GraphOptions);
  const std::string cofactors =
      request.cofactorFile.empty() ? ResolveDataFile("cofactors.in") : request.cofactorFile;
  if (!ReadCofactorFile(cofactors, CofactorList)) {
    ErrorBox(kCofactorsFileText);
    LogPrintf("Unable Open Cofactors Input File: %s\n", cofactors.c_str());
    if (!request.cofactorFile.empty()) {
      error = "cannot read " + request.cofactorFile;
      return 0;
    }
  }
  ClearMessageLog();
  GraphProcessing = 1;
  const int result = AnalyzeGraph();
  GraphProcessing = 0;
  // Emptied so the next run starts with no cofactors.
  CofactorList.clear();
  if (!result) error = "the graph analysis failed";
  return result;
}
