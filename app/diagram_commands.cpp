#include "app/diagram_commands.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "diagram/canvas.h"
#include "diagram/editor/editor_window.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/reaction_layout.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "platform/numeric.h"

namespace {

// The circle radius of a new diagram's player settings.
constexpr uint32_t kDefaultCircleRadius = 50;

bool networkOpen() {
  return ModelOpen && Store().allocated();
}

// The figures the layouts make are drawn once as they are made: on the editor's panel.
bool editorCurrent(TfrmGLMain* editor) {
  return editor && editor->glP && editor->glP->MakeOpenGLPanelCurrent();
}

}  // namespace

DiagramCommands::DiagramCommands(QWidget& mainWindow, DiagramCommandHooks hooks)
    : QObject(&mainWindow), mainWindow_(mainWindow), hooks_(std::move(hooks)) {
  setObjectName("diagramCommands");
}

DiagramCommands& ConnectDiagramCommands(QWidget& mainWindow, DiagramCommandHooks hooks) {
  const bool extracts = hooks.modelToForm && hooks.createMetaboliteTexts;
  auto* commands = new DiagramCommands(mainWindow, std::move(hooks));
  if (auto* button = mainWindow.findChild<QAbstractButton*>("btnViewOpenGLExample"))
    QObject::connect(button, &QAbstractButton::clicked, commands, [commands] { commands->RunVisualizer(); });
  if (extracts)
    if (auto* button = mainWindow.findChild<QAbstractButton*>("Button13"))
      QObject::connect(button, &QAbstractButton::clicked, commands,
                       [commands] { commands->ExtractMatrixFromCanvas(); });
  return *commands;
}

TfrmGLMain* DiagramCommands::OpenEditor() {
  return OpenDiagramEditor(editor_);
}

TfrmGLMain* DiagramCommands::Editor() const {
  return editor_ && !editor_->IsClosed() ? editor_.data() : nullptr;
}

void DiagramCommands::RunVisualizer() {
  TfrmGLMain* editor = OpenEditor();
  if (!editor || !networkOpen()) return;
  DiagramLayoutSettings settings;
  try {
    settings = ReadDiagramLayoutSettings(&mainWindow_);
  } catch (const ConversionError& error) {
    // A layout edit that holds no number is said and nothing is laid out.
    ErrorBox(error.what());
    return;
  }
  try {
    if (settings.arrows) {
      LayoutReactionArrows(Editor(), settings);
    } else {
      LayoutTextBoxes(Editor(), settings);
    }
  } catch (const ConversionError& error) {
    // darw in the diagram's options window holds no number: said before the first reaction is laid out.
    ErrorBox(error.what());
  }
}

DiagramLayoutSettings ReadDiagramLayoutSettings(const QWidget* mainWindow) {
  DiagramLayoutSettings s;
  if (!mainWindow) return s;
  if (const auto* kind = mainWindow->findChild<const QComboBox*>("RadioGroup1"))
    s.arrows = kind->currentIndex() == 0;
  const auto number = [&](const char* name, double& value) {
    if (const auto* edit = mainWindow->findChild<const QLineEdit*>(name))
      value = StrToFloat(edit->text().toStdString());
  };
  number("Edit91", s.x0);
  number("Edit75", s.y0);
  number("Edit92", s.height);
  number("Edit93", s.width);
  return s;
}

namespace {

QStringList namesOf(int count, const Name* names) {
  QStringList list;
  for (int i = 1; i <= count; ++i) list << QString::fromLatin1(names[i]);
  return list;
}

// A layout that needs more room than the canvas has: the diagram's canvas takes the planned size,
// the view centred on it, as when its size is typed in the options window.
void growCanvas(TfrmGLMain* editor, int width, int height) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  if (uint32_t(width) == root.Get_WidthCanvas() && uint32_t(height) == root.Get_HeightCanvas()) return;
  root.Set_WidthCanvas(uint32_t(width));
  root.Set_HeightCanvas(uint32_t(height));
  root.Set_DisplaceX(width / 2);
  root.Set_DisplaceY(height / 2);
  editor->ShowCanvasSize();
  editor->glPResize();
  editor->RepaintViews();
}

}  // namespace

void LayoutTextBoxes(TfrmGLMain* editor, const DiagramLayoutSettings& settings) {
  if (!networkOpen() || !editorCurrent(editor)) return;
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const PathBlock& path = *Store().PATH;
  const QStringList compounds = namesOf(std::clamp(path.N2, 0, kTableSize - 1), path.CompoundNames);
  const QStringList reactions = namesOf(std::clamp(path.N1, 0, kTableSize - 1), path.ReactionNames);
  UseBarLabelFont();
  BarGridRequest request;
  request.canvasWidth = int(std::min<uint32_t>(root.Get_WidthCanvas(), INT32_MAX));
  request.canvasHeight = int(std::min<uint32_t>(root.Get_HeightCanvas(), INT32_MAX));
  request.x0 = FloatToInt(settings.x0 + 10);
  request.compounds = MeasureCaptions(compounds);
  request.reactions = MeasureCaptions(reactions);
  const BarGrid grid = PlanBarGrid(request);
  growCanvas(editor, grid.canvasWidth, grid.canvasHeight);
  const auto row = [](const QStringList& names, const std::vector<BarPlace>& places, TColor colour) {
    for (qsizetype i = 0; i < names.size() && size_t(i) < places.size(); ++i) {
      int x = places[size_t(i)].x;
      AddTextBox(x, places[size_t(i)].y, 20, 100, names[i], colour);
    }
  };
  row(compounds, grid.compounds, 0x008000);
  row(reactions, grid.reactions, 0xFF0000);
}

int PlayerCircleRadius(const IxmlGLShema& root) {
  // The player draws a species as a circle round its label, up to the radius "RC"; the label
  // and its circle stay inside the canvas, so inside a video's frame.
  uint32_t radius = kDefaultCircleRadius;
  try {
    radius = root.Get_Player().Get_RC();
  } catch (const ConversionError&) {
  }
  return int(std::min<uint32_t>(radius, 1000));
}

void LayoutReactionArrows(TfrmGLMain* editor, const DiagramLayoutSettings& settings) {
  if (!networkOpen() || !editorCurrent(editor)) return;
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const PathBlock& path = *Store().PATH;
  short** matrix = Store().NetworkMatrices ? Store().NetworkMatrices->Stoichiometric : nullptr;
  if (!matrix) return;
  // darw is checked before the labels are measured or the canvas grows: one that holds no number
  // leaves the diagram as it was.
  (void)OptionsEditNumber(QStringLiteral("Edit2"));
  const int n1 = std::clamp(path.N1, 0, kTableSize - 1), n2 = std::clamp(path.N2, 0, kTableSize - 1);
  std::vector<QStringList> substrates(static_cast<size_t>(n1)), products(static_cast<size_t>(n1));
  for (int r = 1; r <= n1; ++r)
    for (int c = 1; c <= n2; ++c) {
      const int a = matrix[r][c];
      for (int k = 0; k < std::abs(a); ++k)
        (a < 0 ? substrates : products)[size_t(r - 1)] << QString::fromLatin1(path.CompoundNames[c]);
    }
  // Each compound's label measured once, in the font the reactions' labels take.
  UseReactionLabelFont();
  const QStringList compounds = namesOf(n2, path.CompoundNames);
  const std::vector<LabelSize> sizes = MeasureCaptions(compounds);
  const auto sizesOf = [&](const QStringList& names) {
    std::vector<LabelSize> list;
    for (const QString& name : names) {
      const qsizetype c = compounds.indexOf(name);
      list.push_back(c >= 0 && size_t(c) < sizes.size() ? sizes[size_t(c)] : LabelSize{});
    }
    return list;
  };
  ReactionGridRequest request;
  request.canvasWidth = int(std::min<uint32_t>(root.Get_WidthCanvas(), INT32_MAX));
  request.canvasHeight = int(std::min<uint32_t>(root.Get_HeightCanvas(), INT32_MAX));
  request.x = FloatToInt(settings.x0 + 20);
  request.y = FloatToInt(settings.y0 - 20);
  request.h = FloatToInt(settings.height - 20);
  request.w = FloatToInt(settings.width + 20);
  request.circleRadius = PlayerCircleRadius(root);
  const float scale = root.Get_Scale();
  request.junctionHalf = scale > 0 ? FloatToInt(std::ceil(25 / scale)) : 25;
  for (int r = 0; r < n1; ++r)
    request.reactions.push_back({sizesOf(substrates[size_t(r)]), sizesOf(products[size_t(r)])});
  // A species in no reaction still has its column in the data for animation: it gets its label too.
  QStringList lone;
  for (int c = 1; c <= n2; ++c) {
    bool inReaction = false;
    for (int r = 1; r <= n1 && !inReaction; ++r) inReaction = matrix[r][c] != 0;
    if (!inReaction) lone << compounds[c - 1];
  }
  request.loneSpecies = sizesOf(lone);
  const ReactionGrid grid = PlanReactionGrid(request);
  growCanvas(editor, grid.canvasWidth, grid.canvasHeight);
  for (int r = 0; r < n1 && size_t(r) < grid.boxes.size(); ++r) {
    const ReactionBox& box = grid.boxes[size_t(r)];
    AddReaction(box.x, box.y, box.w, box.h, substrates[size_t(r)], products[size_t(r)]);
  }
  for (qsizetype i = 0; i < lone.size() && size_t(i) < grid.loneSpecies.size(); ++i)
    AddSpeciesLabel(grid.loneSpecies[size_t(i)].x, grid.loneSpecies[size_t(i)].y, lone[i]);
}

void DiagramCommands::ExtractMatrixFromCanvas() {
  if (!networkOpen() || !Editor() || !Diagram().GLCanvas) return;
  PathBlock& path = *Store().PATH;
  if (path.N1 != 0 || path.N2 != 0) return;
  short** matrix = Store().NetworkMatrices ? Store().NetworkMatrices->Stoichiometric : nullptr;
  if (!matrix) return;
  const CanvasNetwork network = ExtractCanvasNetwork();
  // The tables hold kTableSize - 1 entries; a larger drawing is cut there.
  const int n1 = std::min(int(network.reactions.size()), kTableSize - 1);
  const int n2 = std::min(int(network.compounds.size()), kTableSize - 1);
  for (int r = 1; r <= n1; ++r) {
    std::snprintf(path.ReactionNames[r], kNameSize, "%s", network.reactions[r - 1].toLatin1().constData());
    for (int c = 1; c <= n2; ++c) matrix[r][c] = short(network.coefficients[size_t(r - 1)][size_t(c - 1)]);
  }
  for (int c = 1; c <= n2; ++c)
    std::snprintf(path.CompoundNames[c], kNameSize, "%s", network.compounds[c - 1].toLatin1().constData());
  path.N1 = n1;
  path.N2 = n2;
  if (hooks_.modelToForm) hooks_.modelToForm();
  for (const char* name : {"Edit47777", "Edit60", "Edit66", "Edit67", "Edit73"})
    if (auto* edit = mainWindow_.findChild<QLineEdit*>(name)) edit->setText(QStringLiteral("1"));
  if (hooks_.createMetaboliteTexts) hooks_.createMetaboliteTexts();
}
