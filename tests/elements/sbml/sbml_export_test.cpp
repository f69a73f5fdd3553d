/*
 * Tests the SBML export against libSBML's reader. The name helpers for bracketed flux variables
 * are checked from a table. Each fixture test first imports an SBML file written into the
 * fixture's folder, which fills lists() and the model store. It then exports those lists and reads
 * the output back through readBack, which requires Level 2 Version 4 and no consistency errors.
 * Most tests also compare ids and values exactly, and some import the exported file again to check
 * the texts, names and variables that come back.
 */
#include <filesystem>

#include "core/lang/model_symbols.h"
#include "elements/element_lists.h"
#include "elements/sbml/sbml_document.h"
#include "elements/sbml/sbml_export.h"
#include "sbml_fixture.h"

namespace {

namespace fs = std::filesystem;

// Per the table, a bracket with digits gives that number and any other content gives -1. Rewriting
// turns "[" into "_flow_" and "]" into "_": "a]b[1" becomes "a_b_flow_1", and its number is still
// -1.
TEST(SbmlExportNames, BracketsBecomeFlowNames) {
  const struct {
    const char* text;
    int number;
    const char* rewritten;
  } kCases[] = {
      {"V[12]", 12, "V_flow_12_"}, {"k[2]", 2, "k_flow_2_"}, {"S[a]", -1, "S_flow_a_"}, {"k", -1, "k"},
      {"a]b[1", -1, "a_b_flow_1"},
  };
  for (const auto& c : kCases) {
    // The case text is streamed into each expectation, so a failure names the row that broke.
    EXPECT_EQ(BracketNumber(c.text), c.number) << c.text;
    EXPECT_EQ(RewriteBrackets(c.text), c.rewritten) << c.text;
  }
  // An empty list answers false even though "a" is absent from it, so an empty list never counts
  // as missing a name.
  EXPECT_FALSE(IsNotInList({}, "a"));
  EXPECT_FALSE(IsNotInList({"a", "b"}, "b"));
  EXPECT_TRUE(IsNotInList({"a", "b"}, "c"));
}

// Reads an exported file back: the model, after the consistency check with no errors, at Level 2
// Version 4.
SbmlDocument readBack(const std::string& path) {
  // The document read from the path is held in SbmlDocument for the level, version and error
  // queries below.
  SbmlDocument back(readSBML(path.c_str()));
  EXPECT_EQ(SBMLDocument_getLevel(back.get()), 2u);
  EXPECT_EQ(SBMLDocument_getVersion(back.get()), 4u);
  // The consistency check adds its findings to the document's error log, so it must run before the
  // errors are counted; without it only parse errors would be seen.
  SBMLDocument_checkConsistency(back.get());
  EXPECT_EQ(SbmlErrorCount(back.get()), 0u) << FirstSbmlError(back.get());
  return back;
}

TEST_F(SbmlTest, ExportCarriesTheNetworkFluxesAndElements) {
  // The source covers each kind of element the export handles: a function definition, a unit with
  // scale -3, a reactant with stoichiometry 2, and an event with a delay.
  const std::string source = writeSbml("flux.xml", SbmlL2(R"(
<listOfFunctionDefinitions>
  <functionDefinition id="twice"><math xmlns="http://www.w3.org/1998/Math/MathML">
    <lambda><bvar><ci>x</ci></bvar><apply><times/><cn>2</cn><ci>x</ci></apply></lambda></math>
  </functionDefinition>
</listOfFunctionDefinitions>
<listOfUnitDefinitions>
  <unitDefinition id="per_second"><listOfUnits><unit kind="second" exponent="-1" scale="-3"/></listOfUnits></unitDefinition>
</listOfUnitDefinitions>
<listOfCompartments><compartment id="cell" size="0.5"/></listOfCompartments>
<listOfSpecies>
  <species id="A" compartment="cell" initialConcentration="2"/>
  <species id="B" compartment="cell" initialConcentration="0"/>
</listOfSpecies>
<listOfParameters><parameter id="k1" value="0.3"/></listOfParameters>
<listOfReactions>
  <reaction id="r1" name="first" reversible="false">
    <listOfReactants><speciesReference species="A" stoichiometry="2"/></listOfReactants>
    <listOfProducts><speciesReference species="B"/></listOfProducts>
    <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k1</ci><ci>A</ci></apply></math></kineticLaw>
  </reaction>
</listOfReactions>
<listOfEvents>
  <event id="ev"><trigger><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><gt/><ci>A</ci><cn>5</cn></apply></math></trigger>
    <delay><math xmlns="http://www.w3.org/1998/Math/MathML"><cn>1</cn></math></delay>
    <listOfEventAssignments><eventAssignment variable="B"><math xmlns="http://www.w3.org/1998/Math/MathML"><cn>0</cn></math></eventAssignment></listOfEventAssignments>
  </event>
</listOfEvents>
)"));
  std::string error;
  ASSERT_TRUE(importFile(source, &error)) << error;
  const std::string out = folder + "/out.xml";
  // The export writes the lists the import just filled, not the source file.
  ASSERT_TRUE(ExportSbmlCommand(out, lists(), &error)) << error;
  SbmlDocument back = readBack(out);
  Model_t* m = SBMLDocument_getModel(back.get());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(Model_getNumReactions(m), 1u);
  Reaction_t* r = Model_getReaction(m, 0);
  // The reaction keeps its own id beside its name.
  EXPECT_STREQ(Reaction_getId(r), "r1");
  EXPECT_STREQ(Reaction_getName(r), "first");
  EXPECT_FALSE(Reaction_getReversible(r));
  ASSERT_EQ(Reaction_getNumReactants(r), 1u);
  EXPECT_STREQ(SpeciesReference_getSpecies(Reaction_getReactant(r, 0)), "A");
  EXPECT_EQ(SpeciesReference_getStoichiometry(Reaction_getReactant(r, 0)), 2.0);
  // The kinetic law only names the flux variable, RewriteBrackets("V[1]"). The rate expression
  // itself goes into an assignment rule for that variable, checked next.
  EXPECT_STREQ(KineticLaw_getFormula(Reaction_getKineticLaw(r)), "V_flow_1_");
  Rule_t* flux = Model_getRuleByVar(m, "V_flow_1_");
  ASSERT_NE(flux, nullptr);
  EXPECT_STREQ(Rule_getFormula(flux), "k1 * A");
  EXPECT_DOUBLE_EQ(Compartment_getSize(Model_getCompartmentById(m, "cell")), 0.5);
  EXPECT_DOUBLE_EQ(Species_getInitialConcentration(Model_getSpeciesById(m, "A")), 2.0);
  EXPECT_DOUBLE_EQ(Parameter_getValue(Model_getParameterById(m, "k1")), 0.3);
  // The import expanded the function where it is called: there is none left to write.
  EXPECT_EQ(Model_getNumFunctionDefinitions(m), 0u);
  ASSERT_EQ(Model_getNumUnitDefinitions(m), 1u);
  // The unit's scale of -3 must come through the import and export unchanged.
  EXPECT_EQ(Unit_getScale(UnitDefinition_getUnit(Model_getUnitDefinition(m, 0), 0)), -3);
  ASSERT_EQ(Model_getNumEvents(m), 1u);
  EXPECT_NE(Event_getDelay(Model_getEvent(m, 0)), nullptr);

  // Imported again, the flux comes back from its rule, not from the kinetic law.
  ASSERT_TRUE(importFile(out, &error)) << error;
  // After the second import, V[1] must be defined by the rule's formula. A line V[1]=V_flow_1_
  // would define the flux only through its own rule variable.
  const std::string rhs = text(RhsSlot(1));
  EXPECT_NE(rhs.find("V[1]=k1*A;\n"), std::string::npos) << rhs;
  EXPECT_EQ(rhs.find("V[1]=V_flow_1_"), std::string::npos) << rhs;
  // A is a reactant with stoichiometry 2, so its change is -2 times the flux. Dividing by the
  // compartment size cell turns that amount rate into a concentration rate.
  EXPECT_NE(rhs.find("F[1]=(-V[1]*2)/cell;\n"), std::string::npos) << rhs;
  EXPECT_EQ(compileTexts(), 0);
}

// Names and numbers that must survive File/Export SBML and File/Import SBML unchanged: a reaction
// with an id and no name, one named in words, a species and a compartment with names, the model's
// id; a parameter of 1/3, a compartment of 2.123456789 and a concentration of 0.1 + 0.2, each to
// the last bit.
const char* const kNamesAndNumbers = R"xml(
<listOfCompartments><compartment id="cell" name="Cytosol" size="2.123456789"/></listOfCompartments>
<listOfSpecies>
  <species id="G6P" name="glucose 6-phosphate" compartment="cell" initialConcentration="0.30000000000000004"/>
  <species id="F6P" compartment="cell" initialConcentration="0"/>
  <species id="FBP" compartment="cell" initialConcentration="0"/>
</listOfSpecies>
<listOfParameters><parameter id="k" value="0.33333333333333331"/></listOfParameters>
<listOfReactions>
  <reaction id="isomerase">
    <listOfReactants><speciesReference species="G6P"/></listOfReactants>
    <listOfProducts><speciesReference species="F6P"/></listOfProducts>
    <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k</ci><ci>G6P</ci></apply></math></kineticLaw>
  </reaction>
  <reaction id="pfk" name="phosphofructokinase (PFK-1)" reversible="false">
    <listOfReactants><speciesReference species="F6P"/></listOfReactants>
    <listOfProducts><speciesReference species="FBP"/></listOfProducts>
    <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k</ci><ci>F6P</ci></apply></math></kineticLaw>
  </reaction>
</listOfReactions>
)xml";

TEST_F(SbmlTest, NamesAndNumbersSurviveExportAndImportWhole) {
  // These are the exact doubles the file's strings parse to. The checks below use EXPECT_EQ, not
  // DOUBLE_EQ, so every bit must survive.
  const double third = 1.0 / 3, size = 2.123456789, start = 0.1 + 0.2;
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("names.xml", SbmlL2(kNamesAndNumbers, "glycolysis")), &error)) << error;
  const std::string initial = text(IniSlot(1));
  // The initial text holds the shortest decimal that parses back to the same double:
  // 0.33333333333333331 in the file is written as 0.3333333333333333.
  EXPECT_NE(initial.find("k = 0.3333333333333333;"), std::string::npos) << initial;
  EXPECT_NE(initial.find("cell = 2.123456789;"), std::string::npos) << initial;
  EXPECT_NE(initial.find("G6P = 0.30000000000000004;"), std::string::npos) << initial;

  const std::string out = folder + "/names-out.xml";
  ASSERT_TRUE(ExportSbmlCommand(out, lists(), &error)) << error;
  {
    SbmlDocument back = readBack(out);
    Model_t* m = SBMLDocument_getModel(back.get());
    ASSERT_NE(m, nullptr);
    // The model id comes from the second argument of SbmlL2.
    EXPECT_STREQ(Model_getId(m), "glycolysis");
    EXPECT_EQ(Parameter_getValue(Model_getParameterById(m, "k")), third);
    EXPECT_EQ(Compartment_getSize(Model_getCompartmentById(m, "cell")), size);
    EXPECT_EQ(Species_getInitialConcentration(Model_getSpeciesById(m, "G6P")), start);
    ASSERT_NE(Model_getReactionById(m, "isomerase"), nullptr);
    ASSERT_NE(Model_getReactionById(m, "pfk"), nullptr);
    EXPECT_STREQ(Reaction_getName(Model_getReactionById(m, "pfk")), "phosphofructokinase (PFK-1)");
  }

  // Both the program and the store are freed so that the re-import builds everything from the
  // exported file alone, with nothing kept from the first import.
  FreeModelProgram();
  FreeModelStore();
  ASSERT_TRUE(importFile(out, &error)) << error;
  const PathBlock& path = *Store().PATH;
  // There are two reactions, and ReactionNames is read from index 1.
  ASSERT_EQ(path.N1, 2);
  EXPECT_STREQ(path.ReactionNames[1], "isomerase");
  EXPECT_STREQ(path.ReactionNames[2], "pfk");
  // reactionNames runs parallel to the reactions. isomerase has an id but no name, so its entry is
  // empty, while pfk keeps its words with the spaces and parentheses.
  EXPECT_EQ(lists().reactionNames, (StringList{"", "phosphofructokinase (PFK-1)"}));
  EXPECT_EQ(lists().compartments[ElementLists::cAlias], (StringList{"Cytosol"}));
  const auto& species = lists().species;
  // Species names and aliases are parallel lists, so G6P's alias is looked up at G6P's own index.
  for (std::size_t i = 0; i < species[ElementLists::sName].size(); ++i)
    if (species[ElementLists::sName][i] == "G6P")
      EXPECT_EQ(species[ElementLists::sAlias][i], "glucose 6-phosphate");
  // The cast yields null if the model data is of another type, and the next assertion catches
  // that.
  auto* elements = dynamic_cast<ElementsModelData*>(&ModelData());
  ASSERT_TRUE(elements && elements->Model());
  EXPECT_EQ(elements->Model()->ModelName(), "glycolysis");
  // The model's values, as the model texts give them.
  EXPECT_EQ(compileTexts(), 0);
  EXPECT_EQ(GetVariable("k"), third);
  EXPECT_EQ(GetVariable("cell"), size);
  EXPECT_EQ(GetVariable("G6P"), start);
  // The compartment size is also kept as text in the lists, and that text must parse to the same
  // double.
  EXPECT_EQ(std::strtod(lists().compartments[ElementLists::cSize].at(0).c_str(), nullptr), size);
}

// The initial concentration of -1 makes the model fail the check. The export must return false,
// point to the message log, and write no file at all.
TEST_F(SbmlTest, ExportStopsOnAModelThatFailsItsCheck) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("bad.xml", SbmlL2(R"(
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfSpecies><species id="A" compartment="cell" initialConcentration="-1"/></listOfSpecies>
<listOfReactions><reaction id="r1"><listOfReactants><speciesReference species="A"/></listOfReactants>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><ci>A</ci></math></kineticLaw>
</reaction></listOfReactions>)")),
                         &error));
  const std::string out = folder + "/bad-out.xml";
  EXPECT_FALSE(ExportSbmlCommand(out, lists(), &error));
  EXPECT_EQ(error, "Please look at messages");
  EXPECT_NE(std::string(MessageLogText()).find("Warning: variable A <0"), std::string::npos)
      << MessageLogText();
  EXPECT_FALSE(fs::exists(out));
}

// The SBML example models Debian ships (libsbml5-examples): each that the import accepts
// exports to a document that reads back without errors.
TEST_F(SbmlTest, ShippedExamplesExportWithoutErrors) {
  const std::string root = "/usr/share/doc/libsbml5-examples/examples/sample-models/from-spec";
  // The test is skipped rather than failed when the sample models are not present.
  if (!fs::is_directory(root)) GTEST_SKIP() << "libsbml5-examples is not installed";
  int exported = 0;
  for (const char* level : {"level-2", "level-3"})
    for (const auto& entry : fs::directory_iterator(root + "/" + level)) {
      if (entry.path().extension() != ".xml") continue;
      const std::string name = std::string(level) + "-" + entry.path().filename().string();
      SCOPED_TRACE(name);
      const std::string copy = folder + "/" + name;
      fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
      std::string error;
      // Models the import rejects are only reported. Only an export failure, or errors on
      // read-back, fails the test.
      if (!importFile(copy, &error)) {
        std::cout << name << ": not imported: " << error << "\n";
        continue;
      }
      const std::string out = folder + "/" + name + ".out.xml";
      std::string exportError;
      if (!ExportSbmlModel(out, lists(), &exportError)) {
        ADD_FAILURE() << exportError;
        continue;
      }
      readBack(out);
      ++exported;
      std::cout << name << ": exported\n";
    }
  // More than 10 files must have gone all the way through, so a run that skips nearly every model
  // still fails.
  EXPECT_GT(exported, 10);
}

// The model's id and an event's are those of names the import generated (CMPSize1 holds the
// compartment's size, SbmlArg1 the argument of tanh), and J0's kinetic law has no maths: the
// export renames the ids that would repeat a parameter's and gives J0 no law, so the file reads
// back without errors and runs as the model did (J0 at rate 0).
TEST_F(SbmlTest, ExportIdsNeverRepeatOrNameWhatIsNotThere) {
  // Both the model's id and the event's id clash with names the import generates for its own
  // values.
  const std::string maths = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">";
  const std::string source = writeSbml(
      "names.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<sbml xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" version=\"2\"><model "
      "id=\"CMPSize1\"><listOfCompartments><compartment id=\"C\" size=\"1\" constant=\"true\"/>"
      "</listOfCompartments><listOfSpecies><species id=\"S1\" compartment=\"C\" initialConcentration=\"3\" "
      "hasOnlySubstanceUnits=\"false\" boundaryCondition=\"false\" constant=\"false\"/><species id=\"S2\" "
      "compartment=\"C\" initialConcentration=\"0\" hasOnlySubstanceUnits=\"false\" "
      "boundaryCondition=\"false\" constant=\"false\"/></listOfSpecies><listOfParameters><parameter "
      "id=\"k\" value=\"1\" constant=\"false\"/></listOfParameters><listOfReactions><reaction id=\"J0\" "
      "reversible=\"false\"><listOfReactants><speciesReference species=\"S1\" stoichiometry=\"1\" "
      "constant=\"true\"/></listOfReactants><kineticLaw/></reaction><reaction id=\"J1\" "
      "reversible=\"false\"><listOfProducts><speciesReference species=\"S2\" stoichiometry=\"1\" "
      "constant=\"true\"/></listOfProducts><listOfModifiers><modifierSpeciesReference "
      "species=\"S1\"/></listOfModifiers><kineticLaw>" +
          maths +
          "<apply><tanh/><apply><plus/><ci>k</ci><ci>S1</ci></apply></apply></math></kineticLaw></reaction>"
          "</listOfReactions><listOfEvents><event id=\"SbmlArg1\" useValuesFromTriggerTime=\"true\"><trigger "
          "initialValue=\"true\" persistent=\"true\">" +
          maths +
          "<apply><gt/><ci>S2</ci><cn>5</cn></apply></math></"
          "trigger><listOfEventAssignments><eventAssignment "
          "variable=\"k\">" +
          maths +
          "<cn>2</cn></math></eventAssignment></listOfEventAssignments></event></listOfEvents>"
          "</model></sbml>\n");
  std::string error;
  ASSERT_TRUE(importFile(source, &error)) << error;
  // This confirms the import generated SbmlArg1 as a variable, so the event's id really does
  // clash.
  ASSERT_NE(text(RhsSlot(1)).find("SbmlArg1="), std::string::npos) << text(RhsSlot(1));
  const std::string out = folder + "/names-out.xml";
  ASSERT_TRUE(ExportSbmlCommand(out, lists(), &error)) << error;
  SbmlDocument back = readBack(out);
  Model_t* model = SBMLDocument_getModel(back.get());
  ASSERT_NE(model, nullptr);
  // A clashing id is written with a trailing "_", so it no longer repeats the parameter's name.
  EXPECT_STREQ(Model_getId(model), "CMPSize1_");
  ASSERT_EQ(Model_getNumEvents(model), 1u);
  EXPECT_STREQ(Event_getId(Model_getEvent(model, 0)), "SbmlArg1_");
  // The source's kineticLaw element is empty, so the export writes J0 without any law.
  EXPECT_EQ(Reaction_getKineticLaw(Model_getReactionById(model, "J0")), nullptr);
  // Importing the exported file again must succeed.
  EXPECT_TRUE(importFile(out, &error)) << error;
}

}  // namespace
