// A middle-button click pastes the X selection into the text box under the pointer, Ctrl+V the
// clipboard. Every editable text box of the program's windows takes either whatever there is: no
// owner, an owner that offers nothing, or text; only text changes the box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <Qsci/qsciscintilla.h>

#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "network/gui/element_windows.h"
#include "network/network_edit.h"

namespace {

// One editable text box, seen the same way whatever its kind.
struct Box {
  QWidget* widget;
  QWidget* clicked;  // what takes the mouse: the viewport
  QString (*text)(QWidget*);
  void (*setText)(QWidget*, const QString&);
};

QString Name(QWidget* widget) {
  return widget->window()->objectName() + "/" + widget->objectName();
}

// The editable text boxes of every window the program has made so far, shown ones or not.
std::vector<Box> EditableTextBoxes() {
  std::vector<Box> boxes;
  std::set<QWidget*> seen;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* w : widgets) {
      if (!seen.insert(w).second) continue;
      if (auto* rich = qobject_cast<QTextEdit*>(w); rich && !rich->isReadOnly()) {
        boxes.push_back({w, rich->viewport(),
                         [](QWidget* b) { return static_cast<QTextEdit*>(b)->toPlainText(); },
                         [](QWidget* b, const QString& t) { static_cast<QTextEdit*>(b)->setPlainText(t); }});
      } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && !plain->isReadOnly()) {
        boxes.push_back(
            {w, plain->viewport(), [](QWidget* b) { return static_cast<QPlainTextEdit*>(b)->toPlainText(); },
             [](QWidget* b, const QString& t) { static_cast<QPlainTextEdit*>(b)->setPlainText(t); }});
      } else if (auto* sci = qobject_cast<QsciScintilla*>(w); sci && !sci->isReadOnly()) {
        boxes.push_back({w, sci->viewport(),
                         [](QWidget* b) { return static_cast<QsciScintilla*>(b)->text(); },
                         [](QWidget* b, const QString& t) { static_cast<QsciScintilla*>(b)->setText(t); }});
      }
    }
  }
  return boxes;
}

// Brings a box on screen as a user would reach it: its window shown and its tab pages selected.
bool Reveal(QWidget* box) {
  for (QWidget* child = box; child->parentWidget() && !child->isWindow(); child = child->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget());
    if (!stack) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
      tabs->setCurrentWidget(child);
    else
      stack->setCurrentWidget(child);
  }
  box->window()->show();
  box->window()->raise();
  return QTest::qWaitForWindowExposed(box->window()) && QTest::qWaitFor([box] { return box->isVisible(); });
}

class TextPasteTest : public MainWindowFixture<> {};

TEST_F(TextPasteTest, EveryEditableTextBoxTakesAPasteWhateverThereIs) {
  start();
  openFile(copyExample("pathway.vmr"));
  ASSERT_EQ(ModelOpen, 1);
  dialogs.messages.clear();
  // The windows with text boxes that the program makes on demand: "LP Analysis for FBA", the text
  // windows and the Messages window, the network's element dialogs and the diagram editor.
  action("LPforFBA1")->trigger();
  for (const char* button : {"BitBtn10", "BitBtn11", "BitBtn14", "BitBtn27", "BitBtn129", "Button14"})
    click(button);
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == "frmRHS") window->findChild<QAction*>("aViewOriginal")->trigger();
  QPointer<QWidget> reaction = ShowReactionDialog(1);
  QPointer<QWidget> compound = ShowCompoundDialog(1);
  CompoundSwapPair = {1, 2};
  QPointer<QWidget> exchange = ShowCompoundExchange();
  click("btnViewOpenGLExample");

  const std::vector<Box> boxes = EditableTextBoxes();
  std::set<QString> names;
  for (const Box& box : boxes) names.insert(Name(box.widget));
  // The ones the crash was reported in, and the model text windows' editors, are among them.
  for (const char* expected : {"frmFBAForm/Memo1", "frmChatForm/Memo1", "frmChatFormXML/Memo1",
                               "frmChatOldForm/Memo1", "frmChangeComp/RichEdit1", "frmGLComment/Memo1",
                               "frmRHS/SynEdit", "frmFitcond/SynEdit", "frmAEditor/Memo1"})
    EXPECT_TRUE(names.count(expected)) << expected;
  ASSERT_GE(boxes.size(), 10u);

  QClipboard* clipboard = QGuiApplication::clipboard();
  ASSERT_TRUE(clipboard->supportsSelection());
  // What is there to paste, and how: the X selection by the middle button, the clipboard by Ctrl+V.
  struct Paste {
    const char* what;
    QClipboard::Mode mode;
    void (*put)(QClipboard*, QClipboard::Mode);
    const char* pasted;  // nullptr: the box keeps its text
  };
  const auto none = [](QClipboard* c, QClipboard::Mode m) { c->clear(m); };
  const auto nothing = [](QClipboard* c, QClipboard::Mode m) { c->setMimeData(new QMimeData, m); };
  const auto text = [](QClipboard* c, QClipboard::Mode m) { c->setText("pasted", m); };
  const Paste pastes[] = {
      {"selection without owner", QClipboard::Selection, none, nullptr},
      {"selection offering nothing", QClipboard::Selection, nothing, nullptr},
      {"selected text", QClipboard::Selection, text, "pasted"},
      {"clipboard without owner", QClipboard::Clipboard, none, nullptr},
      {"clipboard offering nothing", QClipboard::Clipboard, nothing, nullptr},
      {"copied text", QClipboard::Clipboard, text, "pasted"},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(Name(box.widget).toStdString());
    ASSERT_TRUE(Reveal(box.widget));
    const QString before = box.text(box.widget);
    for (const Paste& paste : pastes) {
      SCOPED_TRACE(paste.what);
      box.setText(box.widget, "");
      paste.put(clipboard, paste.mode);
      if (paste.mode == QClipboard::Selection) {
        QTest::mouseClick(box.clicked, Qt::MiddleButton, Qt::NoModifier, QPoint(6, 6));
      } else {
        box.widget->setFocus();
        QTest::keyClick(box.widget, Qt::Key_V, Qt::ControlModifier);
      }
      EXPECT_EQ(box.text(box.widget).toStdString(), paste.pasted ? paste.pasted : "");
    }
    box.setText(box.widget, before);
  }
  clipboard->clear(QClipboard::Selection);
  clipboard->clear(QClipboard::Clipboard);
  for (QWidget* window : {reaction.data(), compound.data(), exchange.data()})
    if (window) window->close();
}

}  // namespace
