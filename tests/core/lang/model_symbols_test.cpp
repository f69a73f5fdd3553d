#include <string>
#include <vector>

#include "lang_fixture.h"

namespace {

class SymbolsTest : public LangTest {
 protected:
  void SetUp() override {
    LangTest::SetUp();
    source.designerVariableCount = 3;
    source.compoundNames = {"A", "Glc", "C"};
    source.reactionCount = 2;
    RegisterModelVariables();
  }
};

TEST_F(SymbolsTest, FamiliesAreRegisteredInOrder) {
  const ModelReferenceTables& refs = ModelReferences();
  EXPECT_EQ(refs.X[3]->name, "X[3]");
  EXPECT_EQ(refs.X[4]->name, "X4");  // beyond the designed variables the names lose their brackets
  EXPECT_EQ(refs.X[552]->name, "X552");
  EXPECT_EQ(refs.F[552]->name, "F[552]");
  EXPECT_EQ(refs.V[0]->name, "V[0]");
  EXPECT_EQ(refs.nleq[10]->name, "nleq[10]");
  EXPECT_STREQ(refs.nlineqNames[1], "nlineq[1]");
  EXPECT_EQ(refs.compound[2]->name, "Glc");
  EXPECT_EQ(refs.J[0], nullptr);  // control coefficients are off
  EXPECT_NE(ModelSymbolTable().Find("Tovan[1]"), nullptr);
  EXPECT_EQ(ModelSymbolTable().Find("exp")->kind, model_token::FNCT);

  source.controlCoefficients = true;
  RegisterModelVariables();
  EXPECT_EQ(ModelReferences().RJ[552][1]->name, "RJ[552][1]");
  EXPECT_EQ(ModelReferences().CX[0][0]->name, "CX[0][0]");
}

// Emptying the table empties the reference tables, which are only emptied when something filled
// them: no reference outlives the symbols it points to, whatever registrations and clears came before.
TEST_F(SymbolsTest, NoReferenceOutlivesAClearOrTheRegistrationBefore) {
  source.controlCoefficients = true;
  RegisterModelVariables();
  ASSERT_NE(ModelReferences().RJ[552][1], nullptr);
  source.controlCoefficients = false;
  RegisterModelVariables();
  EXPECT_EQ(ModelReferences().J[0], nullptr);
  EXPECT_EQ(ModelReferences().RJ[552][1], nullptr);
  EXPECT_EQ(ModelReferences().X[1]->name, "X[1]");
  for (int clears = 1; clears <= 2; ++clears) {
    SCOPED_TRACE(clears);
    ModelSymbolTable().Clear();
    const ModelReferenceTables& refs = ModelReferences();
    EXPECT_EQ(refs.X[1], nullptr);
    EXPECT_EQ(refs.F[552], nullptr);
    EXPECT_EQ(refs.compound[2], nullptr);
    EXPECT_EQ(refs.xValues, nullptr);
    EXPECT_EQ(refs.compoundCount, 0);
    EXPECT_STREQ(refs.nleqNames[1], "");
  }
  RegisterModelVariables();
  EXPECT_EQ(ModelReferences().compound[2]->name, "Glc");
}

// Far more names than a registration makes (the index grows, the names fill many blocks, one name
// is longer than a block): each name finds its newest symbol, a name added again hides the older
// symbol, and the symbols keep their names and values.
TEST_F(SymbolsTest, EveryNameFindsItsNewestSymbolAmongThousands) {
  ModelSymbolTableType& table = ModelSymbolTable();
  const std::size_t registered = table.Size();
  const std::string longName(20000, 'q');
  std::vector<ModelSymbol*> added;
  for (int i = 0; i < 30000; ++i) added.push_back(table.AddVariable("u" + std::to_string(i)));
  ModelSymbol* const longest = table.AddVariable(longName);
  ModelSymbol* const newerX = table.AddVariable("X[1]");
  ModelSymbol* const newerU = table.AddVariable("u7");
  EXPECT_EQ(table.Size(), registered + 30003);
  for (int i = 0; i < 30000; ++i) {
    const std::string name = "u" + std::to_string(i);
    ASSERT_EQ(table.Find(name), i == 7 ? newerU : added[static_cast<std::size_t>(i)]) << name;
    ASSERT_EQ(added[static_cast<std::size_t>(i)]->name, name);
  }
  EXPECT_EQ(table.Find(longName), longest);
  EXPECT_EQ(longest->name, longName);
  EXPECT_EQ(table.Find("X[1]"), newerX);
  EXPECT_NE(ModelReferences().X[1], newerX);  // the reference keeps the registered symbol
  EXPECT_EQ(table.Find("u30000"), nullptr);
  EXPECT_EQ(table.Find("exp")->kind, model_token::FNCT);
  table.Clear();
  EXPECT_EQ(table.Find("u1"), nullptr);
  EXPECT_EQ(table.Find("X[1]"), nullptr);
  RegisterModelVariables();
  EXPECT_EQ(table.Find("X[1]"), ModelReferences().X[1]);
  EXPECT_EQ(table.Find("u1"), nullptr);
}

TEST_F(SymbolsTest, TextIndexBeyondDesignedVariablesIsAnotherVariable) {
  Compile(0, "X[4] = 2; X[3] = 1;");
  double x[kModelTableSize] = {};
  GetAllXValues(x);
  EXPECT_EQ(x[3], 1.0);
  EXPECT_EQ(x[4], 0.0);
  EXPECT_EQ(GetVariable("X[4]"), 2.0);
}

TEST_F(SymbolsTest, SetVariableCreatesUntilTheNextRegistration) {
  EXPECT_EQ(GetVariable("k9"), 0.0);
  EXPECT_EQ(SetVariable("k9", 2), 1);
  EXPECT_EQ(GetVariable("k9"), 2.0);
  RegisterModelVariables();
  EXPECT_EQ(GetVariable("k9"), 0.0);
}

TEST_F(SymbolsTest, WritingAFunctionNameKeepsTheFunction) {
  SetVariable("exp", 5);
  EXPECT_EQ(Compile(0, "x = exp(0);"), 0);
  EXPECT_EQ(GetVariable("x"), 1.0);
}

TEST_F(SymbolsTest, CompoundVariablesFollowTheirXEntries) {
  Compile(0, "Glc = 5;");
  double x[kModelTableSize] = {};
  GetXValues(x);
  EXPECT_EQ(x[2], 5.0);

  Compile(1, "F[2] = 2 * Glc; F[1] = A;");
  double state[kModelTableSize] = {0, 3, 7, 0};
  SetXValues(state);
  ParsePass = 1;
  RunModelPass();
  double f[kModelTableSize] = {};
  GetFValues(f);
  EXPECT_EQ(f[2], 14.0);
  EXPECT_EQ(f[1], 3.0);
  EXPECT_EQ(GetVariable("Glc"), 7.0);
  // A new state reaches the names again, through the run or through GetFValues alone.
  state[2] = 8;
  SetXValues(state);
  GetFValues(f);
  EXPECT_EQ(GetVariable("Glc"), 8.0);
  SetVariable("Glc", 9);
  GetXValues(x);
  EXPECT_EQ(x[2], 9.0);
}

TEST_F(SymbolsTest, TwoCompoundsOfOneNameKeepTheLinkRules) {
  source.compoundNames = {"S", "S", "C"};
  RegisterModelVariables();
  Compile(1, "F[1] = S;");
  double state[kModelTableSize] = {0, 3, 5, 0};
  for (int run = 0; run < 3; ++run) {
    SetXValues(state);
    ParsePass = 1;
    RunModelPass();
  }
  // The newest "S" is linked to each X entry in turn and writes its previous twin, so from the
  // second run on both entries and the name hold X[1]'s state.
  EXPECT_EQ(GetVariable("S"), 3.0);
  EXPECT_EQ(GetVariable("X[2]"), 3.0);
}

TEST_F(SymbolsTest, FluxContextsUseVAndLinkNothing) {
  ModelContext = 5;
  Compile(0, "Glc = 5; V[2] = 4;");
  EXPECT_EQ(ModelReferences().X[2]->Value(), 0.0);
  double x[kModelTableSize] = {};
  GetXValues(x);
  EXPECT_EQ(x[2], 4.0);
  x[1] = 9;
  SetXValues(x);
  EXPECT_EQ(GetVariable("V[1]"), 9.0);
  EXPECT_EQ(GetVariable("X[1]"), 0.0);
}

TEST_F(SymbolsTest, CompoundNamedLikeAFunctionHidesIt) {
  source.compoundNames = {"exp"};
  RegisterModelVariables();
  EXPECT_GT(Compile(0, "x = exp(1);"), 0);
}

TEST_F(SymbolsTest, ValueCopiesStayWithinTheirRanges) {
  source.systemDimension = 2;
  Compile(0, "V[0] = 1; V[1] = 2; V[2] = 3; V[3] = 4;");
  std::vector<double> v(kModelTableSize, -1), j(kModelTableSize, -1);
  GetVValues(v.data());
  EXPECT_EQ(v[2], 3.0);
  EXPECT_EQ(v[3], -1.0);  // entries 0..N1 only
  EXPECT_EQ(GetJAndVValues(j.data(), v.data()), 3);
  SensitivityValues().RJ[2][1] = 6;
  source.controlCoefficients = true;
  RegisterModelVariables();
  SetRjValues();
  EXPECT_EQ(GetVariable("RJ[2][1]"), 6.0);
  source.compoundNames.assign(600, "c");  // counts beyond the tables are cut
  double x[kModelTableSize] = {};
  GetXValues(x);
  SetXValues(x);
  EXPECT_EQ(GetAllXValues(x), 552);
}

// A control-coefficient run fills the columns of its nonzero parameters only, so what one model's
// run left must not reach the next model through the language's reset.
TEST_F(SymbolsTest, TheLanguagesResetDropsTheLastRunsControlCoefficients) {
  source.systemDimension = 3;
  source.controlCoefficients = true;
  RegisterModelVariables();
  SensitivityValues().RJ[2][1] = 6;
  SensitivityValues().CX[3][0] = 7;
  ResetModelLanguageState();
  RegisterModelVariables();
  SetRjValues();
  SetCxValues();
  EXPECT_EQ(GetVariable("RJ[2][1]"), 0.0);
  EXPECT_EQ(GetVariable("CX[3][0]"), 0.0);
}

TEST_F(SymbolsTest, ParametersByName) {
  source.fitParameterNames = {"", "k1", "k2"};
  source.fitParameterCount = 2;
  const double values[] = {0, 1.5, 2.5, 9};
  SetFitParameters(values);
  EXPECT_EQ(GetVariable("k2"), 2.5);
  std::vector<double> out(153);
  GetFitParameterValues(out.data());
  EXPECT_EQ(out[1], 1.5);
  source.bifurcationParameterNames[1] = "p";
  const double bif[] = {0, 4, 5};
  SetBifurcationParameters(bif);
  double back[3] = {};
  GetBifurcationParameters(back);
  EXPECT_EQ(back[1], 4.0);
  source.inequalityCount = 1;
  source.equalityCount = 2;
  Compile(0, "nlineq[1] = 3; nleq[2] = 7;");
  double ineq[11] = {}, eq[11] = {};
  GetNonlinearConstraints(ineq, eq);
  EXPECT_EQ(ineq[1], 3.0);
  EXPECT_EQ(eq[2], 7.0);
}

}  // namespace

namespace {

// A program settles at its build whether a stored variable has a twin; when a link is made later
// (here the network gains its designed compounds), the next run must write the twin too.
TEST_F(SymbolsTest, AProgramBuiltBeforeALinkWritesTheTwinAfterIt) {
  source.designerVariableCount = 0;  // no links yet
  Compile(1, "Glc = 4; F[1] = Glc;");
  EXPECT_EQ(GetVariable("X[2]"), 0.0);
  source.designerVariableCount = 3;
  double state[kModelTableSize] = {0, 1, 2, 3};
  SetXValues(state);
  ParsePass = 1;
  RunModelPass();
  EXPECT_EQ(GetVariable("Glc"), 4.0);
  EXPECT_EQ(GetVariable("X[2]"), 4.0);  // written through the twin
  double f[kModelTableSize] = {};
  GetFValues(f);
  EXPECT_EQ(f[1], 4.0);
}

}  // namespace

namespace {

// A compound without a name leaves a gap among the links: the others still follow their X entries
// at every new state.
TEST_F(SymbolsTest, CompoundsAroundAnUnnamedOneFollowTheirXEntries) {
  source.compoundNames = {"A", "", "C"};
  RegisterModelVariables();
  Compile(1, "F[1] = A + C;");
  ParsePass = 1;
  for (double step : {1.0, 2.0}) {
    const double state[kModelTableSize] = {0, 3 * step, 5 * step, 7 * step};
    SetXValues(state);
    RunModelPass();
    double f[kModelTableSize] = {};
    GetFValues(f);
    EXPECT_EQ(f[1], 10 * step);
    EXPECT_EQ(GetVariable("C"), 7 * step);
  }
}

}  // namespace
