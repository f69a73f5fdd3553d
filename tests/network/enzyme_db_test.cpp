/*
 * These tests cover the import of a keyword-per-line enzyme database. load() from the fixture
 * parses the text into db(), where enzymes and compounds are numbered from 1 and the coefficients
 * are read through EnzymeCoefficient. The fixture's dialogs stub records each message box and
 * gives scripted answers, and log() exposes the report text. The tests check field capture,
 * tokenizer limits, the enzyme cap, overrun prompts, compound merging and compression, the stop
 * hook, a preallocated store, unopenable files, the quick list and damaged bytes.
 */
#include <cstring>
#include <string>

#include "core/store/message_log.h"
#include "core/util/warning_flags.h"
#include "network/enzyme_db.h"
#include "network/network_edit.h"
#include "enzyme_fixture.h"
#include "support/save_targets.h"

namespace {

using namespace enzyme_fixture;

// Continuation lines are joined with " ; " and the leading blank of SYSNAME is kept. The REACTION
// line gives the compounds: names left of '=' get -1 and names right of it get +1.
TEST_F(EnzymeDBTest, RecordWithEverySectionImportsItsFields) {
  load(kFullRecord);
  ASSERT_EQ(db().EnzymeCount, 1);
  const EnzymeEntry& e = db().Enzyme[1];
  EXPECT_STREQ(e.ENTRY, "1.1.1.1");
  EXPECT_STREQ(e.NAME1, "alcohol dehydrogenase ; aldehyde reductase (NAD)");
  EXPECT_STREQ(e.CLASS, "Oxidoreductases ; Acting on the CH-OH group of donors");
  EXPECT_STREQ(e.SYSNAME, " alcohol:NAD+ oxidoreductase");
  EXPECT_STREQ(e.REACTION, "alcohol + NAD+ = aldehyde + NADH");
  EXPECT_STREQ(e.COFACTOR, "Zinc");
  EXPECT_STREQ(e.COMMENT, "A zinc protein.");
  EXPECT_STREQ(e.PATHWAY[1], "PATH: MAP00010  Glycolysis");
  EXPECT_STREQ(e.PATHWAY[2], "PATH: MAP00071  Fatty acid metabolism");
  EXPECT_STREQ(e.PATHWAY[3], "");
  EXPECT_STREQ(e.GENES[1], "HSA: 124(ADH1A) 125(ADH1B) 126(ADH1C)");
  EXPECT_STREQ(e.GENES[2], "ECO: b0356(adhE)");
  EXPECT_STREQ(e.GENES[3], "");
  // One organism per GENES line is expected, named by the code before its colon.
  ASSERT_EQ(e.OrganismCount, 2);
  EXPECT_STREQ(e.orgname[1], "HSA");
  EXPECT_STREQ(e.orgname[2], "ECO");
  EXPECT_STREQ(e.DESEASE, "MIM: 103700");
  EXPECT_STREQ(e.MOTIF[1], "PS: PS00059");
  EXPECT_STREQ(e.STRUCTURES[1], "PDB: 1HDX");
  EXPECT_STREQ(e.STRUCTURES[2], "");
  ASSERT_EQ(db().CompoundCount, 4);
  const char* names[] = {"alcohol", "NAD+", "aldehyde", "NADH"};
  const int coefficients[] = {-1, -1, 1, 1};
  for (int c = 1; c <= 4; ++c) {
    EXPECT_STREQ(db().CompoundName[c], names[c - 1]);
    EXPECT_EQ(EnzymeCoefficient(1, c), coefficients[c - 1]) << c;
  }
  EXPECT_NE(log().find("Velmora5 Report. Start process enzyme database enzyme.db\n"), std::string::npos);
  EXPECT_NE(log().find("Enzyme Ligand DB contains 4 compounds and 1 reactions\nEnd of Velmora Report\n"),
            std::string::npos);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(EnzymeDBLoaded, 1);
  // No file handle may remain open after the load.
  EXPECT_EQ(EnzymeDBFile, nullptr);
}

TEST_F(EnzymeDBTest, TokenizerQuirksOfTheRecordFormat) {
  // The 300-byte name and the 100000-byte name both end up cut to 259 bytes.
  const std::string long_name(300, 'x');
  load(record("1.1.1.2",
              named("a#b") + "PRODUCT     b\nCOMMENT     first\n            see the PATHWAY of it\n") +
       record("1.1.1.3", named(long_name)) + record("1.1.1.4", named(std::string(100000, 'y'))) +
       record("1.1.1.5"));
  ASSERT_EQ(db().EnzymeCount, 4);
  // A line many times the token buffer is cut, and the next record still reads.
  EXPECT_EQ(std::strlen(db().Enzyme[3].NAME1), 259u);
  EXPECT_STREQ(db().Enzyme[4].ENTRY, "1.1.1.5");
  // "#" is kept as the byte 163.
  EXPECT_STREQ(db().Enzyme[1].NAME1,
               "a\xa3"
               "b");
  // A comment naming PATHWAY is a PATHWAY keyword line.
  EXPECT_STREQ(db().Enzyme[1].COMMENT, "first");
  // The stored pathway starts after the letters PATH, so "see the" is lost from both fields.
  EXPECT_STREQ(db().Enzyme[1].PATHWAY[1], "WAY of it");
  EXPECT_EQ(std::strlen(db().Enzyme[2].NAME1), 259u);
}

// Names with high bytes must not be split or cut at those bytes, and the record after them must
// still be read.
TEST_F(EnzymeDBTest, NamesWithBytesAbove127ImportWhole) {
  load(record("5.3.1.9", named("Glucose-6-phosphat-isomerase (\xc3\xa9t\xc3\xa9)")) +
       record("5.3.1.10", named("caf\xe9 enzyme", "\xc3\x9f-D-glucose")) + record("5.3.1.11"));
  ASSERT_EQ(db().EnzymeCount, 3);
  EXPECT_STREQ(db().Enzyme[1].NAME1, "Glucose-6-phosphat-isomerase (\xc3\xa9t\xc3\xa9)");
  EXPECT_STREQ(db().Enzyme[2].NAME1, "caf\xe9 enzyme");
  EXPECT_STREQ(db().CompoundName[2], "\xc3\x9f-D-glucose");
  EXPECT_STREQ(db().Enzyme[3].ENTRY, "5.3.1.11");
}

TEST_F(EnzymeDBTest, EnzymesPastTheLimitAreNotImportedAndTheBoxSaysSo) {
  std::string file;
  // 600 records against a cap of 500: the first 500 are kept and a single box reports the rest.
  for (int i = 1; i <= 600; ++i) file += record("9.9.9." + std::to_string(i));
  load(file);
  EXPECT_EQ(db().EnzymeCount, 500);
  EXPECT_STREQ(db().Enzyme[500].ENTRY, "9.9.9.500");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text,
            "Number of compounds or reactions exceeded maximum dimension: 500\nNot all reactions have been "
            "imported!\n");
  EXPECT_EQ(dialogs.messages[0].request.caption, "EnzymeDB Parsing");
}

TEST_F(EnzymeDBTest, PathwayOverrunIsAskedOnceAndRemembered) {
  std::string body = "PATHWAY     PATH: MAP00001\n";
  for (int i = 2; i <= 33; ++i) body += "            PATH: MAP000" + std::to_string(10 + i) + "\n";
  dialogs.messageAnswers = {MsgYes, MsgNo};
  load(record("2.7.1.1", body) + record("2.7.1.2"));
  EXPECT_EQ(db().EnzymeCount, 2);
  EXPECT_STREQ(db().Enzyme[1].PATHWAY[31], "PATH: MAP00041");
  ASSERT_EQ(dialogs.messages.size(), 2u);  // the question and its all-models follow-up
  EXPECT_EQ(dialogs.messages[0].request.caption, "2.7.1.1 is about to overrun");
  EXPECT_NE(dialogs.messages[0].request.text.find("ENZYME->PATHWAY[PENZYMECONST]"), std::string::npos);
  // The ignore flag is set by the answers, so the second overrun is only logged.
  EXPECT_EQ(IgnoreWarningFlags.IgnoreEnzymeOverrun4, 1);
  const std::string line = "ENZYME->PATHWAY[PENZYMECONST] overrun (2.7.1.1)\n";
  const std::size_t first = log().find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log().find(line, first + 1), std::string::npos);
}

TEST_F(EnzymeDBTest, CancelledOverrunEndsTheImportWithTheDimensionBox) {
  std::string body = "PATHWAY     PATH: MAP00001\n";
  // Only 32 lines, so exactly one overrun. Cancelling it drops the rest of the file, leaving one
  // enzyme and a dimension box after the question.
  for (int i = 2; i <= 32; ++i) body += "            PATH: MAP000" + std::to_string(10 + i) + "\n";
  dialogs.messageAnswers = {MsgCancel};
  load(record("2.7.1.1", body) + record("2.7.1.2"));
  EXPECT_EQ(db().EnzymeCount, 1);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[1].request.caption, "EnzymeDB Parsing");
}

TEST_F(EnzymeDBTest, SharedSubstrateIsMerged) {
  // "D-Glucose" matches "D-glucose" regardless of case, and the double blank in "glucose
  // 6-phosphate" is reduced to one.
  load(record("2.7.1.1", "SUBSTRATE   D-glucose\n            ATP\nPRODUCT     ADP\n") +
       record("2.7.1.2", "SUBSTRATE   D-Glucose\nPRODUCT     glucose  6-phosphate\n"));
  ASSERT_EQ(db().CompoundCount, 4);
  EXPECT_STREQ(db().CompoundName[1], "D-glucose");
  EXPECT_EQ(EnzymeCoefficient(1, 1), -1);
  EXPECT_EQ(EnzymeCoefficient(2, 1), -1);
  EXPECT_STREQ(db().CompoundName[4], "glucose 6-phosphate");
  EXPECT_EQ(EnzymeCoefficient(2, 4), 1);
  for (int c = 1; c <= 4; ++c) EXPECT_STRNE(db().CompoundName[c], "D-Glucose");
}

TEST_F(EnzymeDBTest, FullCompoundTableIsCompressedDuringTheImport) {
  // With the dimension at 6, five records name A, B and C fifteen times. The import must still end
  // with three compounds, all five enzymes and no dimension box.
  StoreOptions.MaxEnzymeDim = 6;
  std::string file;
  for (int i = 1; i <= 5; ++i)
    file += record("1.0.0." + std::to_string(i), "SUBSTRATE   A\n            B\nPRODUCT     C\n");
  load(file);
  EXPECT_EQ(db().EnzymeCount, 5);
  ASSERT_EQ(db().CompoundCount, 3);
  for (int e = 1; e <= 5; ++e) {
    EXPECT_EQ(EnzymeCoefficient(e, 1), -1) << e;
    EXPECT_EQ(EnzymeCoefficient(e, 2), -1) << e;
    EXPECT_EQ(EnzymeCoefficient(e, 3), 1) << e;
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EnzymeDBTest, StopEndsTheImportAtTheNextRecord) {
  int records = 0;
  // The first hook counts the records it is shown and the second is asked whether to go on; it
  // returns false once two have been seen, so the third record is never imported.
  SetEnzymeImportHooks({[&](const std::string&) { ++records; }, [&] { return records < 2; }});
  load(record("1.1.1.1") + record("1.1.1.2") + record("1.1.1.3"));
  EXPECT_EQ(db().EnzymeCount, 2);
  EXPECT_EQ(records, 2);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EnzymeDBTest, PreallocatedStoreHoldsTheDatabase) {
  const std::string model = ModelFilePath;
  FreeModelStore();
  StoreOptions.PreallocateEnzymeStore = 1;
  ASSERT_EQ(open_model(), 0);
  // The option is cleared right after opening so later models are not preallocated.
  StoreOptions.PreallocateEnzymeStore = 0;
  ASSERT_EQ(EnzymeStoreState, 2);
  load(kFullRecord);
  EXPECT_EQ(db().EnzymeCount, 1);
  EXPECT_EQ(db().CompoundCount, 4);
  EXPECT_STREQ(db().Enzyme[1].GENES[2], "ECO: b0356(adhE)");
}

TEST_F(EnzymeDBTest, MissingFileSaysSoAndStillCountsAsLoaded) {
  // A pipe in the file's place is not opened: the load never waits for a writer.
  const std::string pipe = folder + "/pipe.db";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Both a missing file and a pipe give the same box, and the database still counts as loaded so
  // it is not retried.
  for (const std::string& path : {folder + "/none.db", pipe}) {
    SCOPED_TRACE(path);
    // Each path starts from an unloaded database with no earlier boxes.
    EnzymeDBReset();
    dialogs.messages.clear();
    EnzymeDBFilePathOverride = path;
    EXPECT_TRUE(testenv::ReturnsWithoutAWriter(path, [] { EnzymeDBLoad(); }));
    EXPECT_EQ(EnzymeDBLoaded, 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text,
              "EnzymeDB file could not be opened!\nNo records were loaded\n");
    EXPECT_EQ(dialogs.messages[0].request.caption, "Quick EnzymeDB Parsing");
  }
}

TEST_F(EnzymeDBTest, QuickListKeepsNamesAndFindsEntriesIgnoringCase) {
  const std::string file = folder + "/enzyme.db";
  testenv::WriteFile(file,
                     std::string(kFullRecord) +
                         record("3.1.1.1a",
                                "NAME        carboxylesterase\nCLASS       c\nSYSNAME     carboxylic-ester\n"
                                "            $ hydrolase\nREACTION    r\n"));
  EnzymeDBFilePathOverride = file;
  const QuickEnzyme* q = FindQuickEnzyme("3.1.1.1A");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(QuickEnzymeListLoaded, 1);
  ASSERT_EQ(QENZYME.size(), 2u);
  EXPECT_EQ(QENZYME[0].Name, "alcohol dehydrogenase ; aldehyde reductase (NAD)");
  EXPECT_EQ(QENZYME[0].SysName, " alcohol:NAD+ oxidoreductase");
  EXPECT_EQ(q->Name, "carboxylesterase");
  // The "$ " continuation is joined to the system name with a single blank.
  EXPECT_EQ(q->SysName, " carboxylic-ester hydrolase");
  EXPECT_STREQ(QuickEnzymeName("1.1.1.1"), "alcohol dehydrogenase ; aldehyde reductase (NAD)");
  // An unknown EC number gives nullptr.
  EXPECT_EQ(QuickEnzymeName("9.9.9.9"), nullptr);
  EnzymeDBQuickReport();
  EXPECT_NE(log().find("Enzyme database: enzymes in total 2\nEC\t\t1.1.1.1\nName\t\talcohol dehydrogenase ; "
                       "aldehyde reductase (NAD)\nSysName\t alcohol:NAD+ oxidoreductase\n\n"),
            std::string::npos);
}

// Every byte a damaged file can hold ends both readers with what was read up to it.
TEST_F(EnzymeDBTest, HostileBytesEndBothReaders) {
  // Each case holds the bytes, the enzyme count both readers must reach, and the first enzyme's
  // name, or nullptr when there is none to check.
  struct Case {
    const char* label;
    std::string bytes;
    int enzymes;
    const char* firstName;
  };
  const Case cases[] = {
      {"a lone <", "<", 0, nullptr},
      {"< in a name", record("1.1.1.1", named("a\n            <b>")) + record("1.1.1.2"), 2, "a ; <b"},
      {"< in a list", record("1.1.1.1", named("n") + "PATHWAY     PATH: <x\n            <\n"), 1, "n"},
      {"< ending a keyword", "ENTRY       EC 1.1<\nNAME        n\n", 1, "n"},
      {"a NUL in a name", record("1.1.1.1", named(std::string("a\0b", 3))), 1, "a ; b"},
      {"NULs only", std::string(64, '\0'), 0, nullptr},
      {"a truncated record", "ENTRY       EC 1.1.1.1\nNAME        al", 1, "al"},
      {"a truncated keyword", "ENTRY", 1, ""},
      {"a byte above 127 alone", "\xff", 0, nullptr},
      {"bytes above 127 in a name", record("1.1.1.1", named("\xfe<\xff")), 1, "\xfe ; <\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dialogs.messages.clear();
    load(c.bytes);
    EXPECT_EQ(db().EnzymeCount, c.enzymes);
    if (c.firstName) EXPECT_STREQ(db().Enzyme[1].NAME1, c.firstName);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(EnzymeDBFile, nullptr);
    // Freeing the quick list and clearing its loaded flag makes EnzymeDBQuickLoad read this case's
    // bytes rather than keep the previous list.
    EnzymeDBQuickFree();
    QuickEnzymeListLoaded = 0;
    EnzymeDBQuickLoad();
    ASSERT_EQ(QENZYME.size(), static_cast<std::size_t>(c.enzymes));
    if (c.firstName) EXPECT_EQ(QENZYME[0].Name, c.firstName);
  }
}

}  // namespace
