// The graph analysis, distances and reports windows driven as a user would.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

#include "core/store/model_file.h"
#include "core/util/file_helpers.h"
#include "network/graph_fixture.h"
#include "network/gui/distance_window.h"
#include "network/gui/graph_window.h"
#include "network/gui/reports_window.h"
#include "network/reports.h"

namespace {

// Fixture that runs each window against the test's own folder. SetUp saves the current folder,
// ProgramDir and VELMORA_HOME, then points all three at that folder. TearDown puts them back
// before the base teardown runs.
class NetworkWindowsTest : public GraphNetworkTest {
 protected:
  void SetUp() override {
    GraphNetworkTest::SetUp();
    savedFolder = GetCurrentDriveDir();
    savedProgramDir = ProgramDir;
    ASSERT_TRUE(SetCurrentDriveDir(folder));
    // The test's folder is the program folder, for the store's path and the data-file lookup.
    ProgramDir = folder.substr(0, folder.size() - 1);
    // An unset VELMORA_HOME is saved as an empty string, so TearDown sets it to empty rather than
    // removing it.
    savedHome = std::getenv("VELMORA_HOME") ? std::getenv("VELMORA_HOME") : "";
    setenv("VELMORA_HOME", ProgramDir.c_str(), 1);
    // The windows build default output names from this model name, which is why the tests expect
    // names such as graph.glycolysis.out and comp.glycolysis.out.
    ModelFilePath = "/models/glycolysis.vmr";
  }
  void TearDown() override {
    SetCurrentDriveDir(savedFolder);
    ProgramDir = savedProgramDir;
    setenv("VELMORA_HOME", savedHome.c_str(), 1);
    GraphNetworkTest::TearDown();
  }
  // Looks up a descendant widget by object name. A missing widget is recorded by name as a
  // nonfatal failure and null is returned, so the caller must guard before using it.
  template <typename T>
  static T* child(QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Builds a repeatable pseudo-random network in which reaction Rr turns one compound Ca into
  // another Cb. Each pick takes a linear congruential step, drops the low eight bits and reduces
  // modulo the compound count, so the same seed always gives the same network.
  void randomNetwork(int compounds, int reactions, unsigned seed) {
    std::vector<TestReaction> list;
    for (int r = 1; r <= reactions; ++r) {
      seed = seed * 1103515245u + 12345u;
      const int a = 1 + static_cast<int>((seed >> 8) % compounds);
      seed = seed * 1103515245u + 12345u;
      int b = 1 + static_cast<int>((seed >> 8) % compounds);
      // A reaction never has the same compound on both sides: a clash moves b to the next
      // compound, wrapping around. For example, with 552 compounds, a = 552 gives b = 552 % 552 +
      // 1 = 1.
      if (b == a) b = a % compounds + 1;
      list.push_back(Reaction("R" + std::to_string(r), {"C" + std::to_string(a)}, {"C" + std::to_string(b)}));
    }
    std::vector<std::string> names;
    for (int c = 1; c <= compounds; ++c) names.push_back("C" + std::to_string(c));
    setNetwork(list, names);
  }
  std::string savedFolder, savedProgramDir, savedHome;
};

TEST_F(NetworkWindowsTest, GraphWindowFileNamesInterlocksAndCofactors) {
  // The blank line and the spaces-only line must not become entries, so the combo box below ends
  // up with exactly two.
  testenv::WriteFile(folder + "cofactors.in", "NAD*\n\n  \nATP\n");
  setNetwork({Reaction("R1", {"A", "ATP"}, {"B"}), Reaction("R2", {"B"}, {"C", "NADH"})});
  TGraphForm window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), "Graph Analysis");
  auto* cofactors = child<QComboBox>(window, "ComboBox1");
  ASSERT_EQ(cofactors->count(), 2);
  EXPECT_EQ(cofactors->itemText(0), "ATP");
  EXPECT_EQ(cofactors->currentText(), "ATP");
  auto* edit = child<QLineEdit>(window, "Edit1");
  EXPECT_EQ(edit->text(), "graph.glycolysis.out");

  auto* reactions = child<QCheckBox>(window, "CheckBox3");
  auto* inversed = child<QCheckBox>(window, "CheckBox10");
  auto* split = child<QCheckBox>(window, "CheckBox8");
  auto* minimum = child<QSpinBox>(window, "CSpinEdit2");
  // Splitting stays disabled until the reactions graph is chosen. The reactions and inversed boxes
  // disable each other, and the inversed choice adds "inv." to the output name.
  EXPECT_FALSE(split->isEnabled());
  reactions->click();
  EXPECT_FALSE(inversed->isEnabled());
  EXPECT_TRUE(split->isEnabled() && minimum->isEnabled());
  reactions->click();
  inversed->click();
  EXPECT_FALSE(reactions->isEnabled());
  EXPECT_EQ(edit->text(), "graph.inv.glycolysis.out");
  inversed->click();

  // "Load" waits for all four matrix files; then "Save" and "Load" exclude each other.
  auto* save = child<QCheckBox>(window, "CheckBox13");
  auto* load = child<QCheckBox>(window, "CheckBox14");
  EXPECT_FALSE(load->isEnabled());
  auto* analyze = child<QPushButton>(window, "BitBtn1");
  // The run finishes inside the click. The network has five compounds (A, ATP, B, C, NADH), and
  // the report counts three as non-redundant: 3 / 5 = 60.00%.
  analyze->click();
  auto* label = child<QLabel>(window, "Label1");
  EXPECT_EQ(label->text(), "DONE");
  EXPECT_TRUE(label->styleSheet().contains("lime"));
  EXPECT_NE(testenv::ReadFile(folder + "graph.glycolysis.out")
                .find("non-redundant nodes = 3  (60.00% of totally 5"),
            std::string::npos);
  // The finished run has written the matrix files, so Load becomes available.
  ASSERT_TRUE(load->isEnabled());
  load->click();
  EXPECT_FALSE(save->isChecked());
  save->click();
  EXPECT_FALSE(load->isChecked());

  // Without output ANALYZE is disabled and the file box empty.
  child<QCheckBox>(window, "CheckBox6")->click();
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_FALSE(edit->isEnabled());
  child<QCheckBox>(window, "CheckBox7")->click();
  EXPECT_FALSE(analyze->isEnabled());
  window.close();
  // Closing the window empties the global cofactor list that was filled from cofactors.in.
  EXPECT_TRUE(CofactorList.empty());
}

// No cofactors.in is written here, so the window shows the error message and leaves the cofactor
// box empty.
TEST_F(NetworkWindowsTest, MissingCofactorFileIsReported) {
  setNetwork({Reaction("R1", {"A"}, {"B"})});
  TGraphForm window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(shown("Unable Open Cofactors Input File"));
  EXPECT_EQ(child<QComboBox>(window, "ComboBox1")->count(), 0);
}

TEST_F(NetworkWindowsTest, StopDuringAnalysisTurnsTheLabelRedAndLeavesAConsistentReport) {
  testenv::WriteFile(folder + "cofactors.in", "");
  // With 552 compounds and 552 reactions, the node connectivity pass runs long enough to show "100
  // of" progress before it ends.
  randomNetwork(552, 552, 7);
  TGraphForm window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  child<QCheckBox>(window, "CheckBox1")->click();  // nodes
  child<QCheckBox>(window, "CheckBox2")->click();  // edges
  auto* analyze = child<QPushButton>(window, "BitBtn1");
  auto* label = child<QLabel>(window, "Label1");
  bool sawStop = false;
  QTimer poll;
  poll.setInterval(0);
  // The click on ANALYZE blocks until the run ends, so this zero-interval timer fires only while
  // the analysis processes events. At the first "100 of" progress it checks the button reads STOP
  // and presses it once.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (label->text().startsWith("Node connectivity analysis\n100 of")) {
      sawStop = analyze->text() == "STOP";
      analyze->click();
      poll.stop();
    }
  });
  poll.start();
  analyze->click();
  EXPECT_TRUE(sawStop);
  EXPECT_TRUE(label->styleSheet().contains("red"));
  EXPECT_TRUE(label->text().startsWith("Node connectivity analysis\n100 of"));
  EXPECT_EQ(analyze->text(), "ANALYZE");
  // After a stop the processing flag is back to zero. The report keeps the finished sections and
  // the started node section but no edge section, ends on a newline and matches the message log
  // exactly.
  EXPECT_EQ(GraphProcessing, 0);
  const std::string text = testenv::ReadFile(folder + "graph.glycolysis.out");
  EXPECT_NE(text.find("Reachability analysis:"), std::string::npos);
  EXPECT_NE(text.find("\nNode connectivity analysis (undirected graph)\n"), std::string::npos);
  EXPECT_EQ(text.find("Edge connectivity analysis"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::string(MessageLogText()), text);
}

TEST_F(NetworkWindowsTest, ClosingDuringARunAsksFirst) {
  testenv::WriteFile(folder + "cofactors.in", "");
  randomNetwork(200, 200, 3);
  TGraphForm window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* label = child<QLabel>(window, "Label1");
  auto* analyze = child<QPushButton>(window, "BitBtn1");
  // The answers queued here are consumed by the close confirmation, first No and then Yes. A fresh
  // timer is used in each round so that close() is called only once per run.
  for (int answer : {MsgNo, MsgYes}) {
    SCOPED_TRACE(answer);
    dialogs.messages.clear();
    dialogs.messageAnswers = {answer};
    bool closed = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (label->text().startsWith("All-pairs undirected shortest paths")) {
        poll.stop();
        // close() is called while all-pairs shortest paths are still running. Its result shows
        // whether the window accepted the close.
        closed = window.close();
      }
    });
    poll.start();
    analyze->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text, "Do you want to interrupt the processing?");
    EXPECT_EQ(dialogs.messages[0].request.caption, "Velmora");
    if (answer == MsgNo) {
      // The run goes on to the end and the window stays.
      EXPECT_FALSE(closed);
      EXPECT_EQ(label->text(), "DONE");
      EXPECT_TRUE(window.isVisible());
    } else {
      EXPECT_TRUE(closed);
      EXPECT_TRUE(label->styleSheet().contains("red"));
      EXPECT_FALSE(window.isVisible());
    }
  }
}

TEST_F(NetworkWindowsTest, DistanceReportAnswersPairQueries) {
  testenv::WriteFile(folder + "cofactors.in", "");
  setNetwork({Reaction("R1", {"A"}, {"B"}), Reaction("R2", {"B"}, {"C"})});
  TGraphForm window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // CheckBox11 makes ANALYZE open the modal distance dialog. The dialog runs its own event loop,
  // so the dialog is driven from this 10 ms timer; the driven flag makes sure that happens only
  // once.
  child<QCheckBox>(window, "CheckBox11")->click();
  QString pair;
  bool driven = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TfrmDistanceForm*>(QApplication::activeModalWidget());
    if (!dialog || driven) return;
    driven = true;
    poll.stop();
    EXPECT_EQ(dialog->windowTitle(), "Compounds/Enzymes Distances");
    auto* report = child<QPushButton>(*dialog, "BitBtn1");
    auto* from = child<QComboBox>(*dialog, "ComboBox1");
    auto* to = child<QComboBox>(*dialog, "ComboBox2");
    EXPECT_FALSE(report->isEnabled());
    child<QRadioButton>(*dialog, "RadioButton1")->click();
    from->setCurrentText("A");
    // "nothing" names no compound, so the report button stays disabled until both ends are valid.
    to->setCurrentText("nothing");
    EXPECT_FALSE(report->isEnabled());
    to->setCurrentText("C");
    ASSERT_TRUE(report->isEnabled());
    report->click();
    // A reaches C only through B, so the pair distance is 2.
    pair = child<QLineEdit>(*dialog, "Edit1")->text();
    // RadioButton3 with value 1 lists every pair at distance 1, here A->B and B->C. That list is
    // appended to the graph report shown below.
    child<QRadioButton>(*dialog, "RadioButton3")->click();
    child<QSpinBox>(*dialog, "CSpinEdit1")->setValue(1);
    report->click();
    EXPECT_EQ(child<QLabel>(*dialog, "Label1")->text(), "DONE");
    dialog->close();
  });
  poll.start();
  child<QPushButton>(window, "BitBtn1")->click();
  EXPECT_TRUE(driven);
  EXPECT_EQ(pair, "2");
  const std::string text = testenv::ReadFile(folder + "graph.glycolysis.out");
  EXPECT_NE(text.find("\nDistance report (directed graph)\n--------------------------------\n"
                      "Distance = 2\tA\t->\tC\nPairs with the distance 1  :\n\tA\t->\tB\n\tB\t->\tC\n"),
            std::string::npos);
}

TEST_F(NetworkWindowsTest, ReportsWindowChoicesAndRun) {
  // A single reaction, R1: 2A -> B + C, written with its stoichiometric coefficients.
  setNetwork({{"R1", {{"A", -2}, {"B", 1}, {"C", 1}}}});
  TreportsForm window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), "Compounds/Reactions Report");
  auto* enzymes = child<QCheckBox>(window, "CheckBox8");
  EXPECT_FALSE(enzymes->isEnabled());
  EXPECT_EQ(child<QLineEdit>(window, "Edit1")->text(), "comp.glycolysis.out");
  auto* oldStyle = child<QCheckBox>(window, "CheckBox4");
  EXPECT_FALSE(oldStyle->isEnabled());
  // Turning on the reactions report enables the old-style choice and fills in the second file
  // name. Old style in turn disables the enzyme-name choice, and choosing only names clears the
  // detailed choice.
  child<QCheckBox>(window, "CheckBox2")->click();  // reactions
  ASSERT_TRUE(oldStyle->isEnabled());
  EXPECT_EQ(child<QLineEdit>(window, "Edit2")->text(), "react.glycolysis.out");
  auto* enzymeName = child<QCheckBox>(window, "CheckBox12");
  EXPECT_TRUE(enzymeName->isEnabled());
  oldStyle->click();
  EXPECT_FALSE(enzymeName->isEnabled());
  auto* onlyNames = child<QCheckBox>(window, "CheckBox10");
  auto* detailed = child<QCheckBox>(window, "CheckBox11");
  detailed->click();
  onlyNames->click();
  EXPECT_FALSE(detailed->isChecked());

  // Only window output: nothing is written to files.
  child<QCheckBox>(window, "CheckBox6")->click();
  child<QPushButton>(window, "BitBtn1")->click();
  EXPECT_EQ(child<QLabel>(window, "Label1")->text(), "DONE");
  EXPECT_FALSE(FileExists(folder + "comp.glycolysis.out"));
  // The log holds the compound list and then the reaction header and line, in which the
  // coefficient -2 appears as " 2A" on the left side.
  EXPECT_EQ(std::string(MessageLogText()),
            "A\nB\nC\n\nReaction Number; Name; EcoliId; TigrId; Enzyme_Confidence\n"
            "---------------------------------------------------------\nReaction 1 ; R1 ;  ;  ; \n 2A -> B + "
            "C\n\n");

  // Turning off both the compound and the reaction reports leaves nothing to report, so the button
  // is disabled.
  child<QCheckBox>(window, "CheckBox1")->click();
  child<QCheckBox>(window, "CheckBox2")->click();
  auto* report = child<QPushButton>(window, "BitBtn1");
  EXPECT_FALSE(report->isEnabled());
}

}  // namespace
