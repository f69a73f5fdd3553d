#pragma once
// The commands that open the model text windows (right-hand sides, initial values, conservation
// equations, comments, fit conditions) and the message window, the experimental data writer the
// fit conditions and the experimental data page share, and the closing of all those windows when
// the model is replaced or the program ends.

#include <QObject>

#include <functional>

#include "app/feature_context.h"

// What the text-window commands need of other features.
struct TextWindowHooks {
  // The run's event pass, so a window closed by a command is gone before its successor opens.
  std::function<void()> processPendingMessages;
};

class TextWindowController : public QObject {
  Q_OBJECT

 public:
  TextWindowController(FeatureContext context, TextWindowHooks hooks, QObject* parent = nullptr);
  ~TextWindowController() override;

  // Each opens its window afresh from the text stored in the model.
  void OpenRightHandSide();          // RightHandSide1, BitBtn10
  void OpenInitialValues();          // InitialValues1, BitBtn11
  void OpenConservationEquations();  // ConservationEquations1, BitBtn14
  void OpenComments();               // Comments1, BitBtn27
  void OpenMessages();               // BitBtn129
  void OpenFitConditions();          // Button14
  // Writes the experimental data file; false after the message when it cannot be written.
  bool WriteExperimentalData();
  // Closes the text windows of the open model before another replaces it, each asking to keep its
  // changes; false when the user cancelled one.
  bool CloseModelTextWindows();
  // Closes every text window without storing anything (the program ends).
  void CloseTextWindows();

 private:
  FeatureContext context_;
  TextWindowHooks hooks_;
};
