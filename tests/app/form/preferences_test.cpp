// Preferences: defaults, the repair of a missing or damaged key, clamps and derived values.
#include <gtest/gtest.h>

#include "app/form/preferences.h"
#include "core/store/model_store.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "services/process_state.h"
#include "support/test_environment.h"

class PreferencesTest : public ::testing::Test {
 protected:
  ScriptedDialogService dialogs;
  ScopedDialogService scope{&dialogs};
  void SetUp() override {
    ResetProcessState();
    DeleteRegistryKey(kPreferencesKey);
    SetDefaultPreferences();
  }
  void TearDown() override {
    DeleteRegistryKey(kPreferencesKey);
    SetDefaultPreferences();
  }
};

// An empty key gives exactly one box, and the load then writes every one of the table's 36 entries
// back, so the key is complete afterwards.
TEST_F(PreferencesTest, EmptyRegistryIsRepairedWithTheDefaults) {
  ASSERT_EQ(PreferenceEntries().size(), 36u);
  LoadPreferences();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Default values will be used");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Error read settings");
  auto key = RegistryReader::Open(kPreferencesKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ValueNames().size(), 36u);
  EXPECT_EQ(key->ReadInteger("Max Dim for networks"), 500);
  EXPECT_EQ(key->ReadInteger("Disable all overrun warnings for EnzymeDB by default"), 1);
  EXPECT_EQ(key->ReadString("Default Font"), "Courier New");
  // Both MPW addresses are expected to end with a slash once the defaults are written.
  EXPECT_EQ(key->ReadString("MPW from ANL").back(), '/');
  EXPECT_EQ(key->ReadString("MPW Intranet").back(), '/');
  // A complete key reads without a message.
  dialogs.messages.clear();
  LoadPreferences();
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PreferencesTest, ValuesAreClampedAndKeptAsEntered) {
  // A complete key is written first, so only the values overwritten below differ from the
  // defaults.
  WritePreferences();
  {
    auto key = RegistryWriter::Open(kPreferencesKey);
    key->WriteInteger("Max Dim for networks", 1000);
    key->WriteInteger("MPW Index", 0);
    key->WriteString("MPW Local", "/data/mpw");
    key->Close();
  }
  LoadPreferences();
  // 1000 is above the limit of 552, so the value is clamped to 552 in both Preferences and
  // StoreOptions, and the one box names both numbers.
  EXPECT_EQ(Preferences.MaxNetworkDim, 552);
  EXPECT_EQ(StoreOptions.MaxNetworkDim, 552);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text,
            "Network max dimension (1000) exceeded fixed internal limit (552)\nNetwork max dimension has "
            "been set to "
            "the predefined max limit.");
  // An index of 0 is kept as entered, and MpwLocalDir is derived from MpwLocal by adding a slash:
  // "/data/mpw" gives "/data/mpw/".
  EXPECT_EQ(Preferences.MpwIndex, 0);
  EXPECT_EQ(Preferences.MpwLocal, "/data/mpw");
  EXPECT_EQ(Preferences.MpwLocalDir, "/data/mpw/");
}

TEST_F(PreferencesTest, MistypedIntegerKeepsWhatWasReadAndRepairs) {
  WritePreferences();
  {
    auto key = RegistryWriter::Open(kPreferencesKey);
    key->WriteInteger("KEGG Index", 2);
    key->WriteString("EMP Index", "three");
    key->Close();
  }
  LoadPreferences();
  // The integer read before the bad entry stays 2, the string "three" is replaced by 3 in memory,
  // and the key is rewritten with 3.
  EXPECT_EQ(Preferences.KeggIndex, 2);
  EXPECT_EQ(Preferences.EmpIndex, 3);
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages[0].request.caption, "Error read settings");
  EXPECT_EQ(RegistryReader::Open(kPreferencesKey)->ReadInteger("EMP Index"), 3);
}

TEST_F(PreferencesTest, TempDirectoryMovesTheWorkFolder) {
  const std::string folder = testenv::MakeTempDir("prefs-work") + "/work";
  Preferences.TempDirectorySetting = folder;
  // DerivePreferences turns the setting into the work path with a trailing slash; a setting of
  // only spaces falls back to DefaultWorkFolder.
  DerivePreferences();
  EXPECT_EQ(WorkPathString(), folder + "/");
  Preferences.TempDirectorySetting = "  ";
  DerivePreferences();
  EXPECT_EQ(WorkFolder(), DefaultWorkFolder());
}
