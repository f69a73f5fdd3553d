/*
 * Qt main windows that edit model text kept in fixed-size store slots: right-hand sides, initial
 * values, pools, comments and fit conditions, plus a messages window and a plain view of a slot's
 * stored text. The base window puts a QScintilla editor beside a section tree, with menus, a
 * toolbar and three status panels; `sections_` holds the whole text, and the editor can show
 * either all of it or one selected section. Edits are merged back into `sections_` before any
 * section switch or store, and each subclass's `StoreText` copies the whole text into its slot
 * and, for some windows, into a temporary file. `settingText_` keeps programmatic fills from
 * counting as edits, while `SectionEdited` and `editedSinceStore_` carry the edited state across
 * section switches. The constructor builds the window, the subclass sets its title and text, the
 * first show toggles the tree action, and destruction notifies the host and may write the model
 * file.
 */
#include "app/text_windows.h"

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/form/preferences.h"
#include "app/form/text_export.h"
#include "app/model_lexer.h"
#include "core/lang/model_language.h"
#include "core/lang/model_source.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "core/util/file_helpers.h"
#include "platform/paths.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/safe_save.h"
#include "platform/read_file.h"

namespace {
// Description and pattern pairs separated by `|`, passed unchanged as the filter for both Save To
// File and Load From File.
constexpr const char* kTextFileFilter = "RTF Files|*.rtf|Text Files|*.txt|All Files|*.*";

// Reads at most `kTextSlotSize` bytes and stops at the first NUL, so a slot with no terminator
// cannot be read past its end; an unallocated store gives an empty string.
std::string SlotText(int slot) {
  if (!Store().allocated()) return {};
  return std::string(Store().text(slot), strnlen(Store().text(slot), kTextSlotSize));
}

// Used for paths, titles and preference font names; editor contents go through `fromUtf8` instead.
QString Local(const std::string& text) {
  return QString::fromLocal8Bit(text.c_str());
}

// "RHS(Metabolites)" and the like: only contexts 1 and 5 have a name.
std::string ContextTitle(const char* stem, const char* separator = "") {
  // For example stem "Initial values" with separator " " in context 5 gives "Initial values
  // (Fluxes)"; any other context gives an empty title, and the window title then starts with " -
  // ".
  if (ModelContext == 1) return std::string(stem) + separator + "(Metabolites)";
  if (ModelContext == 5) return std::string(stem) + separator + "(Fluxes)";
  return {};
}
}  // namespace

// Returns false only when the window refuses to close, for example after Cancel in a save prompt;
// null counts as closed. Flushing posted DeferredDelete events destroys a `WA_DeleteOnClose`
// window before this returns, so its destructor and handle bookkeeping have already run.
bool CloseAndDelete(QWidget* window) {
  if (!window) return true;
  window->show();
  if (!window->close()) return false;
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return true;
}

// ---- Find and replace dialogs ----

TextFindDialog::TextFindDialog(bool replace, QWidget* parent) : QDialog(parent) {
  setObjectName(replace ? "ReplaceDialog1" : "FindDialog1");
  setWindowTitle(replace ? "Replace" : "Find");
  auto* layout = new QFormLayout(this);
  findEdit = new QLineEdit;
  findEdit->setObjectName("FindText");
  layout->addRow("Find what:", findEdit);
  if (replace) {
    replaceEdit = new QLineEdit;
    replaceEdit->setObjectName("ReplaceText");
    layout->addRow("Replace with:", replaceEdit);
  }
  matchCase = new QCheckBox("Match case");
  matchCase->setObjectName("MatchCase");
  wholeWord = new QCheckBox("Match whole word only");
  wholeWord->setObjectName("WholeWord");
  layout->addRow(wholeWord);
  layout->addRow(matchCase);
  auto* buttons = new QHBoxLayout;
  auto* findNext = new QPushButton("Find Next");
  findNext->setObjectName("FindNextButton");
  buttons->addWidget(findNext);
  connect(findNext, &QPushButton::clicked, this, &TextFindDialog::findRequested);
  if (replace) {
    auto* one = new QPushButton("Replace");
    one->setObjectName("ReplaceButton");
    auto* all = new QPushButton("Replace All");
    all->setObjectName("ReplaceAllButton");
    buttons->addWidget(one);
    buttons->addWidget(all);
    connect(one, &QPushButton::clicked, this, [this] { emit replaceRequested(false); });
    connect(all, &QPushButton::clicked, this, [this] { emit replaceRequested(true); });
  }
  auto* cancel = new QPushButton("Cancel");
  buttons->addWidget(cancel);
  // Cancel hides the dialog rather than closing it, so the dialog and its typed text are kept for
  // the next Find or Replace.
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
  layout->addRow(buttons);
}

// ---- The base window ----

TfrmTemplateTextEditors::TfrmTemplateTextEditors(TextWindowHost host, OriginalViewHandle* originalView,
                                                 QWidget* parent)
    : QMainWindow(parent), context_(ModelContext), host_(std::move(host)), originalView_(originalView) {
  // Closing the window destroys it, which runs the destructor that may store the main window's
  // form and write the model file.
  setAttribute(Qt::WA_DeleteOnClose);
  BuildWindow();
  // Falls back to Courier New at 8 points when the preference name is empty or the size is not
  // positive. The same fallback appears in `aDefaultFontExecute`.
  QFont font(Local(Preferences.DefaultFontName.empty() ? "Courier New" : Preferences.DefaultFontName));
  font.setPointSize(Preferences.DefaultFontSize > 0 ? Preferences.DefaultFontSize : 8);
  SynEdit->lexer()->setDefaultFont(font);
  SynEdit->lexer()->setFont(font);
  // Save stays disabled until `SetModifiedState(true)` enables it.
  aSave->setEnabled(false);
}

TfrmTemplateTextEditors::~TfrmTemplateTextEditors() {
  // The host is notified before any saving. The save condition short-circuits: a model file is
  // written only when `formToModel` exists and returns 0, and a status message appears only when
  // `WriteModelFile` also returns 0.
  if (host_.windowGoing) host_.windowGoing(this);
  // Closing any text window stores the main window's controls and writes the model file.
  if (StoreOnDestroy && host_.formToModel && ModelOpen && Store().allocated() && host_.formToModel() == 0 &&
      WriteModelFile() == 0)
    host_.showStatus("Saved " + PathFileName(ModelFilePath));
}

// Builds every widget and action once. The handlers below rely on `SynEdit`, `TreeView`, `panels_`
// and both find dialogs existing for the window's whole life.
void TfrmTemplateTextEditors::BuildWindow() {
  resize(760, 560);
  SynEdit = new QsciScintilla;
  SynEdit->setObjectName("SynEdit");
  SynEdit->setUtf8(true);
  SynEdit->setLexer(new ModelLexer(SynEdit));
  SynEdit->setAutoIndent(true);
  SynEdit->setIndentationsUseTabs(false);
  SynEdit->setMarginType(0, QsciScintilla::NumberMargin);
  // The number margin is sized for six digit characters.
  SynEdit->setMarginWidth(0, "000000");
  SynEdit->setMarginsForegroundColor(QColor(0, 0, 128));
  SynEdit->setEolMode(QsciScintilla::EolUnix);
  TreeView = new QTreeWidget;
  TreeView->setObjectName("TreeView");
  TreeView->header()->hide();
  TreeView->setIndentation(19);
  TreeView->setMinimumWidth(1);
  Splitter1 = new QSplitter;
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(3);
  Splitter1->addWidget(TreeView);
  Splitter1->addWidget(SynEdit);
  Splitter1->setStretchFactor(1, 1);
  // The tree starts collapsed to one pixel; `aTreeViewVisibleExecute` widens it when the tree is
  // built.
  Splitter1->setSizes({1, 760});
  setCentralWidget(Splitter1);
  // Panel 0 shows the caret line, panel 1 shows "Modified" and panel 2 shows buffer warnings; only
  // panel 2 stretches.
  const int widths[3] = {100, 50, 300};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel;
    panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    panels_[i]->setMinimumWidth(widths[i]);
    statusBar()->addWidget(panels_[i], i == 2 ? 1 : 0);
  }
  findDialog_ = new TextFindDialog(false, this);
  replaceDialog_ = new TextFindDialog(true, this);
  // Each dialog passes itself, so the search reads the options and text from the dialog whose
  // button was pressed.
  connect(findDialog_, &TextFindDialog::findRequested, this, [this] { Find(findDialog_); });
  connect(replaceDialog_, &TextFindDialog::findRequested, this, [this] { Find(replaceDialog_); });
  connect(replaceDialog_, &TextFindDialog::replaceRequested, this,
          [this](bool all) { Replace(replaceDialog_, all); });

  // An empty key sequence leaves the action without a shortcut. Using `this` as the connection
  // context drops the connection when the window is destroyed.
  auto action = [this](const char* name, const char* caption, const QKeySequence& key, auto handler) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  QMenu* file = menuBar()->addMenu("File");
  QMenu* edit = menuBar()->addMenu("Edit");
  QMenu* search = menuBar()->addMenu("Search");
  QMenu* tools = menuBar()->addMenu("Tools");
  QMenu* options = menuBar()->addMenu("Options");
  aSave = action("aSave", "Save", QKeySequence("Ctrl+S"), [this] { aSaveExecute(); });
  QAction* aSaveToFile = action("aSaveToFile", "Save To File", {}, [this] { aSaveToFileExecute(); });
  QAction* aLoadFromFile =
      action("aLoadFromFile", "Load From File", QKeySequence("Ctrl+O"), [this] { aLoadFromFileExecute(); });
  file->addAction(aSave);
  file->addAction(aSaveToFile);
  file->addAction(aLoadFromFile);
  file->addSeparator();
  file->addAction(action("aPrint", "Print", QKeySequence("Ctrl+P"), [this] {
    QsciPrinter printer;
    // Magnification 0 prints at the editor's own font size; `printRange` with default arguments
    // prints the whole document.
    printer.setMagnification(0);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) printer.printRange(SynEdit);
  }));
  file->addAction(action("aPageSetup", "Page Setup", {}, [this] {
    QsciPrinter printer;
    QPageSetupDialog dialog(&printer, this);
    dialog.exec();
  }));
  // Kept so the messages window can hide it together with `aViewOriginal`.
  viewOriginalSeparator_ = file->addSeparator();
  aViewOriginal = action("aViewOriginal", "View Original", {}, [this] { aViewOriginalExecute(); });
  file->addAction(aViewOriginal);

  aUndo = action("aUndo", "Undo", QKeySequence("Ctrl+Z"), [this] { SynEdit->undo(); });
  // Both start disabled; `SetModifiedState` enables them from the editor's undo and redo
  // availability. Redo is on the toolbar only, not in the Edit menu.
  aRedo = action("aRedo", "Redo", QKeySequence("Ctrl+Alt+Z"), [this] { SynEdit->redo(); });
  aUndo->setEnabled(false);
  aRedo->setEnabled(false);
  QAction* aCopy = action("aCopy", "Copy", {}, [this] { SynEdit->copy(); });
  QAction* aCut = action("aCut", "Cut", {}, [this] { SynEdit->cut(); });
  QAction* aPaste = action("aPaste", "Paste", {}, [this] { SynEdit->paste(); });
  edit->addAction(aUndo);
  edit->addSeparator();
  edit->addAction(aCopy);
  edit->addAction(aCut);
  edit->addAction(aPaste);
  edit->addSeparator();
  edit->addAction(
      action("aSelectAll", "Select All", QKeySequence("Ctrl+A"), [this] { SynEdit->selectAll(); }));

  // Prefills the find field with the word under the caret, or leaves it empty when the caret is
  // not on a word.
  auto wordAtCaret = [this] {
    int line = 0, index = 0;
    SynEdit->getCursorPosition(&line, &index);
    return SynEdit->wordAtLineIndex(line, index);
  };
  search->addAction(action("aFind", "Find", QKeySequence("Ctrl+F"), [this, wordAtCaret] {
    findDialog_->findEdit->setText(wordAtCaret());
    findDialog_->show();
  }));
  search->addAction(action("aFindNext", "Find Next", QKeySequence("F3"), [this] { aFindNextExecute(); }));
  search->addAction(action("aReplace", "Replace", QKeySequence("Ctrl+R"), [this, wordAtCaret] {
    replaceDialog_->findEdit->setText(wordAtCaret());
    replaceDialog_->show();
  }));
  search->addAction(action("aGotoLineNumber", "Goto Line Number", QKeySequence("Ctrl+G"), [this] {
    bool ok = false;
    // Cancelling leaves `ok` false, so the caret does not move.
    const QString text =
        QInputDialog::getText(this, "Go to line Number", "   Enter line Number", QLineEdit::Normal, "1", &ok);
    if (ok) GotoLine(text);
  }));

  tools->addAction(action("aFont", "Font", {}, [this] { aFontExecute(); }));
  aFontUndo = action("aFontUndo", "Font Undo", {}, [this] { aFontUndoExecute(); });
  tools->addAction(aFontUndo);
  tools->addAction(action("aFixedWidth", "Fixed Width", {}, [this] { aFixedWidthExecute(); }));
  tools->addAction(action("aDefaultFont", "Default Font", {}, [this] { aDefaultFontExecute(); }));

  // Starts checked. Because the first show triggers this action, which flips the check, a window
  // left checked collapses its tree on first show, and a window unchecked in its constructor
  // builds the tree.
  aTreeViewVisible = action("aTreeViewVisible", "Show Tree View", {}, [this] { aTreeViewVisibleExecute(); });
  aTreeViewVisible->setCheckable(true);
  aTreeViewVisible->setChecked(true);
  // This switches only the line readout in status panel 0; the number margin stays visible.
  aLineNumbers = action("aLineNumbers", "Line Numbers", {}, [this] { ShowLinePosition(); });
  aLineNumbers->setCheckable(true);
  aLineNumbers->setChecked(true);
  options->addAction(aTreeViewVisible);
  options->addAction(aLineNumbers);

  QToolBar* bar = addToolBar("Tools");
  bar->setObjectName("ToolBar1");
  bar->addSeparator();
  bar->addAction(aLoadFromFile);
  bar->addAction(aSave);
  bar->addSeparator();
  bar->addAction(aUndo);
  bar->addAction(aRedo);
  bar->addSeparator();
  bar->addAction(aCut);
  bar->addAction(aCopy);
  bar->addAction(aPaste);
  bar->addSeparator();
  bar->addAction(aTreeViewVisible);

  // `textChanged` also fires for programmatic fills, which `SynEditChange` ignores while
  // `settingText_` is set.
  connect(SynEdit, &QsciScintilla::textChanged, this, [this] { SynEditChange(); });
  connect(SynEdit, &QsciScintilla::cursorPositionChanged, this, [this] { ShowLinePosition(); });
  connect(TreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { ShowSelectedSection(item); });
}

QString TfrmTemplateTextEditors::EditorText() const {
  return SynEdit->text();
}

// `settingText_` brackets `setText` so `SynEditChange` returns early and no edit is recorded. The
// modified flag is then set explicitly to the caller's value. Bytes are read as UTF-8.
void TfrmTemplateTextEditors::SetEditorTextKeepingState(const std::string& text, bool modified) {
  settingText_ = true;
  SynEdit->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  SynEdit->setModified(modified);
  settingText_ = false;
}

// The first filling of the editor: not an edit.
void TfrmTemplateTextEditors::SetEditorText(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  SetEditorTextKeepingState(bytes.toStdString(), false);
  // `sections_` takes the same bytes as its whole text, so the tree and `StoreIntoSlot` start from
  // what the editor shows.
  sections_.SetWholeText(bytes.toStdString());
  SetModifiedState(false);
}

QString TfrmTemplateTextEditors::StatusPanel(int panel) const {
  // `panel` must be 0, 1 or 2; no range check is made.
  return panels_[panel]->text();
}

// Also refreshes Undo and Redo, so every call doubles as an action-state update.
void TfrmTemplateTextEditors::SetModifiedState(bool modified) {
  textModified_ = modified;
  aSave->setEnabled(modified);
  panels_[1]->setText(modified ? "Modified" : "");
  aUndo->setEnabled(SynEdit->isUndoAvailable());
  aRedo->setEnabled(SynEdit->isRedoAvailable());
}

void TfrmTemplateTextEditors::ShowLinePosition() {
  if (!aLineNumbers->isChecked()) {
    panels_[0]->setText("");
    return;
  }
  int line = 0, index = 0;
  SynEdit->getCursorPosition(&line, &index);
  // For example, the caret on line index 4 of a 120-line text shows "Line: 5/120".
  panels_[0]->setText(QString::asprintf("Line: %d/%d", line + 1, SynEdit->lines()));
}

void TfrmTemplateTextEditors::SynEditChange() {
  if (settingText_) return;
  // At or past `kEditorBufferLimit`, the modified state and edit flags are not updated; only the
  // warnings in panels 2 and 0 are shown.
  if (SynEdit->length() < kEditorBufferLimit) {
    SetModifiedState(SynEdit->isModified());
    if (textModified_) {
      // `SectionEdited` makes the next tree selection merge the editor first. `editedSinceStore_`
      // keeps the text counted as modified across section switches and in the close prompt, until
      // a save clears it.
      SectionEdited = true;
      editedSinceStore_ = true;
    }
  } else {
    panels_[2]->setText("Buffer full: adding, line number display/goto is impossible");
    panels_[0]->setText("Pasted may be lost");
  }
}

bool TfrmTemplateTextEditors::StoreText() {
  // Merges only when a section is current. Unbalanced text still gets merged, with a flag, after
  // the syntax message. This base version returns true whatever happens; subclass overrides return
  // the slot write's result.
  if (sections_.Section(sections_.CurrentSection())) {
    const std::string editor = EditorText().toUtf8().toStdString();
    const bool unbalanced = TextSections::SectionsUnbalanced(editor);
    if (unbalanced) ShowSyntaxMessage();
    sections_.MergeSection(editor, unbalanced);
  }
  return true;
}

void TfrmTemplateTextEditors::aSaveExecute() {
  // Calls the subclass override, so a failed slot write or a refused truncation leaves the window
  // marked modified.
  if (!StoreText()) return;
  SetModifiedState(false);
  SynEdit->setModified(false);
  editedSinceStore_ = false;
  // `WritesModelOnSave` decides whether Save also stores the main window's form and writes the
  // model file.
  if (WritesModelOnSave() && host_.formToModel && host_.formToModel() == 0 && WriteModelFile() == 0)
    host_.showStatus("Saved " + PathFileName(ModelFilePath));
}

bool TfrmTemplateTextEditors::StoreIntoSlot(int slot, int wholeLimit, int kept, bool addLineEnd,
                                            const std::string& tempFile) {
  // The qualified call runs only the base merge. An unqualified call would reach the subclass
  // override, which calls back into this function.
  TfrmTemplateTextEditors::StoreText();
  if (!Store().allocated()) return false;
  std::string text = sections_.WholeText();
  if (static_cast<int>(text.size()) >= wholeLimit) {
    if (AskQuestion("Buffer size exceeded and will be truncated!\nContinue?", kNoCaption, MsgIcon::Warning,
                    MsgYes | MsgNo, MsgNo) != MsgYes)
      return false;
    // For example, with `wholeLimit` 547998 and `kept` 547997, a 548000-byte text asks first, and
    // Yes cuts it to 547997 bytes. A line end added afterwards can make it `kept` + 1.
    text.resize(kept);
  }
  if (addLineEnd && !text.empty() && text.back() != '\n') text += '\n';
  // Leaves one byte of the slot free for the terminating NUL written below.
  text.resize(std::min<size_t>(text.size(), kTextSlotSize - 1));
  char* target = Store().text(slot);
  std::memcpy(target, text.data(), text.size());
  target[text.size()] = '\0';
  // An empty temp name means only the slot is written.
  if (tempFile.empty()) return true;
  if (!SafeSaveBytes(tempFile, text)) {
    // The slot already holds the new text when the temporary file fails.
    ShowMessage(tempFile, "Unable Open Temporary File", MsgIcon::None, MsgOk | MsgCancel, MsgOk);
    return false;
  }
  return true;
}

void TfrmTemplateTextEditors::aSaveToFileExecute() {
  FileDialogRequest request;
  request.save = true;
  request.filter = kTextFileFilter;
  // The suggested name comes from the model path, the ".vmr" extension and this window's
  // `fileStem_`.
  request.fileName = BuildFileName(ModelFilePath, 1, ".vmr", fileStem_, "");
  const std::optional<std::string> chosen = Dialogs().chooseFile(request);
  if (!chosen) return;
  // The dialog service reports no filter, so the name's own extension decides.
  const TextFileTarget target = SaveToFileTarget(*chosen, TextFileFilter::All);
  // Writes the editor's current contents, which is a single section when one is selected in the
  // tree, not `sections_.WholeText()`.
  if (!WriteTextFile(target, EditorText().toUtf8().toStdString()))
    ShowMessage(target.path, "Unable Open OutPut File", MsgIcon::Error);
}

void TfrmTemplateTextEditors::aLoadFromFileExecute() {
  FileDialogRequest request;
  request.filter = kTextFileFilter;
  request.fileName = BuildFileName(ModelFilePath, 1, ".vmr", fileStem_, "");
  const std::optional<std::string> chosen = Dialogs().chooseFile(request);
  if (!chosen) return;
  QFile file(Local(*chosen));
  // A non-empty result from `ReadSourceProblem` rejects the file before it is opened.
  if (!ReadSourceProblem(*chosen).empty() || !file.open(QIODevice::ReadOnly)) {
    ShowMessage(*chosen, "Unable Open File", MsgIcon::Error);
    return;
  }
  const QByteArray bytes = file.readAll();
  // The loaded bytes replace the editor contents and are marked unmodified; `sections_` is left as
  // it was, unlike in `SetEditorText`.
  SetEditorTextKeepingState(bytes.toStdString(), false);
  SetModifiedState(false);
}

void TfrmTemplateTextEditors::aViewOriginalExecute() {
  // The handle is owned outside this window and shared among windows of the same kind; the
  // messages window has none.
  if (!originalView_) return;
  OriginalViewHandle& view = *originalView_;
  if (view) CloseAndDelete(view);
  if (host_.processPendingMessages) host_.processPendingMessages();
  // A new view is created only when the handle is null after the close and the message processing;
  // otherwise the existing view is shown again.
  if (!view) view = CreateOriginalView();
  if (view) view->show();
}

// ---- Find and replace ----

void TfrmTemplateTextEditors::Find(TextFindDialog* dialog) {
  // Clearing the replace text and options means F3 after a Find only searches, even after an
  // earlier Replace.
  SearchText.clear();
  ReplaceText.clear();
  SearchOptions = 0;
  if (dialog->matchCase->isChecked()) SearchOptions |= MatchCase;
  if (dialog->wholeWord->isChecked()) SearchOptions |= WholeWord;
  SearchText = dialog->findEdit->text().toStdString();
  aFindNextExecute();
}

void TfrmTemplateTextEditors::Replace(TextFindDialog* dialog, bool all) {
  // These options persist, so each later F3 repeats the replacement (and Replace All repeats the
  // full pass) until Find is used again.
  SearchOptions = ReplaceOne | (all ? ReplaceAll : 0);
  if (dialog->matchCase->isChecked()) SearchOptions |= MatchCase;
  if (dialog->wholeWord->isChecked()) SearchOptions |= WholeWord;
  ReplaceText = dialog->replaceEdit->text().toStdString();
  SearchText = dialog->findEdit->text().toStdString();
  aFindNextExecute();
}

void TfrmTemplateTextEditors::aFindNextExecute() {
  // Searches run forward from the end of the selection.
  int fromLine = 0, fromIndex = 0, toLine = 0, toIndex = 0;
  SynEdit->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
  // With no selection, `fromLine` is negative and the search starts at the caret instead.
  if (fromLine < 0) SynEdit->getCursorPosition(&toLine, &toIndex);
  // Setting the cursor drops the selection, so a match at the old selection is not found again.
  SynEdit->setCursorPosition(toLine, toIndex);
  const QString expr = QString::fromStdString(SearchText);
  const bool cs = SearchOptions & MatchCase;
  const bool wo = SearchOptions & WholeWord;
  bool found = false;
  if (!expr.isEmpty()) {
    // Plain text, forward, no wrap, starting at the chosen position; the match is selected.
    found = SynEdit->findFirst(expr, false, cs, wo, false, true, toLine, toIndex, true);
    if (found && (SearchOptions & ReplaceOne)) {
      const QString replacement = QString::fromStdString(ReplaceText);
      SynEdit->replace(replacement);
      if (SearchOptions & ReplaceAll)
        while (SynEdit->findNext()) SynEdit->replace(replacement);
    }
  }
  if (found) {
    SynEdit->setFocus();
  } else {
    // Also shown when the search text is empty.
    ShowMessage("End of document reached.", "Find/Replace");
  }
}

bool TfrmTemplateTextEditors::GotoLine(const QString& text) {
  bool ok = false;
  // For example "250" in a 120-line text moves to line index 119, the last line; "0" or a negative
  // number moves to the first line.
  const int line = text.trimmed().toInt(&ok);
  if (!ok) {
    ErrorBox(("'" + text.toStdString() + "' is not a valid integer value").c_str());
    return false;
  }
  const int last = std::max(SynEdit->lines() - 1, 0);
  SynEdit->setCursorPosition(std::clamp(line - 1, 0, last), 0);
  SynEdit->ensureLineVisible(std::clamp(line - 1, 0, last));
  return true;
}

// ---- Fonts ----

void TfrmTemplateTextEditors::aFontExecute() {
  const QFont current = SynEdit->lexer()->defaultFont();
  FontChoice initial;
  initial.family = current.family().toStdString();
  initial.pointSize = current.pointSize();
  initial.bold = current.bold();
  initial.italic = current.italic();
  // Only an accepted dialog records the current font and selection for Font Undo and applies the
  // choice.
  if (const std::optional<FontChoice> chosen = Dialogs().chooseFont(initial, "Font")) {
    PreviousFont = current;
    // Scintilla byte positions of the selection, restored by `aFontUndoExecute`.
    FontUndoStart = static_cast<int>(SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    FontUndoEnd = static_cast<int>(SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    aFontUndo->setEnabled(true);
    QFont font(QString::fromStdString(chosen->family), chosen->pointSize);
    font.setBold(chosen->bold);
    font.setItalic(chosen->italic);
    SynEdit->lexer()->setDefaultFont(font);
    SynEdit->lexer()->setFont(font);
  }
  SynEdit->setFocus();
}

void TfrmTemplateTextEditors::aFixedWidthExecute() {
  PreviousFont = SynEdit->lexer()->defaultFont();
  FontUndoStart = static_cast<int>(SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
  FontUndoEnd = static_cast<int>(SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
  aFontUndo->setEnabled(true);
  // Starts from the current font so its other attributes survive; only family and size are
  // replaced, falling back to Courier New at 10 points.
  ScratchFont = PreviousFont;
  ScratchFont.setFamily(Local(Preferences.FixedFontName.empty() ? "Courier New" : Preferences.FixedFontName));
  ScratchFont.setPointSize(Preferences.FixedFontSize > 0 ? Preferences.FixedFontSize : 10);
  SynEdit->lexer()->setDefaultFont(ScratchFont);
  SynEdit->lexer()->setFont(ScratchFont);
}

void TfrmTemplateTextEditors::aDefaultFontExecute() {
  PreviousFont = SynEdit->lexer()->defaultFont();
  FontUndoStart = static_cast<int>(SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
  FontUndoEnd = static_cast<int>(SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
  aFontUndo->setEnabled(true);
  // Matches the constructor's font choice, falling back to Courier New at 8 points.
  ScratchFont = PreviousFont;
  ScratchFont.setFamily(
      Local(Preferences.DefaultFontName.empty() ? "Courier New" : Preferences.DefaultFontName));
  ScratchFont.setPointSize(Preferences.DefaultFontSize > 0 ? Preferences.DefaultFontSize : 8);
  SynEdit->lexer()->setDefaultFont(ScratchFont);
  SynEdit->lexer()->setFont(ScratchFont);
}

// Swaps the current and previous fonts, so repeated Font Undo toggles between the last two fonts.
void TfrmTemplateTextEditors::aFontUndoExecute() {
  SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSEL, FontUndoStart, FontUndoEnd);
  ScratchFont = SynEdit->lexer()->defaultFont();
  SynEdit->lexer()->setDefaultFont(PreviousFont);
  SynEdit->lexer()->setFont(PreviousFont);
  PreviousFont = ScratchFont;
}

// ---- Section tree ----

void TfrmTemplateTextEditors::ShowSyntaxMessage() {
  ShowMessage(kSectionSyntaxMessage, kSectionSyntaxCaption);
}

void TfrmTemplateTextEditors::ResetTreeToRoot() {
  // Blocking signals keeps the clear from calling `ShowSelectedSection` through
  // `currentItemChanged`.
  const QSignalBlocker block(TreeView);
  TreeView->clear();
  Splitter1->setSizes({1, width()});
  auto* root = new QTreeWidgetItem(TreeView, {Local(title_ + " TreeView")});
  // Index 0 marks the root; `ShowSelectedSection` passes these indices to `sections_.Select`.
  root->setData(0, Qt::UserRole, 0);
}

void TfrmTemplateTextEditors::aTreeViewVisibleExecute() {
  // Hidden windows do nothing; the first show runs this again through `showEvent`.
  if (!isVisible()) return;
  // The action has already toggled its check.
  if (!aTreeViewVisible->isChecked()) {
    Splitter1->setSizes({1, width()});
    return;
  }
  const std::string editor = EditorText().toUtf8().toStdString();
  const bool unbalanced = TextSections::SectionsUnbalanced(editor);
  if (unbalanced) ShowSyntaxMessage();
  // The editor's contents go back into the whole text first, so the rebuilt tree and the refilled
  // editor include unsaved edits.
  sections_.MergeSection(editor, unbalanced);
  ResetTreeToRoot();
  if (!sections_.BuildTree(unbalanced)) {
    const QSignalBlocker block(TreeView);
    TreeView->clear();
    ShowSyntaxMessage();
  } else {
    const QSignalBlocker block(TreeView);
    std::vector<QTreeWidgetItem*> items{TreeView->topLevelItem(0)};
    for (const TextSections::Node& node : sections_.Nodes()) {
      // Each node's `parent` indexes `items`, so a parent must come before its children in
      // `Nodes()`. The nth node gets index n+1 after the root's 0.
      auto* item = new QTreeWidgetItem(items[node.parent], {Local(node.name)});
      item->setData(0, Qt::UserRole, static_cast<int>(items.size()));
      items.push_back(item);
    }
    TreeView->expandAll();
  }
  // For example, a window 560 high and 760 wide gives the tree 140 and the editor 620.
  Splitter1->setSizes({height() / 4, std::max(width() - height() / 4, 1)});
  // The editor goes back to the whole text, staying marked modified if anything was edited since
  // the last store.
  SetEditorTextKeepingState(sections_.WholeText(), SynEdit->isModified() || editedSinceStore_);
  SynEdit->setCursorPosition(0, 0);
}

void TfrmTemplateTextEditors::ShowSelectedSection(QTreeWidgetItem* item) {
  if (!item) return;
  // The section shown so far is merged back before another is loaded, so its edits are not lost.
  if (SectionEdited) {
    SectionEdited = false;
    SetModifiedState(false);
    const std::string editor = EditorText().toUtf8().toStdString();
    if (TextSections::SectionsUnbalanced(editor)) {
      ResetTreeToRoot();
      // `setChecked` does not fire `triggered`, so the tree is not rebuilt and the editor keeps
      // its unbalanced text.
      aTreeViewVisible->setChecked(false);
      return;
    }
    sections_.MergeSection(editor, false);
  }
  const int index = item->data(0, Qt::UserRole).toInt();
  if (!sections_.Select(index)) return;
  // The modified flag comes from `editedSinceStore_` rather than the editor's own flag, which the
  // refill would otherwise lose.
  SetEditorTextKeepingState(sections_.SectionText(index), editedSinceStore_);
}

void TfrmTemplateTextEditors::SelectSection(int index) {
  // The wildcard with recursive matching collects every item at every depth. Nothing changes when
  // no item carries the index.
  QList<QTreeWidgetItem*> all = TreeView->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive);
  for (QTreeWidgetItem* item : all)
    if (item->data(0, Qt::UserRole).toInt() == index) {
      TreeView->setCurrentItem(item);
      return;
    }
}

// ---- Showing and closing ----

void TfrmTemplateTextEditors::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Runs once. `trigger` flips the check before calling `aTreeViewVisibleExecute`, so the starting
  // check state decides whether the tree is built or collapsed.
  if (firstShow_) {
    firstShow_ = false;
    aTreeViewVisible->trigger();
  }
}

void TfrmTemplateTextEditors::closeEvent(QCloseEvent* event) {
  // `AsksBeforeClosing` lets a window skip the prompt. Yes stores through the subclass override,
  // No closes without storing, and Cancel ignores the event so `CloseAndDelete` reports false.
  if (AsksBeforeClosing() && (SynEdit->isModified() || editedSinceStore_)) {
    const int answer = AskQuestion("Save " + title_ + " ?", "Velmora", MsgIcon::Question,
                                   MsgYes | MsgNo | MsgCancel, MsgYes);
    if (answer == MsgCancel) {
      event->ignore();
      return;
    }
    if (answer == MsgYes) StoreText();
  }
  // The dialogs are children of this window, and hiding them keeps them from outliving it on
  // screen.
  findDialog_->hide();
  replaceDialog_->hide();
  event->accept();
}

// ---- The windows ----

TfrmRHS::TfrmRHS(TextWindowHost host, OriginalViewHandle& originalView, QWidget* parent)
    : TfrmTemplateTextEditors(std::move(host), &originalView, parent) {
  setObjectName("frmRHS");
  fileStem_ = "rhs.";
  // `context_` was taken from `ModelContext` in the base constructor, so later stores go to the
  // slot of the context the window opened in.
  title_ = ContextTitle("RHS");
  setWindowTitle(Local(title_ + " - " + ModelFilePath));
  // The section tree is built at the first show.
  aTreeViewVisible->setChecked(false);
  SetEditorText(QString::fromUtf8(SlotText(RhsSlot(ModelContext)).c_str()));
}
bool TfrmRHS::StoreText() {
  // Limits 547998 and 547997 with a line end appended; the temporary file is kind 1 for this
  // context.
  return StoreIntoSlot(RhsSlot(context_), 547998, 547997, true, ModelTextTempFileName(context_, 1));
}
TfrmOriginalView* TfrmRHS::CreateOriginalView() {
  std::string caption = "Alternative Editor (View Original)";
  if (context_ == 1) caption = "(Original) RHS(Metabolites)-" + ModelFilePath;
  if (context_ == 5) caption = "(Original) RHS(Fluxes)-" + ModelFilePath;
  // Shows the slot's stored text, which excludes edits not yet stored.
  return new TfrmOriginalView("frmAEditor", caption, SlotText(RhsSlot(context_)));
}

// The initial-values and fit-conditions windows share this view.
static TfrmOriginalView* MakeInitialValuesView(int context) {
  std::string caption = "Alternative Editor (View Original)";
  if (context == 1) caption = "(Original) Initial values (Metabolites)- " + ModelFilePath;
  if (context == 5) caption = "(Original) Initial values (Fluxes) - " + ModelFilePath;
  return new TfrmOriginalView("frmAEditorVO", caption, SlotText(IniSlot(context)));
}

TfrmIV::TfrmIV(TextWindowHost host, OriginalViewHandle& originalView, QWidget* parent)
    : TfrmTemplateTextEditors(std::move(host), &originalView, parent) {
  setObjectName("frmIV");
  fileStem_ = "ini.";
  // The space separator gives "Initial values (Metabolites)", unlike the joined
  // "RHS(Metabolites)".
  title_ = ContextTitle("Initial values", " ");
  setWindowTitle(Local(title_ + " - " + ModelFilePath));
  SetEditorText(QString::fromUtf8(SlotText(IniSlot(ModelContext)).c_str()));
}
bool TfrmIV::StoreText() {
  return StoreIntoSlot(IniSlot(context_), 547998, 547997, true, ModelTextTempFileName(context_, 0));
}
TfrmOriginalView* TfrmIV::CreateOriginalView() {
  return MakeInitialValuesView(context_);
}

TfrmPoolsCC::TfrmPoolsCC(TextWindowHost host, OriginalViewHandle& originalView, QWidget* parent)
    : TfrmTemplateTextEditors(std::move(host), &originalView, parent) {
  setObjectName("frmPoolsCC");
  fileStem_ = "pll.";
  title_ = ContextTitle("Pools");
  setWindowTitle(Local(title_ + " - " + ModelFilePath));
  SetEditorText(QString::fromUtf8(SlotText(PoolsSlot(ModelContext)).c_str()));
}
bool TfrmPoolsCC::StoreText() {
  // Pools allow two more bytes than the other windows and get no trailing line end.
  return StoreIntoSlot(PoolsSlot(context_), 548000, 547999, false, ModelTextTempFileName(context_, 2));
}
TfrmOriginalView* TfrmPoolsCC::CreateOriginalView() {
  std::string caption = "Alternative Editor (View Original)";
  if (context_ == 1) caption = "(Original) Pools(Metabolites) - " + ModelFilePath;
  if (context_ == 5) caption = "(Original) Pools(Fluxes) - " + ModelFilePath;
  return new TfrmOriginalView("frmAEditVO3", caption, SlotText(PoolsSlot(context_)));
}

TfrmComments::TfrmComments(TextWindowHost host, OriginalViewHandle& originalView, QWidget* parent)
    : TfrmTemplateTextEditors(std::move(host), &originalView, parent) {
  setObjectName("frmComments");
  fileStem_ = "uzr.";
  title_ = "Comments";
  setWindowTitle(Local(title_ + " - " + ModelFilePath));
  wbComments = new QTextBrowser;
  wbComments->setObjectName("wbComments");
  wbComments->hide();
  // The browser becomes a third pane of the splitter and stays hidden unless the comments are
  // HTML.
  static_cast<QSplitter*>(centralWidget())->addWidget(wbComments);
  // Reads slot `CommentsSlot(1)`, not the slot for `context_`.
  ShowComments(SlotText(CommentsSlot(1)));
}
void TfrmComments::ShowComments(const std::string& text) {
  // Both markers are required: "a < b" stays plain text, while "<b>x</b>" is shown as HTML. In the
  // HTML case, `SetEditorText` is not called and the editor is hidden.
  if (text.find('<') != std::string::npos && text.find("</") != std::string::npos) {
    wbComments->show();
    Editor()->hide();
    // A file the program folder would hold is written in the work folder.
    htmlFile_ = JoinPath("Commets.~htm", WorkFolder());
    if (SafeSaveBytes(htmlFile_, text)) {
      wbComments->setSource(QUrl::fromLocalFile(Local(htmlFile_)));
    } else {
      // A work folder without write access: the page is shown from memory.
      wbComments->setHtml(QString::fromUtf8(text.c_str()));
      htmlFile_.clear();
    }
    return;
  }
  wbComments->hide();
  Editor()->show();
  SetEditorText(QString::fromUtf8(text.c_str()));
}
bool TfrmComments::StoreText() {
  // No temporary file is written for comments.
  return StoreIntoSlot(CommentsSlot(context_), 547998, 547997, false, "");
}
TfrmOriginalView* TfrmComments::CreateOriginalView() {
  return new TfrmOriginalView("frmAEditorVO2", "(Original) Comments - " + ModelFilePath,
                              SlotText(CommentsSlot(1)));
}
void TfrmComments::closeEvent(QCloseEvent* event) {
  TfrmTemplateTextEditors::closeEvent(event);
  // The HTML file is removed only when the close goes ahead; the `error_code` overload keeps a
  // failed removal from throwing.
  if (event->isAccepted() && !htmlFile_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(htmlFile_, ignored);
  }
}

TfrmFitcond::TfrmFitcond(TextWindowHost host, OriginalViewHandle& originalView, QWidget* parent)
    : TfrmTemplateTextEditors(std::move(host), &originalView, parent) {
  setObjectName("frmFitcond");
  fileStem_ = "fco.";
  // No `title_` is set here, so the close prompt and tree root use an empty title.
  setWindowTitle(Local("Fit conditions - " + ModelFilePath));
  SetEditorText(QString::fromUtf8(SlotText(kFitConditionsSlot).c_str()));
}
bool TfrmFitcond::StoreText() {
  // When the slot write fails, the experimental data is not written either.
  if (!StoreIntoSlot(kFitConditionsSlot, 547998, 547997, true, ModelTextTempFileName(0, 3))) return false;
  // The experimental data file carries the fit conditions.
  if (host_.writeExperimentalData) host_.writeExperimentalData();
  return true;
}
TfrmOriginalView* TfrmFitcond::CreateOriginalView() {
  return MakeInitialValuesView(context_);
}

TfrmMessages::TfrmMessages(TextWindowHost host, QWidget* parent)
    : TfrmTemplateTextEditors(std::move(host), nullptr, parent) {
  setObjectName("frmMessages");
  fileStem_ = "msg.";
  title_ = "Messages";
  setWindowTitle(Local(title_ + " - " + ModelFilePath));
  aSave->setVisible(false);
  aViewOriginal->setVisible(false);
  viewOriginalSeparator_->setVisible(false);
  // The parser's reports of the last compilation come first, then what explains the syntax errors
  // among them, then the log.
  std::string text;
  ReadRegularFile(LanguageSource().ParserErrorFile(), text);  // never waits on a pipe at the name
  text += ParserErrorDetails();
  text += MessageLogText();
  SetEditorText(QString::fromUtf8(text.c_str()));
}

// A separate window showing a snapshot of slot text taken at creation; nothing in this file reads
// `Memo1` back or stores it.
TfrmOriginalView::TfrmOriginalView(const char* objectName, const std::string& caption,
                                   const std::string& text) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(objectName);
  setWindowTitle(Local(caption));
  Memo1 = new QPlainTextEdit;
  Memo1->setObjectName("Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab inserts a tab character rather than moving focus.
  Memo1->setTabChangesFocus(false);
  Memo1->setPlainText(QString::fromUtf8(text.c_str()));
  setCentralWidget(Memo1);
  resize(600, 450);
}
