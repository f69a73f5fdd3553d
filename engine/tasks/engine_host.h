#pragma once
// The engine reaches the main window only through this host: the plot of each computed point (which
// also lets pending window events run, so Stop is seen), event processing between fit evaluations,
// and the few displays the solvers write. Message boxes go through the dialog service instead.
// The GUI host is the window's run session; the headless host below serves tests and vlmrun.

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "engine/tasks/run_control.h"

class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // Shows the point just computed and lets pending events run. `values` holds entries 0..n (entry 0
  // the independent variable) or is null when the caller has no vector at hand; the point itself is
  // also in the model variables.
  virtual void plotCurrentPoint(const double* values, int n) = 0;
  // Lets pending events run once (between objective evaluations of the fitters).
  virtual void processPendingMessages() = 0;
  // The lower panel's value display (the genetic algorithm writes F[0] there).
  virtual void showValue(const std::string& caption) = 0;
  // The fitter page's evaluation counter.
  virtual void showEvaluationCount(int count) = 0;
  // The experimental-data grid's "true"/"false" cell of experiment e (1-based).
  virtual void showExperimentCheck(int experiment, bool passed) = 0;
  // The fitter page's "Number of Active Parameters".
  virtual void showActiveParameterCount(int count) = 0;
};

// The host in force; a headless host that records nothing until one is installed.
EngineHost& Host();
// Installs a host (not owned); nullptr restores the default.
void SetEngineHost(EngineHost* host);

// Records what the engine shows and can raise Stop, as the user would, at a chosen point.
class HeadlessHost : public EngineHost {
 public:
  HeadlessHost() = default;
  // A host whose Stop presses the given control.
  explicit HeadlessHost(RunControl& stopControl) : control(&stopControl) {}

  struct Point {
    std::vector<double> values;  // entries 0..n as handed over (empty when none were)
  };
  std::vector<Point> points;
  int pendingMessageCalls = 0;
  std::vector<std::string> valueCaptions;
  std::vector<int> evaluationCounts;
  std::vector<std::pair<int, bool>> experimentChecks;
  std::vector<int> activeParameterCounts;

  // When > 0, the host presses Stop while plotting that point (1-based count of plotted points).
  int stopAtPoint = 0;
  // When > 0, the host presses Stop at that call of processPendingMessages.
  int stopAtPendingCall = 0;
  // The control whose Stop the host presses; the run's active control when none is set.
  RunControl* control = nullptr;
  // When set, a non-zero value (set by a signal handler) presses Stop at the next point or event
  // processing.
  const volatile std::sig_atomic_t* stopSignal = nullptr;
  // Keeps only the count and the last point, so long runs cost O(1) memory per point.
  bool keepOnlyLastPoint = false;
  int pointCount = 0;
  // Called for every plotted point after it was recorded (tests may inspect the model there).
  std::function<void(int pointNumber)> onPoint;

  void plotCurrentPoint(const double* values, int n) override;
  void processPendingMessages() override;
  void showValue(const std::string& caption) override { valueCaptions.push_back(caption); }
  void showEvaluationCount(int count) override { evaluationCounts.push_back(count); }
  void showExperimentCheck(int experiment, bool passed) override {
    experimentChecks.emplace_back(experiment, passed);
  }
  void showActiveParameterCount(int count) override { activeParameterCounts.push_back(count); }

 private:
  void pressStop();
};

// Installs a host for the lifetime of the object and restores the previous one after.
class ScopedEngineHost {
 public:
  explicit ScopedEngineHost(EngineHost* host);
  ~ScopedEngineHost();
  ScopedEngineHost(const ScopedEngineHost&) = delete;
  ScopedEngineHost& operator=(const ScopedEngineHost&) = delete;

 private:
  EngineHost* previous_;
};
