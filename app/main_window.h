#pragma once
// The main window: pages, menus, tool bar and panel built from the control table, the model file
// commands, the closing question and the model-data hooks. The
// settings themselves move through the headless form code (app/form), which this window drives.

#include <QMainWindow>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/form/form_view.h"
#include "app/feature_context.h"
#include "app/form/run_session.h"
#include "core/store/model_data_hooks.h"

class ElementsModelData;
class FindDialog;
class QAbstractItemView;
class QMenu;
class QAbstractButton;
class QAction;
class QTimer;
class RunCommandsController;
class RunSession;
class QTabWidget;
class QtFormView;
class TfrmElementsInfo;
class RegSettings;

class TfrmMain : public QMainWindow, public ModelDataHooks {
  Q_OBJECT

 public:
  // elements: the model elements object the hooks delegate to (outlives the window).
  explicit TfrmMain(ElementsModelData& elements, QWidget* parent = nullptr);
  ~TfrmMain() override;

  FormView& Form();
  RunSession& Session() { return *session_; }
  RunCommandsController& RunCommands() { return *runCommands_; }
  QtFormView& View() { return *view_; }

  // The model-file commands.
  void New1Click();
  void Open1Click();
  bool Save1Click();
  void SaveAs1Click();
  void NewfromACSCII1Click();
  void Button4Click();  // "Create Models Options"
  void Newfrom1Click();
  void ExportSBML1Click();
  void AddRHSandIVfromanotherVMR1Click();
  void Exit1Click();
  void About1Click();
  void mPreferencesClick();

  // The model text windows and the message window (app/text_window_commands.cpp).
  void RightHandSide1Click();
  void InitialValues1Click();
  void ConservationEquations1Click();
  void Comments1Click();
  void Message1Click();
  void Button14Click();
  // Writes the experimental data file; false after the message when it cannot be written.
  bool WriteExperimentalData();

  // The Tools menu's network, enzyme database and thesaurus commands (app/tool_commands.cpp).
  void LaunchCompoundClient1Click();
  void GraphAnalyzer1Click();
  void LoadEnzymesClick();
  void CompoundsReactionsReportClick();
  void QuickLoadEnzymeDB1Click();
  void ThesaurusReportProcessing1Click();
  void ResetMTXMLstatus1Click();
  void ResetEnzymeDBstatus1Click();
  void ResetEnzymeDBStatus();

  // The designer page and the Designer menu (app/designer_commands.cpp).
  void CreateMetaboliteInitialClick();
  void CreateMetabolitePoolsClick();
  void CreateMetaboliteRHSClick();
  void CreateMetabolicModelClick();
  void CreateFluxModelClick();
  void BitBtn56Click();  // "Elementary modes"
  void ConvertMetabolitesVariablesClick();
  void BitBtn37Click();
  void BitBtn24Click();
  void BitBtn39Click();
  void Button7Click();
  void Button8Click();
  void Button6Click();
  void CompressKRXIndexClick();
  void CompressNamesClick();
  void BitBtn57Click();
  void BitBtn29Click();
  void SecureCompounds1Click();
  void UnsecureCompounds1Click();
  void BitBtnDeleteClick();
  void BitBtn6Click();
  // "Show Metabolic Structure Matrix" changed: the network grid shows or hides the matrix.
  void CheckBox47Click();

  // The page "Experimental Data" and the grids' pop-up menu (app/experimental_page.cpp).
  void BitBtn1Click();
  void BitBtn12Click();
  void BitBtn15Click();
  void Button10Click();
  void N2Click();
  void N8Click();
  void N9Click();
  void N10Click();
  // The grid the pop-up menu acts on by the active page (null on the other pages).
  QAbstractItemView* PopupGrid() const;
  void CopyGridSelection(QAbstractItemView* grid);
  void ClearGridSelection(QAbstractItemView* grid);
  void CutGridSelection(QAbstractItemView* grid);
  void PasteIntoGrid(QAbstractItemView* grid);
  // Selects the experiments that hold points (the grid's corner cell).
  void SelectExperimentBlock();
  // Gives a grid of "Edit and View" the window's pop-up menu.
  void AttachGridPopupMenu(QAbstractItemView* grid);

  // The find commands and the variables table (app/find_window_commands.cpp).
  void FindVariableClick();
  void FindVariable();
  void FindInNetworkClick();
  void Find_in_Networks();
  void SpeedButton8Click();
  void BitBtn51Click();
  void FillVariablesTable();
  FindDialog* FindDialogFor(int number) const { return number == 1 ? FindDialog1 : FindDialog2; }

  // A mouse release on the network grid of "Edit and View": a compound header opens the compound
  // dialog, a reaction header the reaction dialog (app/network_window_commands.cpp).
  void StringGrid2MouseUp(int column, int row);

  // The Tools menu's browser and remembered-answer reset (app/tools_menu_commands.cpp).
  void InternetBrowser1Click();
  void ResetIgnoreOverrunWarningsFlags1Click();

  // The fitter and options pages' commands and the flux-balance window (app/fit_commands.cpp).
  void BitBtn18Click();
  void BitBtn25Click();
  void BitBtn32Click();
  void BitBtn13Click();
  void LPforFBA1Click();
  void Button12Click();
  void ShowCheckFailedMessage();

  // The surface, animation and view-resolution commands (app/point_file_commands.cpp).
  void RunPlot3D(int mode);
  void Button16Click();
  void Button19Click();
  void Button17Click();
  void Button18Click();
  void Button15Click();
  void ComboBox7Change();

  bool PrepareNewModel();
  // Closes the text windows of the open model before another replaces it, each asking to keep its
  // changes; false when the user cancelled one.
  bool CloseModelTextWindows();
  // The window's status line.
  void ShowStatus(const std::string& text);
  void LoadModelAndFill();
  void SyncElementLists();
  void RemoveTemporaryFiles();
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

  // ModelDataHooks: delegated to the model elements.
  void createModelData() override;
  void freeModelData() override;
  bool saveModelDataBlock(FILE* file) override;
  bool loadModelDataBlock(FILE* file) override;
  bool writeElementSections(FILE* file) override;
  bool readElementSections(FILE* file) override;

  void SetElementsWindow(TfrmElementsInfo* window) { elementsWindow_ = window; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWindow();
  void BindTextWindowCommands();
  void BindDesignerCommands();
  void BindToolCommands();
  void BindExperimentalCommands();
  void BindFindCommands();
  void BindMoreToolCommands();
  void BindNetworkWindowCommands();
  // The network windows of the Tools tab and the Tools menu (app/network_window_commands.cpp).
  void BitBtn26Click();
  void FindPathwayClick();
  void Button2Click();
  void BitBtn28Click();
  void BitBtn2Click();
  void Reset1Click();
  void BindFitCommands();
  // The parameter window on the fit parameters (mode 1) or the initial-value list (mode 2).
  void OpenParameterWindow(int mode);
  // One generator of the metabolic model: DesignerAction 3 initial values, 1 pools, 0 RHS.
  void RunMetaboliteDesigner(int action);
  void RunNetworkTool(int (*tool)(), int (*then)() = nullptr);
  void CloseTextWindows();
  QAction* ActionFor(const char* name);
  void Bind(const char* name, void (TfrmMain::*handler)());
  // Connects the menu item or button of that name; throws std::logic_error when there is none.
  void BindCommand(const char* name, std::function<void()> handler);
  // What the feature controllers receive of this window.
  FeatureContext MakeFeatureContext();
  void FormActivate();
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  // "Would you like to save your work?" before a model is replaced; false on Cancel or a failed save.
  bool AskSaveBeforeReplacing(bool taskModal);
  void ShowNotAvailable(const char* command);
  bool Guard(const char* text);
  bool Busy() const { return session_->Busy(); }
  void UpdateRunGuard();
  void ConnectPointFileCommands();

  ElementsModelData& elements_;
  TfrmElementsInfo* elementsWindow_ = nullptr;
  QTabWidget* PageControl1 = nullptr;
  std::unique_ptr<QtFormView> view_;
  QHash<QString, QAction*> actions_;
  std::string commandLineModel_;
  bool firstActivation_ = true;
  bool closed_ = false;
  RunSession* session_ = nullptr;  // owned as a child of the window
  RunCommandsController* runCommands_ = nullptr;  // owned as a child of the window
  QTimer* Timer1 = nullptr;
  long long runStartTime_ = 0;
  std::string openFolder_;            // the Open dialog's folder, empty until the first use
  FindDialog* FindDialog1 = nullptr;  // Find in Network
  FindDialog* FindDialog2 = nullptr;  // Find Variable
  QMenu* PopupMenu1 = nullptr;
};

// The one main window of the program (null before it is made and after it is gone).
extern TfrmMain* frmMain;
