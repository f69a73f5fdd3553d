/*
 * Builds the program's main window from the table of controls, wires its menu items and buttons to
 * feature controllers, and manages the window during a run and at closing. The constructor builds
 * the widgets first. It then creates the controllers, each with a FeatureContext and hooks that
 * call back into this window or into other controllers through its member pointers. RunSession
 * signals grey the pages, start and stop Timer1 and enable or disable the run-guarded commands.
 * Closing runs through closeEvent: the save question, FormClose and FormDestroy, and then the
 * other top-level windows are closed.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/about_window.h"
#include "app/all_tables_window.h"
#include "app/app_windows.h"
#include "app/designer_controller.h"
#include "app/diagram_commands.h"
#include "app/experimental_data_controller.h"
#include "app/experimental_grid.h"
#include "app/find_controller.h"
#include "app/fitter_controller.h"
#include "app/form/form_controls.h"
#include "app/form/main_form.h"
#include "app/form/preferences.h"
#include "app/model_file_controller.h"
#include "app/network_windows_controller.h"
#include "app/point_file_controller.h"
#include "app/preferences_window.h"
#include "app/qt_form_view.h"
#include "app/run_commands_controller.h"
#include "app/text_window_controller.h"
#include "app/tofm_window.h"
#include "app/tools_controller.h"
#include "core/lang/model_language.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "core/util/conversion.h"
#include "core/util/reg_settings.h"
#include "core/util/version.h"
#include "network/rct_import.h"
#include "core/util/warning_flags.h"
#include "elements/elements_hooks.h"
#include "elements/gui/elements_info_window.h"
#include "elements/string_helpers.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/safe_save.h"

namespace {
// A scrolled page fills its background itself rather than through the scroll area: a widget the
// scroll area fills counts as opaque, and a page repainted as a whole (after a run held its repaints
// back) would then be drawn once on its own and once more beneath its controls.
class ScrolledPage : public QWidget {
 protected:
  // Only the exposed rectangle is filled, with the brush of the page's background role.
  void paintEvent(QPaintEvent* event) override {
    QPainter(this).fillRect(event->rect(), palette().brush(backgroundRole()));
  }
};

// The window title and every message box caption use the version text.
constexpr const char* kProgramTitle = kProgramVersionText;
// How long a run goes on before its greyed pages are drawn: as long as the charts take to show the
// run's first points.
constexpr int kShowGreyedPagesMs = 150;
}  // namespace

TfrmMain::TfrmMain(ElementsModelData& elements, const AppWindows& windows, QWidget* parent)
    : QMainWindow(parent), elements_(elements), windows_(windows) {
  setObjectName("frmMain");
  setWindowTitle(kProgramTitle);
  session_ = new RunSession(this);
  // BuildWindow must run before any MakeFeatureContext call, because each context copies
  // view_.get() and view_ is created inside BuildWindow. session_ is made just before it for the
  // same reason.
  BuildWindow();
  // Hooks read controller pointers only when they are invoked, so a hook may refer to a controller
  // created further down, such as runCommands_ or tools_, as long as no hook runs during
  // construction.
  textWindows_ = new TextWindowController(MakeFeatureContext(), {[this] { ProcessPendingMessages(); }}, this);
  ExperimentalDataHooks experimentalHooks;
  experimentalHooks.guard = [this](const char* text) { return Guard(text); };
  experimentalHooks.beginRun = [this] { BeginRun(); };
  experimentalHooks.endRun = [this] { EndRun(); };
  experimentalHooks.writeExperimentalData = [this] { return textWindows_->WriteExperimentalData(); };
  experimentalData_ =
      new ExperimentalDataController(MakeFeatureContext(), std::move(experimentalHooks), this);
  FitterHooks fitterHooks;
  fitterHooks.guard = [this](const char* text) { return Guard(text); };
  fitterHooks.beginRun = [this] { BeginRun(); };
  fitterHooks.endRun = [this] { EndRun(); };
  fitterHooks.processPendingMessages = [this] { ProcessPendingMessages(); };
  fitterHooks.showActiveParameterCount = [this](int count) { session_->showActiveParameterCount(count); };
  fitter_ = new FitterController(MakeFeatureContext(), std::move(fitterHooks), this);
  pointFiles_ =
      new PointFileController(MakeFeatureContext(),
                              {[this] { runCommands_->RunOde(); }, [this] { runCommands_->RunExplicit(); },
                               [this] { runCommands_->RunImplicit(); },
                               [this] { return diagramCommands_ ? diagramCommands_->Editor() : nullptr; }},
                              this);
  ModelFileHooks fileHooks;
  fileHooks.programTitle = kProgramTitle;
  fileHooks.closeModelTextWindows = [this] { return textWindows_->CloseModelTextWindows(); };
  fileHooks.beginRun = [this] { BeginRun(); };
  fileHooks.endRun = [this] { EndRun(); };
  modelFile_ = new ModelFileController(MakeFeatureContext(), std::move(fileHooks), this);
  DesignerHooks designerHooks;
  designerHooks.openInitialValues = [this] { textWindows_->OpenInitialValues(); };
  designerHooks.openConservationEquations = [this] { textWindows_->OpenConservationEquations(); };
  designerHooks.openRightHandSide = [this] { textWindows_->OpenRightHandSide(); };
  // The hook drives Timer1, which is created further down, so it must not run before the
  // constructor reaches that point.
  designerHooks.runTimer = [this](bool running) { running ? Timer1->start() : Timer1->stop(); };
  designerHooks.showReports = [this] { tools_->ShowReportsWindow(); };
  designer_ = new DesignerController(MakeFeatureContext(), std::move(designerHooks), this);
  tools_ = new ToolsController(
      MakeFeatureContext(),
      {[this] { DisableModelControls(); }, [this] { return modelFile_->MayReplaceModel(); },
       [this] { modelFile_->ShowModelTitle(); }},
      this);
  networkWindows_ = new NetworkWindowsController(MakeFeatureContext(), this);
  find_ = new FindController(MakeFeatureContext(), this);
  // These hooks live outside the window, which is why the destructor installs empty ones before
  // the window goes away.
  SetPreferencesModelHooks(
      {[this] { return FormToModel(); }, [this] { ModelToForm(); }, [this] { DisableModelControls(); }});
  runCommands_ = new RunCommandsController(
      MakeFeatureContext(),
      {[this] { textWindows_->OpenMessages(); }, [this] { designer_->CreateMetabolicModel(); },
       [this] { textWindows_->RefreshMessages(); }},
      this);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // 100000 ms is an interval of 100 seconds.
  Timer1->setInterval(100000);
  // The pages are greyed during a run; Timer1 runs during the run bracket and a solver run.
  // The pages take no input from the run's start, but are drawn greyed only once it has gone on for
  // a while: a short run would flash every control of the page grey and back, two repaints of the
  // whole page for a few hundredths of a second.
  showGreyedPages_ = new QTimer(this);
  showGreyedPages_->setSingleShot(true);
  showGreyedPages_->setInterval(kShowGreyedPagesMs);
  connect(showGreyedPages_, &QTimer::timeout, this, [this] { ShowPages(); });
  connect(session_, &RunSession::runOpened, this, [this] {
    // Repaints of the pages are held back so that greying every control is not drawn at once. If
    // the run ends within kShowGreyedPagesMs, the pages are never drawn grey at all.
    PageControl1->setUpdatesEnabled(false);
    GreyPagesForRun(true);
    showGreyedPages_->start();
    Timer1->start();
  });
  connect(session_, &RunSession::runClosed, this, [this] {
    // Controls are enabled again before repaints are allowed back, so the one repaint after the
    // run already shows them enabled.
    GreyPagesForRun(false);
    showGreyedPages_->stop();
    ShowPages();
    Timer1->stop();
  });
  connect(session_, &RunSession::started, this, [this] {
    // Timer1 starts for a solver start only inside an active run.
    if (session_->RunActive()) Timer1->start();
  });
  connect(session_, &RunSession::finished, this, [this] { Timer1->stop(); });
  connect(session_, &RunSession::runActiveChanged, this, [this](bool active) {
    // These two buttons are usable only while a run is active.
    view_->setEnabled("BitBtn3", active);
    view_->setEnabled("SpeedButton6", active);
  });
  connect(session_, &RunSession::busyChanged, this, [this] { UpdateRunGuard(); });
  // Constructor steps: the window's own defaults, the first page, the no-model state, the
  // preferences (which also set the work folder), the settings record.
  ResetMainFormDefaults();
  view_->setActivePage(kPageDesigner);
  DisableModelControls();
  SetDefaultPreferences();
  LoadPreferences();
  // A settings record made earlier is kept, and one is made only when none exists.
  if (!RegSettingsInstance) RegSettingsInstance = new RegSettings();
  // The four overrun flags are set here but never cleared by this window.
  if (Preferences.DisableOverrunWarnings) {
    IgnoreWarningFlags.IgnoreEnzymeOverrun1 = 1;
    IgnoreWarningFlags.IgnoreEnzymeOverrun2 = 1;
    IgnoreWarningFlags.IgnoreEnzymeOverrun3 = 1;
    IgnoreWarningFlags.IgnoreEnzymeOverrun4 = 1;
  }
  ModelFilePath.clear();
  // Seconds since the epoch.
  runStartTime_ = QDateTime::currentSecsSinceEpoch();
  // FormCreate
  ResetParserErrors();
  ResetNestedFitList();
}

// Greying records each widget it disables, and ungreying enables only those recorded widgets.
// QPointer turns a widget deleted in between into null, which is then skipped.
void TfrmMain::GreyPagesForRun(bool grey) {
  if (!grey) {
    for (const QPointer<QWidget>& widget : greyedForRun_)
      if (widget) widget->setEnabled(true);
    greyedForRun_.clear();
    return;
  }
  // Every control beside the way from the pages down to the button is greyed; those greyed
  // already stay as they are at the run's end.
  QWidget* keep = view_->widget("BitBtn50");
  // Without BitBtn50 inside the pages, the whole tab widget is greyed. It is recorded only if it
  // was not already disabled on its own, so the run's end does not enable it.
  if (!keep || !PageControl1->isAncestorOf(keep)) {
    if (!PageControl1->testAttribute(Qt::WA_ForceDisabled)) greyedForRun_.emplace_back(PageControl1);
    PageControl1->setEnabled(false);
    return;
  }
  // Walking from the button up to PageControl1 and greying each sibling at every level disables
  // everything except the chain of ancestors, so the button stays usable. At the top step this
  // includes the tab widget's other children.
  for (QWidget* kept = keep; kept != PageControl1; kept = kept->parentWidget()) {
    for (QObject* child : kept->parentWidget()->children()) {
      auto* sibling = qobject_cast<QWidget*>(child);
      // Separate windows and controls disabled before the run are left alone, so they stay
      // disabled afterwards.
      if (!sibling || sibling == kept || sibling->isWindow() || sibling->testAttribute(Qt::WA_ForceDisabled))
        continue;
      greyedForRun_.emplace_back(sibling);
      sibling->setEnabled(false);
    }
  }
}

void TfrmMain::ShowPages() {
  // Allows the held-back repaints of the pages again, either from the single-shot delay or at the
  // run's end.
  PageControl1->setUpdatesEnabled(true);
}

TfrmMain::~TfrmMain() {
  // closeEvent sets closed_ after running FormDestroy, so the cleanup never runs twice.
  if (!closed_) FormDestroy();
  SetPreferencesModelHooks({});
}

FormView& TfrmMain::Form() {
  return *view_;
}

// ---- Building the window from the control table ----

QAction* TfrmMain::ActionFor(const char* name) {
  // An unknown name yields a null action.
  return actions_.value(name);
}

// Each controller receives its own copy. The callbacks capture this window and look up members
// only when called.
FeatureContext TfrmMain::MakeFeatureContext() {
  FeatureContext context;
  context.window = this;
  context.view = view_.get();
  context.session = session_;
  context.elements = &elements_;
  context.windows = &windows_;
  context.dialogs = &Dialogs();
  context.modelToForm = [this] { ModelToForm(); };
  context.formToModel = [this] { return FormToModel(); };
  context.syncElementLists = [this] { SyncElementLists(); };
  context.showStatus = [this](const std::string& text) { ShowStatus(text); };
  context.showMessages = [this] {
    // textWindows_ is tested first because this context is also handed to the text window
    // controller before textWindows_ is assigned.
    if (textWindows_) textWindows_->OpenMessages();
  };
  context.bind = [this](const char* name, std::function<void()> command) {
    BindCommand(name, std::move(command));
  };
  return context;
}

void TfrmMain::Bind(const char* name, void (TfrmMain::*handler)()) {
  // Wraps the member function in a closure so it goes through the same lookup as any other
  // command.
  BindCommand(name, [this, handler] { (this->*handler)(); });
}

void TfrmMain::BindCommand(const char* name, std::function<void()> handler) {
  // Menu items are looked up first, then any button child with that object name. A name that
  // matches both only binds the action.
  if (QAction* action = actions_.value(name)) {
    connect(action, &QAction::triggered, this, std::move(handler));
  } else if (auto* button = findChild<QAbstractButton*>(name)) {
    connect(button, &QAbstractButton::clicked, this, std::move(handler));
  } else {
    // A command bound to a name the window does not build would never run: a programming error.
    throw std::logic_error(std::string("No menu item or button is named ") + name);
  }
  // Only names bound without error are recorded.
  boundNames_.push_back(name);
}

// The table is read in order, and menus, groups and page layouts are found by their parent's name.
// So the table must list each parent before its children.
void TfrmMain::BuildWindow() {
  QHash<QString, QMenu*> menus;
  QHash<QString, QGroupBox*> groups;
  QHash<QString, QGridLayout*> pageLayouts;
  QHash<QString, int> pageGroupCount;
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* toolBar = addToolBar("Tools");
  toolBar->setObjectName("ToolBar1");
  PageControl1 = new QTabWidget(central);
  PageControl1->setObjectName("PageControl1");
  layout->addWidget(PageControl1, 1);
  auto* panel = new QWidget(central);
  panel->setObjectName("PanelBottom");
  auto* panelLayout = new QHBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  setCentralWidget(central);

  for (const ControlSpec& c : MainFormControls()) {
    const QString name = c.name;
    const QString caption = QString::fromUtf8(c.caption);
    switch (c.kind) {
      case ControlKind::Menu: {
        QMenu* menu =
            menus.value(c.parent) ? menus.value(c.parent)->addMenu(caption) : menuBar()->addMenu(caption);
        menu->setObjectName(name);
        // The menu's action carries the same name, so submenus can be found through actions_ like
        // plain items.
        menu->menuAction()->setObjectName(name);
        menus.insert(name, menu);
        actions_.insert(name, menu->menuAction());
        break;
      }
      case ControlKind::MenuItem: {
        QAction* action = menus.value(c.parent)->addAction(caption);
        action->setObjectName(name);
        actions_.insert(name, action);
        break;
      }
      case ControlKind::SpeedButton: {
        auto* button = new QToolButton(toolBar);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolTip(caption);
        toolBar->addWidget(button);
        break;
      }
      case ControlKind::Page: {
        // The experimental page is not scrolled, since its grid view scrolls on its own.
        QWidget* page = name == kPageExperimental ? new QWidget : new ScrolledPage;
        page->setObjectName(name);
        auto* grid = new QGridLayout(page);
        pageLayouts.insert(name, grid);
        if (name == kPageExperimental) {
          PageControl1->addTab(page, caption);
        } else {
          // Pages scroll where they hold more than the window shows.
          auto* scroll = new QScrollArea;
          scroll->setWidgetResizable(true);
          scroll->setWidget(page);
          // Autofill is off on both the page and the viewport because the scrolled page paints its
          // own background.
          page->setAutoFillBackground(false);
          scroll->viewport()->setAutoFillBackground(false);
          PageControl1->addTab(scroll, caption);
        }
        break;
      }
      case ControlKind::Group: {
        auto* box = new QGroupBox(caption);
        box->setObjectName(name);
        new QFormLayout(box);
        // Groups fill two columns row by row: the 1st at (0,0), the 2nd at (0,1) and the 3rd at
        // (1,0).
        const int index = pageGroupCount[c.parent]++;
        pageLayouts.value(c.parent)->addWidget(box, index / 2, index % 2);
        groups.insert(name, box);
        break;
      }
      case ControlKind::Grid: {
        QTableView* table = MakeExperimentalGridView(name, kExperimentalGridColumns, kExperimentalGridRows);
        QGridLayout* grid = pageLayouts.value(c.parent);
        // The grid takes both columns of a new bottom row, and that row takes the spare height.
        grid->addWidget(table, grid->rowCount(), 0, 1, 2);
        grid->setRowStretch(grid->rowCount() - 1, 1);
        break;
      }
      default: {
        QWidget* widget = nullptr;
        bool labelled = false;
        if (c.kind == ControlKind::Edit) {
          auto* edit = new QLineEdit;
          connect(edit, &QLineEdit::textEdited, this,
                  [this, n = std::string(c.name)] { view_->textChangedByUser(n); });
          widget = edit;
          labelled = true;
        } else if (c.kind == ControlKind::Check) {
          auto* box = new QCheckBox(caption);
          connect(box, &QCheckBox::clicked, this,
                  [this, n = std::string(c.name)] { view_->clickedByUser(n); });
          widget = box;
        } else if (c.kind == ControlKind::Combo || c.kind == ControlKind::EditCombo) {
          auto* combo = new QComboBox;
          combo->setEditable(c.kind == ControlKind::EditCombo);
          for (const std::string& item : ControlItems(c.name)) combo->addItem(QString::fromStdString(item));
          // Combos start with no item selected.
          combo->setCurrentIndex(-1);
          widget = combo;
          labelled = true;
        } else if (c.kind == ControlKind::Spin) {
          auto* spin = new QSpinBox;
          spin->setRange(-1000000, 1000000);
          widget = spin;
          labelled = true;
        } else if (c.kind == ControlKind::Panel) {
          auto* label = new QLabel;
          label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
          label->setMinimumWidth(60);
          widget = label;
          labelled = true;
        } else {
          widget = new QPushButton(caption);
        }
        widget->setObjectName(name);
        // Controls whose parent is not a group go to the bottom panel. Edits, combos, spin boxes
        // and panels get a caption label in the group's form, while checks and buttons show their
        // own caption.
        if (QGroupBox* box = groups.value(c.parent)) {
          auto* form = static_cast<QFormLayout*>(box->layout());
          if (labelled)
            form->addRow(caption, widget);
          else
            form->addRow(widget);
        } else {
          panelLayout->addWidget(widget);
        }
        break;
      }
    }
  }
  // The stretch keeps the panel's controls packed to the left.
  panelLayout->addStretch(1);
  // Groups keep their natural height; the space left goes below them.
  for (QGridLayout* grid : pageLayouts)
    if (grid->rowCount() > 0 && !grid->parentWidget()->findChild<QTableView*>())
      grid->setRowStretch(grid->rowCount(), 1);
  // The view is created only once every widget and action exists. The page jumps and the diagram
  // commands below rely on it.
  view_ = std::make_unique<QtFormView>(this, PageControl1, actions_);

  Bind("Exit1", &TfrmMain::Exit1Click);
  Bind("About1", &TfrmMain::About1Click);
  Bind("mPreferences", &TfrmMain::mPreferencesClick);
  // The pages keep their size when the window is made smaller than that.
  PageControl1->setMinimumSize(980, 567);
  // Several menu items lead to the same page, for example five Options items to kPageOptions.
  const std::pair<const char*, const char*> goTo[] = {
      {"GotoODEpage1", kPageOde},
      {"Gotoexplicitpage1", kPageExplicit},
      {"GotoImplicitpage1", kPageImplicit},
      {"GotoBifurcation1", kPageBifurcation},
      {"GotoFitterPage1", kPageFitter},
      {"GotoExperimentaldatapage1", kPageExperimental},
      {"MetabolicRegulationNetwork1", kPageDesigner},
      {"Gotodesignerpage1", kPageDesigner},
      {"Options1", kPageOptions},
      {"Options2", kPageOptions},
      {"Options3", kPageOptions},
      {"Options4", kPageOptions},
      {"Options5", kPageOptions},
      {"ModelPreferences1", kPageOptions},
  };
  for (const auto& [item, page] : goTo)
    connect(actions_.value(item), &QAction::triggered, this,
            [this, p = std::string(page)] { view_->setActivePage(p); });
  // The returned reference is kept, and its two hooks run only when the diagram commands call
  // them.
  diagramCommands_ = &ConnectDiagramCommands(*this, {[this] { ModelToForm(); },
                                                     [this] {
                                                       designer_->CreateMetaboliteRHS();
                                                       designer_->CreateMetabolitePools();
                                                       designer_->CreateMetaboliteInitialValues();
                                                     }});
  resize(1200, 760);
}

// ---- Control states ----

void TfrmMain::DisableModelControls() {
  ::DisableModelControls(*view_);
}
void TfrmMain::EnableModelControls() {
  ::EnableModelControls(*view_);
}

void TfrmMain::ModelToForm() {
  ::ModelToForm(*view_);
}

// A conversion error is shown to the user and reported as 1. Otherwise the result of the free
// function is returned unchanged.
int TfrmMain::FormToModel() {
  try {
    return ::FormToModel(*view_);
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return 1;
  }
}

void TfrmMain::SetRunActive(bool active) {
  session_->SetRunActive(active);
}

void TfrmMain::UpdateRunGuard() {
  // Each listed control is enabled exactly when Busy() is false, whatever state it had before.
  const bool busy = Busy();
  for (const char* name : {"New1",
                           "Open1",
                           "SaveAs1",
                           "NewfromACSCII1",
                           "Newfrom1",
                           "ExportSBML1",
                           "AddRHSandIVfromanotherVMR1",
                           "mPreferences",
                           "SpeedButton5",
                           "SpeedButton1",
                           "SpeedButton4",
                           "SpeedButton7",
                           "Exit1",
                           "ODE1SolveODEmodel",
                           "Algbr1Solveanalyticalmodel",
                           "ImplicitSolver1Solvesteadystatemodel",
                           "Bifurcation1RunBifuractionAnalysis",
                           "Fitter1FittoExperimentaldata",
                           "BitBtn19",
                           "BitBtn23",
                           "BitBtn21",
                           "BitBtn22",
                           "BitBtn20",
                           "Button21",
                           "GeneticAlgorithm1",
                           "BitBtn18",
                           "BitBtn34",
                           "BitBtn25",
                           "BitBtn13",
                           "Button15",
                           "Button16",
                           "Button17",
                           "Button19"})
    view_->setEnabled(name, !busy);
}

bool TfrmMain::Guard(const char* text) {
  // The text goes to RequireOpenModel, whose answer decides whether the command may go on.
  return RequireOpenModel(text);
}

// ---- Start-up and closing ----

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FormActivate is queued so it runs from the event loop after the window has been shown.
  // Together with changeEvent it may be reached twice, but firstActivation_ lets only the first
  // call act.
  if (firstActivation_)
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmMain::FormActivate() {
  // The command-line model is loaded at most once, on the first activation.
  if (!firstActivation_) return;
  firstActivation_ = false;
  // Only a model file is acted on; its name keeps its case, the extension is compared without.
  if (!commandLineModel_.empty() && PathHasExtension(commandLineModel_, ".vmr") &&
      ModelFileKindAccepted(commandLineModel_)) {
    ModelFilePath = commandLineModel_;
    modelFile_->LoadModelAndFill();
  }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Once the cleanup has run, any further close is accepted at once.
  if (closed_) {
    event->accept();
    return;
  }
  // A run in progress ends through Stop, with its own end in the log; the close says why it waits.
  if (Busy()) {
    ShowStatus("A run is in progress: press Stop before closing");
    event->ignore();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  // FormCloseQuery may save first. FormDestroy then runs here instead of in the destructor,
  // because closed_ is set right after it.
  FormClose();
  FormDestroy();
  closed_ = true;
  event->accept();
  CloseProgramWindows();
}

void TfrmMain::CloseProgramWindows() {
  // The program ends with its main window: windows of their own (the network tools, Ligand DB) would
  // otherwise keep it running, and the main window's children would stay on screen without it.
  std::vector<QPointer<QWidget>> windows;
  // The visible windows are collected before any is closed, since closing changes the list.
  // QPointer skips those destroyed along the way.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) windows.emplace_back(window);
  bool allClosed = true;
  // A window's close may take others with it; those are skipped.
  for (const QPointer<QWidget>& window : windows)
    if (window && window->isVisible() && !window->close()) allClosed = false;
  // A window that refused (it keeps unsaved work) ends the program when it is closed.
  if (allClosed) QCoreApplication::quit();
}

bool TfrmMain::FormCloseQuery() {
  // Without an open model the window closes without asking.
  if (!ModelOpen) return true;
  // Closing text windows writes the model file too, so the question says what No leaves on disk.
  const bool backedUp = !BackupFilePath.empty() && std::filesystem::exists(BackupFilePath);
  const std::string name = PathFileName(ModelFilePath);
  const std::string no = backedUp ? "No puts back " + name + " as it was before the last save (from " +
                                        PathFileName(BackupFilePath) + ")."
                                  : "No keeps " + name + " as it was last saved.";
  // Cancel is the default button, and it keeps the window open.
  const int answer = AskQuestion("Would you like to save your work?\n\n" + no, "Velmora6", MsgIcon::Question,
                                 MsgYes | MsgNo | MsgCancel, MsgCancel);
  if (answer == MsgCancel) return false;
  // With Yes, the result of the save decides whether the window closes.
  if (answer == MsgYes) return modelFile_->SaveModel();
  if (!BackupFilePath.empty() && std::filesystem::exists(BackupFilePath)) {
    // The backup takes the model file's place in one step, so neither is ever lost.
    if (std::rename(BackupFilePath.c_str(), ModelFilePath.c_str()) != 0)
      ErrorBox("Error renaming .bac to .vmr");
  }
  return true;
}

void TfrmMain::FormClose() {
  // The settings record is deleted and its pointer cleared, so a later null check sees that it is
  // gone.
  delete RegSettingsInstance;
  RegSettingsInstance = nullptr;
  ResetParserErrors();
}

void TfrmMain::FormDestroy() {
  // Text windows are closed first, before the stores and temporary files they belong to are freed.
  textWindows_->CloseTextWindows();
  FreeEnzymeStore();
  FreeModelProgram();
  ResetParserErrors();
  FreeNestedFitList();
  modelFile_->RemoveTemporaryFiles();
}

void TfrmMain::Exit1Click() {
  close();
}

void TfrmMain::About1Click() {
  // When Create yields null nothing is shown. Otherwise about_ keeps the last window opened.
  if (TfrmAbout* about = TfrmAbout::Create(this)) {
    about_ = about;
    about->show();
  }
}

TfrmAbout* TfrmMain::AboutWindow() const {
  return about_;
}

void TfrmMain::mPreferencesClick() {
  // Preferences cannot be opened while busy. The dialog is modal and lives only for this call.
  if (Busy()) return;
  TfrmPreferences dialog(this);
  dialog.exec();
}

// ---- Model file commands ----

void TfrmMain::ShowStatus(const std::string& text) {
  // The status text is taken as the local 8-bit encoding.
  statusBar()->showMessage(QString::fromLocal8Bit(text.c_str()));
}

void TfrmMain::ShowNotAvailable(const char* command) {
  ShowMessage(std::string(command) + " is not available in this version.", kProgramTitle,
              MsgIcon::Information);
}

void TfrmMain::SyncElementLists() {
  SyncElementListsWithModel(elements_.Lists());
  // The element lists are synchronised always, but the elements window is refreshed only when it
  // exists, and its grids are stored after every list has been shown.
  if (TfrmElementsInfo* elementsWindow = windows_.elementsInfo) {
    elementsWindow->ShowSpecies();
    elementsWindow->ShowCompartments();
    elementsWindow->ShowParameters();
    elementsWindow->ShowFunctions();
    elementsWindow->ShowRules();
    elementsWindow->StoreGrids();
  }
}
