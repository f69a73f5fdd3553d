// The 3D surface commands of the ODE, explicit and implicit pages ("result.plt"), "Save data for
// animation" (the visualization data file the player reads) and the view resolution of the open
// diagram.
#include <QAbstractButton>
#include <QComboBox>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/all_tables_window.h"
#include "app/app_windows.h"
#include "app/form/point_files.h"
#include "app/form/run_session.h"
#include "app/point_file_controller.h"
#include "app/qt_form_view.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "diagram/diagram_context.h"
#include "diagram/editor/editor_window.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/safe_save.h"

namespace {
// Text that does not parse as a number reads as 0, so an empty or malformed bound edit gives a
// zero bound instead of an error.
double FloatOrZero(const std::string& text) {
  return TryStrToFloat(text).value_or(0.0);
}

// A count that does not parse reads as 0, which the grid and slice loops below treat as no
// intervals, giving one point or one slice.
int IntOrZero(const std::string& text) {
  return TryStrToInt(text).value_or(0);
}

// A slice's run drew its curve into the first line series; the slice takes it over, is
// interpolated on the grid x0..x1 of Q intervals and appended to the surface file.
void AppendSlice(ResultChart* chart, double x0, double x1, int Q, double sliceValue) {
  SurfaceSlice slice;
  if (chart)
    for (const QPointF& p : chart->points(1)) slice.AddCurvePoint(p.x(), p.y());
  // Without intervals the grid is the one point x0.
  const double step = Q > 0 ? (x1 - x0) / Q : 0.0;
  // The grid has Q+1 points from x0 to x1 inclusive; for example x0 = 0, x1 = 10 and Q = 5 give 0,
  // 2, 4, 6, 8, 10, each paired with the slice value.
  for (int k = 0; k <= std::max(Q, 0); ++k) slice.AddGridPoint(x0 + step * k, sliceValue);
  slice.Interpolate();
  // The rows are gathered in memory and appended in one checked write.
  char* rows = nullptr;
  std::size_t length = 0;
  // If the memory stream cannot be opened, the slice is dropped and nothing is appended.
  FILE* memory = ::open_memstream(&rows, &length);
  if (!memory) return;
  slice.SetOutputFile(memory);
  slice.WriteRows();
  // The buffer pointer and length are only final once the stream is flushed or closed, so the
  // append has to come after this close.
  std::fclose(memory);
  AppendSurfaceRows(std::string(rows, length));
  // The buffer that open_memstream allocated belongs to the caller and is released here, after its
  // contents were copied into the string.
  std::free(rows);
}

// The slice variable's name goes into the shared SurfaceOverride record, which also carries the
// Active flag and the slice Value used by the commands below.
void SetSliceVariable(const std::string& name) {
  CopyToField(SurfaceOverride.VariableName, name.c_str());
}
}  // namespace

PointFileController::PointFileController(FeatureContext context, PointFileHooks hooks, QObject* parent)
    : QObject(parent), context_(std::move(context)), hooks_(std::move(hooks)) {
  context_.bind("Button16", [this] { RunOdeSurface(); });
  context_.bind("Button19", [this] { RunExplicitSurface(); });
  context_.bind("Button17", [this] { RunImplicitSlice(); });
  context_.bind("Button18", [this] { StartImplicitSurface(); });
  context_.bind("Button15", [this] { SaveAnimationData(); });
  // The explicit page's surface settings and the Visualization page's layout settings live in
  // their edits only.
  const std::pair<const char*, const char*> defaults[] = {
      {"Edit101", "0"}, {"Edit103", "1"},  {"Edit104", "k1"}, {"Edit105", "15"}, {"Edit106", "1000"},
      {"Edit91", "0"},  {"Edit75", "600"}, {"Edit92", "100"}, {"Edit93", "150"}};
  // These defaults overwrite whatever the edits held each time a controller is constructed.
  for (const auto& [edit, text] : defaults) context_.view->setText(edit, text);
  context_.view->setItemIndex("ComboBox12", 0);
  context_.view->setItemIndex("ComboBox7", 1);
  context_.view->setItemIndex("RadioGroup1", 0);
  // activated is emitted only for a user's choice, so setting ComboBox7's index above does not
  // resize the canvas.
  if (auto* combo = context_.window->findChild<QComboBox*>("ComboBox7"))
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this] { ChangeViewResolution(); });
}

// Any mode other than 1 runs the explicit page; a busy session makes the command do nothing.
void PointFileController::RunPlot3D(int mode) {
  if (context_.session->Busy()) return;
  const bool ode = mode == 1;
  const char* runButton = ode ? "Button16" : "Button19";
  SurfaceOverride.Active = 1;
  context_.view->setEnabled(runButton, false);
  const double m0 = FloatOrZero(context_.view->text(ode ? "Edit1" : "Edit101"));
  const double m1 = FloatOrZero(context_.view->text(ode ? "Edit94" : "Edit103"));
  const int D = IntOrZero(context_.view->text(ode ? "Edit99" : "Edit105"));
  const int Q = IntOrZero(context_.view->text(ode ? "Edit100" : "Edit106"));
  SetSliceVariable(context_.view->text(ode ? "Edit95" : "Edit104"));
  // The ODE surface's grid starts at 0, while the explicit page reads its start from Edit7.
  const double x0 = ode ? 0.0 : FloatOrZero(context_.view->text("Edit7"));
  const double x1 = FloatOrZero(context_.view->text(ode ? "Edit37777" : "Edit8"));
  TfrmAllTables* allTables = context_.windows->allTables;
  ResultChart* chart = allTables ? &allTables->Chart(ode ? 1 : 2) : nullptr;
  // The file is sized for the loops below: Q intervals give Q+1 grid points, and D intervals give
  // D+1 slices. For example, D = 4 and Q = 10 give 5 slices of 11 points each.
  StartSurfaceFile(Q + 1, D + 1);
  // Without slice intervals the one slice is the minimum.
  const double step = D > 0 ? (m1 - m0) / D : 0.0;
  for (int i = 0; i <= std::max(D, 0); ++i) {
    SurfaceOverride.Value = m0 + step * i;
    // While it is disabled, the run button's caption shows the index of the slice being run; it is
    // set back to "Run" after the loop.
    context_.view->setText(runButton, std::to_string(i));
    if (ode)
      hooks_.solveOde();
    else
      hooks_.solveExplicit();
    // Each slice takes the curve its own run has just drawn into the chart, so the solver hook
    // must have finished drawing before this call.
    AppendSlice(chart, x0, x1, Q, SurfaceOverride.Value);
  }
  SurfaceOverride.Active = 0;
  context_.view->setEnabled(runButton, true);
  context_.view->setText(runButton, "Run");
}

void PointFileController::RunOdeSurface() {
  RunPlot3D(1);
}

void PointFileController::RunExplicitSurface() {
  RunPlot3D(2);
}

// Unlike RunPlot3D, the slice count is taken from Edit97 as entered, without adding 1; each
// RunImplicitSlice then appends one slice to this file.
void PointFileController::StartImplicitSurface() {
  StartSurfaceFile(IntOrZero(context_.view->text("Edit102")) + 1, IntOrZero(context_.view->text("Edit97")));
}

// One implicit run per click at the slice value in Edit96. The surface file must already have been
// started by StartImplicitSurface.
void PointFileController::RunImplicitSlice() {
  if (context_.session->Busy()) return;
  SurfaceOverride.Active = 1;
  context_.view->setEnabled("Button17", false);
  SurfaceOverride.Value = FloatOrZero(context_.view->text("Edit96"));
  const int Q = IntOrZero(context_.view->text("Edit102"));
  SetSliceVariable(context_.view->text("Edit98"));
  const double x0 = FloatOrZero(context_.view->text("Edit58"));
  const double x1 = FloatOrZero(context_.view->text("Edit59"));
  hooks_.solveImplicit();
  TfrmAllTables* allTables = context_.windows->allTables;
  AppendSlice(allTables ? &allTables->Chart(3) : nullptr, x0, x1, Q, SurfaceOverride.Value);
  context_.session->Control().clearStops();
  SurfaceOverride.Active = 0;
  context_.view->setEnabled("Button17", true);
}

void PointFileController::SaveAnimationData() {
  if (context_.session->Busy()) return;
  // The stream pointer is cleared first, so a cancelled dialog or a failed open leaves no file for
  // the plotting to write into.
  context_.session->AnimationFile = nullptr;
  const bool ode = context_.view->itemIndex("ComboBox12") == 0;
  const bool implicit = context_.view->itemIndex("ComboBox12") == 1;
  // Only ComboBox12 indices 0 (ODE) and 1 (implicit) record anything; any other index returns
  // before AnimationOutput is set.
  if (!ode && !implicit) return;
  context_.session->AnimationOutput = 1;
  FileDialogRequest request;
  request.save = true;
  request.folder = CurrentFolder();
  request.filter = "Visualization data|*.plt|All files|*.*";
  const std::optional<std::string> chosen = Dialogs().chooseFile(request);
  if (chosen) {
    SetCurrentFolderFromFile(*chosen);
    // Written beside the chosen file and put in its place when the run is over.
    SafeSave save(*chosen);
    if (save.open()) {
      context_.session->AnimationFile = save.stream();
      // A first data line with 0 and 0.0 is written before the solver adds its points.
      WriteVisualizationDataLine(context_.session->AnimationFile, 0, 0.0);
      if (ode)
        hooks_.solveOde();
      else
        hooks_.solveImplicit();
      // The stream is detached before commit, so nothing writes into it once it has been closed
      // and moved into place.
      context_.session->AnimationFile = nullptr;
      if (!save.commit()) ErrorBox(save.error().c_str());
    }
  }
  context_.session->AnimationOutput = 0;
}

void PointFileController::ChangeViewResolution() {
  TfrmGLMain* editor = hooks_.diagramEditor ? hooks_.diagramEditor() : nullptr;
  if (!editor) return;
  // Row i holds the width and height for combo index i, for example index 1 gives 800 x 600.
  static const int sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  const int index = context_.view->itemIndex("ComboBox7");
  // An index outside 0..2 leaves the canvas unchanged; without an open editor, even the document
  // size is not touched.
  if (index < 0 || index > 2) return;
  Diagram().ShemaDoc.Set_WidthCanvas(static_cast<uint32_t>(sizes[index][0]));
  Diagram().ShemaDoc.Set_HeightCanvas(static_cast<uint32_t>(sizes[index][1]));
  // The document holds the new size first; then the editor shows it, resizes its GL view and
  // repaints.
  editor->ShowCanvasSize();
  editor->glPResize();
  editor->RepaintViews();
}
