/*
 * Checks that the metabolite designer writes correct model texts from a small network into
 * numbered text slots. create(1) writes the conserved pools into the pools slot and the pool
 * initial values into the initial-values slot. create(3) writes initial values and constants, and
 * create(0) writes the right-hand sides, which begin with the pools block followed by the rate
 * laws and equations. Several tests call these in the order 3, 1, 0 and end with compileTexts to
 * confirm the generated texts compile. Model type, user laws, fast reactions, flux models and
 * tables that are too small are each checked in turn.
 */
#include <tuple>

#include "core/lang/model_symbols.h"
#include "network_fixture.h"

namespace {

// Closing tail of a right-hand side: the end of the equations block followed by an empty
// explicit-functions block.
const char* const kEmptyExplicit =
    "<?NE?><?Differential Equations?>\n<?NB?><?Explicit Functions?>\n<?NE?><?Explicit Functions?>\n";

class DesignerTest : public NetworkTest {
 protected:
  // A -> B with A = 1 and B = 2 in the initial values.
  void oneReaction(int substrateCoefficient = -1) {
    // Reaction r1 takes compound 1 (A) with the given coefficient and gives compound 2 (B). k1 in
    // the initial values is the mass-action constant its rate law uses.
    setNetwork({"A", "B"}, {{"r1", {{1, substrateCoefficient}, {2, 1}}, 0}});
    setText(IniSlot(1), "A=1;\nB=2;\nk1=0.5;\n");
  }
  // Returns the text after the pools end marker, whose length is 16 characters (6 + 9 + 1). If
  // there is no marker, the whole text is returned.
  static std::string afterPools(const std::string& rhs) {
    const auto end = rhs.find("<?NE?><?Pools?>\n");
    return end == std::string::npos ? rhs : rhs.substr(end + 16);
  }
  // Returns the body between the rate-law markers, each 20 characters long (6 + 13 + 1). If either
  // marker is missing, an empty string is returned.
  std::string rateLaws(const std::string& rhs) {
    const auto from = rhs.find("<?NB?><?Rate Laws?>\n");
    const auto to = rhs.find("<?NE?><?Rate Laws?>\n");
    return from == std::string::npos || to == std::string::npos ? std::string()
                                                                : rhs.substr(from + 20, to - from - 20);
  }
};

TEST_F(DesignerTest, PoolsActionWritesThePoolAndItsInitialValue) {
  oneReaction();
  EXPECT_EQ(create(1), 0);
  // A + B is conserved, so B is written through the pool. With A = 1 and B = 2 the pool starts at
  // 3, leaving one independent compound.
  EXPECT_EQ(text(PoolsSlot(1)), "<?NB?><?Pools?>\nB=-A+Pool[1];//=3.000000e+00 for B\n<?NE?><?Pools?>\n");
  EXPECT_EQ(text(IniSlot(1)),
            "A=1;\nB=2;\nk1=0.5;\n<?NB?><?Pools initial?>\nPool[1]=3;//B\n<?NE?><?Pools initial?>\n");
  EXPECT_EQ(IndependentCount, 1);
  EXPECT_EQ(compileTexts(), 0);
}

TEST_F(DesignerTest, RightHandSideActionWritesRateLawsAndEquations) {
  oneReaction();
  ASSERT_EQ(create(1), 0);
  // With the pools in place the right-hand sides are written; the ODE dimension matches the one
  // independent compound.
  EXPECT_EQ(create(0), 1);
  EXPECT_EQ(text(RhsSlot(1)),
            std::string("<?NB?><?Pools?>\nB=-A+Pool[1];//=3.000000e+00 for B\n<?NE?><?Pools?>\n") +
                "<?NB?><?Rate Laws?>\nV[1]=k1*A;\n<?NE?><?Rate Laws?>\n"
                "<?NB?><?Differential Equations?>\n//for A\nF[1]=-V[1];\n//for B\nF[2]=V[1];\n" +
                kEmptyExplicit);
  EXPECT_EQ(ModelOptions.OdeDimension, 1);
  EXPECT_EQ(compileTexts(), 0);
}

TEST_F(DesignerTest, MassActionRepeatsASubstrateByItsCoefficient) {
  for (int coefficient : {-2, -3}) {
    oneReaction(coefficient);
    // Empties the right-hand side left by the previous coefficient, so each round designs from a
    // blank slot.
    Store().text(RhsSlot(1))[0] = '\0';
    ASSERT_EQ(create(0), 1);
    const std::string rhs = text(RhsSlot(1));
    // A substrate coefficient of -n repeats the substrate n times in the law and multiplies its
    // equation by n. For -3 this gives k1*A*A*A and -V[1]*3.
    EXPECT_EQ(rateLaws(rhs), coefficient == -2 ? "V[1]=k1*A*A;\n" : "V[1]=k1*A*A*A;\n");
    EXPECT_NE(rhs.find(coefficient == -2 ? "F[1]=-V[1]*2;\n" : "F[1]=-V[1]*3;\n"), std::string::npos) << rhs;
    EXPECT_EQ(compileTexts(), 0);
  }
}

TEST_F(DesignerTest, CompoundInNoReactionGetsAnExplicitZero) {
  setNetwork({"A", "B", "C"}, {{"r1", {{1, -1}, {2, 1}}, 0}});
  setText(IniSlot(1), "A=1;\nB=2;\nC=3;\nk1=1;\n");
  ASSERT_EQ(create(0), 1);
  // A compound in no reaction still gets an equation, with 0.0 on the right-hand side.
  EXPECT_NE(text(RhsSlot(1)).find("//for C\nF[3]=0.0;\n<?NE?><?Differential Equations?>"), std::string::npos)
      << text(RhsSlot(1));
  EXPECT_EQ(compileTexts(), 0);
}

TEST_F(DesignerTest, NetworkWithoutConservedSumWritesNoPools) {
  // Inflow into A and outflow from B mean no sum stays constant, so there is no pool and both
  // compounds stay independent.
  setNetwork({"A", "B"}, {{"in", {{1, 1}}, 0}, {"r1", {{1, -1}, {2, 1}}, 0}, {"out", {{2, -1}}, 0}});
  setText(IniSlot(1), "A=1;\nB=2;\n");
  EXPECT_EQ(create(1), 0);
  EXPECT_EQ(text(PoolsSlot(1)), "");
  EXPECT_EQ(text(IniSlot(1)), "A=1;\nB=2;\n");
  EXPECT_EQ(IndependentCount, 2);
}

TEST_F(DesignerTest, CatalogueLawsInElementaryAndKineticForm) {
  setNetwork({"Sub", "Inh", "Prod"}, {{"r1", {{1, -1}, {2, -1}, {3, 1}}, 13}});
  setText(IniSlot(1), "Sub=1;\nInh=1;\nProd=1;\nVr1=1;\nKmr1=1;\nKir1=1;\n");
  // Reaction r1 has mechanism number 13, and this flag selects the form whose constants carry the
  // reaction suffix (Vr1, Kmr1, Kir1). Inh acts as its inhibitor.
  Store().PATH->MechanismRateLaw[1] = 1;
  ASSERT_EQ(create(0), 1);
  EXPECT_EQ(rateLaws(text(RhsSlot(1))), "V[1]=(Vr1*Sub/Kmr1)/(1+Sub/Kmr1+Inh/Kir1);\n");
  EXPECT_EQ(compileTexts(), 0);

  // Mechanism 3 gives the law built from Etr1 and k1r1 to k4r1. Every name it uses must be defined
  // in the initial values for compileTexts to succeed.
  setNetwork({"S", "P"}, {{"r1", {{1, -1}, {2, 1}}, 3}});
  setText(IniSlot(1), "S=1;\nP=1;\nEtr1=1;\nk1r1=1;\nk2r1=1;\nk3r1=1;\nk4r1=1;\n");
  Store().text(RhsSlot(1))[0] = '\0';
  ASSERT_EQ(create(0), 1);
  EXPECT_EQ(rateLaws(text(RhsSlot(1))),
            "V[1]=(Etr1*(k1r1*k3r1*S-k2r1*k4r1*P))/((k2r1+k3r1+k1r1*S+k4r1*P));\n");
  EXPECT_EQ(compileTexts(), 0);
}

TEST_F(DesignerTest, UserLawIsWrittenAsGiven) {
  oneReaction();
  // With the user-law flag set, the stored formula becomes the rate law word for word.
  Store().PATH->UseUserLaw[1] = 1;
  CopyToField(Store().PATH->UserLaws[1].Formula, "Vmax*A/(Kuser+A)");
  setText(IniSlot(1), "A=1;\nB=2;\nVmax=2;\nKuser=0.3;\n");
  ASSERT_EQ(create(0), 1);
  EXPECT_EQ(rateLaws(text(RhsSlot(1))), "V[1]=Vmax*A/(Kuser+A);\n");
  EXPECT_EQ(compileTexts(), 0);
}

TEST_F(DesignerTest, MichaelisConstantsNeverShareAName) {
  // An underscore is placed between the two numbers when either has two digits. Without it, (1,
  // 12) and (11, 2) would both become Km112.
  EXPECT_EQ(MichaelisConstantName(1, 2), "Km12");
  EXPECT_EQ(MichaelisConstantName(1, 12), "Km1_12");
  EXPECT_EQ(MichaelisConstantName(11, 2), "Km11_2");
}

TEST_F(DesignerTest, InitialValuesActionDefinesEveryConstant) {
  setNetwork({"A", "B", "C"}, {{"r1", {{1, -1}, {2, 1}}, 0}, {"r2", {{2, -1}, {3, 1}}, 2}});
  Store().PATH->CompoundConcentration[1] = 2.5;
  setText(IniSlot(1), "");
  // Initial values come from CompoundConcentration in exponent form (2.5 becomes 2.500000e+00).
  // r2, mechanism 2, gets the constants Vm2 and Km22, named after reaction 2 and compound 2.
  EXPECT_EQ(create(3), 1);
  const std::string ini = text(IniSlot(1));
  EXPECT_NE(ini.find("<?NB?><?Initial concentration?>\nA=2.500000e+00;\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Km22="), std::string::npos) << ini;
  EXPECT_NE(ini.find("Vm2="), std::string::npos) << ini;
  ASSERT_EQ(create(1), 0);
  ASSERT_EQ(create(0), 1);
  EXPECT_EQ(rateLaws(text(RhsSlot(1))), "V[1]=k1*A;\nV[2]=Vm2*B/(Km22+B);\n");
  EXPECT_EQ(compileTexts(), 0);
}

TEST_F(DesignerTest, FastReactionSplitsThePair) {
  // r1: B -> A fast with its reverse r2, r3: A -> C; B sits at the last independent position.
  setNetwork({"A", "B", "C"},
             {{"r1", {{2, -1}, {1, 1}}, 0}, {"r2", {{1, -1}, {2, 1}}, 0}, {"r3", {{1, -1}, {3, 1}}, 0}});
  // Marks r1 as fast. With r2 as its reverse, the pair's equilibrium constant is k1/k2, and the
  // pooled X[1] is split into X2 = X[1]/(1+Keq1to2) and X1 = X[1] - X2.
  Store().PATH->MechanismRateFast[1] = 1;
  setText(IniSlot(1), "A=1;\nB=1;\nC=1;\nk1=1;\nk2=2;\nk3=1;\n");
  ASSERT_EQ(create(1), 0);
  ASSERT_EQ(create(0), 1);
  const std::string rhs = text(RhsSlot(1));
  // The pools come first, then the designer's text, which begins with the split of the pair.
  EXPECT_EQ(afterPools(rhs).rfind("Keq1to2=k1/k2;//Fast->r1\nX2=X[1]/(1+Keq1to2);\nX1=X[1]-X2;\n", 0), 0u)
      << rhs;
  EXPECT_NE(rhs.find("F[1]=F[1]+F[2];\n"), std::string::npos) << rhs;
  EXPECT_EQ(IndependentCount, 1);
  EXPECT_EQ(compileTexts(), 0);
}

TEST_F(DesignerTest, ModelTypeAdditionsCompile) {
  // Each model type is designed twice, and every addition must appear exactly once, so a second
  // design never duplicates the first.
  for (int type : {1, 2, 4}) {
    SCOPED_TRACE(type);
    setNetwork({"EA", "A", "E", "P"}, {{"r1", {{3, -1}, {2, -1}, {1, 1}}, 0},
                                       {"r2", {{1, -1}, {3, 1}, {2, 1}}, 0},
                                       {"r3", {{1, -1}, {3, 1}, {4, 1}}, 0},
                                       {"r4", {{3, -1}, {4, -1}, {1, 1}}, 0}});
    clearTexts();
    setText(IniSlot(1), "EA=0;\nA=1;\nE=1;\nP=0;\nk1=1;\nk2=1;\nk3=1;\nk4=1;\nRTotal=1;\nNSB=1;\n");
    ModelVariant = type;
    // Designed twice: the second design replaces the additions of the first.
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(create(3), 1);
      ASSERT_EQ(create(1), 0);
      ASSERT_EQ(create(0), 1);
    }
    const std::string rhs = text(RhsSlot(1)), ini = text(IniSlot(1));
    auto count = [](const std::string& text, const std::string& part) {
      int found = 0;
      for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
      return found;
    };
    EXPECT_EQ(count(rhs, "Explicit rate low formula for Uni-Uni"), type == 1 ? 1 : 0) << rhs;
    EXPECT_EQ(count(rhs, "RLTotal = X[1]*RTotal;"), type == 2 ? 1 : 0) << rhs;
    EXPECT_EQ(count(ini, "RTotal=400;"), type == 2 ? 1 : 0) << ini;
    EXPECT_EQ(count(ini, "//k2=k1*Kd;"), type == 2 ? 1 : 0) << ini;
    if (type == 1) EXPECT_NE(rhs.find("\n//Explicit rate low formula for Uni-Uni\n"), std::string::npos);
    if (type == 2)
      EXPECT_EQ(afterPools(rhs).rfind("//k2=k1*Kd; if we would fix Kd from saturation experiments\nKd=", 0),
                0u)
          << rhs;
    if (type == 4) EXPECT_NE(text(IniSlot(1)).find("EA=X[1];\n"), std::string::npos);
    EXPECT_EQ(compileTexts(), 0) << text(IniSlot(1)) << rhs;
    // An action that does not write the right-hand sides leaves them as they are.
    ASSERT_EQ(create(3), 1);
    EXPECT_EQ(text(RhsSlot(1)), rhs);
  }
}

TEST_F(DesignerTest, FluxModelWritesPoolsAndBalances) {
  // A -> B, B -> C, C -> : three reactions, three balances.
  setNetwork({"A", "B", "C"},
             {{"v1", {{1, -1}, {2, 1}}, 0}, {"v2", {{2, -1}, {3, 1}}, 0}, {"v3", {{3, -1}, {1, 1}}, 0}});
  // The flux model is written into slot 5. Its pools are flux pools named VPool, and it has one
  // balance per reaction.
  EXPECT_EQ(create_flux_model(), 1);
  const std::string rhs = text(RhsSlot(5));
  EXPECT_NE(rhs.find("+VPool[1];//="), std::string::npos) << rhs;
  EXPECT_NE(rhs.find("//for v1\nF[1]="), std::string::npos) << rhs;
  // One pass suffices, and its flux lines would use the previous pass's count (0): only the pool.
  EXPECT_EQ(text(IniSlot(5)).rfind("VPool[1]=", 0), 0u) << text(IniSlot(5));
  EXPECT_EQ(text(IniSlot(5)).find("VPool[2]"), std::string::npos);
  EXPECT_EQ(compileTexts(5), 0) << text(IniSlot(5)) << rhs;
}

TEST_F(DesignerTest, MissingRateConstantsByModelType) {
  // r1 A -> B, r2 without participants, r3 B -> A; k3 is missing.
  setNetwork({"A", "B"}, {{"r1", {{1, -1}, {2, 1}}, 0}, {"r2", {}, 0}, {"r3", {{2, -1}, {1, 1}}, 0}});
  const double* k = Store().DesignerTables->DesignerRateConstants;
  for (const auto& [type, low, high] :
       std::vector<std::tuple<int, double, double>>{{2, 1e-5, 2e-5}, {6, 1, 1}, {4, 0, 0}, {3, 1, 2}}) {
    SCOPED_TRACE(type);
    ModelVariant = type;
    setText(IniSlot(1), "A=1;\nB=1;\nk1=0.5;\nk2=4;\n");  // a run defines k3 in the text
    ASSERT_EQ(create(3), 1);
    EXPECT_EQ(k[1], 0.5);
    // r2 has no participants, so k2 = 4 in the text is not stored. Its constant slot holds 0, and
    // its extra entry is set to 1.0.
    EXPECT_EQ(k[2], 0);  // an empty reaction
    EXPECT_EQ(Store().PATH->ElementaryConstants[2][kConstantsPerReaction], 1.0f);
    EXPECT_GE(k[3], low);
    EXPECT_LE(k[3], high);
  }
}

TEST_F(DesignerTest, WithoutAModelTypeTheObsoleteTextQuestionComesOncePerRun) {
  oneReaction();
  setText(RhsSlot(1), "old=1;\n");
  ModelVariant = -1;
  // With no model type and an old right-hand side present, the designer asks once per run whether
  // to delete it. Answering No keeps the initial values.
  ASSERT_EQ(create(0), 1);  // answered No (the default)
  int asked = 0;
  for (const auto& shown : dialogs.messages) asked += shown.request.text == "Delete Obsolete RHS?";
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dialogs.messages[0].request.caption, "Velmora METABOLITE Designer");
  EXPECT_NE(text(IniSlot(1)).find("A=1;"), std::string::npos);
  dialogs.messages.clear();
  dialogs.messageAnswers = {MsgYes};
  ASSERT_EQ(create(0), 1);
  EXPECT_EQ(text(IniSlot(1)), "");  // Yes empties the initial values and right-hand sides first
  EXPECT_EQ(text(RhsSlot(1)).find("old=1;"), std::string::npos);
}

TEST_F(DesignerTest, FluxPoolsOnlyForRealReactions) {
  // An empty reaction is a pool of its own (moved behind v2); the padded places are no pools.
  setNetwork({"A", "B", "C"}, {{"idle", {}, 0}, {"v2", {{1, -1}, {2, 1}}, 0}});
  EXPECT_EQ(create_flux_model(), 1);
  const std::string rhs = text(RhsSlot(5));
  EXPECT_NE(rhs.find("V2=VPool[1];//="), std::string::npos) << rhs;
  EXPECT_EQ(rhs.find("VPool[2]"), std::string::npos) << rhs;
  EXPECT_EQ(compileTexts(5), 0) << text(IniSlot(5)) << rhs;
}

TEST_F(DesignerTest, NetworkPastTheTablesIsRefused) {
  setNetwork({"A", "B"}, {{"r1", {{1, -1}, {2, 1}}, 0}});
  // Setting the reaction count past the table size makes the designer refuse with a message. The
  // count is set back to 2 afterwards so that later code sees the real network.
  Store().PATH->N2 = Store().networkDim + 1;
  EXPECT_EQ(MetaboliteDesigner(), 1);
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_NE(dialogs.messages.back().request.text.find("exceeds the tables"), std::string::npos);
  Store().PATH->N2 = 2;
}

}  // namespace
