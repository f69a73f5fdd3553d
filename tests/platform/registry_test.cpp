/*
 * Tests the layer that stores a four-part registry key path as one group of an ini file under
 * XDG_CONFIG_HOME. Each test resets process state and points XDG_CONFIG_HOME at a new temporary
 * folder, so every key starts missing. A writer is opened, given values and closed, and only a
 * successful Close means the values were saved. A reader opens only an existing key, and the tests
 * check value round trips, strict integer reading, deletion, read-only keys and value names
 * holding separators.
 */
#include "platform/registry.h"
#include "services/process_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_environment.h"

namespace {

// Maps to config_ + "/Tarnix/QZ.ini", group "1", as the first test checks.
constexpr const char* kKey = "SOFTWARE\\Tarnix\\QZ\\1";

// Each test sees its own config folder, set after the settings library started: the layer must
// read XDG_CONFIG_HOME at call time.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    saved_ = std::getenv("XDG_CONFIG_HOME");
    config_ = testenv::MakeTempDir("config");
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override { ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1); }

  // Writes one string value through a full open, write and close. An ASSERT failing here ends only
  // this helper, not the calling test.
  void write(const std::string& name, const std::string& text) {
    auto key = RegistryWriter::Open(kKey);
    ASSERT_TRUE(key);
    key->WriteString(name, text);
    ASSERT_TRUE(key->Close());
  }

  std::string saved_;
  std::string config_;
};

}  // namespace

TEST_F(RegistryTest, KeyPathsMapToAnIniFileAndGroup) {
  const RegistryLocation a = LocateRegistryKey(kKey);
  EXPECT_EQ(a.file, config_ + "/Tarnix/QZ.ini");
  EXPECT_EQ(a.group, "1");
  const RegistryLocation b = LocateRegistryKey("SOFTWARE\\Kelvra\\Velmora7\\7");
  EXPECT_EQ(b.file, config_ + "/Kelvra/Velmora7.ini");
  EXPECT_EQ(b.group, "7");
  // Rejects a key with three parts, an empty key, and any ".." part, each with RegistryError.
  for (const char* bad : {"SOFTWARE\\Tarnix\\QZ", "", "SOFTWARE\\..\\QZ\\1", "SOFTWARE\\Tarnix\\..\\1"})
    EXPECT_THROW(LocateRegistryKey(bad), RegistryError) << bad;
}

TEST_F(RegistryTest, AMissingKeyDoesNotOpenForReadingAndIsNotCreated) {
  // A missing key gives no reader, and the check after it shows the reader creates no vendor
  // folder.
  EXPECT_FALSE(RegistryReader::Open(kKey));
  EXPECT_FALSE(std::filesystem::exists(config_ + "/Tarnix"));
}

TEST_F(RegistryTest, ValuesRoundTripAsBytesInAPrivateFile) {
  // Holds texts an ini file could treat specially: an empty text, commas, "=", ";", a leading "@",
  // a tab, and both UTF-8 and non-UTF-8 bytes. Each must come back byte for byte.
  const std::string texts[] = {"Courier New",        "",           "a, b",     "x=y; z", "@start",
                               "Gr\xC3\xBC\xC3\x9F", "Gr\xFC\xDF", "tab\there"};
  {
    auto key = RegistryWriter::Open(kKey);
    ASSERT_TRUE(key);
    key->WriteInteger("Default Font Size", -8);
    for (size_t i = 0; i < std::size(texts); ++i) key->WriteString("text " + std::to_string(i), texts[i]);
    ASSERT_TRUE(key->Close());
  }
  struct stat info {};
  ASSERT_EQ(::stat(LocateRegistryKey(kKey).file.c_str(), &info), 0);
  // The saved file is readable and writable by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto key = RegistryReader::Open(kKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadInteger("Default Font Size"), -8);
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(key->ReadString("text " + std::to_string(i)), texts[i]) << i;
  // A value never written reads as an empty string, but a missing integer throws (below).
  EXPECT_EQ(key->ReadString("never written"), "");
}

TEST_F(RegistryTest, IntegersAreReadStrictly) {
  const struct {
    const char* text;
    bool valid;
    int32_t value;
  } cases[] = {
      {"12", true, 12},
      {"-5", true, -5},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999", false, 0},
      {"1.5", false, 0},
      {"", false, 0},
      {" 1", false, 0},
      {"abc", false, 0},
      {"0x10", false, 0},
      {"+3", false, 0},
      {"-", false, 0},
  };
  // Each case overwrites "value" and opens a fresh reader, so each read sees only that case's
  // text. Only plain decimal inside the int32 range is accepted: "2147483648" overflows and
  // throws, and so do " 1", "+3" and "0x10".
  for (const auto& c : cases) {
    write("value", c.text);
    auto key = RegistryReader::Open(kKey);
    ASSERT_TRUE(key);
    if (c.valid)
      EXPECT_EQ(key->ReadInteger("value"), c.value) << c.text;
    else
      EXPECT_THROW(key->ReadInteger("value"), RegistryError) << c.text;
  }
  auto key = RegistryReader::Open(kKey);
  EXPECT_THROW(key->ReadInteger("missing"), RegistryError);
}

TEST_F(RegistryTest, DeletedValuesAreGone) {
  write("a", "1");
  write("b", "2");
  {
    auto key = RegistryWriter::Open(kKey);
    key->DeleteValue("a");
    ASSERT_TRUE(key->Close());
  }
  auto key = RegistryReader::Open(kKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ValueNames(), std::vector<std::string>{"b"});
  DeleteRegistryKey(kKey);
  EXPECT_FALSE(RegistryReader::Open(kKey));
}

TEST_F(RegistryTest, AReadOnlyKeyLoadsButRefusesWritersAndKeepsItsFile) {
  write("Host", "db");
  const std::string file = LocateRegistryKey(kKey).file;
  const std::string before = testenv::ReadFile(file);
  ASSERT_TRUE(SetRegistryKeyReadOnly(kKey, true));

  auto reader = RegistryReader::Open(kKey);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->ReadString("Host"), "db");

  std::string error;
  EXPECT_FALSE(RegistryWriter::Open(kKey, &error));
  EXPECT_NE(error.find("read-only"), std::string::npos) << error;

  ASSERT_TRUE(SetRegistryKeyReadOnly(kKey, false));
  auto writer = RegistryWriter::Open(kKey);
  ASSERT_TRUE(writer);
  writer->WriteString("Host", "other");
  // The key becomes read-only after the writer opened it, so Close fails. The byte comparison
  // shows nothing of "other" reached the file.
  ASSERT_TRUE(SetRegistryKeyReadOnly(kKey, true));  // made read-only while the key is open
  EXPECT_FALSE(writer->Close(&error));
  EXPECT_EQ(testenv::ReadFile(file), before);
  SetRegistryKeyReadOnly(kKey, false);
}

// Value names keep "/", "\" and "%" (the settings file would otherwise read them as subgroups).
TEST_F(RegistryTest, ValueNamesWithSeparatorsRoundTrip) {
  const std::string key = "SOFTWARE\\Test\\Separators\\1";
  DeleteRegistryKey(key);
  {
    auto writer = RegistryWriter::Open(key);
    ASSERT_TRUE(writer);
    writer->WriteInteger("Use old client/server routines", 1);
    writer->WriteString("a\\b %2F", "x");
    ASSERT_TRUE(writer->Close());
  }
  auto reader = RegistryReader::Open(key);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->ReadInteger("Use old client/server routines"), 1);
  EXPECT_EQ(reader->ReadString("a\\b %2F"), "x");
  // Exactly two names come back, so "/", "\" and "%" in a name did not become subgroups or split
  // the name.
  EXPECT_EQ(reader->ValueNames().size(), 2u);
  DeleteRegistryKey(key);
}
