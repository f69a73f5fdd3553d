/*
 * Edits the two free texts, "Comment" and "Reference", that the canvas keeps in each figure's
 * document item, and provides the tool bar commands that open the editing dialogs. A command first
 * fills the dialog's memo from the selected figures through loadSelected, and shows the dialog
 * only when some figure is selected. OK then writes the memo, with each line ended by a carriage
 * return and a line feed, into the first selected figure. Depending on the figure's kind, it also
 * writes to the figures linked to it, or refuses. All access goes through the shared
 * Diagram().GLCanvas and the CommentedItem wrapper around the figure's item.
 */
#include "diagram/editor/comment_windows.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include "diagram/canvas.h"
#include "diagram/editor/editor_window.h"
#include "diagram/editor/tool_windows.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/shapes.h"
#include "diagram/gl/text_figure.h"

namespace {

// The two free texts every figure item carries.
class CommentedItem : public TxmlNode {
 public:
  using TxmlNode::TxmlNode;
  // Supplies the Get_Comment/Set_Comment pair used below; the next line does the same for
  // Reference.
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
};

// The canvas's item for the figure is rewrapped over the same document and element, only to reach
// the text accessors above.
CommentedItem itemOf(const TglFigure* figure) {
  const TxmlNode item = Diagram().GLCanvas->FigureItem(figure);
  return CommentedItem(item.Document(), item.Element());
}

void setComment(const TglFigure* figure, const QString& text) {
  const CommentedItem item = itemOf(figure);
  // A figure for which the canvas has no item takes nothing, and the call does nothing.
  if (!item.IsNull()) item.Set_Comment(text);
}

void setReference(const TglFigure* figure, const QString& text) {
  const CommentedItem item = itemOf(figure);
  if (!item.IsNull()) item.Set_Reference(text);
}

// Walks the list from the front, so the earliest selected figure wins, while loadSelected ends on
// the last one; null when there is no canvas or nothing is selected.
TglFigure* firstSelected() {
  const TglCanvas* canvas = Diagram().GLCanvas;
  if (!canvas) return nullptr;
  for (int i = 0; i < canvas->Figures().Count(); ++i)
    if (TglFigure* figure = canvas->Figures().GetItem(i); figure->Selected) return figure;
  return nullptr;
}

// The rectangle a text labels, by its 1-based list position.
const TglFigure* labelledRectangle(const TglText& text) {
  const TglCanvas* canvas = Diagram().GLCanvas;
  // RectIndex is 1-based: 3 names list item 2, and 0, a negative value or one past the count gives
  // null.
  if (text.RectIndex < 1 || text.RectIndex > canvas->Figures().Count()) return nullptr;
  const TglFigure* figure = canvas->Figures().GetItem(text.RectIndex - 1);
  // Only a figure whose kind is "Rectangle" counts; any other figure at that position gives null.
  return figure->GetKindName() == QLatin1String("Rectangle") ? figure : nullptr;
}

// Exact, case-sensitive comparison against each listed kind name.
bool isOneOf(const QString& kind, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds)
    if (kind == QLatin1String(k)) return true;
  return false;
}

QPlainTextEdit* makeMemo(QWidget* parent, int w, int h) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName("Memo1");
  memo->setFixedSize(w, h);
  return memo;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // A focused button does not become the dialog's default, so Return goes to the OK button that is
  // set as default.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// An empty memo gives an empty string. Otherwise every line, the last included, gets CRLF: "a\nb"
// becomes "a\r\nb\r\n", and "a\n" becomes "a\r\n\r\n".
QString MemoText(const QPlainTextEdit& memo) {
  const QString plain = memo.toPlainText();
  if (plain.isEmpty()) return {};
  QString text;
  for (const QString& line : plain.split(QLatin1Char('\n'))) text += line + QLatin1String("\r\n");
  return text;
}

// The inverse of MemoText: "a\r\nb\r\n" becomes the memo text "a\nb", because only one trailing
// line feed is dropped.
void SetMemoText(QPlainTextEdit& memo, const QString& text) {
  QString plain = text;
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  if (plain.endsWith(QLatin1Char('\n'))) plain.chop(1);
  memo.setPlainText(plain);
}

// ---------------------------------------------------------------------------------------------
// Comment

TfrmGLComment::TfrmGLComment(QWidget* owner) : QDialog(owner) {
  setObjectName("frmGLComment");
  setWindowTitle("Add comment");
  resize(313, 214);
  auto* grid = new QGridLayout(this);
  Memo1 = makeMemo(this, 293, 157);
  // The memo spans all three columns; the buttons sit in columns 1 and 2, and the reference window
  // puts its extra button in column 0.
  grid->addWidget(Memo1, 0, 0, 1, 3);
  OKBtn = makeButton(this, "OKBtn", "OK");
  OKBtn->setDefault(true);
  CancelBtn = makeButton(this, "CancelBtn", "Cancel");
  grid->addWidget(OKBtn, 1, 1);
  grid->addWidget(CancelBtn, 1, 2);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TfrmGLComment::OKBtnClick() {
  // A member of a linked group that is not its head (a framed text's rectangle, a text or an
  // arrow of a reaction) takes nothing: the group's comment goes in through its head.
  const TglFigure* figure = firstSelected();
  // With nothing selected nothing is stored, but the dialog still closes below.
  if (figure) {
    const QString text = MemoText(*Memo1);
    const QString kind = figure->GetKindName();
    bool stored = true;
    // These kinds are matched by name before the casts, so they store on themselves alone.
    if (isOneOf(kind, {"Point", "Line", "ProgressBar", "Circle", "CurveBesje", "Ellipse", "Bmp"})) {
      setComment(figure, text);
    } else if (const auto* rectangle = dynamic_cast<const TglRectangle*>(figure)) {
      // A rectangle with a positive TextIndex belongs to a text; stored turns false and the typed
      // text stays in the memo.
      stored = rectangle->TextIndex <= 0;
      if (stored) setComment(figure, text);
    } else if (const auto* label = dynamic_cast<const TglText*>(figure)) {
      stored = label->ArrowIndex <= 0;
      if (stored) {
        setComment(figure, text);
        // The text's comment is copied onto the rectangle it labels, so both carry the same text.
        if (const TglFigure* rect = labelledRectangle(*label)) setComment(rect, text);
      }
    } else if (const auto* arrow = dynamic_cast<const TglArrow*>(figure)) {
      stored = arrow->TextIndex <= 0;
      if (stored) setComment(figure, text);
    } else if (const auto* combine = dynamic_cast<const TglCombineArrow*>(figure)) {
      for (const TglArrow* member : combine->EndArrowList) setComment(member, text);
      for (const TglArrow* member : combine->BeginArrowList) setComment(member, text);
      setComment(figure, text);
    }
    // The memo keeps its text only when a linked member refused it; a kind that matched no branch
    // stores nothing and still clears the memo.
    if (stored) Memo1->clear();
  }
  close();
}

void TfrmGLComment::CancelBtnClick() {
  close();
}

// ---------------------------------------------------------------------------------------------
// Reference

TfrmGLReference::TfrmGLReference(TfrmGLMain& editor) : QDialog(&editor), editor_(editor) {
  setObjectName("frmGLReference");
  setWindowTitle("Add Internet reference");
  resize(313, 125);
  auto* grid = new QGridLayout(this);
  // The same layout as the comment window, with a shorter memo.
  Memo1 = makeMemo(this, 293, 69);
  grid->addWidget(Memo1, 0, 0, 1, 3);
  Button1 = makeButton(this, "Button1", "Open reference");
  OKBtn = makeButton(this, "OKBtn", "OK");
  OKBtn->setDefault(true);
  CancelBtn = makeButton(this, "CancelBtn", "Cancel");
  grid->addWidget(Button1, 1, 0);
  grid->addWidget(OKBtn, 1, 1);
  grid->addWidget(CancelBtn, 1, 2);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TfrmGLReference::OKBtnClick() {
  const TglFigure* figure = firstSelected();
  // Unlike the comment window, with nothing selected the dialog stays open.
  if (!figure) return;
  const QString text = MemoText(*Memo1);
  const QString kind = figure->GetKindName();
  // Arrows and combined arrows take the reference on themselves alone; the members of a combined
  // arrow are not written.
  if (isOneOf(kind, {"Point", "Line", "ProgressBar", "Circle", "CurveBesje", "Ellipse", "Arrow", "Bmp",
                     "CombineArrow"})) {
    setReference(figure, text);
  } else if (const auto* rectangle = dynamic_cast<const TglRectangle*>(figure)) {
    // A text's rectangle refuses: the method returns with the dialog open and the memo untouched.
    if (rectangle->TextIndex > 0) return;
    setReference(figure, text);
  } else if (const auto* label = dynamic_cast<const TglText*>(figure)) {
    // A text stores whatever its ArrowIndex is, and copies the reference to its labelled
    // rectangle.
    setReference(figure, text);
    if (const TglFigure* rect = labelledRectangle(*label)) setReference(rect, text);
  }
  // Also reached for kinds that matched no branch, which clears the memo without storing anything.
  Memo1->clear();
  close();
}

void TfrmGLReference::CancelBtnClick() {
  close();
}

void TfrmGLReference::Button1Click() {
  // Stores first, so the reference just typed is among those opened; if OKBtnClick returns early,
  // the opening still runs.
  OKBtnClick();
  OpenReferences();
}

void TfrmGLReference::OpenReferences() {
  // The same command as the editor's "Open reference" popup entry.
  editor_.openreference1Click();
}

// ---------------------------------------------------------------------------------------------
// The tool bar's commands that open the windows

namespace {

// The memo takes the text of the last selected figure of a kind that keeps one; true when some
// figure is selected.
bool loadSelected(QPlainTextEdit& memo, bool comment) {
  // Without a canvas, false is returned and the dialog is not shown.
  const TglCanvas* canvas = Diagram().GLCanvas;
  if (!canvas) return false;
  bool any = false;
  for (int i = 0; i < canvas->Figures().Count(); ++i) {
    const TglFigure* figure = canvas->Figures().GetItem(i);
    if (!figure->Selected) continue;
    // Any selected figure makes the result true; one of a kind not listed, such as "Bmp", leaves
    // the memo as it was.
    any = true;
    if (!isOneOf(figure->GetKindName(), {"Point", "Line", "ProgressBar", "Circle", "CurveBesje", "Ellipse",
                                         "Rectangle", "Text", "Arrow", "CombineArrow"}))
      continue;
    const CommentedItem item = itemOf(figure);
    // Each matching figure overwrites the memo, so the last selected one in list order decides
    // what is shown.
    if (!item.IsNull()) SetMemoText(memo, comment ? item.Get_Comment() : item.Get_Reference());
  }
  return any;
}

}  // namespace

void TfrmGLUserToolBar::aAddCommentExecute() {
  TfrmGLComment* comment = editor_.Comment();
  // The dialog is shown only when loadSelected reports a selection, and the title is set again on
  // every opening.
  if (!comment || !loadSelected(*comment->Memo1, true)) return;
  comment->setWindowTitle("Add comment");
  comment->show();
}

void TfrmGLUserToolBar::aAddReferenceExecute() {
  TfrmGLReference* reference = editor_.Reference();
  if (!reference || !loadSelected(*reference->Memo1, false)) return;
  reference->show();
}
