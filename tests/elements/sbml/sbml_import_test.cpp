/*
 * Tests that importing SBML files fills the model store, its texts and its element lists. Each
 * test has the fixture write an SBML file, imports it with importFile, and then checks what the
 * import produced: the path tables, the stoichiometric matrix, the generated initial-value and
 * right-hand-side texts, the element lists read back, and the message log. Import success is
 * asserted first, because every later check reads the store that the import fills.
 */
#include <cmath>
#include <iostream>

#include "elements/element_lists.h"
#include "sbml_fixture.h"

namespace {

// Two compartments (the second of size 2), a species given as an amount, a boundary species, a
// local parameter that shadows a global one, a modifier, a function definition, an event and
// the three kinds of rules.
const char* const kSmallModel = R"(
<notes><body xmlns="http://www.w3.org/1999/xhtml"><p>Model notes</p></body></notes>
<listOfFunctionDefinitions>
  <functionDefinition id="twice"><math xmlns="http://www.w3.org/1998/Math/MathML">
    <lambda><bvar><ci>x</ci></bvar><apply><times/><cn>2</cn><ci>x</ci></apply></lambda></math>
  </functionDefinition>
</listOfFunctionDefinitions>
<listOfUnitDefinitions>
  <unitDefinition id="per_second"><listOfUnits><unit kind="second" exponent="-1"/></listOfUnits></unitDefinition>
</listOfUnitDefinitions>
<listOfCompartments>
  <compartment id="cell" size="1"/>
  <compartment id="vac" name="Vacuole" size="2" outside="cell"/>
</listOfCompartments>
<listOfSpecies>
  <species id="A" compartment="cell" initialConcentration="1.5"/>
  <species id="B" name="Bee" compartment="vac" initialAmount="4"/>
  <species id="C" compartment="cell" initialConcentration="0.25" boundaryCondition="true"/>
  <species id="E" compartment="cell" initialConcentration="0.1"/>
</listOfSpecies>
<listOfParameters>
  <parameter id="k1" value="0.5" constant="false"/>
  <parameter id="k" value="1"/>
  <parameter id="w" value="0" constant="false"/>
  <parameter id="z" value="3" constant="false"/>
</listOfParameters>
<listOfRules>
  <assignmentRule variable="w"><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><plus/><ci>A</ci><ci>E</ci></apply></math></assignmentRule>
  <rateRule variable="z"><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><minus/><ci>z</ci></apply></math></rateRule>
</listOfRules>
<listOfReactions>
  <reaction id="r1" reversible="false">
    <notes><body xmlns="http://www.w3.org/1999/xhtml"><p>first step</p></body></notes>
    <listOfReactants><speciesReference species="A"/><speciesReference species="C"/></listOfReactants>
    <listOfProducts><speciesReference species="B" stoichiometry="2"/></listOfProducts>
    <listOfModifiers><modifierSpeciesReference species="E"/></listOfModifiers>
    <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k1</ci><ci>A</ci><ci>E</ci></apply></math></kineticLaw>
  </reaction>
  <reaction id="r2" fast="true">
    <listOfReactants><speciesReference species="B"/></listOfReactants>
    <listOfProducts><speciesReference species="A"/></listOfProducts>
    <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k</ci><ci>B</ci><ci>vac</ci></apply></math>
      <listOfParameters><parameter id="k" value="2"/><parameter id="kb" value="0.125"/></listOfParameters>
    </kineticLaw>
  </reaction>
</listOfReactions>
<listOfEvents>
  <event id="ev"><trigger><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><gt/><ci>A</ci><cn>2</cn></apply></math></trigger>
    <listOfEventAssignments><eventAssignment variable="k1"><math xmlns="http://www.w3.org/1998/Math/MathML"><cn>0</cn></math></eventAssignment></listOfEventAssignments>
  </event>
</listOfEvents>
)";

// The small model covers most element kinds at once. The checks below follow the import's order:
// tables, matrix, texts, compilation, then the element lists.
TEST_F(SbmlTest, SmallModelGivesItsTablesListsAndTexts) {
  std::string error;
  // On failure, both the returned error and the whole message log are printed, since either may
  // hold the reason.
  ASSERT_TRUE(importFile(writeSbml("small.xml", SbmlL2(kSmallModel)), &error)) << error << MessageLogText();
  const PathBlock& path = *Store().PATH;
  // These are ASSERTs because the indexing below depends on exactly these counts.
  ASSERT_EQ(path.N2, 4);
  ASSERT_EQ(path.N1, 2);
  // Names are indexed from 1 in file order, so index 2 gives the second species, B, and the second
  // reaction, r2.
  EXPECT_STREQ(path.CompoundNames[2], "B");
  EXPECT_STREQ(path.ReactionNames[2], "r2");
  // Rows are reactions and columns are compounds, both from 1. r1 takes A and C at -1 and makes B
  // at 2. r2 takes B at -1 and makes A at 1.
  short** S = Store().NetworkMatrices->Stoichiometric;
  EXPECT_EQ(S[1][1], -1);
  EXPECT_EQ(S[1][2], 2);
  // C is a boundary species, yet it keeps its -1 entry. Only its equation, F[3]=0 below, holds it
  // fixed.
  EXPECT_EQ(S[1][3], -1);
  EXPECT_EQ(S[2][2], -1);
  EXPECT_EQ(S[2][1], 1);
  // The rate rule's parameter z is a state entry beside the four species.
  EXPECT_EQ(ModelOptions.OdeDimension, 5);

  // Local parameters are globals named after their reaction; rules give the initial values too,
  // and the model text starts with the file's own content (no template placeholder). Numbers are
  // the shortest texts that read back to the same values.
  EXPECT_EQ(text(IniSlot(1)),
            "<?NB?><?Initial concentration?>\nA = 1.5;\nB = 2;\nC = 0.25;\n"
            "E = 0.1;\n<?NE?><?Initial concentration?>\n"
            "<?NB?><?Kinetic parameters?>\nk1 = 0.5;\nk = 1;\nw = 0;\n"
            "z = 3;\nr2_kb = 0.125;\nr2_k = 2;\n<?NE?><?Kinetic parameters?>\n"
            "<?NB?><?Compartments volumes?>\nCMPSize1 = 1;\ncell = 1;\n"
            "CMPSize2 = 2;\nvac = 2;\n<?NE?><?Compartments volumes?>\n"
            "<?NB?><?Rules?>\nw=A+E;\nX[5]=z;\n<?NE?><?Rules?>\n");
  // The event is only written as a comment. Rule values come before the rates. r2's local k is
  // renamed r2_k, so V[2] uses 2, not the global 1. B's equation is divided by vac (size 2) and
  // prints its stoichiometry as 2.000. The modifier E gets no equation. The rate-rule state z
  // fills F[5]. The notes of r1 follow as a comment.
  EXPECT_EQ(text(RhsSlot(1)),
            "<?NB?><?Rate Laws?>\n"
            "/*\nEvent - ev\n   Trigger= gt(A, 2)\n   Delay= \n   TimeUnit= \n   Assignment k1 = 0\n*/\n"
            "z=X[5];\nw=A+E;\nRATE_z=-z;\nV[1]=k1*A*E;\nV[2]=r2_k*B*vac;\n<?NE?><?Rate Laws?>\n"
            "/*\n<notes>\n  <body xmlns=\"http://www.w3.org/1999/xhtml\">\n    <p>first step</p>\n  "
            "</body>\n</notes>\n*/\n"
            "<?NB?><?Differential Equations?>\n// for A \nF[1]=-V[1]+V[2];\n// for B "
            "\nF[2]=(V[1]*2.000-V[2])/vac;\n"
            "// for C \nF[3]=0;\nF[5]=RATE_z;\n<?NE?><?Differential Equations?>\n"
            "<?NB?><?Explicit Functions?>\n<?NE?><?Explicit Functions?>\n");
  // A and B live in compartments of different sizes: concentrations are not conserved, so the
  // pools stay out of the right-hand sides.
  EXPECT_NE(text(CommentsSlot(1)).find("<p>Model notes</p>"), std::string::npos);
  // The generated texts are expected to compile with a result of 0.
  EXPECT_EQ(compileTexts(), 0);

  // The "Model data" lists, read back from the saved model file.
  const ElementLists& L = lists();
  // Each list is aligned with the elements in file order, one entry per element.
  EXPECT_EQ(L.compartments[ElementLists::cName], (StringList{"cell", "vac"}));
  EXPECT_EQ(L.compartments[ElementLists::cAlias], (StringList{"", "Vacuole"}));
  // Ids are the compartments' zero-based places, written as text.
  EXPECT_EQ(L.compartments[ElementLists::cId], (StringList{"0", "1"}));
  // Sizes are written in five-digit scientific form: 1 becomes "1.00000E+0" and 2 becomes
  // "2.00000E+0".
  EXPECT_EQ(L.compartments[ElementLists::cSize], (StringList{"1.00000E+0", "2.00000E+0"}));
  EXPECT_EQ(L.compartments[ElementLists::cOutside], (StringList{"", "cell"}));
  // An attribute the file leaves out gives an empty entry, not a skipped one.
  EXPECT_EQ(L.species[ElementLists::sAlias], (StringList{"", "Bee", "", ""}));
  // Only B was given as an amount. It has an empty concentration, and the other three have empty
  // amounts.
  EXPECT_EQ(L.species[ElementLists::sInitialAmount], (StringList{"", "4.00000E+0", "", ""}));
  EXPECT_EQ(L.species[ElementLists::sInitialConcentration],
            (StringList{"1.50000E+0", "", "2.50000E-1", "1.00000E-1"}));
  // Boundary flags are written as the texts "true" and "false", with false where the file omits
  // the attribute.
  EXPECT_EQ(L.species[ElementLists::sBoundaryCondition], (StringList{"false", "false", "true", "false"}));
  // The two local parameters became globals after the file's four.
  EXPECT_EQ(L.parameters[ElementLists::pConstant],
            (StringList{"false", "true", "false", "false", "true", "true"}));
  // reactionExtras runs parallel to reactionIds. r1 is declared non-reversible, r2 fast, and only
  // r1 names a modifier.
  EXPECT_EQ(L.reactionIds, (StringList{"r1", "r2"}));
  ASSERT_EQ(L.reactionExtras.size(), 2u);
  EXPECT_FALSE(L.reactionExtras[0].reversible);
  EXPECT_TRUE(L.reactionExtras[1].fast);
  EXPECT_EQ(L.reactionExtras[0].modifiers, (StringList{"E"}));
  // Expanded where it is called, the function definition is gone.
  EXPECT_EQ(L.functionNames, (StringList{}));
  // Assignment rules are listed by variable and rate rules by formula text, so w and "-z" are the
  // two rules of the file.
  EXPECT_EQ(L.assignmentVariables, (StringList{"w"}));
  EXPECT_EQ(L.rateFormulas, (StringList{"-z"}));
  // Units are kept per definition with their kind and integer exponent, here second to the power
  // -1.
  ASSERT_EQ(L.unitDefinitions.size(), 1u);
  EXPECT_EQ(L.unitDefinitions[0].units.at(0).kind, "second");
  EXPECT_EQ(L.unitDefinitions[0].units.at(0).exponent, -1);
  // The event survives in the lists with its assignment to k1, even though the rate-law text only
  // holds it as a comment.
  ASSERT_EQ(L.events.size(), 1u);
  EXPECT_EQ(L.events[0].assignments.at(0).variable, "k1");
}

}  // namespace

namespace {

// A parameter named V_flow_<n>_ with an assignment rule supplies the flux of reaction n. The
// fractional stoichiometry is cut to a whole number.
TEST_F(SbmlTest, FlowRulesAndCutStoichiometry) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("flows.xml", SbmlL2(R"(
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfSpecies>
  <species id="A" compartment="cell" initialConcentration="1"/>
  <species id="B" compartment="cell" initialConcentration="0"/>
</listOfSpecies>
<listOfParameters>
  <parameter id="V_flow_1_" value="0" constant="false"/>
  <parameter id="V_flow_x_" value="0" constant="false"/>
  <parameter id="k" value="2"/>
</listOfParameters>
<listOfRules>
  <assignmentRule variable="V_flow_1_"><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k</ci><ci>A</ci></apply></math></assignmentRule>
  <assignmentRule variable="V_flow_x_"><math xmlns="http://www.w3.org/1998/Math/MathML"><ci>k</ci></math></assignmentRule>
</listOfRules>
<listOfReactions><reaction id="r1" reversible="false">
  <listOfReactants><speciesReference species="A" stoichiometry="1.5"/></listOfReactants>
  <listOfProducts><speciesReference species="B"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><ci>V_flow_1_</ci></math></kineticLaw>
</reaction></listOfReactions>
)")),
                         &error))
      << error;
  // All the flux checks search this one right-hand-side text.
  const std::string rhs = text(RhsSlot(1));
  // The flux comes from its rule; the kinetic law that names it writes nothing; the rule for a
  // flow name without a number is left out.
  EXPECT_NE(rhs.find("V[1]=k*A;\n"), std::string::npos) << rhs;
  // Had the kinetic law been written as well, the text would also hold V[1]=V_flow_1_.
  EXPECT_EQ(rhs.find("V[1]=V_flow_1_"), std::string::npos) << rhs;
  // V_flow_x_ has no reaction number, so no rate line with a bad index comes from it.
  EXPECT_EQ(rhs.find("V[-1]"), std::string::npos) << rhs;
  // The stoichiometry of 1.5 is cut to 1, which gives -1 for A in r1. B's default stoichiometry
  // gives 1.
  EXPECT_EQ(Store().NetworkMatrices->Stoichiometric[1][1], -1);
  EXPECT_EQ(Store().NetworkMatrices->Stoichiometric[1][2], 1);
  const std::string log = MessageLogText();
  EXPECT_NE(log.find("assignment rule for V_flow_x_ names no reaction and is skipped"), std::string::npos)
      << log;
  // The cut is reported with both the original and the new value.
  EXPECT_NE(log.find("stoichiometry 1.5 of A in reaction r1 is cut to 1"), std::string::npos) << log;
}

// Constraints are named in the log as left out, by id or, without one, by their place.
TEST_F(SbmlTest, ConstraintsAreNamedAsLeftOut) {
  // Both constraints share the same math, A > 0, so only their ids differ.
  const std::string math =
      "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><gt/><ci>A</ci><cn>0</cn>"
      "</apply></math>";
  std::string error;
  // The file is written out in full as a Level 3 Version 2 document, with every required species
  // attribute. The first constraint has the id "positive" and the second has none.
  ASSERT_TRUE(importFile(
      writeSbml("constraints.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sbml "
                "xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" version=\"2\"><model "
                "id=\"m\"><listOfCompartments><compartment id=\"cell\" size=\"1\" constant=\"true\"/>"
                "</listOfCompartments><listOfSpecies><species id=\"A\" compartment=\"cell\" "
                "initialConcentration=\"1\" hasOnlySubstanceUnits=\"false\" boundaryCondition=\"false\" "
                "constant=\"false\"/></listOfSpecies><listOfConstraints><constraint id=\"positive\">" +
                    math + "</constraint><constraint>" + math +
                    "</constraint></listOfConstraints></model></sbml>\n"),
      &error))
      << error;
  const std::string log = MessageLogText();
  // A constraint with an id is named by that id.
  EXPECT_NE(log.find("SBML import: constraint positive is left out (constraints are not imported)"),
            std::string::npos)
      << log;
  // The constraint without an id is named by its place, counted from 1, so the second one is named
  // 2.
  EXPECT_NE(log.find("SBML import: constraint 2 is left out (constraints are not imported)"),
            std::string::npos)
      << log;
}

}  // namespace
