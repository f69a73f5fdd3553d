/*
 * Binds the window's solver menu items and Solve buttons to a run session and keeps the controls
 * in step with what the session reports. Every solver command goes through RunSolver, which hands
 * the session the command and the selected index of that page's model variant list. The session's
 * started signal greys the Solve button and, for the fits and the genetic algorithm, starts
 * counting objective evaluations. Its finished signal writes the elapsed time and opens or
 * refreshes the Messages window. The event pump installed in ConnectSession refreshes the
 * evaluation count on every pass through events, and the results window commands act only when
 * that window exists.
 */
#include "app/run_commands_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>

#include <string>

#include "app/all_tables_window.h"
#include "app/app_windows.h"
#include "app/form/form_controls.h"
#include "app/form/main_form.h"
#include "app/qt_form_view.h"
#include "core/store/model_store.h"
#include "engine/fit/fit_state.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"

namespace {
// The controls of each solver command: its Solve button (greyed while it runs), the page's model
// variant list and the panel that shows the elapsed time.
struct SolverControls {
  // The command whose controls these are; ControlsFor finds the first entry with this id.
  SolverCommandId id;
  const char* solveButton;
  const char* combo;
  const char* panel;
};
// Fit and Intervals share one button, list and panel. Genetic and QuickReport have no entry, so
// ControlsFor returns null for them: they run with variant index -1, grey no button and write no
// time.
const SolverControls kSolverControls[] = {
    {SolverCommandId::Ode, "BitBtn19", "ComboBox4", "Panel3"},
    {SolverCommandId::Explicit, "BitBtn23", "ComboBox6", "Panel4"},
    {SolverCommandId::Implicit, "BitBtn21", "ComboBox8", "Panel6"},
    {SolverCommandId::Bifurcation, "BitBtn22", "ComboBox9", "Panel5"},
    {SolverCommandId::Fit, "BitBtn20", "ComboBox11", "Panel2"},
    {SolverCommandId::Intervals, "BitBtn20", "ComboBox11", "Panel2"},
};

const SolverControls* ControlsFor(SolverCommandId id) {
  for (const SolverControls& controls : kSolverControls)
    if (controls.id == id) return &controls;
  return nullptr;
}

// The include box of output variable i is at index i - 1; ConnectSession counts variables from 1.
const char* const kOutputIncludeBoxes[kFileOutputVariables] = {
    "CheckBox30", "CheckBox31", "CheckBox32", "CheckBox33", "CheckBox34", "CheckBox35",
    "CheckBox36", "CheckBox37", "CheckBox38", "CheckBox39", "CheckBox40", "CheckBox41"};
}  // namespace

RunCommandsController::RunCommandsController(const FeatureContext& context, RunCommandsHooks hooks,
                                             QObject* parent)
    : QObject(parent),
      context_(context),
      hooks_(std::move(hooks)),
      session_(*context.session),
      view_(*context.view) {
  // Each solver has a menu item and a Solve button, and both call the same method.
  context_.bind("ODE1SolveODEmodel", [this] { RunOde(); });
  context_.bind("BitBtn19", [this] { RunOde(); });
  context_.bind("Algbr1Solveanalyticalmodel", [this] { RunExplicit(); });
  context_.bind("BitBtn23", [this] { RunExplicit(); });
  context_.bind("ImplicitSolver1Solvesteadystatemodel", [this] { RunImplicit(); });
  context_.bind("BitBtn21", [this] { RunImplicit(); });
  context_.bind("Bifurcation1RunBifuractionAnalysis", [this] { RunBifurcation(); });
  context_.bind("BitBtn22", [this] { RunBifurcation(); });
  context_.bind("Fitter1FittoExperimentaldata", [this] { RunFit(); });
  context_.bind("BitBtn20", [this] { RunFit(); });
  context_.bind("Button21", [this] { RunFitIntervals(); });
  context_.bind("GeneticAlgorithm1", [this] { RunGeneticAlgorithm(); });
  context_.bind("SpeedButton7", [this] { RunOnActivePage(); });
  context_.bind("BitBtn3", [this] { Stop(); });
  context_.bind("SpeedButton6", [this] { Stop(); });
  context_.bind("BitBtn7", [this] { Pause(); });
  context_.bind("BitBtn50", [this] { StopFit(); });
  context_.bind("BitBtn4", [this] { TogglePlotting(); });
  context_.bind("SpeedButton9", [this] { ShowResults(); });
  context_.bind("SpeedButton10", [this] { CloseResults(); });
  context_.bind("SpeedButton11", [this] { ToggleResultsOnTop(); });
  context_.bind("BitBtn34", [this] { RunQuickReport(); });
  // activated fires only on a user's choice, not when code sets the index.
  for (const char* combo : {"ComboBox4", "ComboBox6", "ComboBox8", "ComboBox9", "ComboBox11", "ComboBox10"})
    if (auto* box = qobject_cast<QComboBox*>(view_.widget(combo)))
      connect(box, qOverload<int>(&QComboBox::activated), this, [this] { SelectModelContext(); });
  // Both Stop buttons start greyed.
  view_.setEnabled("BitBtn3", false);
  view_.setEnabled("SpeedButton6", false);
  // The family counter buttons stay empty and hidden until familyCounterChanged reports a family.
  view_.setText("BitBtn52", "");
  view_.setText("BitBtn38", "");
  for (const char* name : {"BitBtn52", "BitBtn38"})
    if (QWidget* w = view_.widget(name)) w->hide();
  if (QWidget* count = view_.widget("BitBtn50"))
    count->setToolTip("Objective evaluations of the running fit; click to stop the fit");
  // Page changes show the matching tab of Edit and View.
  if (auto* pages = qobject_cast<QTabWidget*>(view_.widget("PageControl1")))
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
      if (TfrmAllTables* allTables = context_.windows->allTables) allTables->ShowTabForPage(index);
    });
  // Runs last, once the controls it reads and writes are set up.
  ConnectSession();
}

void RunCommandsController::ConnectSession() {
  session_.SetFormToModel(context_.formToModel);
  // Each pass through events first writes the fit's evaluation count, so the count moves while a
  // long run lets events through.
  session_.SetEventPump([this] {
    ShowFitEvaluations();
    QApplication::processEvents();
  });
  for (int i = 1; i <= kFileOutputVariables; ++i)
    if (auto* box = qobject_cast<QAbstractButton*>(view_.widget(kOutputIncludeBoxes[i - 1]))) {
      // The session takes each box's current state before toggles are followed, so it matches the
      // boxes from the start.
      session_.SetOutputIncluded(i, box->isChecked());
      connect(box, &QAbstractButton::toggled, this,
              [this, i](bool on) { session_.SetOutputIncluded(i, on); });
    }
  connect(&session_, &RunSession::started, this, [this](const RunStart& start) {
    context_.showStatus("");
    if (start.command == SolverCommandId::Fit || start.command == SolverCommandId::Intervals ||
        start.command == SolverCommandId::Genetic) {
      // shownEvaluations_ at -1 differs from the reset count of 0, so the next ShowFitEvaluations
      // writes "0" at once.
      FitRunState.ObjectiveEvaluations = 0;
      fitCounting_ = true;
      shownEvaluations_ = -1;
      ShowFitEvaluations();
    }
    const SolverControls* controls = ControlsFor(start.command);
    // The genetic algorithm stops here, after its counting has started, since it has no controls
    // to grey.
    if (!controls) return;
    view_.setEnabled(controls->solveButton, false);
    if (start.command == SolverCommandId::Fit || start.command == SolverCommandId::Intervals)
      view_.setText("Panel2", "");
  });
  connect(&session_, &RunSession::finished, this, [this](const RunEnd& end) {
    ShowFitEvaluations();
    fitCounting_ = false;
    const SolverControls* controls = ControlsFor(end.command);
    // A negative time means none was measured, and the panel keeps its text.
    if (controls && end.seconds >= 0) view_.setText(controls->panel, std::to_string(end.seconds) + " c");
    if (!end.cutShort.empty()) context_.showStatus(end.cutShort);
    // The fits and the genetic algorithm report their results only in the log, as a failed run or
    // a model that did not pass the check does.
    const bool reportsInLog = end.command == SolverCommandId::Fit ||
                              end.command == SolverCommandId::Intervals ||
                              end.command == SolverCommandId::Genetic;
    // A failure, a failed check or a run that reports only in the log opens the Messages window;
    // any other run just refreshes that window. Either hook may be empty.
    if (end.outcome == RunOutcome::Failed || end.outcome == RunOutcome::CheckFailed || reportsInLog) {
      if (hooks_.showMessages) hooks_.showMessages();
    } else if (hooks_.refreshMessages) {
      hooks_.refreshMessages();
    }
  });
  connect(&session_, &RunSession::commandStopped, this,
          [this](const std::string& text) { context_.showStatus(text); });
  connect(&session_, &RunSession::valueShown, this,
          [this](const std::string& text) { view_.setText("BitBtn8", text); });
  connect(&session_, &RunSession::familyCounterChanged, this,
          [this](bool shown, int member, const std::string& variable) {
            view_.setText("BitBtn52", shown ? std::to_string(member) : std::string());
            view_.setText("BitBtn38", shown ? variable : std::string());
            for (const char* name : {"BitBtn52", "BitBtn38"})
              if (QWidget* w = view_.widget(name)) w->setVisible(shown);
          });
  // While a fit is counting, the reported count is ignored and the fit's own count is shown
  // instead.
  connect(&session_, &RunSession::evaluationCountShown, this, [this](int count) {
    if (fitCounting_)
      ShowFitEvaluations();
    else
      view_.setText("BitBtn50", std::to_string(count));
  });
  connect(&session_, &RunSession::experimentCheckShown, this, [this](int experiment, bool passed) {
    // Each experiment takes six slots of the first index: experiment 1 writes at 2, experiment 2
    // at 8.
    view_.grid("StringGrid1").setCell(6 * (experiment - 1) + 2, 1, passed ? "true" : "false");
  });
  connect(&session_, &RunSession::activeParameterCountShown, this,
          [this](int count) { view_.setText("Edit68", std::to_string(count)); });
}

// ---- Solver commands ----

void RunCommandsController::RunSolver(SolverCommandId id) {
  const SolverControls* controls = ControlsFor(id);
  // A command given while a run is busy is dropped.
  if (session_.Busy()) return;
  session_.Run(id, controls ? view_.itemIndex(controls->combo) : -1);
}

void RunCommandsController::RunOde() {
  RunSolver(SolverCommandId::Ode);
}
void RunCommandsController::RunExplicit() {
  RunSolver(SolverCommandId::Explicit);
}
void RunCommandsController::RunImplicit() {
  RunSolver(SolverCommandId::Implicit);
}
void RunCommandsController::RunBifurcation() {
  RunSolver(SolverCommandId::Bifurcation);
}
void RunCommandsController::RunFit() {
  RunSolver(SolverCommandId::Fit);
}
void RunCommandsController::RunFitIntervals() {
  RunSolver(SolverCommandId::Intervals);
}
void RunCommandsController::RunGeneticAlgorithm() {
  RunSolver(SolverCommandId::Genetic);
}
void RunCommandsController::RunQuickReport() {
  RunSolver(SolverCommandId::QuickReport);
}

void RunCommandsController::SelectModelContext() {
  // Whichever list changed, the variant is taken from ComboBox4.
  session_.SelectModelContext(view_.itemIndex("ComboBox4"));
}

void RunCommandsController::RunOnActivePage() {
  const std::string page = view_.activePage();
  void (RunCommandsController::*command)() = nullptr;
  // The designer page builds the model inside this call rather than through the session. Run is
  // greyed and Stop enabled only for the build's duration.
  if (page == kPageDesigner) {
    if (session_.Busy()) return;
    // With the structure matrix display off, Cancel on the warning abandons the build.
    if (MainFormState.ShowStructureMatrix == 0 &&
        AskQuestion("Metabolic Matrix will not be updated", "Show Metabolic Structure Matrix is not checked",
                    MsgIcon::None, MsgOk | MsgCancel, MsgOk) == MsgCancel)
      return;
    view_.setEnabled("SpeedButton7", false);
    view_.setEnabled("SpeedButton6", true);
    if (hooks_.buildMetabolicModel) hooks_.buildMetabolicModel();
    view_.setEnabled("SpeedButton7", true);
    view_.setEnabled("SpeedButton6", false);
    return;
  }
  if (page == kPageOde)
    command = &RunCommandsController::RunOde;
  else if (page == kPageExplicit)
    command = &RunCommandsController::RunExplicit;
  else if (page == kPageImplicit)
    command = &RunCommandsController::RunImplicit;
  else if (page == kPageBifurcation)
    command = &RunCommandsController::RunBifurcation;
  else if (page == kPageFitter)
    command = &RunCommandsController::RunFit;
  // Pages without a solver do nothing.
  if (!command || session_.Busy()) return;
  (this->*command)();
}

void RunCommandsController::Stop() {
  // The stop is requested first and then the run is marked as stopped.
  session_.RequestStop();
  session_.MarkStopped();
  // The chart is brought up to date once when the run has ended; a periodic repaint between Stop
  // and the run's end would only keep the window busy longer.
  if (TfrmAllTables* allTables = context_.windows->allTables) allTables->StopRunRepaints();
}

void RunCommandsController::Pause() {
  // Only a message box is shown, and this returns when it is dismissed with OK.
  ShowMessage("Velmora paused", "Press OK to Resume");
}

void RunCommandsController::StopFit() {
  session_.RequestFitStop();
}

void RunCommandsController::ShowFitEvaluations() {
  // Skips the write when the count has not changed, so the frequent calls from the event pump cost
  // only a compare.
  if (!fitCounting_ || FitRunState.ObjectiveEvaluations == shownEvaluations_) return;
  shownEvaluations_ = FitRunState.ObjectiveEvaluations;
  view_.setText("BitBtn50", std::to_string(shownEvaluations_));
}

void RunCommandsController::TogglePlotting() {
  // The flag alternates between 0 and 1, and the label names what the next click does.
  if (RunFlags.Plotting == 0) {
    RunFlags.Plotting = 1;
    view_.setText("BitBtn4", "Disable Plotting");
  } else {
    RunFlags.Plotting = 0;
    view_.setText("BitBtn4", "Enable Plotting");
  }
}

// ---- Edit and View ----

void RunCommandsController::ShowResults() {
  // Nothing happens when no results window exists.
  TfrmAllTables* allTables = context_.windows->allTables;
  if (!allTables) return;
  allTables->show();
  allTables->raise();
}

void RunCommandsController::CloseResults() {
  if (TfrmAllTables* allTables = context_.windows->allTables) allTables->close();
}

void RunCommandsController::ToggleResultsOnTop() {
  TfrmAllTables* allTables = context_.windows->allTables;
  if (!allTables) return;
  // Both the flag and the visibility are read before the change, because setting a window flag
  // hides the window.
  const bool onTop = allTables->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  const bool shown = allTables->isVisible();
  allTables->setWindowFlag(Qt::WindowStaysOnTopHint, !onTop);
  // Changing a window's flags hides it; it stays as the user had it.
  if (shown) allTables->show();
}
