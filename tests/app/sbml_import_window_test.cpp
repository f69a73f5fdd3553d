// File > Import SBML as a user drives it from the menu bar: an import that stops early says why in a
// box, leaves the window with the model it had (or none) and writes no model file.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <set>
#include <string>

#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "engine/tasks/model_tasks.h"
#include "platform/folders.h"
#include "support/large_sbml.h"
#include "support/test_environment.h"

namespace {

// Two species and one reaction whose kinetic law is a sum of tanh terms. Of 10,000 terms its text
// passes what the model text holds, so the import stops in the middle, after the network was read.
std::string TanhLaw(int count) {
  std::string terms;
  for (int k = 0; k < count; ++k) terms += "<apply><tanh/><ci>k</ci></apply>";
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<sbml xmlns="http://www.sbml.org/sbml/level2/version4" level="2" version="4"><model id="m">
<listOfCompartments><compartment id="C" size="1"/></listOfCompartments>
<listOfSpecies><species id="A" compartment="C" initialConcentration="1"/>
<species id="B" compartment="C" initialConcentration="0"/></listOfSpecies>
<listOfParameters><parameter id="k" value="0.1"/></listOfParameters>
<listOfReactions><reaction id="R" reversible="false">
<listOfReactants><speciesReference species="A"/></listOfReactants>
<listOfProducts><speciesReference species="B"/></listOfProducts>
<kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>A</ci><apply><plus/>)" +
         terms + R"(</apply></apply></math></kineticLaw></reaction></listOfReactions>
</model></sbml>
)";
}

class SbmlImportWindowTest : public MainWindowFixture<> {
 protected:
  // The names in the test's folder, or in another.
  std::set<std::string> files() const { return files(folder); }
  static std::set<std::string> files(const std::string& in) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(in))
      names.insert(entry.path().filename().string());
    return names;
  }
  // What the program keeps in its private folder and the work folder of the model texts, but the
  // designers' and the compiler's scratch files, which every designer run and compile rewrites.
  static std::set<std::string> workFiles() {
    std::set<std::string> names = files(PrivateTempFolder());
    if (!TempDir.empty())
      for (const std::string& name : files(TempDir)) names.insert(TempDir + name);
    std::erase_if(names, [](const std::string& name) {
      return name.ends_with("work.c") || name.ends_with("parser_error.out");
    });
    return names;
  }

  // Opens the File menu in the menu bar and clicks "Import SBML", as a user does.
  void chooseImportSbml() {
    QMenuBar* bar = w().menuBar();
    auto* file = w().findChild<QMenu*>("File1");
    ASSERT_NE(file, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 5000));
    QAction* item = action("Newfrom1");
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->text(), "Import SBML");
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(item).center());
    ASSERT_TRUE(QTest::qWaitFor([file] { return !file->isVisible(); }, 5000));
  }

  // The import's box: the reason it stopped, and no word of a model file made.
  void expectRefusalShown() {
    bool reason = false;
    for (const auto& shown : dialogs.messages) {
      EXPECT_NE(shown.request.text, "New file has been created") << shown.request.caption;
      if (shown.request.caption == "SBML import" &&
          shown.request.text.find(
              "is not imported: the import stopped early: the text of the kinetic law of R would grow "
              "past 547999 characters") != std::string::npos)
        reason = true;
    }
    EXPECT_TRUE(reason) << (dialogs.messages.empty() ? "no box" : dialogs.messages.back().request.text);
  }
};

TEST_F(SbmlImportWindowTest, AnImportThatStopsEarlyOpensAndWritesNoModel) {
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
  const std::string sbml = folder + "/calls10000_tanh.xml";
  testenv::WriteFile(sbml, TanhLaw(10000));
  // A model file the user chooses as the import's target is kept as it was.
  const std::string existing = copyExample("enzyme.vmr");
  const std::string existingBytes = testenv::ReadFile(existing);

  // Without a model open: the window stays without one.
  const QString emptyTitle = w().windowTitle();
  const std::set<std::string> work = workFiles();
  for (const std::string& target : {sbml + ".vmr", existing}) {
    SCOPED_TRACE(target);
    dialogs.messages.clear();
    dialogs.fileAnswers.push_back(sbml);
    dialogs.fileAnswers.push_back(target);
    chooseImportSbml();
    expectRefusalShown();
    EXPECT_EQ(ModelOpen, 0);
    EXPECT_FALSE(Store().allocated());
    EXPECT_EQ(w().windowTitle(), emptyTitle);
    EXPECT_EQ(files(), (std::set<std::string>{"calls10000_tanh.xml", "enzyme.vmr"}));
    EXPECT_EQ(testenv::ReadFile(existing), existingBytes);
    EXPECT_EQ(workFiles(), work);
  }

  // With a model open and a value edited (its save declined): that model stays open as it was,
  // the edit and the log included, and the log tells why the import stopped.
  openFile(existing);
  ASSERT_EQ(ModelOpen, 1);
  auto* timeLimit = w().findChild<QLineEdit*>("Edit37777");
  ASSERT_NE(timeLimit, nullptr);
  timeLimit->selectAll();
  QTest::keyClicks(timeLimit, "25");
  const QString title = w().windowTitle();
  const int reactions = Store().PATH->N1, compounds = Store().PATH->N2;
  const std::string log = MessageLogText();
  const std::set<std::string> openWork = workFiles();
  dialogs.messages.clear();
  dialogs.messageAnswers.push_back(MsgNo);
  dialogs.fileAnswers.push_back(sbml);
  dialogs.fileAnswers.push_back(sbml + ".vmr");
  chooseImportSbml();
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages.front().request.text, "Would you like to save your work?");
  expectRefusalShown();
  EXPECT_EQ(ModelOpen, 1);
  EXPECT_EQ(ModelFilePath, existing);
  EXPECT_EQ(w().windowTitle(), title);
  EXPECT_EQ(Store().PATH->N1, reactions);
  EXPECT_EQ(Store().PATH->N2, compounds);
  EXPECT_EQ(std::string(MessageLogText()).substr(0, log.size()), log);
  EXPECT_NE(
      std::string(MessageLogText()).find("SBML import: the text of the kinetic law of R would grow past"),
      std::string::npos);
  EXPECT_EQ(timeLimit->text(), "25");
  EXPECT_EQ(files(), (std::set<std::string>{"calls10000_tanh.xml", "enzyme.vmr"}));
  EXPECT_EQ(testenv::ReadFile(existing), existingBytes);
  EXPECT_EQ(workFiles(), openWork);
  // The model kept is the model: saved, it holds the edit.
  dialogs.messages.clear();
  action("Save1")->trigger();
  EXPECT_NE(testenv::ReadFile(existing).find("2.500000e+01"), std::string::npos);
}

// An import that runs to its end: "New file has been created" names the model file, which is the
// only file it writes, and the model is open under that name.
TEST_F(SbmlImportWindowTest, AnImportThatEndsWritesTheModelFileItNames) {
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
  const std::string sbml = folder + "/decay.xml";
  testenv::WriteFile(sbml, TanhLaw(2));
  dialogs.fileAnswers.push_back(sbml);
  dialogs.fileAnswers.push_back(sbml + ".vmr");
  chooseImportSbml();
  ASSERT_EQ(dialogs.fileRequests.size(), 2u);
  EXPECT_EQ(dialogs.fileRequests[1].fileName, "decay.xml.vmr");
  ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.messages.back().request.text;
  EXPECT_EQ(dialogs.messages[0].request.text, "New file has been created");
  EXPECT_EQ(dialogs.messages[0].request.caption, sbml + ".vmr");
  ASSERT_EQ(ModelOpen, 1);
  EXPECT_EQ(ModelFilePath, sbml + ".vmr");
  EXPECT_EQ(w().windowTitle().toStdString(), "Velmora7.47 - " + sbml + ".vmr");
  EXPECT_EQ(Store().PATH->N1, 1);
  EXPECT_EQ(Store().PATH->N2, 2);
  EXPECT_EQ(files(), (std::set<std::string>{"decay.xml", "decay.xml.vmr"}));
}

// Stop, pressed while libSBML parses a large file (seconds of parsing), ends the import at once:
// the window answers meanwhile, and opens and writes no model.
TEST_F(SbmlImportWindowTest, StopEndsTheReadingOfALargeFile) {
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
  const std::string sbml = folder + "/large.xml";
  testenv::WriteFile(sbml, SbmlWithLargeAnnotation(1700000));
  dialogs.fileAnswers.push_back(sbml);
  dialogs.fileAnswers.push_back(sbml + ".vmr");
  // Stop is pressed once the parse holds far more memory than the file's text.
  const long before = ResidentMb();
  std::chrono::steady_clock::time_point pressed{};
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (ResidentMb() < before + 200 || !control("BitBtn3")->isEnabled()) return;
    timer.stop();
    pressed = std::chrono::steady_clock::now();
    QTest::mouseClick(control("BitBtn3"), Qt::LeftButton);
  });
  timer.start();
  chooseImportSbml();
  const auto ended = std::chrono::steady_clock::now();
  timer.stop();
  ASSERT_NE(pressed, std::chrono::steady_clock::time_point{});
  EXPECT_LT(std::chrono::duration<double>(ended - pressed).count(), 1.0);
  EXPECT_EQ(ModelOpen, 0);
  EXPECT_FALSE(Store().allocated());
  EXPECT_EQ(files(), (std::set<std::string>{"large.xml"}));
  for (const auto& shown : dialogs.messages) EXPECT_NE(shown.request.text, "New file has been created");
  EXPECT_FALSE(w().RunActive());
  EXPECT_TRUE(action("Newfrom1")->isEnabled());
}

}  // namespace
