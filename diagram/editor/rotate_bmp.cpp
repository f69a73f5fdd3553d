// The options window's "Rotate Bmp" group: four arrow buttons that give the selected bitmap figures
// an absolute orientation.

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QToolButton>

#include "diagram/canvas.h"
#include "diagram/editor/tool_windows.h"
#include "diagram/gl/bitmap_figure.h"

// Builds the "Rotate Bmp" group box with four arrow buttons that start disabled and are laid out
// in a cross: up, left, right and down. Each button carries a fixed code (up 1, left 2, right 3,
// down 4), and RotateSelectedBmps hands that code to every selected bitmap figure.
// SetBmpButtonsEnabled switches all four together, so it must run only after BuildRotateBmpGroup
// has filled the four button pointers.
void TfrmGLOptions::BuildRotateBmpGroup(QWidget* page, QBoxLayout* layout) {
  auto* box = new QGroupBox("Rotate Bmp", page);
  box->setObjectName("GroupBox2");
  layout->addWidget(box);
  auto* grid = new QGridLayout(box);
  const auto button = [&](const char* name, Qt::ArrowType arrow, int row, int column, int code) {
    auto* b = new QToolButton(box);
    b->setObjectName(name);
    b->setArrowType(arrow);
    b->setEnabled(false);
    grid->addWidget(b, row, column);
    connect(b, &QToolButton::clicked, this, [this, code] { RotateSelectedBmps(code); });
    return b;
  };
  SpeedButton1 = button("SpeedButton1", Qt::UpArrow, 0, 1, 1);
  SpeedButton4 = button("SpeedButton4", Qt::LeftArrow, 1, 0, 2);
  SpeedButton3 = button("SpeedButton3", Qt::RightArrow, 1, 2, 3);
  SpeedButton2 = button("SpeedButton2", Qt::DownArrow, 2, 1, 4);
}

void TfrmGLOptions::RotateSelectedBmps(int code) {
  TglCanvas* canvas = Diagram().GLCanvas;
  // With no canvas the click does nothing and no redraw is requested.
  if (!canvas) return;
  for (int i = 0; i < canvas->Figures().Count(); ++i) {
    TglFigure* figure = canvas->Figures().GetItem(i);
    // The static_cast relies on every figure reporting the "Bmp" kind really being a TglBmp;
    // unselected figures and other kinds are left as they are.
    if (!figure->Selected || figure->GetKindName() != QLatin1String("Bmp")) continue;
    static_cast<TglBmp*>(figure)->ApplyOrientation(code);
  }
  // One redraw follows the whole loop, and it runs even when no figure matched.
  RedrawViews();
}

void TfrmGLOptions::SetBmpButtonsEnabled(bool enabled) {
  for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) b->setEnabled(enabled);
}
