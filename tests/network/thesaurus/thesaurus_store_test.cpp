/*
 * Tests the in-memory thesaurus that MTLoad builds from the XML file named by SetMTFilePath. The
 * loader runs while the running flag is set. It fills MTStore with a number-to-name index and a
 * name-to-number index, reports each compound to an optional ThesaurusLoadObserver and writes a
 * summary to the open model's message log. MTResetStatus clears it all. The tests cover which name
 * a number maps to, how names are normalised for lookup, and how a bad id, a broken or missing
 * file or a user stop ends a load while keeping what was read. They also check that names keep
 * their raw bytes and that external entities are not resolved.
 */
#include "network/thesaurus/thesaurus_store.h"

#include <gtest/gtest.h>

#include "core/store/message_log.h"
#include "platform/dialogs.h"
#include "support/test_environment.h"
#include "services/process_state.h"
#include "thesaurus_test_support.h"
#include "support/save_targets.h"

using namespace thesaurus_test;

namespace {

// This observer clears the running flag once progress holds more than limit entries. With a limit
// of 3, the flag drops while the fourth compound is shown, and only three compounds are kept.
class StopAfter : public ThesaurusLoadObserver {
 public:
  explicit StopAfter(int compounds) : limit(compounds) {}
  int limit;
  std::vector<std::string> progress;
  std::vector<bool> running;
  void showProgress(const std::string& text) override {
    progress.push_back(text);
    if (static_cast<int>(progress.size()) > limit) MTSetRunning(0);
  }
  void runningChanged(bool on) override { running.push_back(on); }
  void processPendingMessages() override {}
};

}  // namespace

// SetUp opens an empty model so that the loader's messages have a log to go to.
class ThesaurusStoreTest : public ::testing::Test {
 protected:
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope{&dialogs};
  std::string folder = testenv::MakeTempDir("thesaurus-store");

  void SetUp() override {
    ResetProcessState();
    OpenModelWithCompounds({});  // the loader's messages go to this model's log
    MTResetStatus();
  }
  // The observer is a stack object of the test, so it is unset here before the next test could
  // reach it.
  void TearDown() override {
    MTResetStatus();
    SetMTFilePath("");
    SetThesaurusLoadObserver(nullptr);
    CloseModel();
  }
  // Each call rewrites the same file and sets the running flag only around MTLoad, as the loader
  // expects.
  void load(const std::string& xml) {
    const std::string path = folder + "/thes.xml";
    testenv::WriteFile(path, xml);
    SetMTFilePath(path);
    MTSetRunning(1);
    MTLoad();
    MTSetRunning(0);
  }
  std::vector<std::string> boxes() const {
    std::vector<std::string> result;
    for (const auto& shown : dialogs.messages) result.push_back(shown.request.text);
    return result;
  }
  static std::string log() { return MessageLogText(); }
  static std::string nameOf(int number) {
    const char* name = MTNameOfId(number);
    return name ? name : "<none>";
  }
};

// By number, a compound's name is its untyped nam, so PLQM3, which has only an alias, has none. A
// repeated id takes the later name, so 7 maps to beta, yet alpha still finds 7. The repeat counts
// as a compound. The names total 2 + 3 + 2 + 1 + 1 = 9, counting aliases and err spellings.
TEST_F(ThesaurusStoreTest, IndexByNumberAndByName) {
  load(R"(<?xml version="1.0"?>
<thesaurus>
  <comp id="PLQM1"><nam>ATP</nam><nam type="alias">adenosine triphosphate</nam></comp>
  <comp id="PLQM5"><nam type="alias">glc</nam><nam>D-Glucose</nam><err>glucsoe</err></comp>
  <comp id="PLQM3"><nam type="alias">only alias</nam><err>only misspelt</err></comp>
  <comp id="PLQM7"><nam>alpha</nam></comp>
  <comp id="PLQM7"><nam>beta</nam></comp>
</thesaurus>)");
  ASSERT_TRUE(MTLoaded);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(MTStore.MaxId, 7);
  EXPECT_EQ(MTStore.CompoundCount, 5);
  EXPECT_EQ(MTStore.NameCount, 9);
  const std::pair<int, const char*> byNumber[] = {{1, "ATP"},    {2, "<none>"},    {3, "<none>"},
                                                  {4, "<none>"}, {5, "D-Glucose"}, {7, "beta"},
                                                  {0, "<none>"}, {8, "<none>"}};
  for (const auto& [number, name] : byNumber) EXPECT_EQ(nameOf(number), name) << number;

  // Lookup ignores case and surrounding spaces, and treats underscore and hyphen alike, so "
  // d_glucose " finds D-Glucose.
  const std::pair<const char*, int> byName[] = {
      {"adenosine triphosphate", 1},
      {"GLC", 5},
      {"glucsoe", 5},
      {"only alias", 3},
      {"alpha", 7},
      {"beta", 7},
      {"  d_glucose ", 5},
      {"unknown", 0},
      {"ATP ", 1},
  };
  for (const auto& [name, number] : byName) EXPECT_EQ(MTIdOfName(name), number) << name;
  EXPECT_NE(log().find("Finished OK:  5 compounds, 9 names in total\n"), std::string::npos);
  EXPECT_NE(log().find("Last processed element: PLQM7\nMaximum ID encountered: 7"), std::string::npos);
}

TEST_F(ThesaurusStoreTest, NormalisedNamesCompareEqual) {
  // Case, runs of spaces or tabs, underscore, hyphen and space, the quote kinds and the bracket
  // kinds all compare equal. Dropping the quotes and brackets, though, no longer matches.
  load(R"(<t><comp id="PLQM9"><nam>Alpha  D_glucose "6" [P]</nam></comp></t>)");
  const char* equal[] = {"alpha d-glucose '6' (p)", "ALPHA\tD GLUCOSE `6` (P)", " alpha_d_glucose_'6'_[p]  "};
  for (const char* name : equal) EXPECT_EQ(MTIdOfName(name), 9) << name;
  EXPECT_EQ(MTIdOfName("alpha d glucose 6 p"), 0);
}

TEST_F(ThesaurusStoreTest, CorruptedIdStopsTheLoadKeepingEarlierCompounds) {
  // A missing number, letters, another or lower-case prefix, zero or a negative number all count
  // as corrupted. Each stops the load after PLQM2 with a single box, and the store still counts as
  // loaded.
  for (const char* bad : {"PLQM", "PLQMabc", "XLQM12", "PLQM0", "PLQM-3", "plqm4"}) {
    MTResetStatus();
    dialogs.messages.clear();
    load(std::string(R"(<t><comp id="PLQM2"><nam>water</nam></comp><comp id=")") + bad +
         R"("><nam>bad</nam></comp><comp id="PLQM8"><nam>late</nam></comp></t>)");
    EXPECT_TRUE(MTLoaded) << bad;
    EXPECT_EQ(boxes(), std::vector<std::string>{"MT ID is corrupted."}) << bad;
    EXPECT_EQ(MTIdOfName("water"), 2) << bad;
    EXPECT_EQ(MTIdOfName("late"), 0) << bad;
    EXPECT_EQ(MTStore.MaxId, 2) << bad;
  }
  EXPECT_NE(log().find("Parsing terminated.\n"), std::string::npos);
}

TEST_F(ThesaurusStoreTest, LargeNumbersAndCompoundsWithoutId) {
  // An id of 2000000000 still fits. A compound with no id is skipped with a log line, and loading
  // goes on with the next.
  load(R"(<t><comp id="PLQM2000000000"><nam>big</nam></comp>
          <comp><nam>orphan</nam></comp>
          <comp id="PLQM4"><nam>four</nam></comp></t>)");
  ASSERT_TRUE(MTLoaded);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(MTStore.MaxId, 2000000000);
  EXPECT_EQ(MTStore.sMTids.size(), 2u);
  EXPECT_EQ(nameOf(2000000000), "big");
  EXPECT_EQ(MTIdOfName("orphan"), 0);
  EXPECT_EQ(MTIdOfName("four"), 4);
  EXPECT_NE(log().find("Compound without id skipped after PLQM2000000000"), std::string::npos);
}

TEST_F(ThesaurusStoreTest, BrokenOrMissingFileKeepsWhatWasRead) {
  // A malformed file keeps all it read before the error, including "two", whose nam text came
  // before the broken close tag. One "Parsing error" box is shown.
  load(R"(<t><comp id="PLQM1"><nam>one</nam></comp><comp id="PLQM2"><nam>two</comp></t>)");
  EXPECT_TRUE(MTLoaded);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text.rfind("Parsing error ", 0), 0u);
  EXPECT_EQ(MTIdOfName("one"), 1);
  EXPECT_EQ(MTIdOfName("two"), 2);

  MTResetStatus();
  dialogs.messages.clear();
  // A missing file still leaves the store marked as loaded, with no compounds; the path goes to
  // the log.
  SetMTFilePath(folder + "/missing.xml");
  MTLoad();
  EXPECT_TRUE(MTLoaded);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Parsing error 100\nSee messages"});
  EXPECT_EQ(MTStore.CompoundCount, 0);
  EXPECT_NE(log().find("missing.xml"), std::string::npos);

  // A pipe in the file's place is refused the same way, without waiting for a writer.
  MTResetStatus();
  dialogs.messages.clear();
  const std::string pipe = folder + "/pipe.xml";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  SetMTFilePath(pipe);
  EXPECT_TRUE(testenv::ReturnsWithoutAWriter(pipe, [] { MTLoad(); }));
  EXPECT_EQ(boxes(), std::vector<std::string>{"Parsing error 100\nSee messages"});
  EXPECT_NE(log().find("Not a regular file (a pipe, a device or a socket): " + pipe), std::string::npos)
      << log();
}

TEST_F(ThesaurusStoreTest, NamesKeepTheirBytesAndNoEntityIsFetched) {
  // Names are stored as their raw bytes, with no conversion, whether or not they are valid UTF-8.
  load("<t><comp id=\"PLQM1\"><nam>caf\xe9</nam></comp></t>");  // not UTF-8: single bytes
  EXPECT_EQ(nameOf(1), "caf\xe9");
  MTResetStatus();
  load("<t><comp id=\"PLQM1\"><nam>caf\xc3\xa9</nam></comp></t>");
  EXPECT_EQ(nameOf(1), "caf\xc3\xa9");
  EXPECT_EQ(MTIdOfName("caf\xc3\xa9"), 1);

  MTResetStatus();
  const std::string secret = folder + "/secret.txt";
  testenv::WriteFile(secret, "SECRET");
  // The external entity is not expanded, so the referenced file's text appears in no stored name.
  load("<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY x SYSTEM \"file://" + secret +
       "\">]><t><comp id=\"PLQM1\"><nam>a&x;b</nam></comp></t>");
  for (const MTNameNode& node : MTStore.names) EXPECT_EQ(node.Name.find("SECRET"), std::string::npos);
}

TEST_F(ThesaurusStoreTest, StopDuringTheLoadKeepsTheCompoundsRead) {
  std::string xml = "<t>";
  for (int i = 1; i <= 10; ++i)
    xml += "<comp id=\"PLQM" + std::to_string(i) + "\"><nam>n" + std::to_string(i) + "</nam></comp>";
  StopAfter observer(3);
  SetThesaurusLoadObserver(&observer);
  load(xml + "</t>");
  EXPECT_TRUE(MTLoaded);
  EXPECT_EQ(MTStore.MaxId, 3);
  // Progress reaches PLQM4, where the stop takes effect, but only three compounds are kept. The
  // stop is logged and no box is shown.
  EXPECT_EQ(observer.progress, (std::vector<std::string>{"PLQM1", "PLQM2", "PLQM3", "PLQM4"}));
  EXPECT_EQ(observer.running, (std::vector<bool>{true, false, false}));
  EXPECT_NE(log().find("User interruption...\nParsing terminated.\n"), std::string::npos);
  EXPECT_TRUE(dialogs.messages.empty());

  // Loaded stays loaded until reset.
  SetMTFilePath(folder + "/none.xml");
  MTLoad();
  EXPECT_EQ(MTStore.MaxId, 3);
  MTResetStatus();
  EXPECT_FALSE(MTLoaded);
  EXPECT_EQ(MTNameOfId(1), nullptr);
}

TEST_F(ThesaurusStoreTest, TenMegabyteFileLoadsAndStops) {
  int compounds = 0;
  // compounds receives how many compounds the generated text holds, and each has three names.
  const std::string xml = GeneratedThesaurus(10u << 20, &compounds);
  load(xml);
  ASSERT_TRUE(MTLoaded);
  EXPECT_EQ(MTStore.CompoundCount, compounds);
  EXPECT_EQ(MTStore.NameCount, 3 * compounds);
  EXPECT_EQ(MTStore.MaxId, compounds);
  EXPECT_EQ(nameOf(compounds), "compound " + std::to_string(compounds));
  EXPECT_EQ(MTIdOfName("CMPOUND 12345"), 12345);

  MTResetStatus();
  // Stopping halfway keeps exactly half the compounds, so the alias of the next one is not found.
  StopAfter observer(compounds / 2);
  SetThesaurusLoadObserver(&observer);
  load(xml);
  EXPECT_EQ(MTStore.MaxId, compounds / 2);
  EXPECT_EQ(MTIdOfName(("alias " + std::to_string(compounds / 2 + 1)).c_str()), 0);
}
