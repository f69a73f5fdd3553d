// The reaction and compound dialogs, the compound exchange, the mechanism viewer, the pathway
// finder and the model options, driven as a user would.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "core/store/message_log.h"
#include "engine/tasks/pathway_links.h"
#include "network/gui/element_windows.h"
#include "network/gui/pathway_windows.h"
#include "network/gui/web_links.h"
#include "network/network_edit.h"
#include "network/network_fixture.h"

namespace {

// The fixture network is compounds A, B, C and reactions E1 (A to B) and E2 (B to C). The refresh
// hook counts how often a dialog pushes the model back to the main form.
class ElementWindowsTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    setNetwork({"A", "B", "C"}, {{"E1", {{1, -1}, {2, 1}}}, {"E2", {{2, -1}, {3, 1}}}});
    // The copy counts are set to match the two reactions and three compounds of the network.
    ModelOptions.ReactionCountCopy = 2;
    ModelOptions.CompoundCountCopy = 3;
    NetworkDialogsModelToForm = [this] { ++refreshes; };
  }
  void TearDown() override {
    NetworkDialogsModelToForm = nullptr;
    SetWebLinkLauncher(nullptr);
    NetworkTest::TearDown();
    QApplication::processEvents();
  }
  // A missing widget fails the test with its name, but the helper still returns null.
  template <typename T>
  static T* child(QWidget* window, const char* name) {
    T* widget = window->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // The text is cleared and then typed as key clicks, so the edit gets the same events as from a
  // user.
  static void type(QWidget* window, const char* name, const QString& text) {
    QLineEdit* edit = child<QLineEdit>(window, name);
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  static void click(QWidget* window, const char* name) {
    QAbstractButton* button = child<QAbstractButton>(window, name);
    // ASSERT here only leaves the helper, and the calling test goes on.
    ASSERT_TRUE(button->isEnabled()) << name;
    // Check boxes and radio buttons stretched by the layout are hit on their indicator, not
    // their middle.
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
      button->click();
    else
      QTest::mouseClick(button, Qt::LeftButton);
  }
  int refreshes = 0;
};

// The first OK stores the name, mechanism 2 and concentration 0.25, then stops at the bad Edit6.
// That leaves Edit7's external flux at 0, keeps the dialog open and skips the refresh. The second
// OK stores reverse reaction 3, flux 7 and the lower bound -5, and then closes the dialog.
TEST_F(ElementWindowsTest, ReactionDialogStoresTheFieldsBeforeTheFirstBadNumber) {
  QPointer<TfrmEnzyme> dialog = ShowReactionDialog(2);
  EXPECT_EQ(dialog->windowTitle(), "Enzyme/Function");
  EXPECT_EQ(child<QLabel>(dialog, "PanelID105")->text(), "2");
  EXPECT_EQ(child<QLineEdit>(dialog, "EditID1212")->text(), "E2");
  EXPECT_EQ(child<QComboBox>(dialog, "ComboBox1")->currentText(), "[0],\"Mass Action\"");
  EXPECT_EQ(child<QComboBox>(dialog, "ComboBox7")->currentText(), "NAS");
  type(dialog, "EditID1212", "Renamed");
  child<QComboBox>(dialog, "ComboBox1")->setCurrentIndex(2);
  type(dialog, "EditID1213", "0.25");
  type(dialog, "Edit6", "x1");
  type(dialog, "Edit7", "7");
  click(dialog, "OK");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "'x1' is not a valid floating point value");
  const PathBlock& p = *Store().PATH;
  EXPECT_STREQ(p.ReactionNames[2], "Renamed");
  EXPECT_EQ(p.MechanismIndex[2], 2);
  EXPECT_EQ(p.EnzymeConcentration[2], 0.25);
  EXPECT_EQ(p.ExternalFluxID[2], 0);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(refreshes, 0);

  type(dialog, "Edit6", "3");
  // Choosing a lower bound disables the "Equals" box and enables the lower-bound edit.
  click(dialog, "CheckBox4");  // "Low Bound" disables "Equals"
  EXPECT_FALSE(child<QCheckBox>(dialog, "CheckBox3")->isEnabled());
  EXPECT_TRUE(child<QLineEdit>(dialog, "Edit12")->isEnabled());
  type(dialog, "Edit12", "-5");
  QTest::keyClick(dialog, Qt::Key_Escape);  // Esc presses OK
  // The window is deleted once the event loop gets to it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
  EXPECT_EQ(p.ReverseReactionID[2], 3);
  EXPECT_EQ(p.ExternalFluxID[2], 7);
  EXPECT_EQ(Store().FbaData->Internal[2].UseLower, 1);
  EXPECT_EQ(Store().FbaData->Internal[2].Lower, -5.0);
  EXPECT_EQ(refreshes, 1);
}

// Answering Yes to the knockout removes a reaction, so N1 drops from 2 to 1. The later OK must not
// write "Changed" into the reaction that now holds index 1.
TEST_F(ElementWindowsTest, OkAfterKnockoutWritesIntoNoOtherReaction) {
  QPointer<TfrmEnzyme> dialog = ShowReactionDialog(1);
  type(dialog, "EditID1212", "Changed");
  dialogs.messageAnswers.assign({MsgYes});
  click(dialog, "BitBtn1");
  EXPECT_EQ(Store().PATH->N1, 1);
  const std::string survivor = Store().PATH->ReactionNames[1];
  click(dialog, "OK");
  // The window is deleted once the event loop gets to it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
  EXPECT_EQ(Store().PATH->ReactionNames[1], survivor);
  EXPECT_NE(survivor, "Changed");
}

// Freeing the model store closes all three windows. The wait lets the event loop carry out the
// deletions.
TEST_F(ElementWindowsTest, DialogsCloseWithTheirModel) {
  QPointer<TfrmEnzyme> reaction = ShowReactionDialog(1);
  QPointer<TfrmCompound> compound = ShowCompoundDialog(2);
  QPointer<TfrmFPathW> finder = ShowFindPathwayWindow();
  FreeModelStore();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return reaction.isNull() && compound.isNull() && finder.isNull(); }, 5000));
  EXPECT_TRUE(reaction.isNull());
  EXPECT_TRUE(compound.isNull());
  EXPECT_TRUE(finder.isNull());
}

// The dialog opens on compound B with its letters and the reactions it takes part in. The first OK
// stores the letters, the "Slow" rate class as 0.001, a free exchange direction and an upper bound
// of 4. It then stops at the bad Edit8 with one message and keeps the window open. The second OK
// stores 0.5 as the biomass composition.
TEST_F(ElementWindowsTest, CompoundDialogEditsLettersAndExchange) {
  Store().NetworkMatrices->ClelandIndexes[2][2] = 1;  // B is a substrate of E2
  QPointer<TfrmCompound> dialog = ShowCompoundDialog(2);
  EXPECT_EQ(dialog->windowTitle(), "Compound");
  EXPECT_EQ(child<QLineEdit>(dialog, "EditID119")->text(), "XA");
  EXPECT_EQ(child<QListWidget>(dialog, "ListBox1")->item(0)->text(), "<2> E2 B");
  EXPECT_EQ(child<QListWidget>(dialog, "ListBox2")->item(0)->text(), "<1> E1 F");
  EXPECT_TRUE(child<QPlainTextEdit>(dialog, "Memo1")->toPlainText().contains("Total Yield (Molecules) - 0"));
  // The outgoing direction can be chosen only after exchange is switched on.
  EXPECT_FALSE(child<QRadioButton>(dialog, "RadioGroup1Outcoming")->isEnabled());
  // A stored direction 0 shows "Free direction".
  EXPECT_TRUE(child<QRadioButton>(dialog, "RadioGroup1Freedirection")->isChecked());
  click(dialog, "CheckBox1");  // exchange on
  // CheckBox3 stays disabled under free direction, becomes usable with Outcoming, and is unchecked
  // and disabled again when free direction is chosen back.
  EXPECT_FALSE(child<QCheckBox>(dialog, "CheckBox3")->isEnabled());
  click(dialog, "RadioGroup1Outcoming");
  click(dialog, "CheckBox3");
  EXPECT_TRUE(child<QCheckBox>(dialog, "CheckBox3")->isChecked());
  click(dialog, "RadioGroup1Freedirection");
  EXPECT_FALSE(child<QCheckBox>(dialog, "CheckBox3")->isChecked());
  EXPECT_FALSE(child<QCheckBox>(dialog, "CheckBox3")->isEnabled());
  EXPECT_TRUE(child<QLabel>(dialog, "Label15")->isVisible());
  type(dialog, "EditID119", "PQ");
  child<QComboBox>(dialog, "ComboBox3")->setCurrentIndex(1);  // "Slow"
  type(dialog, "Edit8", "bad");
  click(dialog, "CheckBox5");
  type(dialog, "Edit13", "4");
  click(dialog, "OK");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(Store().NetworkMatrices->ClelandIndexes[1][2], 1);
  EXPECT_EQ(Store().NetworkMatrices->ClelandIndexes[2][2], 2);
  EXPECT_EQ(Store().DesignerTables->CompoundRateClass[2], 0.001);
  // The direction is 0 because free direction was the last one chosen.
  EXPECT_EQ(Store().FbaData->Compound[2].ExchangeDirection, 0);
  EXPECT_EQ(Store().FbaData->Compound[2].Exchange.UseUpper, 1);
  EXPECT_EQ(Store().FbaData->Compound[2].Exchange.Upper, 4.0);
  EXPECT_TRUE(dialog->isVisible());
  type(dialog, "Edit8", "0.5");
  click(dialog, "OK");
  // The window is deleted once the event loop gets to it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
  EXPECT_EQ(Store().FbaData->Compound[2].BiomassComposition, 0.5);
}

// The preset pair {1, 3} fills the first edit with "1". Showing the window sets VelmoraStep to
// 501. "x" in the second edit gives one message and changes nothing. "3" swaps the names of
// compounds 1 and 3. The window stays open after each swap.
TEST_F(ElementWindowsTest, CompoundExchangeSwapsTheChosenPair) {
  CompoundSwapPair = {1, 3};
  QPointer<TfrmChangeComp> window = ShowCompoundExchange();
  EXPECT_EQ(RunFlags.VelmoraStep, 501);
  EXPECT_EQ(child<QTextEdit>(window, "RichEdit1")->toPlainText(), "1");
  child<QTextEdit>(window, "RichEdit2")->setPlainText("x");
  click(window, "BitBtn1");
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_STREQ(Store().PATH->CompoundNames[1], "A");
  child<QTextEdit>(window, "RichEdit2")->setPlainText("3");
  click(window, "BitBtn1");
  EXPECT_STREQ(Store().PATH->CompoundNames[1], "C");
  EXPECT_STREQ(Store().PATH->CompoundNames[3], "A");
  EXPECT_TRUE(window->isVisible());
  window->close();
}

// The pair's edits take what the user pastes, by the middle button (the X selection) or Ctrl+V;
// with nothing to paste (no selection owner, an empty clipboard) a paste changes nothing and the
// window goes on (the text edit's own paste crashed on an empty selection).
TEST_F(ElementWindowsTest, CompoundExchangePastesOnlyWhatThereIs) {
  CompoundSwapPair = {1, 3};
  QPointer<TfrmChangeComp> window = ShowCompoundExchange();
  // Mouse clicks reach the viewport only once the window is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTextEdit* from = child<QTextEdit>(window, "RichEdit1");
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Middle-button paste needs a selection clipboard, so the test requires one.
  ASSERT_TRUE(clipboard->supportsSelection());
  const auto middleClick = [&] {
    QTest::mouseClick(from->viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(40, 8));
  };
  const auto controlV = [&] {
    from->setFocus();
    QTest::keyClick(from, Qt::Key_V, Qt::ControlModifier);
  };
  // With both clipboards empty, neither paste changes the starting "1".
  clipboard->clear(QClipboard::Selection);
  clipboard->clear(QClipboard::Clipboard);
  middleClick();
  controlV();
  EXPECT_EQ(from->toPlainText(), "1");

  // Text is pasted where it was put.
  clipboard->setText("2", QClipboard::Selection);
  middleClick();
  EXPECT_EQ(from->toPlainText(), "12");
  clipboard->setText("0", QClipboard::Clipboard);
  controlV();
  EXPECT_EQ(from->toPlainText(), "120");
  // Both clipboards are emptied again so that later tests start with nothing to paste.
  clipboard->clear(QClipboard::Selection);
  clipboard->clear(QClipboard::Clipboard);
  window->close();
}

// Mechanism index 3 is shown in the viewer, which opens as a top-level window and is found by
// scanning all of them. "Graph" gives one message. OK only hides the viewer, so the test deletes
// it.
TEST_F(ElementWindowsTest, MechanismViewerShowsTheChosenEntry) {
  QPointer<TfrmEnzyme> dialog = ShowReactionDialog(1);
  child<QComboBox>(dialog, "ComboBox1")->setCurrentIndex(3);
  click(dialog, "Mechanism");
  TfrmMechanism* viewer = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<TfrmMechanism*>(w)) viewer = m;
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowTitle(), "Sorry. Enzyme Mechanism DB is still under construction");
  EXPECT_EQ(child<QLineEdit>(viewer, "MechName")->text(), "Reversible Michaelis Menten (Uni-Uni)");
  EXPECT_EQ(child<QLineEdit>(viewer, "MechFileName")->text(), "ouu.vmr");
  EXPECT_EQ(child<QLineEdit>(viewer, "Edit5")->text(), "1");
  EXPECT_EQ(child<QLineEdit>(viewer, "EditID107")->text(), "4");
  EXPECT_EQ(child<QLineEdit>(viewer, "Edit8")->text(), "5");
  EXPECT_EQ(child<QLineEdit>(viewer, "MechKineticsPar")->text(), "V1 V2 Ka Kp Keq ");
  click(viewer, "Graph");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "Not available for this version");
  click(viewer, "OK");
  EXPECT_FALSE(viewer->isVisible());
  delete viewer;
  dialog->close();
}

// The launcher is replaced so that no browser starts, and each call records the program and the
// address. The settings are restored before the assertions, so that a failed ASSERT cannot leave
// them changed. The map address is the intranet base followed by the part of the map name after
// "Pathway from ". The enzyme address is the base followed by the reaction name.
TEST_F(ElementWindowsTest, MapLinkGoesToTheBrowserAsOneArgument) {
  std::vector<std::pair<std::string, std::string>> opened;
  SetWebLinkLauncher([&](const std::string& program, const std::string& address) {
    opened.emplace_back(program, address);
    return true;
  });
  WebBrowserProgram = [] { return std::string("my-browser"); };
  const PathwayLinkPreferences saved = PathwayLinkSettings;
  PathwayLinkSettings.mpwIndex = 1;
  PathwayLinkSettings.mpwIntranet = "http://intranet/mpw/";
  PathwayLinkSettings.empIndex = 1;
  PathwayLinkSettings.empIntranet = "http://intranet/emp/";
  CopyToField(Store().PATH->VarnelReactionNames[1], "maps/Pathway from hexose");
  QPointer<TfrmEnzyme> dialog = ShowReactionDialog(1);
  click(dialog, "Button1");
  click(dialog, "BitBtn2");
  WebBrowserProgram = nullptr;
  PathwayLinkSettings = saved;
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], std::make_pair(std::string("my-browser"), std::string("http://intranet/mpw/hexose")));
  EXPECT_EQ(opened[1].second, "http://intranet/emp/E1");
  dialog->close();
}

// Opening the finder sets VelmoraStep to 512. Compound 9 is out of range for three compounds, so
// it gives one message and logs nothing. With "2.7", the search ends at compound 2, B, and logs
// the path from A.
TEST_F(ElementWindowsTest, PathwayFinderChecksItsIndexesAndLogs) {
  QPointer<TfrmFPathW> finder = ShowFindPathwayWindow();
  EXPECT_EQ(RunFlags.VelmoraStep, 512);
  type(finder, "Edit1", "1");
  type(finder, "Edit2", "9");
  EmptyMessageLog();
  click(finder, "FIND");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].request.text.find("Compound index out of range"), std::string::npos);
  EXPECT_STREQ(MessageLogText(), "");
  type(finder, "Edit2", "2.7");
  click(finder, "FIND");
  EXPECT_NE(std::string(MessageLogText()).find("A->E1->B\nSuccess: Final 2 Product is B\n"),
            std::string::npos)
      << MessageLogText();
  finder->close();
}

// The stored switch for pool 3 shows as checked. Toggling pools 1 and 3 and pressing OK stores 1
// and 0. The window stays open until CloseModelOptionsWindow is called with the handle.
TEST_F(ElementWindowsTest, ModelOptionsStoreThePoolSwitches) {
  ModelOptions.UseUsersPools[3] = 1;
  QPointer<TfrmMOptions> handle;
  TfrmMOptions* options = ShowModelOptionsWindow(handle);
  EXPECT_TRUE(child<QCheckBox>(options, "CheckBox3")->isChecked());
  click(options, "CheckBox1");
  click(options, "CheckBox3");
  click(options, "OK");
  EXPECT_EQ(ModelOptions.UseUsersPools[1], 1);
  EXPECT_EQ(ModelOptions.UseUsersPools[3], 0);
  EXPECT_TRUE(options->isVisible());
  CloseModelOptionsWindow(handle);
}

}  // namespace
