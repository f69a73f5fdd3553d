#pragma once
// The designer page and the Designer menu: the model texts generated from the reaction network, the
// flux model, the elementary modes, the text-window buttons of both model variants and the network
// clean-up tools. Each works on the open model's store and refreshes the window afterwards.

#include <QObject>

#include <functional>

#include "app/feature_context.h"

// What the designer's commands need of other features.
struct DesignerHooks {
  // The model text windows the page's buttons open, for the model variant set before the call.
  std::function<void()> openInitialValues;
  std::function<void()> openConservationEquations;
  std::function<void()> openRightHandSide;
  // The window's run timer, kept going while the elementary modes are computed.
  std::function<void(bool running)> runTimer;
  // The compounds and reactions report window, which the tools keep.
  std::function<void()> showReports;
};

class DesignerController : public QObject {
  Q_OBJECT

 public:
  DesignerController(FeatureContext context, DesignerHooks hooks, QObject* parent = nullptr);

  // The generators of the metabolic model: initial values (Button3), pools (Button1), the
  // right-hand sides (BitBtn31), and all three in that order.
  void CreateMetaboliteInitialValues();
  void CreateMetabolitePools();
  void CreateMetaboliteRHS();
  void CreateMetabolicModel();
  void CreateFluxModel();
  void RunElementaryModes();  // BitBtn56
  void ShowReport();          // BitBtn54a
  // The compound names made into variable names, each change written to the message log.
  void ConvertMetabolitesToVariables();

  // The text-window buttons: the metabolite model (variant 1) and the flux model (variant 5).
  void OpenMetaboliteInitialValues();
  void OpenMetabolitePools();
  void OpenMetaboliteRHS();
  void OpenFluxInitialValues();
  void OpenFluxPools();
  void OpenFluxRHS();

  // The network clean-up tools.
  void CompressMetabolitesById();
  void CompressAllByNames();
  void MergeAmbiguousReactions();   // "Analyser", after a warning
  void RemoveDuplicateReactions();  // "Janitor"
  void SecureNetworkCompounds();
  void UnsecureNetworkCompounds();
  void DeleteReactionsWithoutOrfs();
  void ReversePathway();
  // "Show Metabolic Structure Matrix" changed: the network grid shows or hides the matrix.
  void ShowStructureMatrixChanged();

 private:
  // One generator of the metabolic model: DesignerAction 3 initial values, 1 pools, 0 RHS.
  void RunMetaboliteDesigner(int action);
  void RunNetworkTool(int (*tool)(), int (*then)() = nullptr);

  FeatureContext context_;
  DesignerHooks hooks_;
};
