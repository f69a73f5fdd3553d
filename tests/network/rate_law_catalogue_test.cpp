/*
 * Checks the rate-law catalogue and the helpers that write rate laws. It covers what
 * FillRateLawCatalogue puts into the global catalogue record, whole-name substitution in law
 * texts, a compile of every generated law through the fixture's parser, and chunked reading of
 * work files. The fill is checked byte for byte to show that filling twice gives the same record.
 */
#include <cstring>
#include <map>
#include <regex>
#include <set>

#include "core/lang/model_symbols.h"
#include "network/section_writers.h"
#include "network_fixture.h"

namespace {

class CatalogueTest : public NetworkTest {};

TEST_F(CatalogueTest, FillWritesTheEntriesAndLeavesTheRestEmpty) {
  ASSERT_NE(RateLawCatalogue(), nullptr);
  CopyToField(OdeSettings.OutputFileName, "mine.out");
  // CurrentMechanism and the output file name are set before the fill.
  CurrentMechanism = 2;
  FillRateLawCatalogue();
  const RateLawCatalogueRecord& c = *RateLawCatalogue();
  EXPECT_STREQ(c.LawName[3], "Reversible Michaelis Menten (Uni-Uni)");
  EXPECT_STREQ(c.TemplateFile[3], "ouu.vmr");
  // Entry 3 counts four elementary and five kinetic constants; the five names are checked below.
  EXPECT_EQ(CatalogueElementaryCount(3), 4);
  EXPECT_EQ(CatalogueKineticCount(3), 5);
  std::string names;
  for (int k = 1; k <= 5; ++k) names += std::string(c.KineticConstantNames[k][3]) + " ";
  EXPECT_EQ(names, "V1 V2 Ka Kp Keq ");
  EXPECT_STREQ(c.KineticRateLaw[0], "VK=K1*A");
  EXPECT_STREQ(c.ParameterComments[0], "Default mechanism");
  EXPECT_STREQ(c.KineticConstantNames[6][6], "");  // six constants counted, five named
  EXPECT_EQ(c.ProductCount[27], 0);
  EXPECT_EQ(c.ProductCount[29], 0);
  EXPECT_STREQ(c.TemplateFile[14], "revcominh.vmr");
  EXPECT_STREQ(c.TemplateFile[18], "revcominh.vmr");
  EXPECT_STREQ(c.KineticRateLaw[7], c.KineticRateLaw[8]);
  EXPECT_STREQ(c.LawName[10], "Reversible Substrate Inhibition ");
  // Entries from 31 up to kCatalogueEntries stay unnamed and without constants.
  for (int m = 31; m < kCatalogueEntries; ++m) {
    EXPECT_STREQ(c.LawName[m], "");
    EXPECT_EQ(CatalogueKineticCount(m), 0);
  }
  // A generated model keeps the user's output file.
  EXPECT_STREQ(OdeSettings.OutputFileName, "mine.out");
  // The record's raw bytes are copied so the second fill can be compared with memcmp.
  std::string first(reinterpret_cast<const char*>(&c), sizeof c);
  FillRateLawCatalogue();
  EXPECT_EQ(std::memcmp(first.data(), &c, sizeof c), 0);
}

TEST(WholeNames, OnlyWholeNamesAreReplaced) {
  const std::map<std::string, std::string> names = {
      {"K1", "k1r12"}, {"A", "Glc"}, {"X[1]", "X1"}, {"Glc", "never"}};
  // K12, Ka and X[12] only start with a listed name, so they stay. The Glc put in for A is not
  // replaced again by the Glc entry, and 1e5 is untouched.
  EXPECT_EQ(ReplaceWholeNames("K1*K12+A*Ka-X[1]+X[12]+1e5*A", names), "k1r12*K12+Glc*Ka-X1+X[12]+1e5*Glc");
}

// Every catalogue entry in every form gives a law that compiles, with its constants defined.
TEST_F(CatalogueTest, EveryGeneratedLawCompiles) {
  setNetwork({"Sub", "Inh", "Prod"}, {{"r1", {{1, -1}, {2, -1}, {3, 1}}, 0}});
  FillRateLawCatalogue();
  // Matches a name with an optional [digits] index, such as Ka or X[1].
  const std::regex name("[A-Za-z_][A-Za-z0-9_]*(\\[[0-9]+\\])?");
  // X holds 1.0 in every one of its kTableSize places.
  std::vector<double> X(kTableSize, 1.0);
  for (int m = 0; m < kCatalogueFilled; ++m) {
    for (int form = 0; form <= 2; ++form) {
      Store().PATH->MechanismIndex[1] = m;
      Store().PATH->MechanismRateLaw[1] = form;
      const RateLaw rateLaw = ReactionRateLaw(1, X.data());
      const std::string& law = rateLaw.text;
      // A form without a law of its own falls back to the kinetic law, and says so.
      if (m > 2 && form != 1 &&
          std::strlen(form == 0 ? RateLawCatalogue()->ElementaryRateLaw[m]
                                : RateLawCatalogue()->KineticViaElementary[m]) == 0)
        EXPECT_NE(rateLaw.note.find("has no rate law in the chosen form"), std::string::npos) << m;
      ASSERT_FALSE(law.empty()) << m << " form " << form;
      std::set<std::string> defined;
      std::string ini;
      for (auto it = std::sregex_iterator(law.begin(), law.end(), name); it != std::sregex_iterator(); ++it) {
        const std::string n = it->str();
        // V[...] names are left undefined, and every other name is set to 1.5 once in the initial
        // values.
        if (n.rfind("V[", 0) == 0 || !defined.insert(n).second) continue;
        ini += n + "=1.5;\n";
      }
      setText(IniSlot(1), ini);
      setText(RhsSlot(1), law);
      // Forms 0 to 2 of each filled entry are each compiled on their own, with the law as the
      // right-hand side.
      EXPECT_EQ(compileTexts(), 0) << "mechanism " << m << " form " << form << "\n" << law;
    }
  }
}

}  // namespace

namespace {

TEST(WorkFile, ReadingStopsAtTheFirstHash) {
  const std::string path = testenv::MakeTempDir("workfile") + "/work.c";
  testenv::WriteFile(path, "F[1]=V[1];\n" + std::string(300, 'x') + "\nkept#dropped\nnever\n");
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char buffer[256];
  // The first line, F[1]=V[1]; with its newline, is 11 characters.
  EXPECT_EQ(ReadWorkFileLine(file, buffer, sizeof buffer), 11);
  EXPECT_STREQ(buffer, "F[1]=V[1];\n");
  EXPECT_EQ(ReadWorkFileLine(file, buffer, sizeof buffer), 255);  // a long line comes in pieces
  // The remaining 45 x's plus the newline give 46.
  EXPECT_EQ(ReadWorkFileLine(file, buffer, sizeof buffer), 46);
  EXPECT_EQ(ReadWorkFileLine(file, buffer, sizeof buffer), 0);  // "#": the rest is ignored
  std::fclose(file);
}

}  // namespace
