// The main window's File SBML commands and the Tools commands that reach the network windows, the
// enzyme database and the thesaurus, triggered from their menu items as a user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGraphicsScene>
#include <QPointer>

#include <filesystem>

#include "app/form/preferences.h"
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/program.h"
#include "app/tools_controller.h"
#include "core/store/model_settings.h"
#include "engine/tasks/model_tasks.h"
#include "network/enzyme_db.h"
#include "network/gui/enzyme_window.h"
#include "network/gui/chart_windows.h"
#include "network/gui/element_windows.h"
#include "network/gui/graph_window.h"
#include "network/gui/pathway_windows.h"
#include "network/gui/reports_window.h"
#include "network/gui/thesaurus_windows.h"
#include "network/thesaurus/thesaurus_store.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

constexpr const char* kNoModelQuestion =
    "It is recommended to use this option when a model is loaded or created (in order to be able to see "
    "Message window)\nAre you sure to continue?";

class ToolCommandsTest : public MainWindowFixture<> {
 protected:
  void trigger(const char* name) {
    QAction* item = program.MainWindow()->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    item->setEnabled(true);
    item->trigger();
    QApplication::processEvents();
  }

  std::string openExample(const std::string& relative) {
    const std::string target = copyProgramFile(relative);
    dialogs.fileAnswers.push_back(target);
    trigger("Open1");
    dialogs.messages.clear();
    return target;
  }

  ToolsController& tools() { return program.MainWindow()->Tools(); }
  ThesaurusWindows& thesaurus() { return tools().Thesaurus(); }
};

TEST_F(ToolCommandsTest, WithoutAModelTheToolsGuardOrAsk) {
  start();
  struct Case {
    const char* item;
    const char* text;
    const char* caption;
  };
  const Case cases[] = {
      {"GraphAnalyzer1", "Use File->Open First", "No Velmora file opened"},
      {"CompoundsReactionsReport", "Use File->Open First", "No Velmora file opened"},
      {"LoadEnzymes", kNoModelQuestion, "No info in Message Window"},
      {"QuickLoadEnzymeDB1",
       "Some model need to be opened to look at buffered output\nDo you still wish to try?",
       "No Velmora file opened"},
      {"LaunchCompoundClient1", kNoModelQuestion, "No info in Message Window"},
  };
  Preferences.UseLocalXmlParser = 0;
  for (const Case& c : cases) {
    dialogs.messages.clear();
    dialogs.messageAnswers.assign({MsgNo});
    trigger(c.item);
    ASSERT_EQ(dialogs.messages.size(), 1u) << c.item;
    EXPECT_EQ(dialogs.messages[0].request.text, c.text) << c.item;
    EXPECT_EQ(dialogs.messages[0].request.caption, c.caption) << c.item;
  }
  // Refused or declined, nothing was shown or loaded.
  EXPECT_FALSE(tools().GraphWindow()->isVisible());
  EXPECT_FALSE(tools().ReportsWindow()->isVisible());
  EXPECT_EQ(tools().LigandDB(), nullptr);
  EXPECT_FALSE(EnzymeDBLoaded);
  EXPECT_FALSE(thesaurus().ChatForm()->isVisible());
}

TEST_F(ToolCommandsTest, WithAModelTheToolWindowsAndConnectorsShow) {
  start();
  // The connectors live from start to end.
  QPointer<TfrmChatForm> chatForm = thesaurus().ChatForm();
  QPointer<TfrmChatOldForm> chatOldForm = thesaurus().ChatOldForm();
  QPointer<TfrmChatFormXML> chatFormXML = thesaurus().ChatFormXML();
  ASSERT_NE(chatForm, nullptr);
  ASSERT_NE(chatOldForm, nullptr);
  ASSERT_NE(chatFormXML, nullptr);
  openExample("Examples/enzyme.vmr");
  ASSERT_TRUE(ModelOpen);
  trigger("GraphAnalyzer1");
  EXPECT_TRUE(tools().GraphWindow()->isVisible());
  trigger("CompoundsReactionsReport");
  EXPECT_TRUE(tools().ReportsWindow()->isVisible());
  // The windows report their own missing data files (the cofactors list) on showing.
  dialogs.messages.clear();
  // An unknown client version starts nothing but still shows the chosen connector.
  Preferences.UseLocalXmlParser = 0;
  Preferences.MtVersion = 2;
  Preferences.UseOldClientServer = 1;
  trigger("LaunchCompoundClient1");
  EXPECT_TRUE(chatOldForm->isVisible());
  EXPECT_FALSE(chatForm->isVisible());
  Preferences.UseOldClientServer = 0;
  trigger("LaunchCompoundClient1");
  EXPECT_TRUE(chatForm->isVisible());
  EXPECT_TRUE(dialogs.messages.empty());
  tools().GraphWindow()->hide();
  tools().ReportsWindow()->hide();
  chatForm->hide();
  chatOldForm->hide();
  // The resets ask nothing and leave nothing loaded.
  trigger("ResetMTXMLstatus1");
  trigger("ResetEnzymeDBstatus1");
  EXPECT_FALSE(MTLoaded);
  EXPECT_FALSE(EnzymeDBLoaded);
  EXPECT_EQ(tools().LigandDB(), nullptr);
  EXPECT_TRUE(dialogs.messages.empty());
  // The report processing reports its outcome in a box, whatever the files hold.
  trigger("ThesaurusReportProcessing1");
  EXPECT_EQ(dialogs.messages.size(), 1u);
  program.Finish();
  EXPECT_EQ(chatForm, nullptr);
  EXPECT_EQ(chatOldForm, nullptr);
  EXPECT_EQ(chatFormXML, nullptr);
}

// The top-level windows of one class that are on screen.
template <class W>
std::vector<W*> shownWindows() {
  std::vector<W*> found;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<W*>(widget); window && window->isVisible()) found.push_back(window);
  return found;
}

TEST_F(ToolCommandsTest, NetworkToolButtonsOpenTheirWindows) {
  TfrmMain& w = start();
  auto click = [&](const char* name) {
    auto* button = w.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
    QApplication::processEvents();
  };
  openExample("Examples/pathway.vmr");
  ASSERT_TRUE(ModelOpen);
  click("BitBtn30");
  EXPECT_EQ(RunFlags.VelmoraStep, 512);
  EXPECT_EQ(shownWindows<TfrmFPathW>().size(), 1u);
  click("BitBtn26");
  EXPECT_EQ(RunFlags.VelmoraStep, 501);
  EXPECT_EQ(shownWindows<TfrmChangeComp>().size(), 1u);
  const ChartKind kinds[] = {ChartKind::ReactionBased, ChartKind::CompoundBased, ChartKind::PathwayView};
  const char* buttons[] = {"Button2", "BitBtn28", "BitBtn2"};
  for (int i = 0; i < 3; ++i) {
    click(buttons[i]);
    const std::vector<TfrmNetworkChart*> charts = shownWindows<TfrmNetworkChart>();
    ASSERT_EQ(charts.size(), static_cast<size_t>(i + 1)) << buttons[i];
    bool found = false;
    for (TfrmNetworkChart* chart : charts)
      if (chart->Chart().kind == kinds[i]) found = !chart->Chart().shapes.empty();
    EXPECT_TRUE(found) << buttons[i];
  }
  // The pathway view's Stop is offered only while it is laid out.
  EXPECT_FALSE(w.findChild<QAbstractButton*>("BitBtn3")->isEnabled());
  // The reset builds a chart of the network and keeps it hidden.
  trigger("R1");
  EXPECT_EQ(shownWindows<TfrmNetworkChart>().size(), 3u);
  EXPECT_TRUE(dialogs.messages.empty());
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmNetworkChart*>(widget) || qobject_cast<TfrmFPathW*>(widget) ||
        qobject_cast<TfrmChangeComp*>(widget))
      widget->close();
}

TEST_F(ToolCommandsTest, ExportedSbmlImportsIntoANewModel) {
  TfrmMain& w = start();
  openExample("Examples/enzyme.vmr");
  const std::string sbml = folder + "/exported.xml";
  dialogs.fileAnswers.push_back(sbml);
  trigger("ExportSBML1");
  ASSERT_EQ(dialogs.fileRequests.size(), 2u);
  EXPECT_EQ(dialogs.fileRequests[1].fileName, "enzyme.xml");
  EXPECT_TRUE(dialogs.fileRequests[1].save);
  EXPECT_TRUE(dialogs.messages.empty());
  ASSERT_TRUE(std::filesystem::exists(sbml));
  EXPECT_NE(testenv::ReadFile(sbml).find("<sbml"), std::string::npos);

  // Import: the save question (No), the SBML file, then the proposed model name; Cancel there
  // ends the import with nothing written and the model as it was.
  const std::string imported = sbml + ".vmr";
  const std::string title = w.windowTitle().toStdString();
  dialogs.messageAnswers.assign({MsgNo});
  dialogs.fileAnswers.push_back(sbml);
  dialogs.fileAnswers.push_back(std::nullopt);
  trigger("Newfrom1");
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages[0].request.text, "Would you like to save your work?");
  ASSERT_EQ(dialogs.fileRequests.size(), 4u);
  EXPECT_EQ(dialogs.fileRequests[3].fileName, "exported.xml.vmr");
  EXPECT_FALSE(std::filesystem::exists(imported));
  EXPECT_EQ(w.windowTitle().toStdString(), title);
  EXPECT_TRUE(ModelOpen);
  dialogs.messages.clear();
  dialogs.messageAnswers.assign({MsgNo});
  dialogs.fileAnswers.push_back(sbml);
  dialogs.fileAnswers.push_back(imported);
  trigger("Newfrom1");
  EXPECT_EQ(dialogs.fileRequests.size(), 6u);
  EXPECT_TRUE(std::filesystem::exists(imported));
  EXPECT_EQ(w.windowTitle().toStdString(), "Velmora7.47 - " + imported);
  EXPECT_TRUE(ModelOpen);

  // A second import that would replace that file without the user choosing it stops.
  dialogs.messages.clear();
  dialogs.messageAnswers.assign({MsgNo});
  dialogs.fileAnswers.push_back(sbml);
  dialogs.fileAnswers.push_back(std::nullopt);
  const auto before = std::filesystem::last_write_time(imported);
  trigger("Newfrom1");
  EXPECT_EQ(std::filesystem::last_write_time(imported), before);
  EXPECT_EQ(w.windowTitle().toStdString(), "Velmora7.47 - " + imported);
}

}  // namespace
