// The designer page and the Designer menu on an example network: the generated texts reach the
// text slots and the windows, the form follows, and the clean-up tools change the network.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstring>
#include <vector>

#include "app/designer_controller.h"
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/program.h"
#include "app/text_window_controller.h"
#include "app/text_windows.h"
#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

class DesignerPageTest : public MainWindowFixture<> {
 protected:
  // Starts the window, opens a copy of the named example and clears the recorded dialogs, so a
  // test counts only the messages its own clicks raise.
  void startWith(const std::string& name) {
    start();
    openFile(copyExample(name));
    dialogs.messages.clear();
  }
  std::string edit(const char* name) { return control<QLineEdit>(name)->text().toStdString(); }
  // Reads a store text by slot index, so a test can compare what a window shows with what the
  // store holds.
  static std::string slot(int index) { return Store().text(index); }
};

TEST_F(DesignerPageTest, CreateMetabolicModelFillsTheTextsAndTheWindows) {
  startWith("pathway.vmr");
  // The first character of each of the three texts is zeroed and the ODE dimension set to 0, so
  // anything found afterwards was written by the command.
  Store().text(IniSlot(1))[0] = '\0';
  Store().text(RhsSlot(1))[0] = '\0';
  Store().text(PoolsSlot(1))[0] = '\0';
  ModelOptions.OdeDimension = 0;
  action("CReatemetabolicmodel1")->trigger();
  // Generated sections in each text; an empty initial-values text first gets the data comments.
  EXPECT_EQ(slot(IniSlot(1)).rfind("<?NB?><?Data comments?>\n<?NE?><?Data comments?>\n", 0), 0u)
      << slot(IniSlot(1));
  // The header itself starts with "<?NB?>" at 0, so searching from 10 finds only a section written
  // after it.
  EXPECT_NE(slot(IniSlot(1)).find("<?NB?>", 10), std::string::npos);
  EXPECT_NE(slot(RhsSlot(1)).find("<?NB?>"), std::string::npos);
  EXPECT_GT(ModelOptions.OdeDimension, 0);
  // The dimension edit must show the same count the generator stored.
  EXPECT_EQ(edit("Edit17777"), std::to_string(ModelOptions.OdeDimension));
  // The metabolite buttons show the generated texts, the right-hand sides with their sections.
  click("BitBtn39");
  ASSERT_NE(w().TextWindows().RightHandSideWindow(), nullptr);
  EXPECT_EQ(w().TextWindows().RightHandSideWindow()->EditorText().toStdString(), slot(RhsSlot(1)));
  // A first tree item with children shows that the window listed the sections of the right-hand
  // sides.
  EXPECT_GT(w().TextWindows().RightHandSideWindow()->Tree()->topLevelItem(0)->childCount(), 0);
  click("BitBtn37");
  EXPECT_EQ(w().TextWindows().InitialValuesWindow()->EditorText().toStdString(), slot(IniSlot(1)));
  click("BitBtn24");
  EXPECT_EQ(w().TextWindows().ConservationEquationsWindow()->EditorText().toStdString(), slot(PoolsSlot(1)));
}

TEST_F(DesignerPageTest, TheGeneratorsOneByOneAndTheFluxModel) {
  startWith("pathway.vmr");
  Store().text(PoolsSlot(1))[0] = '\0';
  click("Button3");
  // Each generator button leaves its own step number in RunFlags.VelmoraStep: 503, 502 and 501
  // here, then 582 for the flux model.
  EXPECT_EQ(RunFlags.VelmoraStep, 503);
  const std::string iv = slot(IniSlot(1));
  EXPECT_NE(iv.find("<?NB?>"), std::string::npos);
  click("Button1");
  EXPECT_EQ(RunFlags.VelmoraStep, 502);
  click("BitBtn31");
  EXPECT_EQ(RunFlags.VelmoraStep, 501);
  EXPECT_NE(slot(RhsSlot(1)).find("<?NB?>"), std::string::npos);
  // All three generator buttons must still be enabled after running one after another.
  for (const char* name : {"Button3", "Button1", "BitBtn31"})
    EXPECT_TRUE(program.MainWindow()->findChild<QAbstractButton*>(name)->isEnabled()) << name;

  // Slot 5 is emptied so Button7 has to write it; the message log is printed if it stays empty.
  Store().text(RhsSlot(5))[0] = '\0';
  click("Button7");
  EXPECT_EQ(RunFlags.VelmoraStep, 582);
  EXPECT_FALSE(slot(RhsSlot(5)).empty()) << MessageLogText();
  click("Button8");
  ASSERT_NE(w().TextWindows().RightHandSideWindow(), nullptr);
  EXPECT_EQ(w().TextWindows().RightHandSideWindow()->Title(), "RHS(Fluxes)");
  EXPECT_EQ(w().TextWindows().RightHandSideWindow()->EditorText().toStdString(), slot(RhsSlot(5)));
  click("Button6");
  EXPECT_EQ(w().TextWindows().InitialValuesWindow()->Title(), "Initial values (Fluxes)");
  EXPECT_EQ(w().TextWindows().InitialValuesWindow()->EditorText().toStdString(), slot(IniSlot(5)));
}

TEST_F(DesignerPageTest, CleanUpToolsChangeTheNetworkAndRefreshTheForm) {
  startWith("pathway.vmr");
  const PathBlock& path = *Store().PATH;
  // The matrix is indexed from 1, rows up to N1 and columns up to N2; before keeps a row-by-row
  // copy to compare after two reversals.
  short** m = Store().NetworkMatrices->Stoichiometric;
  const int n1 = path.N1;
  std::vector<short> before;
  for (int i = 1; i <= path.N1; ++i)
    for (int j = 1; j <= path.N2; ++j) before.push_back(m[i][j]);
  // Reverse Pathway negates the matrix; twice restores it.
  click("BitBtn6");
  EXPECT_EQ(m[1][1], static_cast<short>(-before[0]));
  click("BitBtn6");
  std::vector<short> after;
  for (int i = 1; i <= path.N1; ++i)
    for (int j = 1; j <= path.N2; ++j) after.push_back(m[i][j]);
  EXPECT_EQ(after, before);
  // The Analyser asks first; No changes nothing.
  dialogs.messageAnswers.push_back(MsgNo);
  click("BitBtn57");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text,
            "This is additional experimental ambiguity reaction compressor!\nAre you sure to continue?");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Deletion of reactions is possible");
  EXPECT_EQ(dialogs.messages[0].request.defaultButton, MsgNo);
  EXPECT_EQ(path.N1, n1);
  // Reactions without gene identifiers are all deleted, the same index examined again each time.
  std::strcpy(Store().PATH->EColiIDs[1], "b0001");
  click("BitBtn48");
  EXPECT_EQ(path.N1, 1);
  EXPECT_EQ(edit("Edit757777"), "1");
  const std::string log = MessageLogText();
  // The log must hold both totals, the one remaining reaction and the n1 - 1 deleted.
  EXPECT_NE(log.find("Total:1\n"), std::string::npos);
  EXPECT_NE(log.find("Total:" + std::to_string(n1 - 1) + "\n"), std::string::npos);
}

TEST_F(DesignerPageTest, GeneratorsNeedAModel) {
  // Started with no arguments, so no model is open; processEvents lets the start-up finish first.
  ASSERT_TRUE(program.Start({}));
  QApplication::processEvents();
  dialogs.messages.clear();
  program.MainWindow()->Designer().CreateMetabolicModel();
  program.MainWindow()->Designer().CreateFluxModel();
  // Each generator shows its own message without a model; only the first one's text and caption
  // are checked.
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Use File->Open First");
  EXPECT_EQ(dialogs.messages[0].request.caption, "No Velmora file opened");
}

}  // namespace
