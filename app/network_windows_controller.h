#pragma once
// The commands that open the network editing windows: model options, compound exchange, pathway
// finder, the network charts, and the reaction and compound dialogs reached from the network grid's
// headers. The windows and their work belong to network/; these only guard and start them.

#include <QObject>
#include <QPointer>

#include "app/feature_context.h"

class TfrmMOptions;
class TfrmNetworkChart;

class NetworkWindowsController : public QObject {
  Q_OBJECT

 public:
  explicit NetworkWindowsController(FeatureContext context, QObject* parent = nullptr);
  ~NetworkWindowsController() override;

  void ShowModelOptions();      // Button4 "Create Models Options"
  void ShowCompoundExchange();  // BitBtn26 "Change Metabolites Index"
  void ShowFindPathway();
  void ShowReactionLayout();
  void ShowCompoundLayout();
  void ShowPathwayLayout();
  // "Reset Velmora Chart Window": a fresh compound chart of the network, kept but not shown.
  void ResetChartWindow();
  // A mouse release on the network grid of "Edit and View": a compound header opens the compound
  // dialog, a reaction header the reaction dialog.
  void NetworkGridReleased(int column, int row);

 private:
  FeatureContext context_;
  QPointer<TfrmMOptions> modelOptions_;    // the one window, made on first use
  QPointer<TfrmNetworkChart> resetChart_;  // the chart "Reset Velmora Chart Window" made last
};
