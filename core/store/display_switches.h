#pragma once
// The display switches (message log, output file, plot, transfer of the last point) as a run sees
// them. The model file saves RunFlags' switches; a run may switch them for a while without
// touching those (quiet mode clears them for a fit's inner runs) and put them back at the end. The
// engine's run control owns one for each owner and binds it while the owner's runs go; the message
// log reads the bound one.

#include "core/store/model_settings.h"

class DisplaySwitches {
 public:
  int logging() const { return own_ ? values_.logging : RunFlags.Logging; }
  int fileOutput() const { return own_ ? values_.fileOutput : RunFlags.FileOutput; }
  int plotting() const { return own_ ? values_.plotting : RunFlags.Plotting; }
  int transferLastPoint() const { return own_ ? values_.transferLastPoint : RunFlags.TransferLastPoint; }
  // The window's short-report box; a run never switches it.
  int zeroesReport() const { return RunFlags.ZeroesReport; }

  // A change goes to the run's own switches while it has them; outside such a scope it is the
  // stored switch's (a run that gives up the transfer after a full text clears the page's box).
  void setLogging(int on) { (own_ ? values_.logging : RunFlags.Logging) = on; }
  void setFileOutput(int on) { (own_ ? values_.fileOutput : RunFlags.FileOutput) = on; }
  void setPlotting(int on) { (own_ ? values_.plotting : RunFlags.Plotting) = on; }
  void setTransferLastPoint(int on) { (own_ ? values_.transferLastPoint : RunFlags.TransferLastPoint) = on; }

  // A scope in which the run has switches of its own, starting as those it sees now; the end of
  // the scope (or restore(), which then does nothing more) gives back what it saw before.
  class OwnScope;

 private:
  struct Values {
    int logging = 0;
    int fileOutput = 0;
    int plotting = 0;
    int transferLastPoint = 0;
  };
  bool own_ = false;
  Values values_;
};

class DisplaySwitches::OwnScope {
 public:
  explicit OwnScope(DisplaySwitches& switches);
  ~OwnScope() { restore(); }
  OwnScope(const OwnScope&) = delete;
  OwnScope& operator=(const OwnScope&) = delete;
  void restore();

 private:
  DisplaySwitches* switches_;
  bool own_;
  Values values_;
  bool restored_ = false;
};

// Binds the switches the message log reads (nullptr: the stored ones).
void BindDisplaySwitches(const DisplaySwitches* switches);
const DisplaySwitches& BoundDisplaySwitches();
