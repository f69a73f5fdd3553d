#include "platform/gui/text_paste_guard.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

#include <optional>

namespace {

// The editable text box an event goes to: keys go to the box, mouse events to its viewport.
struct TextBox {
  QTextEdit* rich = nullptr;
  QPlainTextEdit* plain = nullptr;
  explicit operator bool() const { return rich || plain; }
};

bool Editable(const QTextEdit* box) {
  return !box->isReadOnly() && (box->textInteractionFlags() & Qt::TextEditable);
}
bool Editable(const QPlainTextEdit* box) {
  return !box->isReadOnly() && (box->textInteractionFlags() & Qt::TextEditable);
}

TextBox EditableBoxOf(QObject* watched) {
  if (!watched->isWidgetType()) return {};
  auto* widget = static_cast<QWidget*>(watched);
  for (QWidget* candidate : {widget, widget->parentWidget()}) {
    if (!candidate) continue;
    if (auto* box = qobject_cast<QTextEdit*>(candidate);
        box && (box == widget || box->viewport() == widget) && Editable(box))
      return {box, nullptr};
    if (auto* box = qobject_cast<QPlainTextEdit*>(candidate);
        box && (box == widget || box->viewport() == widget) && Editable(box))
      return {nullptr, box};
  }
  return {};
}

// Inserts what the clipboard (or the X selection) holds at the box's cursor, or at the viewport
// point `at` (the cursor moves there first, as a middle-button paste does). The data is asked
// through QMimeData's own accessors, which answer "nothing" for an empty or ownerless selection.
void Paste(const TextBox& box, QClipboard::Mode mode, std::optional<QPoint> at) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
  if (!data) return;
  const bool rich = box.rich && box.rich->acceptRichText() && data->hasHtml();
  const QString html = rich ? data->html() : QString();
  const QString text = data->hasText() ? data->text() : QString();
  if (html.isEmpty() && text.isEmpty()) return;
  if (box.rich) {
    if (at) box.rich->setTextCursor(box.rich->cursorForPosition(*at));
    if (!html.isEmpty())
      box.rich->insertHtml(html);
    else
      box.rich->insertPlainText(text);
    box.rich->ensureCursorVisible();
  } else {
    if (at) box.plain->setTextCursor(box.plain->cursorForPosition(*at));
    box.plain->insertPlainText(text);
    box.plain->ensureCursorVisible();
  }
}

class TextPasteGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::KeyPress)
      return QObject::eventFilter(watched, event);
    const TextBox box = EditableBoxOf(watched);
    if (!box) return QObject::eventFilter(watched, event);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (type == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The box's own middle-button paste of the X selection; where there is no selection, nothing.
      if (mouse->button() != Qt::MiddleButton || !clipboard->supportsSelection()) return false;
      QWidget* viewport = box.rich ? box.rich->viewport() : box.plain->viewport();
      const QPoint at = viewport->mapFrom(static_cast<QWidget*>(watched), mouse->position().toPoint());
      Paste(box, QClipboard::Selection, at);
      return true;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->matches(QKeySequence::Paste)) return false;
    // Ctrl+Shift+Insert pastes the X selection, as the boxes' own key handling does.
    const bool selection = clipboard->supportsSelection() && key->key() == Qt::Key_Insert &&
                           key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    Paste(box, selection ? QClipboard::Selection : QClipboard::Clipboard, std::nullopt);
    return true;
  }
};

}  // namespace

void GuardTextPastes() {
  static QPointer<TextPasteGuard> guard;
  if (guard || !qApp) return;
  guard = new TextPasteGuard(qApp);
  qApp->installEventFilter(guard);
}
