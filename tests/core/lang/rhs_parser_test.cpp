#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/lang/model_source.h"
#include "core/lang/rhs_parser.h"
#include "support/save_targets.h"
#include "support/test_environment.h"

namespace {

TEST(RhsParser, StatementsAndFindStatement) {
  RhsParser p;
  p.ParseText("k1 = 0.5; k2 = k1*3;\nF[1] = k1*X[1] - 2*X[2];");
  ASSERT_EQ(p.Statements().size(), 3u);
  std::string right;
  EXPECT_EQ(p.FindStatement("k2", right), 1);
  EXPECT_EQ(right, "k1*3.000000e+00");
  EXPECT_EQ(p.FindStatement("k1", right), 0);
  EXPECT_EQ(right, "5.000000e-01");
  EXPECT_EQ(p.FindStatement("F[1]", right), 3);
  EXPECT_EQ(right, "k1*X[1]-2.000000e+00*X[2]");
  EXPECT_EQ(p.Statements()[2].rightNames.Items(), (TextList{"k1", "X[1]", "X[2]"}));
  EXPECT_EQ(p.FindStatement("none", right), 0);
  EXPECT_EQ(right, "");
}

TEST(RhsParser, ReferencesAndRateNames) {
  RhsParser p;
  p.ParseText("RATE_flux = k1*S; P[1] = exp(k2); F[1] = q; x = Pool[1] - r;");
  p.CollectReferences();
  ASSERT_EQ(p.ReferenceCount(), 5);
  const char* expected[] = {"P[1]", "S", "flux", "k1", "k2"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.GetReference(i + 1), expected[i]);
  EXPECT_EQ(p.GetReference(0), "");
  EXPECT_EQ(p.GetReference(6), "");
  EXPECT_FALSE(p.CheckRateNames(3));  // flux, defined by RATE_flux
  EXPECT_TRUE(p.CheckRateNames(4));   // k1
}

TEST(RhsParser, ErrorsAreCountedAndRecoveredAtTheSemicolon) {
  struct {
    const char* text;
    int errors;
    int statements;
  } cases[] = {
      {"if (a < b) { x = 1; }", 1, 0}, {"x = 1", 0, 0}, {"a <= b; c = 1;", 1, 1}, {"x = 1;; y = 2;", 0, 2}};
  for (const auto& c : cases) {
    RhsParser p;
    p.ParseText(c.text);
    EXPECT_EQ(p.SyntaxErrors(), c.errors) << c.text;
    EXPECT_EQ(static_cast<int>(p.Statements().size()), c.statements) << c.text;
  }
  RhsParser p;
  p.ParseText("x = .5; y = 2;");
  EXPECT_EQ(p.SyntaxErrors(), 1);
  ASSERT_EQ(p.Statements().size(), 1u);
  EXPECT_EQ(p.Statements()[0].LeftOrEmpty(), "y");
  EXPECT_EQ(p.Statements()[0].right, "2.000000e+00");
}

TEST(RhsParser, EachParseStartsClean) {
  RhsParser p;
  p.ParseText("a = 1; b = 2");
  p.ParseText("= 3;");
  ASSERT_EQ(p.Statements().size(), 1u);
  EXPECT_FALSE(p.Statements()[0].left.has_value());
  EXPECT_EQ(p.Statements()[0].right, "3.000000e+00");
}

TEST(RhsParser, PoolOrder) {
  RhsParser p;
  p.ParseText("X[3] = Pool[1] - X[4]; X[4] = Pool[2] - X[5];");
  EXPECT_EQ(p.CheckPools(), 1);
  p.ParseText("X[4] = Pool[2] - X[5]; X[3] = Pool[1] - X[4];");
  EXPECT_EQ(p.CheckPools(), 0);
  p.ParseText("S4 = Pool[2] - S3; k = 1; S3 = Pool[1] - S1 - S2;");
  EXPECT_EQ(p.CheckPools(), 1);
}

TEST(RhsParser, CheckPoolsOrderReadsTheMetabolicRhsFile) {
  BasicModelSource source;
  source.tempFolder = testenv::MakeTempDir("pools") + "/";
  SetModelLanguageSource(&source);
  testenv::WriteFile(source.ModelTextFile(1, 1), "S4 = Pool[2] - S3;\nS3 = Pool[1] - S1 - S2;\n");
  EXPECT_EQ(CheckPoolsOrder(), 1);
  ASSERT_NE(CurrentRhsParser(), nullptr);
  EXPECT_EQ(CurrentRhsParser()->Statements().size(), 2u);
  RhsParser missing;
  missing.SetFileName(source.tempFolder + "none.tmp");
  EXPECT_FALSE(missing.Parse());
  EXPECT_TRUE(missing.Statements().empty());
  // A pipe (which would wait for a writer) or a folder at the name is refused like a missing file.
  const std::string pipe = source.tempFolder + "pipe.tmp", folder = source.tempFolder + "folder.tmp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  for (const std::string& name : {pipe, folder}) {
    RhsParser other;
    other.SetFileName(name);
    bool parsed = true;
    EXPECT_TRUE(testenv::ReturnsWithoutAWriter(name, [&] { parsed = other.Parse(); }));
    EXPECT_FALSE(parsed) << name;
    EXPECT_TRUE(other.Statements().empty()) << name;
  }
  SetModelLanguageSource(nullptr);
}

TEST(NameLists, IndexAndAppend) {
  EXPECT_EQ(IndexOfString("b", {"a", "b", "b"}), 2);
  EXPECT_EQ(IndexOfString("B", {"a", "b"}), 0);
  EXPECT_EQ(IndexOfString("x", {}), 0);
  EXPECT_EQ(IndexOfString("", {"a", ""}), 2);
  NameList names;
  EXPECT_EQ(names.Find("a"), -1);
  names.Add("a");
  names.Add("b");
  EXPECT_EQ(names.Find("a"), 0);
  EXPECT_NE(names.Find("c"), 0);
  TextList list{"z"};
  AppendNameList(list, names);
  EXPECT_EQ(list, (TextList{"z", "a", "b"}));
  EXPECT_TRUE(RhsParser::IsBuiltinFunctionName("pow"));
  EXPECT_FALSE(RhsParser::IsBuiltinFunctionName("ifgt"));
}

}  // namespace
