// The model text windows as a user drives them from the main window: opening, editing, saving and
// reopening, the close question, sections, find and replace, export, the variants, their original
// views and the message window.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QTreeWidget>

#include <cstring>
#include <filesystem>
#include <functional>

#include "app/form/text_export.h"
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/model_lexer.h"
#include "app/program.h"
#include "app/text_window_controller.h"
#include "app/text_windows.h"
#include "core/lang/model_language.h"
#include "core/lang/model_source.h"
#include "core/store/experimental_data.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/task_code.h"
#include "engine/tasks/task_runners.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

class TextWindowsTest : public MainWindowFixture<> {
 protected:
  std::string openExample(const std::string& name) {
    const std::string path = copyExample(name);
    if (name == "decay_fit.vmr") copyExample("decay_fit.dat");
    openFile(path);
    dialogs.messages.clear();
    return path;
  }
  void reopen(const std::string& path) {
    dialogs.messageAnswers.push_back(MsgNo);  // "Would you like to save your work?"
    dialogs.fileAnswers.push_back(path);
    action("Open1")->trigger();
  }

  TextWindowController& windows() { return program.MainWindow()->TextWindows(); }
  static std::string slot(int index) { return Store().text(index); }
  static std::string text(TfrmTemplateTextEditors* w) { return w->EditorText().toStdString(); }
  static void type(TfrmTemplateTextEditors* w, const std::string& line) {
    // As typed: at the end of the text, marking it modified.
    QsciScintilla* e = w->Editor();
    e->setCursorPosition(e->lines() - 1, e->text(e->lines() - 1).size());
    e->insert(QString::fromStdString(line));
    e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, e->length());
    e->setModified(true);
    QApplication::processEvents();
  }
};

TEST_F(TextWindowsTest, CommandsNeedAModelAndCommentsSetTheirTaskCode) {
  TfrmMain& w = start();
  EnterTaskCode(TaskCode::None);
  w.TextWindows().OpenComments();
  EXPECT_EQ(RunFlags.VelmoraStep, 501);
  w.TextWindows().OpenRightHandSide();
  w.TextWindows().OpenMessages();
  ASSERT_EQ(dialogs.messages.size(), 3u);
  for (const auto& shown : dialogs.messages) {
    EXPECT_EQ(shown.request.text, "Use File->Open(New) First");
    EXPECT_EQ(shown.request.caption, "No Velmora file opened");
  }
  EXPECT_EQ(windows().RightHandSideWindow(), nullptr);
  EXPECT_EQ(windows().CommentsWindow(), nullptr);
}

TEST_F(TextWindowsTest, RightHandSidesEditedAndSavedSurviveReopenAndReload) {
  start();
  const std::string path = openExample("enzyme.vmr");
  const std::string original = slot(RhsSlot(1));
  action("RightHandSide1")->trigger();
  ASSERT_NE(windows().RightHandSideWindow(), nullptr);
  EXPECT_TRUE(windows().RightHandSideWindow()->isVisible());
  EXPECT_EQ(windows().RightHandSideWindow()->windowTitle().toStdString(), "RHS(Metabolites) - " + path);
  EXPECT_EQ(text(windows().RightHandSideWindow()), original);
  EXPECT_FALSE(windows().RightHandSideWindow()->findChild<QAction*>("aSave")->isEnabled());
  // The right-hand sides window shows its section tree from the start.
  EXPECT_TRUE(windows().RightHandSideWindow()->findChild<QAction*>("aTreeViewVisible")->isChecked());
  ASSERT_EQ(windows().RightHandSideWindow()->Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(windows().RightHandSideWindow()->Tree()->topLevelItem(0)->text(0), "RHS(Metabolites) TreeView");

  type(windows().RightHandSideWindow(), "// edited here");
  EXPECT_TRUE(windows().RightHandSideWindow()->TextModified());
  EXPECT_EQ(windows().RightHandSideWindow()->StatusPanel(1), "Modified");
  windows().RightHandSideWindow()->findChild<QAction*>("aSave")->trigger();
  EXPECT_FALSE(windows().RightHandSideWindow()->TextModified());
  EXPECT_EQ(slot(RhsSlot(1)), original + "// edited here\n");
  EXPECT_EQ(testenv::ReadFile(ModelTextTempFileName(1, 1)), original + "// edited here\n");
  EXPECT_NE(testenv::ReadFile(path).find("// edited here"), std::string::npos);

  // Closing a saved window asks nothing; the command builds a new one from the model.
  ASSERT_TRUE(CloseAndDelete(windows().RightHandSideWindow()));
  EXPECT_EQ(windows().RightHandSideWindow(), nullptr);
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  click("BitBtn10");
  ASSERT_NE(windows().RightHandSideWindow(), nullptr);
  EXPECT_EQ(text(windows().RightHandSideWindow()), original + "// edited here\n");
  // And after the model file is read again.
  reopen(path);
  EXPECT_EQ(slot(RhsSlot(1)), original + "// edited here\n");
  action("RightHandSide1")->trigger();
  EXPECT_EQ(text(windows().RightHandSideWindow()), original + "// edited here\n");
}

TEST_F(TextWindowsTest, TheCloseQuestionStoresOrDropsOrKeepsTheWindow) {
  start();
  openExample("enzyme.vmr");
  const std::string original = slot(IniSlot(1));
  action("InitialValues1")->trigger();
  ASSERT_NE(windows().InitialValuesWindow(), nullptr);
  TfrmIV* first = windows().InitialValuesWindow();
  type(windows().InitialValuesWindow(), "x_new = 1;");
  // Cancel: the command keeps the old window and its edit.
  dialogs.messageAnswers.push_back(MsgCancel);
  action("InitialValues1")->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Save Initial values (Metabolites) ?");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Velmora");
  EXPECT_EQ(windows().InitialValuesWindow(), first);
  EXPECT_NE(text(windows().InitialValuesWindow()).find("x_new"), std::string::npos);
  // No: nothing stored, a fresh window over the model's text.
  dialogs.messageAnswers.push_back(MsgNo);
  action("InitialValues1")->trigger();
  EXPECT_EQ(slot(IniSlot(1)), original);
  EXPECT_EQ(text(windows().InitialValuesWindow()), original);
  // Yes: stored, with the final line end.
  type(windows().InitialValuesWindow(), "x_new = 2;");
  dialogs.messageAnswers.push_back(MsgYes);
  click("BitBtn11");
  EXPECT_EQ(slot(IniSlot(1)), original + "x_new = 2;\n");
  EXPECT_EQ(text(windows().InitialValuesWindow()), original + "x_new = 2;\n");
}

TEST_F(TextWindowsTest, SectionsAreShownEditedAndStoredWhole) {
  start();
  openExample("enzyme.vmr");
  const std::string five =
      "A = 1;\n<?NB?><?Kinetic parameters?>\nk1 = 2;\n<?NE?><?Kinetic parameters?>\nB = 2;\n";
  std::strcpy(Store().text(RhsSlot(1)), five.c_str());
  action("RightHandSide1")->trigger();
  QTreeWidget* tree = windows().RightHandSideWindow()->Tree();
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Kinetic parameters");
  windows().RightHandSideWindow()->SelectSection(1);
  EXPECT_EQ(text(windows().RightHandSideWindow()), "k1 = 2;\n");
  windows().RightHandSideWindow()->Editor()->setText("k1 = 3;\n");
  QApplication::processEvents();
  windows().RightHandSideWindow()->SelectSection(0);
  EXPECT_EQ(text(windows().RightHandSideWindow()),
            "A = 1;\n<?NB?><?Kinetic parameters?>\nk1 = 3;\n<?NE?><?Kinetic parameters?>\nB = 2;\n");
  // Saving while a section is shown stores the whole text.
  windows().RightHandSideWindow()->SelectSection(1);
  windows().RightHandSideWindow()->Editor()->setText("k1 = 4;");
  QApplication::processEvents();
  windows().RightHandSideWindow()->aSaveExecute();
  EXPECT_EQ(slot(RhsSlot(1)),
            "A = 1;\n<?NB?><?Kinetic parameters?>\nk1 = 4;\n<?NE?><?Kinetic parameters?>\nB = 2;\n");
  // Unbalanced markers: the tree shows only its root, with the syntax message.
  std::strcpy(Store().text(RhsSlot(1)), "<?NB?><?a?>\nx = 1;\n");
  dialogs.messages.clear();
  dialogs.messageAnswers.push_back(MsgNo);
  action("RightHandSide1")->trigger();
  EXPECT_EQ(windows().RightHandSideWindow()->Tree()->topLevelItem(0)->childCount(), 0);
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages.back().request.text, "Check you nodes for syntax error<?NB?><?Name of node?>");
  EXPECT_EQ(dialogs.messages.back().request.caption, "Syntax error");
}

TEST_F(TextWindowsTest, FindAndReplaceAcrossAText) {
  start();
  openExample("enzyme.vmr");
  std::strcpy(Store().text(PoolsSlot(1)), "k1 = k12 + k1;\nK1 = k1;\n");
  action("ConservationEquations1")->trigger();
  ASSERT_NE(windows().ConservationEquationsWindow(), nullptr);
  TextFindDialog* find = windows().ConservationEquationsWindow()->FindDialog();
  find->findEdit->setText("k1");
  find->wholeWord->setChecked(true);
  find->matchCase->setChecked(true);
  windows().ConservationEquationsWindow()->Editor()->setCursorPosition(0, 0);
  find->findChild<QAbstractButton*>("FindNextButton")->click();
  EXPECT_EQ(windows().ConservationEquationsWindow()->Editor()->selectedText(), "k1");
  windows().ConservationEquationsWindow()->aFindNextExecute();  // F3: the next whole word, "k12" skipped
  int line = 0, from = 0, toLine = 0, to = 0;
  windows().ConservationEquationsWindow()->Editor()->getSelection(&line, &from, &toLine, &to);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(from, 11);
  // Replace all from the start, whole words with match case: "K1" and "k12" stay.
  TextFindDialog* replace = windows().ConservationEquationsWindow()->ReplaceDialog();
  replace->findEdit->setText("k1");
  replace->replaceEdit->setText("q");
  replace->wholeWord->setChecked(true);
  replace->matchCase->setChecked(true);
  windows().ConservationEquationsWindow()->Editor()->setCursorPosition(0, 0);
  replace->findChild<QAbstractButton*>("ReplaceAllButton")->click();
  EXPECT_EQ(text(windows().ConservationEquationsWindow()), "q = k12 + q;\nK1 = q;\n");
  EXPECT_TRUE(dialogs.messages.empty());
  // Nothing left to find.
  windows().ConservationEquationsWindow()->aFindNextExecute();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "End of document reached.");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Find/Replace");
  // Go to line: clamped, and a text that is no number is refused.
  EXPECT_TRUE(windows().ConservationEquationsWindow()->GotoLine("99"));
  windows().ConservationEquationsWindow()->Editor()->getCursorPosition(&line, &from);
  EXPECT_EQ(line, windows().ConservationEquationsWindow()->Editor()->lines() - 1);
  EXPECT_FALSE(windows().ConservationEquationsWindow()->GotoLine("x"));
}

TEST_F(TextWindowsTest, SaveToFileWritesTheEditorTextAsRtfOrPlainText) {
  start();
  const std::string path = openExample("enzyme.vmr");
  std::strcpy(Store().text(PoolsSlot(1)), "x' = -k*{x};\ny' = k\\x; // \xC3\xA9");
  action("ConservationEquations1")->trigger();
  const std::string rtf = folder + "/pools.RTF";
  dialogs.fileAnswers.push_back(rtf);
  windows().ConservationEquationsWindow()->aSaveToFileExecute();
  ASSERT_FALSE(dialogs.fileRequests.empty());
  EXPECT_EQ(dialogs.fileRequests.back().fileName, folder + "/pll.enzyme");
  EXPECT_EQ(dialogs.fileRequests.back().filter, "RTF Files|*.rtf|Text Files|*.txt|All Files|*.*");
  EXPECT_EQ(testenv::ReadFile(rtf),
            testenv::ReadFile(testenv::SourceDir() + "/tests/app/form/data/two_lines.rtf"));
  const std::string plain = folder + "/pools.txt";
  dialogs.fileAnswers.push_back(plain);
  windows().ConservationEquationsWindow()->aSaveToFileExecute();
  EXPECT_EQ(testenv::ReadFile(plain), "x' = -k*{x};\ny' = k\\x; // \xC3\xA9");
  // Loading a file replaces the editor's text without marking it modified.
  testenv::WriteFile(plain, "z = 1;\n");
  dialogs.fileAnswers.push_back(plain);
  windows().ConservationEquationsWindow()->aLoadFromFileExecute();
  EXPECT_EQ(text(windows().ConservationEquationsWindow()), "z = 1;\n");
  EXPECT_FALSE(windows().ConservationEquationsWindow()->TextModified());
  (void)path;
}

TEST_F(TextWindowsTest, EachVariantOpensOnItsTextWithItsOriginalView) {
  start();
  const std::string path = openExample("enzyme.vmr");
  std::strcpy(Store().text(PoolsSlot(1)), "P = 1;\n");
  std::strcpy(Store().text(CommentsSlot(1)), "plain < comment\n");
  std::strcpy(Store().text(kFitConditionsSlot), "S < 2;\n");
  struct Case {
    const char* command;
    std::function<TfrmTemplateTextEditors*()> window;
    int slot;
    std::string caption;
    const char* view;
    std::string viewCaption;
  };
  const std::vector<Case> cases = {
      {"RightHandSide1", [this] { return windows().RightHandSideWindow(); }, RhsSlot(1),
       "RHS(Metabolites) - " + path, "frmAEditor", "(Original) RHS(Metabolites)-" + path},
      {"InitialValues1", [this] { return windows().InitialValuesWindow(); }, IniSlot(1),
       "Initial values (Metabolites) - " + path, "frmAEditorVO",
       "(Original) Initial values (Metabolites)- " + path},
      {"ConservationEquations1", [this] { return windows().ConservationEquationsWindow(); }, PoolsSlot(1),
       "Pools(Metabolites) - " + path, "frmAEditVO3", "(Original) Pools(Metabolites) - " + path},
      {"Comments1", [this] { return windows().CommentsWindow(); }, CommentsSlot(1), "Comments - " + path,
       "frmAEditorVO2", "(Original) Comments - " + path},
      {"Button14", [this] { return windows().FitConditionsWindow(); }, kFitConditionsSlot,
       "Fit conditions - " + path, "frmAEditorVO", "(Original) Initial values (Metabolites)- " + path},
  };
  for (const Case& c : cases) {
    if (QAction* a = action(c.command))
      a->trigger();
    else
      click(c.command);
    TfrmTemplateTextEditors* w = c.window();
    ASSERT_NE(w, nullptr) << c.command;
    EXPECT_EQ(text(w), slot(c.slot)) << c.command;
    EXPECT_EQ(w->windowTitle().toStdString(), c.caption);
    w->findChild<QAction*>("aViewOriginal")->trigger();
    QWidget* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == c.view && top->isVisible()) shown = top;
    ASSERT_NE(shown, nullptr) << c.view;
    EXPECT_EQ(shown->windowTitle().toStdString(), c.viewCaption);
    const std::string viewText = shown->findChild<QPlainTextEdit*>("Memo1")->toPlainText().toStdString();
    EXPECT_EQ(viewText, c.slot == kFitConditionsSlot ? slot(IniSlot(1)) : slot(c.slot));
    shown->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(windows().InitialValuesOriginalView(), nullptr);

  // Context 5: the flux texts and titles.
  ModelContext = 5;
  std::strcpy(Store().text(RhsSlot(5)), "flux = 1;\n");
  action("RightHandSide1")->trigger();
  EXPECT_EQ(windows().RightHandSideWindow()->Title(), "RHS(Fluxes)");
  EXPECT_EQ(text(windows().RightHandSideWindow()), "flux = 1;\n");
  type(windows().RightHandSideWindow(), "flux2 = 2;");
  windows().RightHandSideWindow()->aSaveExecute();
  EXPECT_EQ(slot(RhsSlot(5)), "flux = 1;\nflux2 = 2;\n");
  EXPECT_EQ(slot(RhsSlot(1)).find("flux2"), std::string::npos);
  // Save stored the controls, which chose the metabolic variant again; the flux window's later
  // edits still go to the flux text.
  EXPECT_EQ(ModelContext, 1);
  type(windows().RightHandSideWindow(), "flux3 = 3;");
  dialogs.messageAnswers.push_back(MsgYes);
  ASSERT_TRUE(CloseAndDelete(windows().RightHandSideWindow()));
  EXPECT_EQ(slot(RhsSlot(5)), "flux = 1;\nflux2 = 2;flux3 = 3;\n");
  EXPECT_EQ(slot(RhsSlot(1)).find("flux"), std::string::npos);
  ModelContext = 1;

  // Comments with markup are shown as a page from "Commets.~htm", removed when the window closes.
  std::strcpy(Store().text(CommentsSlot(1)), "<p>Hello</b>");
  action("Comments1")->trigger();
  ASSERT_NE(windows().CommentsWindow(), nullptr);
  EXPECT_TRUE(windows().CommentsWindow()->Browser()->isVisible());
  EXPECT_FALSE(windows().CommentsWindow()->Editor()->isVisible());
  EXPECT_TRUE(text(windows().CommentsWindow()).empty());
  const std::string html = windows().CommentsWindow()->HtmlFile();
  ASSERT_FALSE(html.empty());
  EXPECT_EQ(std::filesystem::path(html).filename(), "Commets.~htm");
  EXPECT_EQ(testenv::ReadFile(html), "<p>Hello</b>");
  CloseAndDelete(windows().CommentsWindow());
  EXPECT_FALSE(std::filesystem::exists(html));
}

TEST_F(TextWindowsTest, TruncationIsAskedAtTheSlotsCapacity) {
  start();
  openExample("enzyme.vmr");
  action("ConservationEquations1")->trigger();
  const std::string before = slot(PoolsSlot(1));
  // 547,999 characters fit the pools slot whole.
  windows().ConservationEquationsWindow()->Editor()->setText(QString(547999, 'p'));
  ASSERT_TRUE(windows().ConservationEquationsWindow()->StoreText());
  EXPECT_EQ(slot(PoolsSlot(1)).size(), 547999u);
  EXPECT_TRUE(dialogs.messages.empty());
  // 548,000 ask; No stores nothing.
  windows().ConservationEquationsWindow()->Editor()->setText(QString(548000, 'q'));
  dialogs.messageAnswers.push_back(MsgNo);
  EXPECT_FALSE(windows().ConservationEquationsWindow()->StoreText());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Buffer size exceeded and will be truncated!\nContinue?");
  EXPECT_FALSE(dialogs.messages[0].request.hasCaption);
  EXPECT_EQ(slot(PoolsSlot(1))[0], 'p');
  // Right-hand sides: 547,997 without a line end are stored whole and get one.
  action("RightHandSide1")->trigger();
  windows().RightHandSideWindow()->Editor()->setText(QString(547997, 'r'));
  ASSERT_TRUE(windows().RightHandSideWindow()->StoreText());
  EXPECT_EQ(slot(RhsSlot(1)).size(), 547998u);
  EXPECT_EQ(slot(RhsSlot(1)).back(), '\n');
  // 547,998 ask; Yes keeps 547,997 and the line end.
  windows().RightHandSideWindow()->Editor()->setText(QString(547998, 's'));
  dialogs.messageAnswers.push_back(MsgYes);
  ASSERT_TRUE(windows().RightHandSideWindow()->StoreText());
  EXPECT_EQ(slot(RhsSlot(1)), std::string(547997, 's') + "\n");
  (void)before;
}

TEST_F(TextWindowsTest, MessagesListParserErrorsThenTheLog) {
  start();
  openExample("enzyme.vmr");
  action("RightHandSide1")->trigger();
  type(windows().RightHandSideWindow(), "x = = 1;");
  windows().RightHandSideWindow()->aSaveExecute();
  log_message("after the run\n");
  compile_model_texts(ActiveRunControl());
  dialogs.messages.clear();
  click("BitBtn129");
  ASSERT_NE(windows().MessagesWindow(), nullptr);
  const std::string shown = text(windows().MessagesWindow());
  const std::string errors = testenv::ReadFile(LanguageSource().ParserErrorFile());
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(shown.substr(0, errors.size()), errors);
  EXPECT_NE(shown.find("after the run\n", errors.size()), std::string::npos);
  // Between them, the syntax error again with its line and what the parser expected there.
  const std::string details = ParserErrorDetails();
  EXPECT_NE(details.find("parse error \n  x = = 1;\n  unexpected '=', expecting "), std::string::npos)
      << details;
  EXPECT_EQ(shown.substr(errors.size()), details + MessageLogText());
  EXPECT_FALSE(windows().MessagesWindow()->findChild<QAction*>("aSave")->isVisible());
  EXPECT_FALSE(windows().MessagesWindow()->findChild<QAction*>("aViewOriginal")->isVisible());
  // Its close asks nothing, even after an edit.
  type(windows().MessagesWindow(), "note");
  ASSERT_TRUE(CloseAndDelete(windows().MessagesWindow()));
  EXPECT_EQ(windows().MessagesWindow(), nullptr);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TextWindowsTest, FitConditionsEditedAndSavedSurviveAReload) {
  start();
  const std::string path = openExample("decay_fit.vmr");
  action("GotoFitterPage1")->trigger();
  click("Button14");
  ASSERT_NE(windows().FitConditionsWindow(), nullptr);
  EXPECT_EQ(text(windows().FitConditionsWindow()), slot(kFitConditionsSlot));
  type(windows().FitConditionsWindow(), "k < 100;");
  windows().FitConditionsWindow()->aSaveExecute();
  const std::string stored = slot(kFitConditionsSlot);
  EXPECT_NE(stored.find("k < 100;\n"), std::string::npos);
  EXPECT_EQ(testenv::ReadFile(ModelTextTempFileName(0, 3)), stored);
  EXPECT_NE(testenv::ReadFile(ExperimentalDataFilePath()).find("k < 100;"), std::string::npos);
  EXPECT_TRUE(dialogs.messages.empty());
  CloseAndDelete(windows().FitConditionsWindow());
  reopen(path);
  EXPECT_EQ(slot(kFitConditionsSlot), stored);
  click("Button14");
  EXPECT_EQ(text(windows().FitConditionsWindow()), stored);
}

TEST_F(TextWindowsTest, InitialValuesAndFitConditionsShareOneOriginalViewThatGoesWithTheModel) {
  start();
  const std::string path = openExample("decay_fit.vmr");
  action("InitialValues1")->trigger();
  windows().InitialValuesWindow()->findChild<QAction*>("aViewOriginal")->trigger();
  const QPointer<TfrmOriginalView> fromInitialValues = windows().InitialValuesOriginalView();
  ASSERT_NE(fromInitialValues, nullptr);
  action("GotoFitterPage1")->trigger();
  click("Button14");
  windows().FitConditionsWindow()->findChild<QAction*>("aViewOriginal")->trigger();
  // The fit conditions' view takes the place of the one the initial values opened.
  EXPECT_EQ(fromInitialValues, nullptr);
  ASSERT_NE(windows().InitialValuesOriginalView(), nullptr);
  int shown = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "frmAEditorVO" && top->isVisible()) ++shown;
  EXPECT_EQ(shown, 1);
  // Another model closes the windows and the view of the one replaced.
  reopen(path);
  EXPECT_EQ(windows().InitialValuesWindow(), nullptr);
  EXPECT_EQ(windows().FitConditionsWindow(), nullptr);
  EXPECT_EQ(windows().InitialValuesOriginalView(), nullptr);
}

}  // namespace

namespace {

TEST_F(TextWindowsTest, TheHighlighterKnowsTheModelLanguage) {
  start();
  openExample("enzyme.vmr");
  const std::string text = "if (X[12] > 2.5e3) y = 1; // note\n<?NB?><?s?>\n/* a\nb */ <? c ?> z";
  std::strcpy(Store().text(PoolsSlot(1)), text.c_str());
  action("ConservationEquations1")->trigger();
  QsciScintilla* e = windows().ConservationEquationsWindow()->Editor();
  e->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
  auto styleAt = [&](const std::string& part) {
    return static_cast<int>(e->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, text.find(part)));
  };
  EXPECT_EQ(styleAt("if"), ModelLexer::Keyword);
  EXPECT_EQ(styleAt("X[12]"), ModelLexer::Name);
  EXPECT_EQ(styleAt("12]"), ModelLexer::Name);  // the index suffix belongs to the name
  EXPECT_EQ(styleAt("2.5e3"), ModelLexer::Number);
  EXPECT_EQ(styleAt("e3"), ModelLexer::Number);
  EXPECT_EQ(styleAt(">"), ModelLexer::Operator);
  EXPECT_EQ(styleAt("// note"), ModelLexer::Comment);
  EXPECT_EQ(styleAt("<?NB?>"), ModelLexer::SectionMark);
  EXPECT_EQ(styleAt("b */"), ModelLexer::Comment);
  EXPECT_EQ(styleAt(" c ?>"), ModelLexer::Comment);
  EXPECT_EQ(styleAt(" z") + 0, ModelLexer::Default);
  EXPECT_EQ(static_cast<int>(e->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, text.size() - 1)),
            ModelLexer::Name);
}

// Notes whether the Messages window is open while each message is shown.
struct WatchingDialogs : ScriptedDialogService {
  std::function<TfrmMessages*()> messagesWindow;
  std::vector<bool> windowOpen;
  int showMessage(const MessageRequest& request) override {
    windowOpen.push_back(messagesWindow() != nullptr && messagesWindow()->isVisible());
    return ScriptedDialogService::showMessage(request);
  }
};

TEST_F(TextWindowsTest, AFullLogOffersTheMessagesWindow) {
  start();
  openExample("enzyme.vmr");
  char* log = Store().text(kMessageLogSlot);
  std::memset(log, 'x', kLogAppendLimit);
  log[kLogAppendLimit] = '\0';
  WatchingDialogs watching;
  watching.messagesWindow = [this] { return windows().MessagesWindow(); };
  ScopedDialogService scope(&watching);
  watching.messageAnswers = {MsgYes, MsgOk, MsgNo, MsgNo};
  EXPECT_EQ(log_message("more\n"), 1);
  ASSERT_EQ(watching.messages.size(), 4u);
  EXPECT_EQ(watching.messages[0].request.text,
            "Message can't be written to buffer\nDo you wish to look at the messages?");
  // The refused text is shown over the open window, which closes again afterwards.
  EXPECT_EQ(watching.windowOpen, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(windows().MessagesWindow(), nullptr);
}

}  // namespace
