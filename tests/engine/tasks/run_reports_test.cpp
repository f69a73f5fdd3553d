/*
 * Tests for the run reports and their helpers: compound name encoding for links, the bubble sort
 * behind sorted listings, and the consumed, produced, tab and logged listings. The reports are
 * written from a pathway of three compounds and three reactions that the fixture builds over the
 * robertson model.
 */
#include <cstdio>

#include "core/lang/model_symbols.h"
#include "engine/tasks/pathway_links.h"
#include "engine/tasks/run_reports.h"
#include "engine_fixture.h"

namespace {

// Dashes and letters stay as they are, a space becomes %20 and + becomes %2b. A byte with its high
// bit set comes out as eight hex digits, and an empty name stays empty.
TEST(CompoundNameEncoding, KeepsLettersDigitsAndDashes) {
  struct Case {
    const char* name;
    const char* encoded;
  } cases[] = {
      {"ATP from mitochondria", "ATP%20"},
      {"NAD+", "NAD%2b"},
      {"D-glucose 6-phosphate", "D-glucose%206-phosphate"},
      {"\xe9t\xe9", "%ffffffe9t%ffffffe9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeCompoundName(c.name), c.encoded) << c.name;
}

TEST(BubbleSort, EqualKeysMoveOnEveryPass) {
  // Equal keys are exchanged by every pass, so their final order depends on the entry count.
  std::vector<double> keys{1.0, 1.0, 0.5};
  std::vector<int> order{1, 2, 3};
  BubbleSortByKey(keys, order);
  EXPECT_EQ(keys, (std::vector<double>{0.5, 1.0, 1.0}));
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  std::vector<double> two{2.0, 2.0};
  std::vector<int> twoOrder{1, 2};
  BubbleSortByKey(two, twoOrder);
  EXPECT_EQ(twoOrder, (std::vector<int>{1, 2}));
}

class ReportTest : public EngineTest {
 protected:
  // Three compounds, three reactions: c1 consumed by r1 (-1) and r2 (-2), c2 produced by r2 and
  // consumed by r3, c3 produced by r1.
  void SetUp() override {
    openShipped("Examples/robertson.vmr");
    PathBlock& path = *Store().PATH;
    const char* compounds[] = {"ATP from mitochondria", "NAD+", "Glc"};
    const char* reactions[] = {"R1", "R2", "R3"};
    for (int i = 1; i <= 3; ++i) {
      CopyToField(path.CompoundNames[i], compounds[i - 1]);
      CopyToField(path.ReactionNames[i], reactions[i - 1]);
      CopyToField(path.VarnelReactionNames[i], (std::string("PW") + char('0' + i) + ".html").c_str());
      CopyToField(path.EColiIDs[i], "b000");
      CopyToField(path.TigrSequenceIDs[i], "t1");
    }
    CopyToField(path.PathwayName, "Test pathway");
    // Rows are reactions and columns are compounds. All nine entries are cleared first, so only
    // the entries set below count in the balances.
    short** s = Store().NetworkMatrices->Stoichiometric;
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) s[r][c] = 0;
    s[1][1] = -1;
    s[1][3] = 1;
    s[2][1] = -2;
    s[2][2] = 1;
    s[3][2] = -1;
    PathwayLinkSettings.mpwIndex = 1;
    PathwayLinkSettings.mpwIntranet = "M/";
    PathwayLinkSettings.pathwayDatabaseHost = "H";
    // The reports print the right-hand sides as the last evaluation left them; none ran here.
    for (const char* f : {"F[1]", "F[2]", "F[3]"}) SetVariable(f, 0.0);
  }

  // Each report gets 2.0 as its elapsed time, which the HTML shows as 2.000000e+00.
  std::string write(void (*report)(FILE*, double)) {
    const std::string path = folder + "/report.html";
    FILE* file = std::fopen(path.c_str(), "w");
    report(file, 2.0);
    std::fclose(file);
    return testenv::ReadFile(path);
  }
};

// Compound 1 is consumed once by R1 and twice by R2 and never produced, so its balance reads
// +0-3=-3. Both reactions appear as substrate links built on the intranet base M/ and the host H.
// Compounds 2 and 3 are produced and left out.
TEST_F(ReportTest, ConsumedReportListsOnlyCompoundsNeverProduced) {
  RunFlags.ZeroesReport = 1;
  const std::string html = write(report_consumed);
  RunFlags.ZeroesReport = 0;
  EXPECT_EQ(
      html,
      "<html><head><title>Velmora Report (Compounds Consumed only)</title></head><body>"
      "<h1>Velmora Report (Compounds Consumed only)</h1> Elapsed Time 2.000000e+00<h1>Test pathway</h1>"
      "<p><table border><tr><td>ID</td><td>Compound Name</td><td>Balance</td><td>Reactions as Substrate</td>"
      "<td>Reactions as Product</td>"
      "<tr><td>[1]</td><td><a href=\"H/WIT2/MPW/comp-by-name.cgi?name=ATP%20\" target=_blank>ATP from "
      "mitochondria</a>"
      "</td><td>+0-3=-3</td>"
      "<td> <a href=\"M/PW1.html\" target=_blank>R1</a><a href=\"H/WIT2/CGI/pw.cgi?org=MT&pw=PW1\" "
      "target=_blank> "
      ";[1 b000 t1]; </a> <a href=\"M/PW2.html\" target=_blank>R2</a><a "
      "href=\"H/WIT2/CGI/pw.cgi?org=MT&pw=PW2\" "
      "target=_blank> ;[2 b000 t1]; </a></td><td></td><tr>\n"
      "</table></body></html>");
}

// Compound 3, produced once by R1 and never consumed, is listed with X[3] = 0.2 and balance
// +1-0=1, while compounds 1 and 2 are absent. The tab line for compound 2 carries X[2], F[2] as
// zeroed in SetUp, the encoded name link, and then the R3 and R2 links.
TEST_F(ReportTest, ProducedAndTabReportsCarryTheBalances) {
  SetVariable("X[1]", 0.3);
  SetVariable("X[2]", 0.1);
  SetVariable("X[3]", 0.2);
  const std::string produced = write(report_produced);
  EXPECT_NE(produced.find("<tr><td>3</td><td>2.000000e-01</td>"), std::string::npos);
  EXPECT_NE(produced.find("<td>+1-0=1</td>"), std::string::npos);
  EXPECT_EQ(produced.find("<tr><td>1</td>"), std::string::npos);
  EXPECT_EQ(produced.find("<tr><td>2</td>"), std::string::npos);

  const std::string tab = write(report_tab);
  EXPECT_EQ(tab.substr(0, tab.find('\n') + 1),
            "2\t1.000000e-01\t0.000000e+00\tH/WIT2/MPW/comp-by-name.cgi?name=NAD%2b\tNAD+\t1\t1\t0\t "
            "M/PW3\tR3\t M/PW2\tR2\n");
}

// With Logging off nothing is written. With Logging on and SortedResults set, names are listed by
// value in ascending order: 0.1, 0.2, 0.3.
TEST_F(ReportTest, ListingsFollowTheLoggingAndSortingOptions) {
  SetVariable("X[1]", 0.3);
  SetVariable("X[2]", 0.1);
  SetVariable("X[3]", 0.2);
  EmptyMessageLog();
  RunFlags.Logging = 0;
  list_x_values(0);
  EXPECT_EQ(log(), "");
  RunFlags.Logging = 1;
  RunOptions.SortedResults = 1;
  list_x_values(0);
  EXPECT_EQ(log(),
            "Sorted in acsending order\n"
            "NAD+=1.000000e-01;\n"
            "Glc=2.000000e-01;\n"
            "ATP from mitochondria=3.000000e-01;\n");
}

}  // namespace
