#pragma once
// The fitter and options pages' smaller commands: the parameter window in its two modes, the
// optimisation options, "Evaluate", the model elements window and the flux-balance window of the
// Tools menu.

#include <QObject>
#include <QPointer>

#include <functional>

#include "app/feature_context.h"

class TfrmPFilter;

// What the fitter's commands need of other features.
struct FitterHooks {
  // The "no model" message; false when no model is open.
  std::function<bool(const char* text)> guard;
  // The window's bracket around a command that computes, and its event pass inside one.
  std::function<void()> beginRun;
  std::function<void()> endRun;
  std::function<void()> processPendingMessages;
  // The fitter page's "Number of Active Parameters", after the parameter window's OK.
  std::function<void(int count)> showActiveParameterCount;
};

class FitterController : public QObject {
  Q_OBJECT

 public:
  FitterController(FeatureContext context, FitterHooks hooks, QObject* parent = nullptr);

  // The parameter window on the fit parameters (BitBtn18) or the initial-value list (BitBtn25).
  void EditFitParameters();
  void EditInitialValueFitList();
  void ShowOptimizationOptions();  // BitBtn32
  // "Evaluate" (BitBtn13): the value of the named variable with the chosen experiment's values.
  void EvaluateVariable();
  void ShowFluxBalanceWindow();  // "LP for FBA"
  void ShowElementsWindow();     // Button12
  void ShowCheckFailedMessage();
  // The parameter window while its command shows it (null otherwise).
  TfrmPFilter* ParameterWindow() const;

 private:
  // The parameter window on the fit parameters (mode 1) or the initial-value list (mode 2).
  void OpenParameterWindow(int mode);

  FeatureContext context_;
  FitterHooks hooks_;
  QPointer<TfrmPFilter> parameterWindow_;
};
