#pragma once
// The run in progress, without widgets: whether a solver run is active (Stop not yet pressed) and
// whether a command that must not be disturbed is running. The window greys the commands that would
// replace or free the model while either holds; feature controllers ask it before they act.

#include <QObject>

class RunSession : public QObject {
  Q_OBJECT

 public:
  explicit RunSession(QObject* parent = nullptr) : QObject(parent) {}

  // True while a solver run has not been stopped.
  bool RunActive() const { return runActive_; }
  // True from the start to the end of a command that computes.
  bool CommandRunning() const { return commandRunning_; }
  bool Busy() const { return runActive_ || commandRunning_; }

  void SetRunActive(bool active);
  void SetCommandRunning(bool running);
  // Stop was pressed: the run winds down on its own; the greyed commands stay so until it ends.
  void MarkStopped() { runActive_ = false; }

 signals:
  void runActiveChanged(bool active);
  // Busy() changed or was set again; the window updates the commands it greys.
  void busyChanged(bool busy);

 private:
  bool runActive_ = false;
  bool commandRunning_ = false;
};
