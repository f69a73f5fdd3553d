#pragma once
// An open blank model, an enzyme flat file written from the test's bytes and loaded, and the
// record builders of the enzyme database tests.

#include <string>

#include "core/store/message_log.h"
#include "core/util/warning_flags.h"
#include "network/enzyme_db.h"
#include "network_fixture.h"

namespace enzyme_fixture {

inline const char* const kFullRecord =
    "ENTRY       EC 1.1.1.1\n"
    "NAME        alcohol dehydrogenase\n"
    "            aldehyde reductase\n"
    "            $ (NAD)\n"
    "CLASS       Oxidoreductases\n"
    "            Acting on the CH-OH group of donors\n"
    "SYSNAME     alcohol:NAD+ oxidoreductase\n"
    "REACTION    alcohol + NAD+ = aldehyde + NADH\n"
    "SUBSTRATE   alcohol\n"
    "            NAD+\n"
    "PRODUCT     aldehyde\n"
    "            NADH\n"
    "COFACTOR    Zinc\n"
    "COMMENT     A zinc protein.\n"
    "PATHWAY     PATH: MAP00010  Glycolysis\n"
    "            PATH: MAP00071  Fatty acid metabolism\n"
    "GENES       HSA: 124(ADH1A) 125(ADH1B)\n"
    "            126(ADH1C)\n"
    "            ECO: b0356(adhE)\n"
    "DISEASE     MIM: 103700\n"
    "MOTIF       PS: PS00059\n"
    "STRUCTURES  PDB: 1HDX\n"
    "DBLINKS     IUBMB Enzyme Nomenclature: 1.1.1.1\n"
    "///\n";

// The sections that may follow a name in a record, so that none of them is read as a name line.
inline std::string named(const std::string& name, const std::string& substrate = "a") {
  return "NAME        " + name + "\nCLASS       c\nSYSNAME     s\nREACTION    r\nSUBSTRATE   " + substrate +
         "\n";
}

inline std::string record(const std::string& ec, const std::string& body = "") {
  return "ENTRY       EC " + ec + "\n" + body + "DBLINKS     IUBMB: " + ec + "\n///\n";
}

class EnzymeDBTest : public NetworkTest {
 protected:
  int savedDim = StoreOptions.MaxEnzymeDim;
  int calls = 0;

  void SetUp() override {
    NetworkTest::SetUp();
    ResetIgnoreWarningFlags(0);
    dialogs.messages.clear();
  }
  void TearDown() override {
    EnzymeDBReset();
    EnzymeDBQuickFree();
    QuickEnzymeListLoaded = 0;
    EnzymeDBFilePathOverride.clear();
    SetEnzymeImportHooks({});
    StoreOptions.MaxEnzymeDim = savedDim;
    ResetIgnoreWarningFlags(0);
    NetworkTest::TearDown();
  }
  void load(const std::string& bytes) {
    const std::string file = folder + "/enzyme.db";
    testenv::WriteFile(file, bytes);
    EnzymeDBFilePathOverride = file;
    EnzymeDBReset();
    EnzymeDBLoad();
    ASSERT_NE(EnzymeDB(), nullptr);
  }
  ENZYME& db() { return *EnzymeDB(); }
  std::string log() { return MessageLogText(); }
};

}  // namespace enzyme_fixture
