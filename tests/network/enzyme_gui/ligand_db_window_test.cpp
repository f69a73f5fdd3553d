// The Ligand DB window driven as a user would: lists, grid, searches, export and Create Model.
#include "network/gui/enzyme_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QPointer>
#include <QTest>
#include <filesystem>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/ode/ode_driver.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/solver_registry.h"
#include "network/designer_work.h"
#include "network/enzyme_fixture.h"
#include "network/enzyme_model.h"
#include "platform/folders.h"

namespace {

using namespace enzyme_fixture;

// Looks a control up by its object name. A missing one records a non-fatal failure that carries
// the name and returns null, so the test log says which control was not found.
template <typename T>
T* control(QWidget* window, const char* name) {
  T* found = window->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Copies the rows' texts in row order into std::string values, so a whole list can be compared
// with a vector literal in one expectation.
std::vector<std::string> items(QListWidget* list) {
  std::vector<std::string> shown;
  for (int i = 0; i < list->count(); ++i) shown.push_back(list->item(i)->text().toStdString());
  return shown;
}

// Scrolls the item into view first, because visualItemRect is only a usable click point for a
// visible row. It then clicks its centre on the viewport, so the window reacts as it would to a
// user's click rather than to setCurrentRow. The ASSERT ends only this helper when the row is
// missing.
void clickItem(QListWidget* list, int row) {
  QListWidgetItem* item = list->item(row);
  ASSERT_NE(item, nullptr);
  list->scrollToItem(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Three records, two of them sharing EC 5.3.1.9. The distinct compounds are D-glucose, ATP, ADP,
// D-glucose 6-phosphate, D-fructose 6-phosphate, D-fructose and the escaped-byte name: 7 in all.
// Organisms come only from the GENES lines of the first two records (ECO, HSA), and only the
// second record has a PATHWAY line.
const std::string kDatabase =
    record("2.7.1.1",
           named("hexokinase", "D-glucose") +
               "            ATP\nPRODUCT     ADP\n            D-glucose 6-phosphate\n"
               "GENES       ECO: b0001(glk)\n            HSA: 3098(HK1)\nDISEASE     none\nMOTIF       m\n"
               "STRUCTURES  PDB: 1BDG\n") +
    record("5.3.1.9",
           named("glucose-6-phosphate isomerase", "D-glucose 6-phosphate") +
               "PRODUCT     D-fructose 6-phosphate\nCOMMENT     c\nPATHWAY     PATH: MAP00010  Glycolysis\n"
               "GENES       ECO: b4025(pgi)\nDISEASE     none\nMOTIF       m\nSTRUCTURES  PDB: 1B0Z\n") +
    record("5.3.1.9", named("second isomerase", "\xc3\x9f-D-glucose") + "PRODUCT     D-fructose\n");

// Before each test, writes kDatabase as the enzyme file and points the override at it. It then
// opens the window through a host whose hooks only record what the window asks of the main form.
class LigandDBWindowTest : public EnzymeDBTest {
 protected:
  TfrmLigandDB* window = nullptr;
  QPointer<TfrmLigandDB> ligandDB;  // the handle the commands keep
  // Each setRunActive argument in call order; a load is expected to bracket its work as {true,
  // false}.
  std::vector<bool> runActive;
  // Counts modelToForm calls, one per model that Create Model opens; tests where no model is made
  // expect 0.
  int shown = 0;

  void SetUp() override {
    EnzymeDBTest::SetUp();
    const std::string file = folder + "/enzyme.db";
    testenv::WriteFile(file, kDatabase);
    EnzymeDBFilePathOverride = file;
    LigandDBHost host;
    host.setRunActive = [this](bool active) { runActive.push_back(active); };
    host.modelToForm = [this] { ++shown; };
    window = LoadEnzymesLigandDB(host, ligandDB);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // The reset comes before the base TearDown, and the posted DeferredDelete events are processed
    // here. A window the reset scheduled for deletion is therefore destroyed inside this test and
    // not left for the next one.
    ResetEnzymeDBStatus(ligandDB);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EnzymeDBTest::TearDown();
  }
};

TEST_F(LigandDBWindowTest, ListsAndDetailsShowTheDatabase) {
  // The load switches the run state on, then off again when done.
  EXPECT_EQ(runActive, (std::vector<bool>{true, false}));
  EXPECT_EQ(RunFlags.VelmoraStep, 506);
  // Label2 shows the number of enzymes (3 records) and Label3 the number of distinct compounds (7,
  // counted under kDatabase).
  EXPECT_EQ(control<QLabel>(window, "Label2")->text(), "3");
  EXPECT_EQ(control<QLabel>(window, "Label3")->text(), "7");
  EXPECT_EQ(items(control<QListWidget>(window, "ListBox2")),
            (std::vector<std::string>{"2.7.1.1", "5.3.1.9", "5.3.1.9"}));
  EXPECT_EQ(items(control<QListWidget>(window, "ListBox5")), (std::vector<std::string>{"ECO", "HSA"}));
  // Create Model offers the organisms the file holds.
  EXPECT_EQ(items(control<QListWidget>(window, "ListBox6")), (std::vector<std::string>{"ECO", "HSA"}));
  // Names keep their bytes.
  EXPECT_EQ(items(control<QListWidget>(window, "ListBox1"))[6], "\xc3\x9f-D-glucose");

  // A real click on the first enzyme fills the detail fields from the hexokinase record.
  clickItem(control<QListWidget>(window, "ListBox2"), 0);
  EXPECT_EQ(control<QLineEdit>(window, "Edit1")->text(), "2.7.1.1");
  EXPECT_EQ(control<QLineEdit>(window, "Edit2")->text(), "hexokinase");
  // The systematic name that named() gives every record is shown with a leading space; the model
  // test's name search relies on the same text.
  EXPECT_EQ(control<QLineEdit>(window, "Edit4")->text(), " s");
  // Multi-line sections become combos with one entry per line: hexokinase has one ECO and one HSA
  // gene line, and the first entry is current.
  EXPECT_EQ(control<QComboBox>(window, "ComboBox3")->count(), 2);
  EXPECT_EQ(control<QComboBox>(window, "ComboBox3")->currentText(), "ECO: b0001(glk)");
  EXPECT_EQ(control<QComboBox>(window, "ComboBox4")->currentText(), "PDB: 1BDG");
  EXPECT_EQ(control<QComboBox>(window, "ComboBox5")->count(), 2);
  EXPECT_EQ(control<QComboBox>(window, "ComboBox6")->currentText(), "ADP");

  // A compound lists the enzymes it is substrate and product of.
  clickItem(control<QListWidget>(window, "ListBox1"), 3);
  EXPECT_EQ(items(control<QListWidget>(window, "ListBox3")), std::vector<std::string>{"5.3.1.9"});
  EXPECT_EQ(items(control<QListWidget>(window, "ListBox4")), std::vector<std::string>{"2.7.1.1"});
  // An enzyme there selects every enzyme of that EC number, the last one staying.
  clickItem(control<QListWidget>(window, "ListBox3"), 0);
  // Rows 1 and 2 both hold 5.3.1.9. Both get selected, and the current row ends at 2, so the
  // details show the second record's name.
  EXPECT_EQ(control<QListWidget>(window, "ListBox2")->currentRow(), 2);
  EXPECT_EQ(control<QLineEdit>(window, "Edit2")->text(), "second isomerase");
}

TEST_F(LigandDBWindowTest, GridShowsCoefficientsOnlyWithShowMatrix) {
  auto* grid = control<QTableView>(window, "StringGrid1");
  QAbstractItemModel* model = grid->model();
  // The grid stays disabled until Show Matrix (CheckBox1) is checked.
  EXPECT_FALSE(grid->isEnabled());
  EXPECT_EQ(model->rowCount(), 501);
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), "ReactionName/CompoundName");
  EXPECT_EQ(model->data(model->index(2, 0)).toString(), "5.3.1.9");
  EXPECT_EQ(model->data(model->index(0, 1)).toString(), "D-glucose");
  // Without Show Matrix, coefficient cells hold no data at all, not "0".
  EXPECT_FALSE(model->data(model->index(1, 1)).isValid());
  control<QCheckBox>(window, "CheckBox1")->click();
  EXPECT_TRUE(grid->isEnabled());
  // Hexokinase (row 1) consumes D-glucose (column 1), giving -1, and the compound in column 3 is
  // one of its products, giving 1.
  EXPECT_EQ(model->data(model->index(1, 1)).toString(), "-1");
  EXPECT_EQ(model->data(model->index(1, 3)).toString(), "1");
  // A compound the reaction does not use stays empty even with the matrix shown.
  EXPECT_FALSE(model->data(model->index(2, 1)).isValid());
  // Unchecking clears the coefficients again but keeps the header row.
  control<QCheckBox>(window, "CheckBox1")->click();
  EXPECT_FALSE(grid->isEnabled());
  EXPECT_FALSE(model->data(model->index(1, 1)).isValid());
  EXPECT_EQ(model->data(model->index(0, 1)).toString(), "D-glucose");
}

TEST_F(LigandDBWindowTest, SearchesFindForwardWithoutWrapping) {
  auto* enzymes = control<QListWidget>(window, "ListBox2");
  auto* find = control<QLineEdit>(window, "Edit7");
  // The EC search (Button1) starts after the current row and needs the whole number. From no
  // selection it finds row 1, and the next click finds row 2.
  find->setText("5.3.1.9");
  QTest::mouseClick(control<QPushButton>(window, "Button1"), Qt::LeftButton);
  EXPECT_EQ(enzymes->currentRow(), 1);
  QTest::mouseClick(control<QPushButton>(window, "Button1"), Qt::LeftButton);
  EXPECT_EQ(enzymes->currentRow(), 2);
  // From the last item nothing is found and nothing changes.
  QTest::mouseClick(control<QPushButton>(window, "Button1"), Qt::LeftButton);
  EXPECT_EQ(enzymes->currentRow(), 2);
  // Clearing the selection makes the name search start from the first row.
  enzymes->setCurrentRow(-1);
  find->setText("HEXOKINASE");
  // The name search ignores case: "HEXOKINASE" finds row 0 and loads its details into Edit1.
  QTest::mouseClick(control<QPushButton>(window, "Button2"), Qt::LeftButton);
  EXPECT_EQ(enzymes->currentRow(), 0);
  EXPECT_EQ(control<QLineEdit>(window, "Edit1")->text(), "2.7.1.1");

  // The compound search ignores case as well and makes the found compound current in ListBox1.
  control<QLineEdit>(window, "Edit8")->setText("FRUCTOSE");
  QTest::mouseClick(control<QPushButton>(window, "Button3"), Qt::LeftButton);
  EXPECT_EQ(control<QListWidget>(window, "ListBox1")->currentItem()->text(), "D-fructose");
  EXPECT_EQ(items(control<QListWidget>(window, "ListBox3")), std::vector<std::string>{"5.3.1.9"});
  EXPECT_TRUE(items(control<QListWidget>(window, "ListBox4")).empty());
  // After the search the button's caption reads "Search".
  EXPECT_EQ(control<QPushButton>(window, "Button3")->text(), "Search");
}

TEST_F(LigandDBWindowTest, ExportWritesPathwayLinesToTheLog) {
  QTest::mouseClick(control<QPushButton>(window, "BitBtn2"), Qt::LeftButton);
  EXPECT_NE(log().find("PATH: MAP00010  Glycolysis,5.3.1.9,PDB: 1B0Z\n"), std::string::npos) << log();
}

TEST_F(LigandDBWindowTest, CreateModelForTheChosenOrganism) {
  // While the database is loaded, closing only hides the window; compare
  // TheHandleFollowsAWindowThatFreesItself, where nothing is loaded.
  window->close();
  EXPECT_TRUE(window->isHidden());
  // A second load shows the same window.
  EXPECT_EQ(LoadEnzymesLigandDB({}, ligandDB), window);
  EXPECT_FALSE(window->isHidden());
  dialogs.messages.clear();
  // No: nothing happens.
  dialogs.messageAnswers = {MsgNo};
  QTest::mouseClick(control<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "Create EnzymeDB model");

  // Row 0 of the organism list is ECO.
  control<QListWidget>(window, "ListBox6")->setCurrentRow(0);
  const std::string target = folder + "/eco.vmr";
  // The command writes the new file more than once: none of it is backed up, and a backup of the
  // user's own beside it keeps its bytes.
  const std::string backup = folder + "/eco.bac";
  const std::string another = folder + "/eco2.vmr";
  testenv::WriteFile(backup, "the user's backup\n");
  dialogs.messageAnswers = {MsgYes};
  dialogs.fileAnswers = {target};
  // The save dialog proposes LigandDB.vmr; the test answers with eco.vmr.
  QTest::mouseClick(control<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
  ASSERT_FALSE(dialogs.fileRequests.empty());
  EXPECT_EQ(dialogs.fileRequests.back().fileName, "LigandDB.vmr");
  EXPECT_EQ(window->organismCode(), "ECO");
  EXPECT_EQ(Store().PATH->N1, 2);
  // The window title carries the path of the new model.
  EXPECT_EQ(window->windowTitle().toStdString(), "Velmora7.47 - " + target);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(testenv::ReadFile(backup), "the user's backup\n");
  dialogs.messageAnswers = {MsgYes};
  dialogs.fileAnswers = {another};
  // A second Create Model into another file moves ModelFilePath there and leaves no eco2.bac
  // beside it.
  QTest::mouseClick(control<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
  EXPECT_EQ(ModelFilePath, another);
  EXPECT_FALSE(std::filesystem::exists(folder + "/eco2.bac"));
}

// Cancel in Create Model's file dialog makes no model: a LigandDB.vmr of the user's beside the open
// model keeps its bytes and gets no backup, and the open model stays as it was.
TEST_F(LigandDBWindowTest, CreateModelCancelledInTheFileDialogWritesAndChangesNothing) {
  // Sets the current folder to the open model's folder, so a LigandDB.vmr proposed by the dialog
  // would land beside the user's file written here.
  ASSERT_TRUE(SetCurrentFolderFromFile(ModelFilePath));
  const std::string own = folder + "/LigandDB.vmr";
  // The user's file is the blank model from the program home plus one line of its own, so an
  // overwrite would show up as changed bytes.
  const std::string bytes = testenv::ReadFile(testenv::ProgramHome() + "/bl.vmr") + "the user's own line\n";
  testenv::WriteFile(own, bytes);
  const std::string before = ModelFilePath;
  const int reactions = Store().PATH->N1;
  control<QListWidget>(window, "ListBox6")->setCurrentRow(0);
  dialogs.messages.clear();
  dialogs.messageAnswers = {MsgYes};
  // A null file answer stands for Cancel in the save dialog.
  dialogs.fileAnswers = {std::nullopt};
  QTest::mouseClick(control<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
  ASSERT_EQ(dialogs.fileRequests.size(), 1u);
  EXPECT_EQ(dialogs.fileRequests[0].fileName, "LigandDB.vmr");
  EXPECT_EQ(dialogs.fileRequests[0].defaultExtension, "vmr");
  EXPECT_EQ(testenv::ReadFile(own), bytes);
  EXPECT_FALSE(std::filesystem::exists(folder + "/LigandDB.bac"));
  ASSERT_EQ(dialogs.messages.size(), 1u);  // the question only: no "New file has been created"
  EXPECT_EQ(ModelFilePath, before);
  EXPECT_EQ(ModelOpen, 1);
  EXPECT_EQ(Store().PATH->N1, reactions);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(window->windowTitle().toStdString().find(own), std::string::npos);
}

// Without an organism of the file chosen, Create Model says which organisms the file holds and
// leaves the open model as it was.
TEST_F(LigandDBWindowTest, CreateModelWithoutAnOrganismOfTheFileIsRefused) {
  const std::string before = ModelFilePath;
  dialogs.messages.clear();
  dialogs.messageAnswers = {MsgYes};
  QTest::mouseClick(control<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
  // With no organism row chosen the code is empty. The two boxes are the confirmation and then the
  // refusal quoting "".
  ASSERT_EQ(dialogs.messages.size(), 2u);
  const std::string& text = dialogs.messages[1].request.text;
  EXPECT_NE(text.find("holds no organism \"\""), std::string::npos) << text;
  EXPECT_NE(text.find("Its organisms: ECO, HSA"), std::string::npos) << text;
  // The refusal comes before the save dialog is opened.
  EXPECT_TRUE(dialogs.fileRequests.empty());
  EXPECT_EQ(ModelFilePath, before);
  EXPECT_EQ(ModelOpen, 1);
  EXPECT_EQ(shown, 0);
}

// The README's walk: the example database chosen through "EnzymeDB file ...", its organism EXA
// chosen, Create Model; the model is the one `vlmrun --enzyme-db` builds, and it runs to the same end.
TEST_F(LigandDBWindowTest, CreateModelFromAChosenFileRunsAsTheCommandLineModel) {
  // Registers the ODE solvers for the runs below; the last line of the test resets that
  // registration.
  RegisterOdeSolvers();
  const std::string db = folder + "/enzyme_example.db";
  testenv::WriteFile(db, testenv::ReadFile(testenv::ProgramHome() + "/Examples/enzyme_example.db"));
  dialogs.fileAnswers = {db};
  // BitBtn3 takes a database file from the file dialog, and the organism list is refilled from
  // that file.
  QTest::mouseClick(control<QPushButton>(window, "BitBtn3"), Qt::LeftButton);
  EXPECT_EQ(items(control<QListWidget>(window, "ListBox6")), (std::vector<std::string>{"EXA", "EXB"}));
  clickItem(control<QListWidget>(window, "ListBox6"), 0);
  const std::string fromWindow = folder + "/exa_window.vmr";
  dialogs.messages.clear();
  dialogs.messageAnswers = {MsgYes};
  dialogs.fileAnswers = {fromWindow};
  // Both builds start with the same DesignerRandomSeed, so the designs made by the window and by
  // the command can be compared.
  DesignerRandomSeed = -1;
  QTest::mouseClick(control<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
  EXPECT_EQ(window->organismCode(), "EXA");
  EXPECT_EQ(ModelFilePath, fromWindow);
  EXPECT_EQ(shown, 1);

  const std::string fromCommand = folder + "/exa_command.vmr";
  // Drops the database the window loaded, so the command loads the file itself.
  EnzymeDBReset();
  DesignerRandomSeed = -1;
  std::ostringstream out, err;
  ASSERT_EQ(RunEnzymeModelCommand({"--enzyme-db", db, "--organism", "EXA", "--save", fromCommand}, out, err),
            kVlmrunOk)
      << err.str();
  EXPECT_NE(out.str().find("reactions 3, compounds 6"), std::string::npos) << out.str();
  for (const auto& box : dialogs.messages)
    EXPECT_NE(box.request.caption, "No message buffer (no opened model)");

  // The network, by names: reaction -> (compound -> coefficient).
  const auto network = [](const std::string& path) {
    FreeModelStore();
    ModelFilePath = path;
    EXPECT_EQ(open_model(), 0) << path;
    std::map<std::string, std::map<std::string, int>> reactions;
    const PathBlock& p = *Store().PATH;
    for (int r = 1; r <= p.N1; ++r)
      for (int c = 1; c <= p.N2; ++c)
        reactions[std::string(p.ReactionNames[r]) + " " + p.TigrSequenceIDs[r]][p.CompoundNames[c]] =
            Store().NetworkMatrices->Stoichiometric[r][c];
    // Returns the reaction and compound counts along with the network, so the count check and the
    // equality check share one open.
    return std::make_pair(reactions, std::make_pair(p.N1, p.N2));
  };
  const auto window = network(fromWindow);
  EXPECT_EQ(window.second, std::make_pair(3, 6));
  EXPECT_EQ(window, network(fromCommand));

  // The last point of an ODE run of each.
  const auto lastPoint = [](const std::string& path) {
    FreeModelStore();
    std::ostringstream runOut, runErr;
    EXPECT_EQ(RunVlmrun({path, "--task", "ode"}, runOut, runErr), kVlmrunOk) << runErr.str() << runOut.str();
    const std::string log = runOut.str();
    const std::size_t at = log.find("Last Point");
    EXPECT_NE(at, std::string::npos) << log;
    // When "Last Point" is missing, an empty text is read instead of calling substr with npos,
    // which would throw; the test then fails on the expectation above.
    std::istringstream lines(at == std::string::npos ? std::string() : log.substr(at));
    std::vector<std::string> values;
    for (std::string line; std::getline(lines, line);)
      if (line.find('=') != std::string::npos) values.push_back(line);
    return values;
  };
  const std::vector<std::string> end = lastPoint(fromWindow);
  EXPECT_GE(end.size(), 6u);
  EXPECT_EQ(end, lastPoint(fromCommand));
  // Resets the ODE registration made at the start, as EnzymeModelTest does in its TearDown.
  RegisterSolver(SolverId::Ode, {});
}

TEST_F(LigandDBWindowTest, CommandsAskFirstWithoutAnOpenModel) {
  ModelOpen = 0;
  dialogs.messages.clear();
  // The answers are used in order: No to LoadEnzymesCommand's box (no window), Cancel to the first
  // quick report (nothing loaded), and Yes to the second.
  dialogs.messageAnswers = {MsgNo, MsgCancel, MsgYes};
  EXPECT_EQ(LoadEnzymesCommand({}, ligandDB), nullptr);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "No info in Message Window");
  QuickEnzymeDBReportCommand({});
  EXPECT_EQ(QuickEnzymeListLoaded, 0);
  std::vector<bool> active;
  LigandDBHost host;
  host.setRunActive = [&](bool on) { active.push_back(on); };
  // Only this call has a host with setRunActive, and it records the {true, false} bracket checked
  // below.
  QuickEnzymeDBReportCommand(host);
  ASSERT_EQ(dialogs.messages.size(), 3u);
  EXPECT_EQ(dialogs.messages[2].request.caption, "No Velmora file opened");
  EXPECT_EQ(QuickEnzymeListLoaded, 1);
  // QENZYME holds the three records of kDatabase.
  EXPECT_EQ(QENZYME.size(), 3u);
  EXPECT_EQ(active, (std::vector<bool>{true, false}));
  EXPECT_NE(log().find("Enzyme database: enzymes in total 3\n"), std::string::npos);
}

// Closed while no database is loaded, the window frees itself and the handle reads null.
TEST_F(LigandDBWindowTest, TheHandleFollowsAWindowThatFreesItself) {
  // With no database loaded, closing the window makes it free itself.
  EnzymeDBReset();
  window->close();
  // The QPointer still points at the window until the deferred deletion runs; once the object is
  // destroyed, it reads null.
  EXPECT_EQ(ligandDB, window);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ligandDB, nullptr);
}

TEST_F(LigandDBWindowTest, ResetFreesTheWindowAndTheNextLoadMakesANewOne) {
  // Tracks the first window separately, so its destruction can be seen after the handle is reset.
  QPointer<TfrmLigandDB> first(window);
  window->close();
  ResetEnzymeDBStatus(ligandDB);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(ligandDB, nullptr);
  EXPECT_EQ(EnzymeDBLoaded, 0);
  // After the reset, the next load builds a new window and reads the database again.
  TfrmLigandDB* second = LoadEnzymesLigandDB({}, ligandDB);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(EnzymeDBLoaded, 1);
  EXPECT_EQ(control<QLabel>(second, "Label2")->text(), "3");
}

}  // namespace
