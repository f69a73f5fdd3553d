// The "Preferences" dialog: what it stores, what it asks, and the reopen after a memory change.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/form/preferences.h"
#include "app/main_window.h"
#include "app/model_file_controller.h"
#include "app/main_window_fixture.h"
#include "app/preferences_window.h"
#include "app/program.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

class PreferencesWindowTest : public MainWindowFixture<> {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    DeleteRegistryKey(kPreferencesKey);
    ASSERT_TRUE(program.Start({}));
    dialogs.messages.clear();
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    DeleteRegistryKey(kPreferencesKey);
    SetDefaultPreferences();
  }
  void openExample() {
    const std::string target = copyExample("enzyme.vmr");
    dialogs.fileAnswers.push_back(target);
    program.MainWindow()->ModelFile().OpenModel();
    ASSERT_EQ(ModelOpen, 1);
  }
};

TEST_F(PreferencesWindowTest, SaveWritesTheChangedValues) {
  TfrmPreferences dialog;
  dialog.show();
  auto* solvers = dialog.findChild<QLineEdit*>("edMaxDimSolvers");
  solvers->selectAll();
  QTest::keyClicks(solvers, "300");
  dialog.findChild<QCheckBox*>("cbKeepOrder")->click();
  EXPECT_TRUE(dialog.AskForSave());
  dialog.findChild<QPushButton*>("btnSave")->click();
  EXPECT_EQ(Preferences.MaxSolverDim, 300);
  EXPECT_EQ(StoreOptions.MaxSolverDim, 300);
  EXPECT_EQ(Preferences.KeepOrderWhenDeleting, 1);
  EXPECT_EQ(RegistryReader::Open(kPreferencesKey)->ReadInteger("Max Dim for solvers"), 300);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PreferencesWindowTest, DefaultsThenCancelRestoresTheRegistry) {
  Preferences.MaxNetworkDim = 100;
  ASSERT_TRUE(WritePreferences());
  TfrmPreferences dialog;
  dialog.show();
  dialog.findChild<QPushButton*>("BitBtn3")->click();
  EXPECT_EQ(Preferences.MaxNetworkDim, 500);
  dialog.findChild<QPushButton*>("btnCancel")->click();
  EXPECT_EQ(Preferences.MaxNetworkDim, 100);
}

TEST_F(PreferencesWindowTest, AdditionsAloneAskNothingOnClose) {
  TfrmPreferences dialog;
  dialog.show();
  dialog.findChild<QCheckBox*>("cbShowNumProblems")->click();
  EXPECT_FALSE(dialog.AskForSave());
  dialog.close();
  EXPECT_TRUE(dialogs.messages.empty());
  // Another change asks "Save preference?"; No reads the registry again.
  TfrmPreferences second;
  second.show();
  second.findChild<QCheckBox*>("cbCytosol")->click();
  dialogs.messageAnswers.push_back(MsgNo);
  second.close();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Save preference?");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Velmora7.47");
}

TEST_F(PreferencesWindowTest, MemoryChangeWithAModelOpen) {
  openExample();
  dialogs.messages.clear();
  {
    // No to the warning: the dimensions stay, the other changes are stored.
    TfrmPreferences dialog;
    dialog.show();
    dialog.findChild<QLineEdit*>("edMaxDimSolvers")->setText("200");
    dialog.findChild<QLineEdit*>("edNetscapeLocation")->setText("firefox");
    dialogs.messageAnswers.push_back(MsgNo);
    dialog.findChild<QPushButton*>("btnSave")->click();
    EXPECT_EQ(dialogs.messages.at(0).request.caption, "Warning: potentially dangerous operation");
    EXPECT_EQ(Preferences.MaxSolverDim, 500);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("edMaxDimSolvers")->text(), "500");
    EXPECT_EQ(Preferences.NetscapeLocation, "firefox");
  }
  {
    // Yes, then No to saving: the model is reopened with the new sizes.
    dialogs.messages.clear();
    TfrmPreferences dialog;
    dialog.show();
    dialog.findChild<QLineEdit*>("edMaxDimNetworks")->setText("100");
    dialogs.messageAnswers.push_back(MsgYes);
    dialogs.messageAnswers.push_back(MsgNo);
    dialog.findChild<QPushButton*>("btnSave")->click();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].request.caption, "Closing and reloading previous file...");
    EXPECT_EQ(ModelOpen, 1);
    EXPECT_EQ(Store().networkDim, 100);
  }
}

}  // namespace
