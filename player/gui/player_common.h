#pragma once
// Helpers the player window's source files share: the play parameters' edits read as numbers, the
// figure at a list position.

#include <QLineEdit>
#include <optional>
#include <string>

#include "core/util/conversion.h"
#include "diagram/canvas.h"
#include "diagram/diagram_context.h"

namespace player_gui {

inline std::optional<double> floatOf(const QLineEdit* edit) {
  return TryStrToFloat(edit->text().trimmed().toStdString());
}
inline std::optional<int> intOf(const QLineEdit* edit) {
  return TryStrToInt(edit->text().trimmed().toStdString());
}

// The figure at a 1-based position of the figure list, or null.
inline TglFigure* figureAt(int position) {
  TglCanvas* c = Diagram().GLCanvas;
  if (!c || position < 1 || position > c->Figures().Count()) return nullptr;
  return c->Figures().GetItem(position - 1);
}

}  // namespace player_gui
