#pragma once
// Helpers the player window's source files share: the play parameters' edits read as numbers, the
// figure at a list position, and the player's plain message box.

#include <QLineEdit>
#include <optional>
#include <string>

#include "core/util/conversion.h"
#include "diagram/canvas.h"
#include "diagram/diagram_context.h"
#include "platform/dialogs.h"

namespace player_gui {

inline constexpr const char* kWrongValueText = "Some incorrect value was input! Try improve it.";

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

// A message without icon or caption.
inline void message(const std::string& text) {
  MessageRequest request;
  request.text = text;
  Dialogs().showMessage(request);
}

}  // namespace player_gui
