#pragma once
// The velmora program between the application object and its event loop: the single-instance
// guard, the folders, the engine's and the model elements' services, and the application's
// windows in their order. main() runs Start, the event loop, then Finish; tests do the same.

#include <memory>
#include <string>
#include <vector>

#include "app/app_windows.h"

class ElementsModelData;
class SingleInstanceGuard;
class TfrmMain;

class VelmoraProgram {
 public:
  VelmoraProgram();
  ~VelmoraProgram();

  // False when the program must end at once (another instance runs, after its message; or the
  // private temporary folder cannot be made). arguments: the command line without the program.
  bool Start(const std::vector<std::string>& arguments);
  // After the event loop: releases what Start installed.
  void Finish();

  TfrmMain* MainWindow() const { return main_.get(); }
  // The windows Start made besides the main window.
  const AppWindows& Windows() const { return windows_; }
  // The object names of the windows Start made, in the order it made them.
  const std::vector<std::string>& CreatedWindows() const { return created_; }

 private:
  std::unique_ptr<SingleInstanceGuard> guard_;
  ElementsModelData* elements_ = nullptr;  // owned by the installed engine services
  AppWindows windows_;  // children of the main window, which reads them through this record
  std::unique_ptr<TfrmMain> main_;
  std::vector<std::string> created_;
};

// Installs the engine's and the model elements' services for the window program.
ElementsModelData* InstallVelmoraServices();
