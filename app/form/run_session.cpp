#include "app/form/run_session.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QTime>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

#include "app/form/general_format.h"
#include "app/form/main_form.h"
#include "app/form/point_files.h"
#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "engine/lsode/lsode.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/task_runners.h"
#include "platform/dialogs.h"

namespace {
constexpr const char* kNoModelCaption = "No Velmora file opened";

// Pending events are let through at most this often during a run: each pass costs a round trip to
// the display server, which would otherwise dominate a run of many short steps. Stop and Pause are
// still seen well within a tenth of a second and every point still passes the solver's stop test.
constexpr long long kEventIntervalMs = 30;

// The integrator's own messages of the current run: they go to the message log, and the last one
// tells where a run that did not reach its time limit ended.
struct EngineReports {
  std::string text;
  double t = 0;
  bool haveT = false;
} engineReports;

void ReportEngineMessage(const LsodeReport& report, void*) {
  const std::string text = LsodeFormatReport(report);
  if (ModelOpen) log_message((text + "\n").c_str());
  std::string words;
  for (char c : std::string(report.message ? report.message : ""))
    if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
  while (!words.empty() && words.back() == ' ') words.pop_back();
  if (!words.empty()) engineReports.text += (engineReports.text.empty() ? "" : " ") + words;
  if (report.realCount >= 1) {
    engineReports.t = report.r1;
    engineReports.haveT = true;
  }
}

std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Milliseconds for the pending-events check, which runs at every plotted point: the coarse clock is
// a plain read where the precise one may cost a good part of a point under a virtual machine.
long long EventClockMs() {
#if defined(CLOCK_MONOTONIC_COARSE)
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

// The command now running, counted from 1; 0 between commands. The names a run plots live in the
// settings, which no one edits while a command runs.
std::uint64_t plottingCommand = 0;
std::uint64_t commandsStarted = 0;

// The symbols of the plotted variables, looked up by name only when the name or the symbol table
// changed: a run plots the same few names at every point, and the table keeps its symbols in place
// until it is emptied or a name is added (which may hide an older symbol of that name). Within one
// command the same name comes from the same place, so its text is compared once per command.
class PlottedSymbol {
 public:
  double value(const char* name) {
    const ModelSymbolTableType& table = ModelSymbolTable();
    if (table.Generation() != generation_ || table.Size() != size_ || command_ == 0 ||
        command_ != plottingCommand || place_ != name) {
      if (name_ != name) {
        name_ = name;
        symbol_ = table.Find(name);
      } else if (table.Generation() != generation_ || table.Size() != size_) {
        symbol_ = table.Find(name);
      }
      generation_ = table.Generation();
      size_ = table.Size();
      command_ = plottingCommand;
      place_ = name;
    }
    return symbol_ ? *symbol_->slot : 0.0;
  }

 private:
  std::string name_;
  const char* place_ = nullptr;
  std::uint64_t command_ = 0;
  const ModelSymbol* symbol_ = nullptr;
  std::uint64_t generation_ = 0;
  std::size_t size_ = 0;
};

// One per plotted quantity, so each keeps its name from point to point.
struct PlottedSymbols {
  PlottedSymbol x, y, first, f0, g0, expX, expY;
  PlottedSymbol outputs[kFileOutputVariables + 1];
} plotted;

// The solver commands: the kind of task each enters (its chart, where the points go, see
// plotCurrentPoint), which stops it clears and the runner.
const SolverCommand kSolverCommands[] = {
    {SolverCommandId::Ode, TaskCode::Ode, false, true, false, &run_ode_task},
    {SolverCommandId::Explicit, TaskCode::Explicit, false, true, false, &run_explicit_task},
    {SolverCommandId::Implicit, TaskCode::Implicit, false, true, false, &run_implicit_task},
    {SolverCommandId::Bifurcation, TaskCode::Bifurcation, true, true, false, &run_bifurcation_task},
    {SolverCommandId::Fit, TaskCode::Fit, false, false, true, &run_fit_task},
    {SolverCommandId::Intervals, TaskCode::Fit, false, false, true, &run_fit_intervals_task},
    {SolverCommandId::Genetic, TaskCode::None, false, false, false, &run_genetic_fit_task},
    {SolverCommandId::QuickReport, TaskCode::Ode, false, false, false, &run_ode_task},
};
}  // namespace

// The series colours: k = 1..30 cycle through ten colours, everything else is black.
uint32_t SeriesColour(int k) {
  static const uint32_t kColours[10] = {0x000000, 0xFF0000, 0x0000FF, 0x008000, 0xFF00FF,
                                        0x008080, 0x800000, 0x00FF00, 0x000080, 0x800080};
  if (k < 1 || k > 30) return 0x000000;
  return kColours[(k - 1) % 10];
}

const SolverCommand& SolverCommandFor(SolverCommandId id) {
  for (const SolverCommand& command : kSolverCommands)
    if (command.id == id) return command;
  return kSolverCommands[0];
}

std::string StoppedText(SolverCommandId id) {
  switch (id) {
    case SolverCommandId::Ode:
      return "ODE run stopped";
    case SolverCommandId::Explicit:
      return "Explicit solver run stopped";
    case SolverCommandId::Implicit:
      return "Implicit solver run stopped";
    case SolverCommandId::Bifurcation:
      return "Bifurcation analysis stopped";
    case SolverCommandId::Fit:
      return "Fit stopped";
    case SolverCommandId::Intervals:
      return "Calculation of intervals stopped";
    case SolverCommandId::Genetic:
      return "Genetic Algorithm stopped";
    case SolverCommandId::QuickReport:
      return "Quick Report stopped";
  }
  return "Run stopped";
}

RunSession::RunSession(QObject* parent) : QObject(parent) {
  LsodeSetReporter(&ReportEngineMessage, nullptr);
}

RunSession::~RunSession() {
  LsodeSetReporter(nullptr, nullptr);
}

void RunSession::SetRunActive(bool active) {
  runActive_ = active;
  emit runActiveChanged(active);
  emit busyChanged(Busy());
}

void RunSession::SetCommandRunning(bool running) {
  commandRunning_ = running;
  plottingCommand = running ? ++commandsStarted : 0;
  emit busyChanged(Busy());
}

// ---- Run bracket ----

void RunSession::BeginRun() {
  MainFormState.TecplotFileNew = 1;
  chartsListening_ = 0;
  FreeModelProgram();
  ResetParserErrors();
  emit runOpened();
}

void RunSession::EndRun() {
  ShowPendingValue();
  MainFormState.TecplotFileNew = 1;
  chartsListening_ = 0;
  // The parser's report file is opened and closed per report, so nothing is left open here.
  FreeModelProgram();
  emit runClosed();
}

// ---- Solver commands ----

RunOutcome RunSession::Run(SolverCommandId id, int modelContext) {
  if (id == SolverCommandId::Genetic) return RunGenetic();
  if (id == SolverCommandId::QuickReport) return RunQuickReport();
  return RunWithChart(SolverCommandFor(id), modelContext);
}

void RunSession::EnterTask(TaskCode taskCode) {
  EnterTaskCode(taskCode);
}

void RunSession::SelectModelContext(int modelContext) {
  ModelContext = modelContext;
}

bool RunSession::ReadyToRun() {
  if (!ModelOpen) {
    ShowMessage("Use File->Open First", kNoModelCaption);
    return false;
  }
  return true;
}

RunOutcome RunSession::RunWithChart(const SolverCommand& c, int modelContext) {
  if (Busy()) return RunOutcome::Refused;
  if (c.clearStops) {
    control_.clearOutputStop();
    if (c.clearAllStops) {
      control_.clearSolverStop();
      control_.clearFitStop();
    }
  }
  SelectModelContext(modelContext);
  if (!ReadyToRun()) return RunOutcome::NoModel;
  if (formToModel_ && formToModel_() == 1) return RunOutcome::FormRejected;
  BeginCommand();
  fitRunning_ = c.id == SolverCommandId::Fit || c.id == SolverCommandId::Intervals;
  const TaskKind& kind = KindOfTask(c.taskCode);
  emit started({c.id, kind.chart, PlotSettings[kind.plotSet].XTitle, PlotSettings[kind.plotSet].YTitle,
                MainFormState.StartSeriesNumber == 0 || c.alwaysClearChart});
  EnterTask(c.taskCode);
  BeginRun();
  engineReports = {};
  RunEnd end{c.id};
  TaskResult result;
  if (check_model()) {
    const long long startedAt = QDateTime::currentSecsSinceEpoch();
    result = c.runner(control_);
    end.seconds = QDateTime::currentSecsSinceEpoch() - startedAt;
  } else {
    ShowMessage("Please look at messages", "Warning: In RHS or Initial Values or Fiter conditions");
  }
  EndRun();
  end.outcome = EndCommand(c.id, result);
  if (end.seconds < 0) end.outcome = RunOutcome::CheckFailed;
  // A run the integrator gave up says so where the user looks, not only in the log; a stopped run
  // names no other cause.
  if (end.outcome == RunOutcome::Failed && !engineReports.text.empty()) {
    if (c.runner == &run_ode_task && engineReports.haveT)
      end.cutShort = "ODE run ended at t = " + FormatNumber(engineReports.t) + " before the time limit " +
                     FormatNumber(OdeSettings.TimeLimit) + ": " + engineReports.text;
    else
      end.cutShort = "Run ended early: " + engineReports.text;
  }
  emit finished(end);
  return end.outcome;
}

RunOutcome RunSession::RunGenetic() {
  if (Busy()) return RunOutcome::Refused;
  if (!ReadyToRun()) return RunOutcome::NoModel;
  if (formToModel_ && formToModel_() == 1) return RunOutcome::FormRejected;
  const std::string startedAt = QTime::currentTime().toString("hh:mm:ss").toStdString();
  // The pages stay as they are; the commands that would disturb the run are refused, and Stop is
  // offered, as a run within its budget can go on for days.
  BeginCommand();
  fitRunning_ = true;
  emit started({SolverCommandId::Genetic});
  const TaskResult result = run_genetic_fit_task(control_);
  const RunOutcome outcome = EndCommand(SolverCommandId::Genetic, result);
  const std::string finishedAt = QTime::currentTime().toString("hh:mm:ss").toStdString();
  // Only a run that went through its evaluations has finished: a stopped one says so in the log,
  // one refused on its settings, its data file or the file's conditions has said why.
  if (outcome == RunOutcome::Completed && result.status != TaskStatus::CompileError &&
      result.solverCode != kExperimentalDataRefused)
    ShowMessage(startedAt + "  " + finishedAt, "GA has finished");
  emit finished({SolverCommandId::Genetic, outcome});
  return outcome;
}

RunOutcome RunSession::RunQuickReport() {
  if (Busy()) return RunOutcome::Refused;
  if (!ReadyToRun()) return RunOutcome::NoModel;
  if (formToModel_ && formToModel_() == 1) return RunOutcome::FormRejected;
  // The short report is this command's own: the box's value is back once it ends, so a model
  // opened later shows the box as the user left it and its runs integrate.
  struct ReportOnly {
    int box = RunFlags.ZeroesReport;
    ReportOnly() { RunFlags.ZeroesReport = 1; }
    ~ReportOnly() { RunFlags.ZeroesReport = box; }
  } reportOnly;
  BeginCommand();
  emit started({SolverCommandId::QuickReport});
  EnterTask(SolverCommandFor(SolverCommandId::QuickReport).taskCode);
  // The report-only run compiles nothing itself: the values it reports are those the model check
  // computes from a fresh program, as for the ODE command (and vlmrun) with the box ticked.
  BeginRun();
  engineReports = {};
  TaskResult result;
  const bool checked = check_model();
  if (checked)
    result = run_ode_task(control_);
  else
    ShowMessage("Please look at messages", "Warning: In RHS or Initial Values or Fiter conditions");
  EndRun();
  RunOutcome outcome = EndCommand(SolverCommandId::QuickReport, result);
  if (!checked && outcome != RunOutcome::Stopped) outcome = RunOutcome::CheckFailed;
  emit finished({SolverCommandId::QuickReport, outcome});
  return outcome;
}

void RunSession::BeginCommand() {
  stopPressed_ = false;
  SetCommandRunning(true);
  SetRunActive(true);
}

RunOutcome RunSession::EndCommand(SolverCommandId id, const TaskResult& result) {
  SetCommandRunning(false);
  fitRunning_ = false;
  if (EndLongCommand(StoppedText(id), result.status == TaskStatus::Stopped)) return RunOutcome::Stopped;
  return result.status == TaskStatus::Failed ? RunOutcome::Failed : RunOutcome::Completed;
}

void RunSession::BeginLongCommand() {
  control_.clearStops();
  stopPressed_ = false;
  SetRunActive(true);
}

bool RunSession::EndLongCommand(const std::string& stoppedText, bool stopped) {
  SetRunActive(false);
  stopped = stopped || stopPressed_;
  stopPressed_ = false;
  if (stopped) {
    if (ModelOpen) log_message((stoppedText + "\n").c_str());
    emit commandStopped(stoppedText);
  }
  return stopped;
}

// ---- Plotting ----

void RunSession::ShowPendingValue() {
  if (pendingDisplay_.kind == 0) return;
  const PendingDisplay& d = pendingDisplay_;
  const std::string text =
      d.kind == 1 ? FormatG4(d.first) : "F=" + FormatG4(d.first) + "; G=" + FormatG4(d.second) + ";";
  emit valueShown(text);
  pendingDisplay_.kind = 0;
}

void RunSession::processPendingMessages() {
  const long long now = EventClockMs();
  if (lastEventsMs_ >= 0 && now - lastEventsMs_ < kEventIntervalMs) return;
  ShowPendingValue();
  if (eventPump_) eventPump_();
  // Time spent inside a handler (a Pause box) does not count against the next pass.
  lastEventsMs_ = EventClockMs();
}

bool RunSession::ChartsListening() {
  if (chartsListening_ == 0)
    chartsListening_ = isSignalConnected(QMetaMethod::fromSignal(&RunSession::pointComputed)) ? 3
                       : pointSink_                                                           ? 2
                                                                                              : 1;
  return chartsListening_ != 1;
}

void RunSession::SetPointSink(QObject* owner, std::function<void(const PlottedPoint&)> sink) {
  disconnect(sinkOwnerGone_);
  pointSink_ = owner ? std::move(sink) : nullptr;
  if (pointSink_)
    sinkOwnerGone_ = connect(owner, &QObject::destroyed, this, [this] {
      pointSink_ = nullptr;
      chartsListening_ = 0;
    });
  chartsListening_ = 0;
}

void RunSession::SetOutputIncluded(int i, bool included) {
  outputIncluded_[i - 1] = included;
  anyOutputIncluded_ =
      std::find(std::begin(outputIncluded_), std::end(outputIncluded_), true) != std::end(outputIncluded_);
}

void RunSession::connectNotify(const QMetaMethod& signal) {
  if (signal == QMetaMethod::fromSignal(&RunSession::pointComputed)) chartsListening_ = 0;
}

void RunSession::disconnectNotify(const QMetaMethod& signal) {
  // An invalid method: disconnect() from every signal at once.
  if (!signal.isValid() || signal == QMetaMethod::fromSignal(&RunSession::pointComputed))
    chartsListening_ = 0;
}

// Where the point just computed goes, by the kind of the run's task: its chart (the fitter's, the
// experimental data's, a solver page's or none) and whether the display shows the objective.
void RunSession::plotCurrentPoint(const double*, int) {
  processPendingMessages();
  const TaskKind& kind = KindOfTask(CurrentTaskCode());
  // The display shows the latest value each time events are let through (and at the run's end).
  auto show = [this](double value) { pendingDisplay_ = {1, value, 0.0}; };
  const int set = kind.plotSet;
  const int chartNumber = kind.chart;
  if (kind.showsObjective)
    show(plotted.f0.value("F[0]"));
  else if (set >= 0)
    show(plotted.first.value(PlotSettings[set].Variable1));

  const bool family = FamilySettings.Enabled != 0;
  const int member = family ? FamilySettings.Member : -1;
  if (shownMember_ != member) {
    shownMember_ = member;
    emit familyCounterChanged(family, member,
                              family ? std::string(FamilySettings.VariableName) : std::string());
  }

  // Without a chart to draw on, the point goes nowhere else either.
  // The plot switch as the running control sees it: quiet mode turns it off for a fit's inner runs.
  if (ActiveRunControl().switches().plotting() == 0 || !ChartsListening()) return;
  const int k = FamilySettings.Member + MainFormState.StartSeriesNumber;
  const uint32_t colour = SeriesColour(k);
  auto showFandG = [this] { pendingDisplay_ = {2, plotted.f0.value("F[0]"), plotted.g0.value("G[0]")}; };
  if (chartNumber == kExperimentChart) {
    showFandG();
    const double x = plotted.expX.value(ExpPlotVariableX.c_str());
    Deliver(
        {6, k, x, plotted.expY.value(ExpPlotVariableY.c_str()), colour, ExpPlotVariableY.c_str(), member});
    if (RunOptions.AllVariablesToFile) AppendExpDataTecplotRow(x);
    return;
  }
  if (chartNumber == 0) return;
  if (kind.showsObjective) showFandG();
  const double x = plotted.x.value(PlotSettings[set].Variable1);
  const double y = plotted.y.value(PlotSettings[set].Variable2);
  if (chartNumber == 1 && RunOptions.ControlTimeCoefficient) {
    // Only the second pass of the control-time run is drawn, without output variables.
    Deliver(
        {chartNumber, k, x, y, colour, PlotSettings[set].Variable2, member, ControlTimeHistory.Mode == 2});
    return;
  }
  Deliver({chartNumber, k, x, y, colour, PlotSettings[set].Variable2, member});
  PlotOutputVariables(chartNumber, k, colour, x);
}

void RunSession::PlotOutputVariables(int chart, int k, uint32_t colour, double x) {
  for (int i = 1; anyOutputIncluded_ && i <= kFileOutputVariables; ++i) {
    if (!outputIncluded_[i - 1]) continue;
    Deliver({chart, k + i, x, plotted.outputs[i].value(ModelOptions.FileOutputVariables[i]),
             colour + static_cast<uint32_t>(i), ModelOptions.FileOutputVariables[i],
             FamilySettings.Enabled != 0 ? FamilySettings.Member : -1});
  }
  // "TechPlot 9.0 ": every plotted point also goes to the current folder's Tecplot file.
  if (RunOptions.AllVariablesToFile) AppendTecplotPoint(x);
  if (AnimationOutput) WriteVisualizationDataLine(AnimationFile, 1, x);
}
