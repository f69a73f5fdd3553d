#pragma once
// The model text windows: one base window (editor with the model language's highlighting, section
// tree, find and replace, fonts, printing, file export) and the windows of the right-hand sides,
// initial values, pools, comments, fit conditions and the message log, each over its text slot of
// the model store. The original views show a text as it is stored in the model, read-only in
// effect (edits there are kept nowhere).

#include <QDialog>
#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

#include "app/form/text_sections.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;
class TfrmOriginalView;

// Texts of this length or more no longer update the modified state.
inline constexpr int kEditorBufferLimit = 548000;

// What the text windows need of the main window: storing its controls before the model file is
// written (0 when stored), its status line, its event pass and the experimental data file's writer.
// Given by the controller that opens them; a window with an empty host writes nothing beyond its
// own text.
struct TextWindowHost {
  std::function<int()> formToModel;
  std::function<void(const std::string&)> showStatus;
  std::function<void()> processPendingMessages;
  std::function<bool()> writeExperimentalData;
  // Told first when a window goes, so that its handle reads null while it stores the model (a full
  // message log's question there may open the Messages window again).
  std::function<void(QWidget* window)> windowGoing;
};

// Where a text window keeps its original view: a handle the controller owns, so the view outlives
// the window that opened it and windows sharing a view replace one another's.
using OriginalViewHandle = QPointer<TfrmOriginalView>;

// The find and replace dialogs of the text windows (one of each per window).
class TextFindDialog : public QDialog {
  Q_OBJECT

 public:
  TextFindDialog(bool replace, QWidget* parent);
  QLineEdit* findEdit = nullptr;
  QLineEdit* replaceEdit = nullptr;  // replace dialog only
  QCheckBox* matchCase = nullptr;
  QCheckBox* wholeWord = nullptr;

 signals:
  void findRequested();
  void replaceRequested(bool all);
};

class TfrmTemplateTextEditors : public QMainWindow {
  Q_OBJECT

 public:
  enum SearchOption { MatchCase = 1, WholeWord = 2, ReplaceOne = 4, ReplaceAll = 8 };

  TfrmTemplateTextEditors(TextWindowHost host, OriginalViewHandle* originalView, QWidget* parent = nullptr);
  ~TfrmTemplateTextEditors() override;
  // Cleared while the main window closes the text windows left open at the program's end.
  static inline bool StoreOnDestroy = true;

  QsciScintilla* Editor() const { return SynEdit; }
  QString EditorText() const;
  void SetEditorText(const QString& text);
  const TextSections& Sections() const { return sections_; }
  bool TextModified() const { return textModified_; }
  const std::string& Title() const { return title_; }
  const std::string& FileStem() const { return fileStem_; }

  // Puts the window's text into the model; the base only merges the shown section back.
  virtual bool StoreText();
  // Makes this window's original view; null for a window without one.
  virtual TfrmOriginalView* CreateOriginalView() { return nullptr; }

  // The commands, as the menus run them.
  void aSaveExecute();
  void aSaveToFileExecute();
  void aLoadFromFileExecute();
  void aViewOriginalExecute();
  void aFindNextExecute();
  void aFontExecute();
  void aFixedWidthExecute();
  void aDefaultFontExecute();
  void aFontUndoExecute();
  void aTreeViewVisibleExecute();
  // The find and replace events of the dialogs.
  void Find(TextFindDialog* dialog);
  void Replace(TextFindDialog* dialog, bool all);
  TextFindDialog* FindDialog() const { return findDialog_; }
  TextFindDialog* ReplaceDialog() const { return replaceDialog_; }
  // The go-to line command with the text typed; false (after the conversion message) when the text
  // is not a whole number.
  bool GotoLine(const QString& text);
  // Selects a node of the section tree (0 the whole text), as a click on it does.
  void SelectSection(int index);
  QTreeWidget* Tree() const { return TreeView; }
  QString StatusPanel(int panel) const;

 protected:
  void SetModifiedState(bool modified);
  void ShowLinePosition();
  // The text stored into a slot: the truncation question, the final line end and the temporary
  // file. Shared by the windows over a model text slot.
  bool StoreIntoSlot(int slot, int wholeLimit, int kept, bool addLineEnd, const std::string& tempFile);
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Asks before closing (the message window does not).
  virtual bool AsksBeforeClosing() const { return true; }
  // After a successful save, also store the main window's controls and write the model file.
  virtual bool WritesModelOnSave() const { return false; }

  // The model variant the window was opened for: its text goes back to the same slot even when
  // the main window has switched the variant since.
  const int context_;
  const TextWindowHost host_;

  std::string title_;
  std::string fileStem_;
  OriginalViewHandle* const originalView_;
  QAction* aSave = nullptr;
  QAction* aViewOriginal = nullptr;
  QAction* aTreeViewVisible = nullptr;
  QAction* aLineNumbers = nullptr;
  QAction* aFontUndo = nullptr;
  QAction* aUndo = nullptr;
  QAction* aRedo = nullptr;
  QAction* viewOriginalSeparator_ = nullptr;

 private:
  void BuildWindow();
  void SynEditChange();
  void ShowSelectedSection(QTreeWidgetItem* item);
  void ResetTreeToRoot();
  void ShowSyntaxMessage();
  void SetEditorTextKeepingState(const std::string& text, bool modified);

  QsciScintilla* SynEdit = nullptr;
  QTreeWidget* TreeView = nullptr;
  QSplitter* Splitter1 = nullptr;
  QLabel* panels_[3] = {};
  TextFindDialog* findDialog_ = nullptr;
  TextFindDialog* replaceDialog_ = nullptr;
  TextSections sections_;
  std::string SearchText;
  std::string ReplaceText;
  int SearchOptions = 0;
  bool textModified_ = false;
  bool SectionEdited = true;
  bool settingText_ = false;
  bool firstShow_ = true;
  // Edits not yet stored, so the close question is asked after switching sections too.
  bool editedSinceStore_ = false;
  QFont PreviousFont;
  QFont ScratchFont;
  int FontUndoStart = 0;
  int FontUndoEnd = 0;
};

class TfrmRHS : public TfrmTemplateTextEditors {
  Q_OBJECT
 public:
  TfrmRHS(TextWindowHost host, OriginalViewHandle& originalView, QWidget* parent = nullptr);
  bool StoreText() override;
  TfrmOriginalView* CreateOriginalView() override;
  bool WritesModelOnSave() const override { return true; }
};

class TfrmIV : public TfrmTemplateTextEditors {
  Q_OBJECT
 public:
  TfrmIV(TextWindowHost host, OriginalViewHandle& originalView, QWidget* parent = nullptr);
  bool StoreText() override;
  TfrmOriginalView* CreateOriginalView() override;
  bool WritesModelOnSave() const override { return true; }
};

class TfrmPoolsCC : public TfrmTemplateTextEditors {
  Q_OBJECT
 public:
  TfrmPoolsCC(TextWindowHost host, OriginalViewHandle& originalView, QWidget* parent = nullptr);
  bool StoreText() override;
  TfrmOriginalView* CreateOriginalView() override;
};

class TfrmComments : public TfrmTemplateTextEditors {
  Q_OBJECT
 public:
  TfrmComments(TextWindowHost host, OriginalViewHandle& originalView, QWidget* parent = nullptr);
  bool StoreText() override;
  TfrmOriginalView* CreateOriginalView() override;
  bool WritesModelOnSave() const override { return true; }
  void ShowComments(const std::string& text);
  QTextBrowser* Browser() const { return wbComments; }
  const std::string& HtmlFile() const { return htmlFile_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QTextBrowser* wbComments = nullptr;
  std::string htmlFile_;
};

class TfrmFitcond : public TfrmTemplateTextEditors {
  Q_OBJECT
 public:
  TfrmFitcond(TextWindowHost host, OriginalViewHandle& originalView, QWidget* parent = nullptr);
  bool StoreText() override;
  TfrmOriginalView* CreateOriginalView() override;
};

class TfrmMessages : public TfrmTemplateTextEditors {
  Q_OBJECT
 public:
  explicit TfrmMessages(TextWindowHost host, QWidget* parent = nullptr);

 protected:
  bool AsksBeforeClosing() const override { return false; }
};

// An original view: a memo over the text as stored in the model.
class TfrmOriginalView : public QMainWindow {
  Q_OBJECT
 public:
  TfrmOriginalView(const char* objectName, const std::string& caption, const std::string& text);
  QPlainTextEdit* Memo() const { return Memo1; }

 private:
  QPlainTextEdit* Memo1 = nullptr;
};

// Closes a window that deletes itself on close and lets its deletion happen now. False when the
// window refused to close.
bool CloseAndDelete(QWidget* window);
