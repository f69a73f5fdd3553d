/*
 * Tests RegSettings, a settings record that loads itself from a registry key when constructed and
 * writes itself back when destroyed. On the first run the key is created and filled with the
 * defaults. A missing or unreadable integer value resets the whole record to the defaults and
 * writes them back, while a missing TempPath only empties that field. Overlong texts are cut to
 * their fixed fields, and a key that cannot be written shows an error box at save time. Each test
 * points XDG_CONFIG_HOME at a new temporary folder and routes message boxes to a script that
 * records them.
 */
#include "core/util/reg_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

// These are the exact value names a saved record holds, 27 in all. The two masks are not among
// them, and each spelling, iHeghtCell included, must match what the key stores.
const std::set<std::string> kSavedNames = {"LastConnectionStatus",
                                           "User name",
                                           "User password",
                                           "Host",
                                           "DB Name",
                                           "Default Font",
                                           "Default Font Size",
                                           "Fixed Width Font",
                                           "Fixed Width Font Size",
                                           "Messages Col Width",
                                           "TempPath",
                                           "iWidthColMax",
                                           "iWidthColMin",
                                           "iHeghtCell",
                                           "iflagAllCols",
                                           "iEditorType",
                                           "iIndent",
                                           "iModelVMR1",
                                           "iModelVMR2",
                                           "iModelVMR3",
                                           "iModelVMR4",
                                           "iModelVMR5",
                                           "iModelVMR6",
                                           "iModelVMR7",
                                           "iModelVMR8",
                                           "iModelVMR9",
                                           "iModelVMR10"};

// Every test starts with an empty config folder and answers the boxes from a script.
class RegSettingsTest : public ::testing::Test {
 protected:
  // Process state is reset before any record is made, so nothing remembered from another test
  // carries over. The old XDG_CONFIG_HOME is kept for TearDown.
  void SetUp() override {
    ResetProcessState();
    saved_ = std::getenv("XDG_CONFIG_HOME");
    ::setenv("XDG_CONFIG_HOME", testenv::MakeTempDir("config").c_str(), 1);
  }
  // The key is made writable again before the environment goes back, which undoes
  // SetRegistryKeyReadOnly from the read-only test.
  void TearDown() override {
    SetRegistryKeyReadOnly(kRegSettingsKey, false);
    ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
  }

  // It throws instead of using ASSERT_TRUE, because gtest's fatal assertions only work in
  // functions that return void.
  static RegistryReader key() {
    auto reader = RegistryReader::Open(kRegSettingsKey);
    if (!reader) throw std::runtime_error("the settings key is missing");
    return *reader;
  }
  // Applies a change to the stored key between two runs of the record. A failed open or a failed
  // Close fails the test, which the void return allows.
  static void edit(const std::function<void(RegistryWriter&)>& change) {
    auto writer = RegistryWriter::Open(kRegSettingsKey);
    ASSERT_TRUE(writer);
    change(*writer);
    ASSERT_TRUE(writer->Close());
  }
  // Saves a record whose every field differs from its default.
  static void saveChangedRecord() {
    // The constructor loads or creates the key; the fields set below are written when s leaves
    // scope at the closing brace.
    RegSettings s;
    s.LastConnectionStatus = 3;
    std::strcpy(s.Host, "127.0.0.1");
    std::strcpy(s.UserName, "ann");
    std::strcpy(s.UserPassword, "s3cret");
    std::strcpy(s.DbName, "units");
    s.MessagesColWidth = 120;
    std::strcpy(s.FixedWidthFont, "Mono");
    s.FixedWidthFontSize = 11;
    std::strcpy(s.DefaultFont, "Sans");
    s.DefaultFontSize = 9;
    s.TempPath = "/tmp/x";
    s.WidthColMax = 200;
    s.WidthColMin = 20;
    s.HeightCell = 4;
    s.FlagAllCols = 1;
    s.EditorType = 1;
    s.Indent = 3;
    // The flags get 10 to 19, so each one differs from its default of 0 or 1 and a swapped pair
    // would show.
    for (int i = 0; i < kModelFlagCount; ++i) s.ModelVMR[i] = 10 + i;
  }  // the destructor saves

  // These are the values a record holds when it has just been created or reset. The two masks have
  // defaults in memory even though they are never saved.
  static void expectDefaults(const RegSettings& s) {
    EXPECT_EQ(s.LastConnectionStatus, 0);
    EXPECT_STREQ(s.Host, "");
    EXPECT_STREQ(s.UserName, "velmora");
    EXPECT_STREQ(s.UserPassword, "quorbit");
    EXPECT_STREQ(s.DbName, "my_Velmora");
    EXPECT_EQ(s.MessagesColWidth, 80);
    EXPECT_STREQ(s.FixedWidthFont, "Courier");
    EXPECT_EQ(s.FixedWidthFontSize, 10);
    EXPECT_STREQ(s.DefaultFont, "Courier New");
    EXPECT_EQ(s.DefaultFontSize, 8);
    EXPECT_EQ(s.TempPath, "");
    EXPECT_EQ(s.MetabolitesMask, "XM[%d]");
    EXPECT_EQ(s.ReacMRNAMask, "VmRNA[%d]");
    EXPECT_EQ(s.WidthColMax, 100);
    EXPECT_EQ(s.WidthColMin, 50);
    EXPECT_EQ(s.HeightCell, 2);
    EXPECT_EQ(s.FlagAllCols, 0);
    EXPECT_EQ(s.EditorType, 2);
    EXPECT_EQ(s.Indent, 0);
    // Indices are 0-based while value names are 1-based: flags[4] = 1 is stored as iModelVMR5 and
    // flags[5] = 0 as iModelVMR6.
    const int32_t flags[kModelFlagCount] = {1, 1, 0, 0, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < kModelFlagCount; ++i) EXPECT_EQ(s.ModelVMR[i], flags[i]) << i;
  }

  // Declared before scope_, so the recorder exists while scope_ installs it and outlives it when
  // the fixture is destroyed.
  ScriptedDialogService script_;
  ScopedDialogService scope_{&script_};
  std::string saved_;
};

}  // namespace

// The key is complete while the first record is still alive, so the constructor writes it, not
// only the destructor. The values are then read back after the record is gone.
TEST_F(RegSettingsTest, FirstStartCreatesTheKeyWithTheDefaults) {
  {
    RegSettings s;
    expectDefaults(s);
    const std::vector<std::string> names = key().ValueNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), kSavedNames);
    // The count catches duplicate names, which the set comparison would fold together.
    EXPECT_EQ(names.size(), 27u);
  }
  RegistryReader k = key();
  EXPECT_EQ(k.ReadString("User password"), "quorbit");
  EXPECT_EQ(k.ReadInteger("iHeghtCell"), 2);
  EXPECT_EQ(k.ReadInteger("iModelVMR5"), 1);
  EXPECT_EQ(k.ReadInteger("iModelVMR6"), 0);
  EXPECT_EQ(k.ReadString("Default Font"), "Courier New");
  EXPECT_TRUE(script_.messages.empty());
}

// A record saved by one run loads back field by field. The masks load empty because the key holds
// no value for them, and their defaults apply only when the key is created.
TEST_F(RegSettingsTest, ValuesSurviveARunAndUnsavedMasksLoadEmpty) {
  saveChangedRecord();
  RegSettings s;
  EXPECT_EQ(s.LastConnectionStatus, 3);
  EXPECT_STREQ(s.Host, "127.0.0.1");
  EXPECT_STREQ(s.UserName, "ann");
  EXPECT_STREQ(s.UserPassword, "s3cret");
  EXPECT_STREQ(s.DbName, "units");
  EXPECT_EQ(s.MessagesColWidth, 120);
  EXPECT_STREQ(s.FixedWidthFont, "Mono");
  EXPECT_EQ(s.FixedWidthFontSize, 11);
  EXPECT_STREQ(s.DefaultFont, "Sans");
  EXPECT_EQ(s.DefaultFontSize, 9);
  EXPECT_EQ(s.TempPath, "/tmp/x");
  EXPECT_EQ(s.WidthColMax, 200);
  EXPECT_EQ(s.WidthColMin, 20);
  EXPECT_EQ(s.HeightCell, 4);
  EXPECT_EQ(s.FlagAllCols, 1);
  EXPECT_EQ(s.EditorType, 1);
  EXPECT_EQ(s.Indent, 3);
  for (int i = 0; i < kModelFlagCount; ++i) EXPECT_EQ(s.ModelVMR[i], 10 + i);
  EXPECT_EQ(s.MetabolitesMask, "");  // the masks are never written
  EXPECT_EQ(s.ReacMRNAMask, "");
}

// Each case starts from a changed record and breaks one integer value: deleted, not a number, a
// fraction, beyond the 32-bit range, or empty. Loading must then return every field, texts
// included, to its default and rewrite the key, as the User name and iIndent read back show.
TEST_F(RegSettingsTest, AMissingOrMistypedIntegerResetsEverythingAndWritesTheDefaultsBack) {
  const struct {
    const char* name;
    const char* text;  // nullptr: the value is deleted
  } cases[] = {{"iIndent", nullptr},
               {"iIndent", "abc"},
               {"Messages Col Width", "1.5"},
               {"LastConnectionStatus", "99999999999"},
               {"iModelVMR10", ""}};
  for (const auto& c : cases) {
    // The record is saved again in each pass, since the previous case left the defaults in the
    // key.
    saveChangedRecord();
    edit([&](RegistryWriter& w) {
      if (c.text)
        w.WriteString(c.name, c.text);
      else
        w.DeleteValue(c.name);
    });
    {
      RegSettings s;
      // Names the broken value in any failure below.
      SCOPED_TRACE(c.name);
      expectDefaults(s);
      EXPECT_EQ(key().ReadString("User name"), "velmora");
      EXPECT_EQ(key().ReadInteger("iIndent"), 0);
    }
  }
}

// Unlike an integer, a missing TempPath is not an error: only that field is empty and the changed
// values are kept.
TEST_F(RegSettingsTest, AMissingTempPathLoadsEmptyAndKeepsTheRest) {
  saveChangedRecord();
  edit([](RegistryWriter& w) { w.DeleteValue("TempPath"); });
  RegSettings s;
  EXPECT_EQ(s.TempPath, "");
  EXPECT_STREQ(s.UserName, "ann");
  EXPECT_EQ(s.Indent, 3);
  EXPECT_EQ(s.ModelVMR[9], 19);
}

TEST_F(RegSettingsTest, OverlongTextsAreCutToTheirFields) {
  // The temporary is destroyed at the semicolon, so the key exists with the defaults before edit
  // opens it.
  RegSettings{};  // creates the key
  const std::string longFont(600, 'x');
  std::string utf8;
  for (int i = 0; i < 200; ++i) utf8 += "\xC3\xBC";  // 400 bytes of two-byte characters
  edit([&](RegistryWriter& w) {
    w.WriteString("Host", std::string(400, 'h'));
    w.WriteString("User password", utf8);
    w.WriteString("Default Font", longFont);
    w.WriteString("Fixed Width Font", std::string(255, 'f'));
  });
  RegSettings s;
  // Host keeps 254 of its 400 bytes while the fonts keep 255, and a font name of exactly 255 bytes
  // fits whole.
  EXPECT_EQ(std::string(s.Host), std::string(254, 'h'));
  EXPECT_EQ(std::strlen(s.UserPassword), 254u);  // 127 whole characters
  // No two-byte character is split at the cut.
  EXPECT_TRUE(IsValidUtf8(s.UserPassword));
  EXPECT_EQ(std::string(s.DefaultFont), std::string(255, 'x'));
  EXPECT_EQ(std::string(s.FixedWidthFont), std::string(255, 'f'));
}

// Loading from a read-only key works without a message. Only the save in the destructor fails,
// showing one box, and the stored Indent stays 3 instead of the 7 set here.
TEST_F(RegSettingsTest, AReadOnlyKeyLoadsAndTheBoxShowsAtSave) {
  saveChangedRecord();
  ASSERT_TRUE(SetRegistryKeyReadOnly(kRegSettingsKey, true));
  {
    RegSettings s;
    EXPECT_STREQ(s.UserName, "ann");
    EXPECT_TRUE(script_.messages.empty());
    s.Indent = 7;
  }
  ASSERT_EQ(script_.messages.size(), 1u);
  EXPECT_EQ(script_.messages[0].request.text, "Settings are not saved");
  EXPECT_EQ(script_.messages[0].request.caption, "Error opening registry");
  EXPECT_EQ(key().ReadInteger("iIndent"), 3);
}
