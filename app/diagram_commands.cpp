#include "app/diagram_commands.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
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

void LayoutTextBoxes(TfrmGLMain* editor, const DiagramLayoutSettings& settings) {
  if (!networkOpen() || !editorCurrent(editor)) return;
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const double width = root.Get_WidthCanvas();
  const int x0 = FloatToInt(settings.x0 + 10);
  int x = x0;
  int y = FloatToInt(root.Get_HeightCanvas() - 10.0 - 100);
  const PathBlock& path = *Store().PATH;
  const auto row = [&](int count, const Name* names, TColor colour) {
    for (int i = 1; i <= count; ++i) {
      const int w = AddTextBox(x, y, 20, 100, QString::fromLatin1(names[i]), colour);
      x = w > 20 ? FloatToInt(x + (w - 20) * 0.5 + 20 + 15) : x + 35;
      if (FloatToInt(width - 20 - 15 - (w - 20) * 0.5) < x) {
        x = x0;
        y -= 130;
      }
    }
  };
  row(std::clamp(path.N2, 0, kTableSize - 1), path.CompoundNames, 0x008000);
  x = x0;
  y -= 130;
  row(std::clamp(path.N1, 0, kTableSize - 1), path.ReactionNames, 0xFF0000);
}

int ReactionLayoutMargin(const IxmlGLShema& root) {
  // The player draws a species as a circle round its label, up to the radius "RC"; the label
  // (a name of a few letters) and its circle stay inside the canvas, so inside a video's frame.
  uint32_t radius = kDefaultCircleRadius;
  try {
    radius = root.Get_Player().Get_RC();
  } catch (const ConversionError&) {
  }
  return int(std::min<uint32_t>(radius, 1000)) + 20;
}

void LayoutReactionArrows(TfrmGLMain* editor, const DiagramLayoutSettings& settings) {
  if (!networkOpen() || !editorCurrent(editor)) return;
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const int margin = ReactionLayoutMargin(root);
  const int64_t width = root.Get_WidthCanvas();
  const int left = std::max(FloatToInt(settings.x0 + 20), margin);
  int x = left;
  int y = FloatToInt(std::min<double>(settings.y0 - 20, double(root.Get_HeightCanvas()) - margin));
  const int h = FloatToInt(settings.height - 20);
  const int w = FloatToInt(settings.width + 20);
  const PathBlock& path = *Store().PATH;
  short** matrix = Store().NetworkMatrices ? Store().NetworkMatrices->Stoichiometric : nullptr;
  if (!matrix) return;
  const int n1 = std::clamp(path.N1, 0, kTableSize - 1), n2 = std::clamp(path.N2, 0, kTableSize - 1);
  for (int r = 1; r <= n1; ++r) {
    QStringList substrates, products;
    for (int c = 1; c <= n2; ++c) {
      const int a = matrix[r][c];
      for (int k = 0; k < std::abs(a); ++k)
        (a < 0 ? substrates : products) << QString::fromLatin1(path.CompoundNames[c]);
    }
    AddReaction(x, y, w, h, substrates, products);
    x += w + 20;
    // The next reaction's product labels stand at x + w: a new row when they would leave the margin.
    if (width - w - margin < x) {
      x = left;
      y -= h + 20;
    }
  }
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
