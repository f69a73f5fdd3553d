#pragma once
// The main window: pages, menus, tool bar and panel built from the control table, the model file
// commands, the closing question and the model-data hooks. The
// settings themselves move through the headless form code (app/form), which this window drives.

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form/form_view.h"
#include "app/feature_context.h"
#include "app/form/run_session.h"

struct AppWindows;
class DesignerController;
class DiagramCommands;
class ElementsModelData;
class ExperimentalDataController;
class FindController;
class FitterController;
class ModelFileController;
class NetworkWindowsController;
class PointFileController;
class TextWindowController;
class QAbstractItemView;
class QMenu;
class QAbstractButton;
class QAction;
class QTimer;
class RunCommandsController;
class RunSession;
class QTabWidget;
class QtFormView;
class TfrmAbout;
class ToolsController;
class RegSettings;

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // elements: the model elements object the hooks delegate to (outlives the window). windows: the
  // program's windows, made as this window's children after it (the record outlives the window).
  TfrmMain(ElementsModelData& elements, const AppWindows& windows, QWidget* parent = nullptr);
  ~TfrmMain() override;

  FormView& Form();
  RunSession& Session() { return *session_; }
  RunCommandsController& RunCommands() { return *runCommands_; }
  QtFormView& View() { return *view_; }

  // The model-file commands.
  ModelFileController& ModelFile() { return *modelFile_; }
  void Exit1Click();
  void About1Click();
  void mPreferencesClick();
  // The About box the last About command made (null before it and after the box is gone).
  TfrmAbout* AboutWindow() const;

  // The feature controllers the tests and the program reach.
  DesignerController& Designer() { return *designer_; }
  FindController& Find() { return *find_; }
  NetworkWindowsController& NetworkWindows() { return *networkWindows_; }
  ExperimentalDataController& ExperimentalData() { return *experimentalData_; }
  FitterController& Fitter() { return *fitter_; }
  TextWindowController& TextWindows() { return *textWindows_; }
  ToolsController& Tools() { return *tools_; }
  PointFileController& PointFiles() { return *pointFiles_; }
  DiagramCommands& Diagrams() { return *diagramCommands_; }
  // Every name a command was bound to, in binding order.
  const std::vector<std::string>& BoundCommandNames() const { return boundNames_; }
  // What the feature controllers receive of this window.
  FeatureContext MakeFeatureContext();

  // The window's status line.
  void ShowStatus(const std::string& text);
  void SyncElementLists();
  void ModelToForm();
  // 0 when the controls were stored; 1 when a control could not be converted (after its message).
  int FormToModel();
  void DisableModelControls();
  void EnableModelControls();

  // The model named on the command line, opened at the first activation.
  void SetCommandLineModel(const std::string& path) { commandLineModel_ = path; }

  // While a computation runs, the commands that replace or free the model or start another
  // computation are disabled and refuse to act.
  void SetRunActive(bool active);
  bool RunActive() const { return session_->RunActive(); }

  // The run bracket and one pass of pending events, as the run session does them.
  void BeginRun() { session_->BeginRun(); }
  void EndRun() { session_->EndRun(); }
  void ProcessPendingMessages() { session_->processPendingMessages(); }
  // True from the start to the end of a solver command.
  bool CommandRunning() const { return session_->CommandRunning(); }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWindow();
  QAction* ActionFor(const char* name);
  void Bind(const char* name, void (TfrmMain::*handler)());
  // Connects the menu item or button of that name; throws std::logic_error when there is none.
  void BindCommand(const char* name, std::function<void()> handler);
  void FormActivate();
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  // After the close was accepted: every other window of the program closes and the program ends.
  void CloseProgramWindows();
  void ShowNotAvailable(const char* command);
  bool Guard(const char* text);
  bool Busy() const { return session_->Busy(); }
  void UpdateRunGuard();

  ElementsModelData& elements_;
  const AppWindows& windows_;
  QPointer<TfrmAbout> about_;
  QTabWidget* PageControl1 = nullptr;
  std::unique_ptr<QtFormView> view_;
  QHash<QString, QAction*> actions_;
  std::string commandLineModel_;
  bool firstActivation_ = true;
  bool closed_ = false;
  RunSession* session_ = nullptr;  // owned as a child of the window
  ModelFileController* modelFile_ = nullptr;
  RunCommandsController* runCommands_ = nullptr;  // owned as a child of the window
  QTimer* Timer1 = nullptr;
  QTimer* showGreyedPages_ = nullptr;  // a run's greyed pages are drawn when it fires
  // The controls of the pages greyed for a run, given back at its end: all but the fitter page's
  // evaluation-count button, which stops the running fit.
  std::vector<QPointer<QWidget>> greyedForRun_;
  void GreyPagesForRun(bool grey);
  // Draws the pages again after a run held their repaints back.
  void ShowPages();
  long long runStartTime_ = 0;
  std::vector<std::string> boundNames_;
  DesignerController* designer_ = nullptr;  // the controllers are children of the window
  ToolsController* tools_ = nullptr;
  NetworkWindowsController* networkWindows_ = nullptr;
  FindController* find_ = nullptr;
  ExperimentalDataController* experimentalData_ = nullptr;
  FitterController* fitter_ = nullptr;
  TextWindowController* textWindows_ = nullptr;
  PointFileController* pointFiles_ = nullptr;
  DiagramCommands* diagramCommands_ = nullptr;
};
