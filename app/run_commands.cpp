// The main window's solver commands, the Run, Stop and Pause controls, the run bracket and the
// plotting of every computed point into the "Edit and View" charts.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTime>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/all_tables_window.h"
#include "app/designer_controller.h"
#include "app/experimental_data_controller.h"
#include "app/form/form_controls.h"
#include "app/form/general_format.h"
#include "app/form/main_form.h"
#include "app/form/point_files.h"
#include "app/main_window.h"
#include "app/point_file_controller.h"
#include "app/qt_form_view.h"
#include "app/text_window_controller.h"
#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/store/message_log.h"
#include "core/store/model_store.h"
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

int Ask(const std::string& text, const std::string& caption, int buttons) {
  MessageRequest request;
  request.text = text;
  request.caption = caption;
  request.hasCaption = true;
  request.icon = MsgIcon::None;
  request.buttons = buttons;
  request.defaultButton = MsgOk;
  return Dialogs().showMessage(request);
}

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

// The symbols of the plotted variables, looked up by name only when the name or the symbol table
// changed: a run plots the same few names at every point, and the table keeps its symbols in place
// until it is emptied or a name is added (which may hide an older symbol of that name).
class PlottedSymbol {
 public:
  double value(const char* name) {
    const ModelSymbolTableType& table = ModelSymbolTable();
    if (table.Generation() != generation_ || table.Size() != size_ || name_ != name) {
      name_ = name;
      symbol_ = table.Find(name);
      generation_ = table.Generation();
      size_ = table.Size();
    }
    return symbol_ ? *symbol_->slot : 0.0;
  }

 private:
  std::string name_;
  const ModelSymbol* symbol_ = nullptr;
  std::uint64_t generation_ = 0;
  std::size_t size_ = 0;
};

// One per plotted quantity, so each keeps its name from point to point.
struct PlottedSymbols {
  PlottedSymbol x, y, first, f0, g0, expX, expY;
  PlottedSymbol outputs[kFileOutputVariables + 1];
} plotted;

const char* const kOutputIncludeBoxes[kFileOutputVariables] = {
    "CheckBox30", "CheckBox31", "CheckBox32", "CheckBox33", "CheckBox34", "CheckBox35",
    "CheckBox36", "CheckBox37", "CheckBox38", "CheckBox39", "CheckBox40", "CheckBox41"};
}  // namespace

// The series colours: k = 1..30 cycle through ten colours, everything else is black.
uint32_t SeriesColour(int k) {
  static const uint32_t kColours[10] = {0x000000, 0xFF0000, 0x0000FF, 0x008000, 0xFF00FF,
                                        0x008080, 0x800000, 0x00FF00, 0x000080, 0x800080};
  if (k < 1 || k > 30) return 0x000000;
  return kColours[(k - 1) % 10];
}

struct TfrmMain::SolverCommand {
  const char* solveButton;
  const char* combo;
  int chart;  // Chart1..Chart6 of Edit and View
  int plotSet;
  int taskCode;
  bool clearAllStops;  // otherwise only the output stop
  bool clearStops;
  bool alwaysClearChart;
  TaskResult (*runner)();
  const char* panel;
  bool intervals;
};

void TfrmMain::ConnectRunCommands() {
  Bind("ODE1SolveODEmodel", &TfrmMain::ODE1Click);
  Bind("BitBtn19", &TfrmMain::ODE1Click);
  Bind("Algbr1Solveanalyticalmodel", &TfrmMain::Algbr1Click);
  Bind("BitBtn23", &TfrmMain::Algbr1Click);
  Bind("ImplicitSolver1Solvesteadystatemodel", &TfrmMain::ImplicitSolver1Click);
  Bind("BitBtn21", &TfrmMain::ImplicitSolver1Click);
  Bind("Bifurcation1RunBifuractionAnalysis", &TfrmMain::Bifurcation1Click);
  Bind("BitBtn22", &TfrmMain::Bifurcation1Click);
  Bind("Fitter1FittoExperimentaldata", &TfrmMain::Fitter1Click);
  Bind("BitBtn20", &TfrmMain::Fitter1Click);
  Bind("Button21", &TfrmMain::Button21Click);
  Bind("GeneticAlgorithm1", &TfrmMain::GeneticAlgorithm1Click);
  Bind("SpeedButton7", &TfrmMain::RunClick);
  Bind("BitBtn3", &TfrmMain::StopClick);
  Bind("SpeedButton6", &TfrmMain::StopClick);
  Bind("BitBtn7", &TfrmMain::PauseClick);
  Bind("BitBtn50", &TfrmMain::BitBtn50Click);
  Bind("BitBtn4", &TfrmMain::BitBtn4Click);
  Bind("SpeedButton9", &TfrmMain::SpeedButton9Click);
  Bind("SpeedButton10", &TfrmMain::SpeedButton10Click);
  Bind("SpeedButton11", &TfrmMain::SpeedButton11Click);
  Bind("BitBtn34", &TfrmMain::BitBtn34Click);
  for (const char* combo : {"ComboBox4", "ComboBox6", "ComboBox8", "ComboBox9", "ComboBox11", "ComboBox10"})
    if (auto* box = qobject_cast<QComboBox*>(view_->widget(combo)))
      connect(box, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox4Change(); });
  view_->setEnabled("BitBtn3", false);
  view_->setEnabled("SpeedButton6", false);
  view_->setText("BitBtn52", "");
  view_->setText("BitBtn38", "");
  for (const char* name : {"BitBtn52", "BitBtn38"})
    if (QWidget* w = view_->widget(name)) w->hide();
  valueDisplay_ = qobject_cast<QAbstractButton*>(view_->widget("BitBtn8"));
  for (int i = 0; i < kFileOutputVariables; ++i)
    includeBoxes_[i] = qobject_cast<QAbstractButton*>(view_->widget(kOutputIncludeBoxes[i]));
  LsodeSetReporter(&ReportEngineMessage, nullptr);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(100000);
  // Page changes show the matching tab of Edit and View.
  connect(PageControl1, &QTabWidget::currentChanged, this, [](int index) {
    if (frmAllTables) frmAllTables->ShowTabForPage(index);
  });
}

// ---- Run bracket ----

void TfrmMain::BeginRun() {
  PageControl1->setEnabled(false);
  Timer1->start();
  MainFormState.TecplotFileNew = 1;
  FreeModelProgram();
  ResetParserErrors();
  if (frmAllTables) frmAllTables->StartRunRepaints();
}

void TfrmMain::EndRun() {
  ShowPendingValue();
  PageControl1->setEnabled(true);
  Timer1->stop();
  MainFormState.TecplotFileNew = 1;
  // The parser's report file is opened and closed per report, so nothing is left open here.
  FreeModelProgram();
  if (frmAllTables) frmAllTables->StopRunRepaints();
}

// ---- Solver commands ----

void TfrmMain::RunSolverCommand(const SolverCommand& c) {
  if (Busy()) return;
  if (c.clearStops) {
    RunFlags.OutputStopRequested = 0;
    if (c.clearAllStops) RunFlags.StopRequested = RunFlags.FitStopRequested = 0;
  }
  ModelContext = view_->itemIndex(c.combo);
  if (!ModelOpen) {
    Ask("Use File->Open First", kNoModelCaption, MsgOk);
    return;
  }
  if (FormToModel() == 1) return;
  ResultChart* chart = frmAllTables ? &frmAllTables->Chart(c.chart) : nullptr;
  if (chart) {
    chart->setAxisTitles(QString::fromLocal8Bit(PlotSettings[c.plotSet].XTitle),
                         QString::fromLocal8Bit(PlotSettings[c.plotSet].YTitle));
    chart->setAutoRepaint(true);
    if (MainFormState.StartSeriesNumber == 0 || c.alwaysClearChart) ClearChartSeries(*chart);
    chart->flush();
  }
  session_->SetCommandRunning(true);
  SetRunActive(true);
  view_->setEnabled(c.solveButton, false);
  if (c.intervals || c.runner == &run_fit_task) view_->setText("Panel2", "");
  RunFlags.VelmoraStep = c.taskCode;
  BeginRun();
  ShowStatus("");
  engineReports = {};
  TaskResult result;
  if (check_model()) {
    const long long started = QDateTime::currentSecsSinceEpoch();
    if (c.intervals) {
      const int saved = FitterSettings.Method;
      FitterSettings.Method = 4;
      result = c.runner();
      FitterSettings.Method = saved;
    } else {
      result = c.runner();
    }
    const long long finished = QDateTime::currentSecsSinceEpoch();
    view_->setText(c.panel, std::to_string(finished - started) + " c");
  } else {
    Ask("Please look at messages", "Warning: In RHS or Initial Values or Fiter conditions", MsgOk);
  }
  if (chart) {
    chart->setAutoRepaint(true);
    chart->flush();
  }
  EndRun();
  session_->SetCommandRunning(false);
  SetRunActive(false);
  // A run the integrator gave up says so where the user looks, not only in the log.
  if (result.status == TaskStatus::Failed && !engineReports.text.empty()) {
    if (c.runner == &run_ode_task && engineReports.haveT)
      ShowStatus("ODE run ended at t = " + FormatNumber(engineReports.t) + " before the time limit " +
                 FormatNumber(OdeSettings.TimeLimit) + ": " + engineReports.text);
    else
      ShowStatus("Run ended early: " + engineReports.text);
    textWindows_->OpenMessages();
  }
}

void TfrmMain::ODE1Click() {
  static const SolverCommand c{"BitBtn19", "ComboBox4",   1,        kPlotOde, 101, false, true,
                               false,      &run_ode_task, "Panel3", false};
  RunSolverCommand(c);
}

void TfrmMain::Algbr1Click() {
  static const SolverCommand c{"BitBtn23", "ComboBox6",        2,        kPlotAlg, 301, false, true,
                               false,      &run_explicit_task, "Panel4", false};
  RunSolverCommand(c);
}

void TfrmMain::ImplicitSolver1Click() {
  static const SolverCommand c{"BitBtn21", "ComboBox8",        3,        kPlotBet, 201, false, true,
                               false,      &run_implicit_task, "Panel6", false};
  RunSolverCommand(c);
}

void TfrmMain::Bifurcation1Click() {
  static const SolverCommand c{"BitBtn22", "ComboBox9",           5,        kPlotBif, 401, true, true,
                               false,      &run_bifurcation_task, "Panel5", false};
  RunSolverCommand(c);
}

void TfrmMain::Fitter1Click() {
  static const SolverCommand c{"BitBtn20", "ComboBox11",  4,        kPlotFit, 601, false, false,
                               true,       &run_fit_task, "Panel2", false};
  RunSolverCommand(c);
}

void TfrmMain::Button21Click() {
  static const SolverCommand c{"BitBtn20", "ComboBox11",  4,        kPlotFit, 601, false, false,
                               true,       &run_fit_task, "Panel2", true};
  RunSolverCommand(c);
}

void TfrmMain::GeneticAlgorithm1Click() {
  if (Busy()) return;
  if (!ModelOpen) {
    Ask("Use File->Open First", kNoModelCaption, MsgOk);
    return;
  }
  if (FormToModel() == 1) return;
  const std::string started = QTime::currentTime().toString("hh:mm:ss").toStdString();
  // The pages and Stop stay as they are; only the commands that would disturb the run are refused.
  session_->SetCommandRunning(true);
  run_genetic_fit_task();
  session_->SetCommandRunning(false);
  const std::string finished = QTime::currentTime().toString("hh:mm:ss").toStdString();
  Ask(started + "  " + finished, "GA has finished", MsgOk);
}

void TfrmMain::BitBtn34Click() {
  if (Busy()) return;
  if (!ModelOpen) {
    Ask("Use File->Open First", kNoModelCaption, MsgOk);
    return;
  }
  if (FormToModel() == 1) return;
  // The short report until the next exchange of the controls copies the box back.
  RunFlags.ZeroesReport = 1;
  session_->SetCommandRunning(true);
  SetRunActive(true);
  Timer1->start();
  RunFlags.VelmoraStep = 101;
  run_ode_task();
  ShowPendingValue();
  Timer1->stop();
  session_->SetCommandRunning(false);
  SetRunActive(false);
  if (frmAllTables) frmAllTables->FlushCharts();
}

void TfrmMain::ComboBox4Change() {
  ModelContext = view_->itemIndex("ComboBox4");
}

void TfrmMain::RunClick() {
  const std::string page = view_->activePage();
  void (TfrmMain::*command)() = nullptr;
  if (page == kPageDesigner) {
    if (Busy()) return;
    if (MainFormState.ShowStructureMatrix == 0 &&
        Ask("Metabolic Matrix will not be updated", "Show Metabolic Structure Matrix is not checked",
            MsgOk | MsgCancel) == MsgCancel)
      return;
    view_->setEnabled("SpeedButton7", false);
    view_->setEnabled("SpeedButton6", true);
    designer_->CreateMetabolicModel();
    view_->setEnabled("SpeedButton7", true);
    view_->setEnabled("SpeedButton6", false);
    return;
  }
  if (page == kPageOde)
    command = &TfrmMain::ODE1Click;
  else if (page == kPageExplicit)
    command = &TfrmMain::Algbr1Click;
  else if (page == kPageImplicit)
    command = &TfrmMain::ImplicitSolver1Click;
  else if (page == kPageBifurcation)
    command = &TfrmMain::Bifurcation1Click;
  else if (page == kPageFitter)
    command = &TfrmMain::Fitter1Click;
  if (!command || Busy()) return;
  (this->*command)();
}

void TfrmMain::StopClick() {
  RequestStop();
  session_->MarkStopped();
  // The chart is brought up to date once when the run has ended; a periodic repaint between Stop
  // and the run's end would only keep the window busy longer.
  if (frmAllTables) frmAllTables->StopRunRepaints();
}

void TfrmMain::PauseClick() {
  Ask("Velmora paused", "Press OK to Resume", MsgOk);
}

void TfrmMain::BitBtn50Click() {
  RunFlags.OutputStopRequested = 1;
}

void TfrmMain::BitBtn4Click() {
  if (RunFlags.Plotting == 0) {
    RunFlags.Plotting = 1;
    view_->setText("BitBtn4", "Disable Plotting");
  } else {
    RunFlags.Plotting = 0;
    view_->setText("BitBtn4", "Enable Plotting");
  }
}

// ---- Edit and View ----

void TfrmMain::SpeedButton9Click() {
  if (!frmAllTables) return;
  frmAllTables->show();
  frmAllTables->raise();
}

void TfrmMain::SpeedButton10Click() {
  if (frmAllTables) frmAllTables->close();
}

void TfrmMain::SpeedButton11Click() {
  if (!frmAllTables) return;
  const bool onTop = frmAllTables->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  const bool shown = frmAllTables->isVisible();
  frmAllTables->setWindowFlag(Qt::WindowStaysOnTopHint, !onTop);
  // Changing a window's flags hides it; it stays as the user had it.
  if (shown) frmAllTables->show();
}

// ---- Plotting ----

void TfrmMain::ShowPendingValue() {
  if (pendingDisplay_.kind == 0 || !valueDisplay_) return;
  const PendingDisplay& d = pendingDisplay_;
  const std::string text =
      d.kind == 1 ? FormatG4(d.first) : "F=" + FormatG4(d.first) + "; G=" + FormatG4(d.second) + ";";
  valueDisplay_->setText(QString::fromStdString(text));
  pendingDisplay_.kind = 0;
}

void TfrmMain::ProcessPendingMessages() {
  const long long now = EventClockMs();
  if (lastEventsMs_ >= 0 && now - lastEventsMs_ < kEventIntervalMs) return;
  ShowPendingValue();
  QApplication::processEvents();
  // Time spent inside a handler (a Pause box) does not count against the next pass.
  lastEventsMs_ = EventClockMs();
}

void TfrmMain::PlotCurrentPoint() {
  ProcessPendingMessages();
  const int code = RunFlags.VelmoraStep;
  // The display shows the latest value each time events are let through (and at the run's end).
  auto show = [this](double value) { pendingDisplay_ = {1, value, 0.0}; };
  int set = -1;
  int chartNumber = 0;
  if (code == 701 || (code >= 600 && code <= 699)) {
    show(plotted.f0.value("F[0]"));
  } else if (code < 200) {
    set = kPlotOde;
    chartNumber = 1;
  } else if (code <= 299) {
    set = kPlotBet;
    chartNumber = 3;
  } else if (code <= 399) {
    set = kPlotAlg;
    chartNumber = 2;
  } else if (code <= 499) {
    set = kPlotBif;
    chartNumber = 5;
  }
  if (set >= 0) show(plotted.first.value(PlotSettings[set].Variable1));
  if (code >= 600 && code <= 699) {
    set = kPlotFit;
    chartNumber = 4;
  }

  const bool family = FamilySettings.Enabled != 0;
  const int member = family ? FamilySettings.Member : -1;
  if (shownMember_ != member) {
    shownMember_ = member;
    view_->setText("BitBtn52", family ? std::to_string(member) : std::string());
    view_->setText("BitBtn38", family ? std::string(FamilySettings.VariableName) : std::string());
    for (const char* name : {"BitBtn52", "BitBtn38"})
      if (QWidget* w = view_->widget(name)) w->setVisible(family);
  }

  if (RunFlags.Plotting == 0 || !frmAllTables) return;
  const int k = FamilySettings.Member + MainFormState.StartSeriesNumber;
  const uint32_t colour = SeriesColour(k);
  auto showFandG = [this] { pendingDisplay_ = {2, plotted.f0.value("F[0]"), plotted.g0.value("G[0]")}; };
  if (code == 701) {
    showFandG();
    const ExperimentalPlotNames& names = experimentalData_->PlotNames();
    const double x = plotted.expX.value(names.ExpPlotVariableX.c_str());
    frmAllTables->Chart(6).nameOnFirstPoint(k, names.ExpPlotVariableY.c_str(), member);
    frmAllTables->Chart(6).addPoint(k, x, plotted.expY.value(names.ExpPlotVariableY.c_str()), colour);
    if (RunOptions.AllVariablesToFile) AppendExpDataTecplotRow(x);
    return;
  }
  if (chartNumber == 0) return;
  if (chartNumber == 4) showFandG();
  ResultChart& chart = frmAllTables->Chart(chartNumber);
  const double x = plotted.x.value(PlotSettings[set].Variable1);
  const double y = plotted.y.value(PlotSettings[set].Variable2);
  chart.nameOnFirstPoint(k, PlotSettings[set].Variable2, member);
  if (chartNumber == 1 && RunOptions.ControlTimeCoefficient) {
    // Only the second pass of the control-time run is drawn, without output variables.
    if (ControlTimeHistory.Mode == 2) chart.addPoint(k, x, y, colour);
    return;
  }
  chart.addPoint(k, x, y, colour);
  PlotOutputVariables(chart, k, colour, x);
}

void TfrmMain::PlotOutputVariables(ResultChart& chart, int k, uint32_t colour, double x) {
  for (int i = 1; i <= kFileOutputVariables; ++i) {
    QAbstractButton* box = includeBoxes_[i - 1];
    if (!box || !box->isChecked()) continue;
    chart.nameOnFirstPoint(k + i, ModelOptions.FileOutputVariables[i],
                           FamilySettings.Enabled != 0 ? FamilySettings.Member : -1);
    chart.addPoint(k + i, x, plotted.outputs[i].value(ModelOptions.FileOutputVariables[i]),
                   colour + static_cast<uint32_t>(i));
  }
  // "TechPlot 9.0 ": every plotted point also goes to the current folder's Tecplot file.
  if (RunOptions.AllVariablesToFile) AppendTecplotPoint(x);
  const AnimationRecording& animation = pointFiles_->Animation();
  if (animation.AnimationOutput) WriteVisualizationDataLine(animation.AnimationFile, 1, x);
}
