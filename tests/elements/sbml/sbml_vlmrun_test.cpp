#include <filesystem>
#include <sstream>

#include "elements/element_lists.h"
#include "elements/sbml/sbml_document.h"
#include "elements/sbml/sbml_vlmrun.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/solver_registry.h"
#include "sbml_fixture.h"

namespace {

namespace fs = std::filesystem;

class SbmlVlmrunTest : public SbmlTest {
 protected:
  void SetUp() override {
    SbmlTest::SetUp();
    RegisterOdeSolvers();
  }
  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    SbmlTest::TearDown();
  }
  int run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunVlmrunWithSbml(args, lists(), folder, out, err);
  }
  std::ostringstream out, err;
};

const char* const kDecay = R"(
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfSpecies>
  <species id="A" compartment="cell" initialConcentration="1"/>
  <species id="B" compartment="cell" initialConcentration="0"/>
</listOfSpecies>
<listOfParameters><parameter id="k1" value="0.5"/></listOfParameters>
<listOfReactions><reaction id="r1" reversible="false">
  <listOfReactants><speciesReference species="A"/></listOfReactants>
  <listOfProducts><speciesReference species="B"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k1</ci><ci>A</ci></apply></math></kineticLaw>
</reaction></listOfReactions>
)";

TEST_F(SbmlVlmrunTest, ImportsRunsSavesAndExports) {
  const std::string sbml = writeSbml("decay.SBML", SbmlL2(kDecay));
  const std::string saved = folder + "/decay.vmr";
  ASSERT_EQ(run({sbml, "--task", "ode", "--time", "2", "--tol", "1e-12", "--save", saved}), kVlmrunOk)
      << err.str();
  // A(2) = exp(-1), whichever compound the pools designer placed first.
  const std::string log = out.str();
  EXPECT_TRUE(log.find("= 0.36787944") != std::string::npos) << log;
  EXPECT_TRUE(fs::exists(saved));

  const std::string exported = folder + "/decay-out.xml";
  ASSERT_EQ(run({saved, "--export-sbml", exported}), kVlmrunOk) << err.str();
  SbmlDocument back(readSBML(exported.c_str()));
  SBMLDocument_checkConsistency(back.get());
  EXPECT_EQ(SbmlErrorCount(back.get()), 0u) << FirstSbmlError(back.get());
  EXPECT_EQ(Model_getNumSpecies(SBMLDocument_getModel(back.get())), 2u);
}

TEST_F(SbmlVlmrunTest, BadArgumentsAndRefusedFiles) {
  EXPECT_EQ(run({"model.vmr", "--export-sbml"}), kVlmrunBadArguments);
  EXPECT_NE(err.str().find("--export-sbml needs a file name"), std::string::npos);
  const std::string bad = writeSbml("bad.xml", "not xml");
  EXPECT_EQ(run({bad, "--task", "ode"}), kVlmrunBadModel);
  EXPECT_NE(err.str().find("Error number"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(folder + "/bad.xml.vmr"));
}

// A rule, an event and a delay the model language cannot hold: the driver names each with its id.
TEST_F(SbmlVlmrunTest, PrintsWhatTheImportConvertedAndLeftOut) {
  const std::string sbml = writeSbml("rules.xml", SbmlL2(R"(
<listOfFunctionDefinitions><functionDefinition id="twice"><math xmlns="http://www.w3.org/1998/Math/MathML">
  <lambda><bvar><ci>x</ci></bvar><apply><times/><cn>2</cn><ci>x</ci></apply></lambda></math></functionDefinition>
</listOfFunctionDefinitions>
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfParameters><parameter id="p" value="1" constant="false"/><parameter id="q" value="0" constant="false"/>
</listOfParameters>
<listOfRules>
  <rateRule variable="p"><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><ci>twice</ci><ci>p</ci></apply></math></rateRule>
  <assignmentRule variable="q"><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><csymbol encoding="text"
    definitionURL="http://www.sbml.org/sbml/symbols/delay">delay</csymbol><ci>p</ci><cn>1</cn></apply></math></assignmentRule>
</listOfRules>
<listOfEvents><event id="jump"><trigger><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><gt/>
  <csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/time">t</csymbol><cn>1</cn></apply></math></trigger>
  <listOfEventAssignments><eventAssignment variable="p"><math xmlns="http://www.w3.org/1998/Math/MathML"><cn>0</cn></math>
  </eventAssignment></listOfEventAssignments></event></listOfEvents>
)"));
  ASSERT_EQ(run({sbml, "--task", "ode", "--time", "1", "--tol", "1e-12"}), kVlmrunOk)
      << err.str() << out.str();
  const std::string log = out.str();
  for (const char* line : {"function definitions expanded where they are called: twice", "event jump",
                           "delay in the rule for q is left out"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // No species: the rate rule's variable is the state; p(1) = e^2.
  EXPECT_NE(log.find("X[1] = 7.389056"), std::string::npos) << log;
}

}  // namespace
