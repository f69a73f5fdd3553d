// The time-course cases of the SBML test suite kept in the shared folders (the cases that passed
// first, and the later ones): each Level 2 Version 4 file is imported as File/Import SBML does,
// integrated to every output time, and compared with the expected values by the suite's rule
// |computed - expected| <= absolute + relative * |expected|.

#include <sbml/SBMLTypes.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "core/store/message_log.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"
#include "engine/tasks/task_code.h"
#include "engine/tasks/task_runners.h"
#include "elements/sbml/sbml_document.h"
#include "elements/sbml/sbml_export.h"
#include "sbml_fixture.h"

namespace {

namespace fs = std::filesystem;

// A folder of cases: the environment variable's value when it is set, else the shared folder.
std::string sharedCasesFolder(const char* variable, const char* shared) {
  const char* env = std::getenv(variable);
  return env ? env : testenv::SourceDir() + "/../shared/" + shared;
}

struct CaseSettings {
  double duration = 0;
  int steps = 0;
  std::vector<std::string> variables, amounts;
  double absolute = 0, relative = 0;
};

std::vector<std::string> splitNames(const std::string& text) {
  std::vector<std::string> names;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const auto a = item.find_first_not_of(" \t\r");
    const auto b = item.find_last_not_of(" \t\r");
    if (a != std::string::npos) names.push_back(item.substr(a, b - a + 1));
  }
  return names;
}

CaseSettings readSettings(const std::string& path) {
  CaseSettings s;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon), value = line.substr(colon + 1);
    if (key == "duration") s.duration = std::stod(value);
    if (key == "steps") s.steps = std::stoi(value);
    if (key == "variables") s.variables = splitNames(value);
    if (key == "amount") s.amounts = splitNames(value);
    if (key == "absolute") s.absolute = std::stod(value);
    if (key == "relative") s.relative = std::stod(value);
  }
  return s;
}

// Rows of the expected results: time, then the values in the header's order.
std::vector<std::map<std::string, double>> readResults(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = splitNames(line);
  std::vector<std::map<std::string, double>> rows;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = splitNames(line);
    if (cells.size() != header.size()) continue;
    std::map<std::string, double> row;
    for (std::size_t i = 0; i < cells.size(); ++i) row[i == 0 ? "time" : header[i]] = std::stod(cells[i]);
    rows.push_back(row);
  }
  return rows;
}

// The compartment of each species, from the file itself: an amount is the concentration times the
// compartment's size at that time.
std::map<std::string, std::string> speciesCompartments(const std::string& path) {
  std::map<std::string, std::string> compartments;
  SBMLDocument_t* d = readSBML(path.c_str());
  Model_t* m = SBMLDocument_getModel(d);
  for (unsigned i = 0; m && i < Model_getNumSpecies(m); ++i) {
    Species_t* s = Model_getSpecies(m, i);
    compartments[Species_getId(s)] = Species_getCompartment(s);
  }
  SBMLDocument_free(d);
  return compartments;
}

// The model file of a case: Level 2 Version 4 where the suite has it, else the first Level 3 one.
// Empty when there is none.
std::string caseModel(const std::string& dir, const std::string& id) {
  for (const char* level : {"l2v4", "l3v1", "l3v2"}) {
    const std::string file = dir + "/" + id + "-sbml-" + level + ".xml";
    if (fs::exists(file)) return file;
  }
  return {};
}

// Why a case's model does not go through the export and back, or empty.
std::string roundTripLeftOut(const std::string& id, const std::string& path) {
  // Its kinetic laws are irrational constants, which the export writes with the seven significant
  // digits of the right-hand sides' analyser.
  if (id == "01564") return "the export keeps seven digits of its constant rates";
  SbmlDocument d(readSBML(path.c_str()));
  Model_t* m = SBMLDocument_getModel(d.get());
  bool factors = m && Model_isSetConversionFactor(m);
  for (unsigned i = 0; m && i < Model_getNumSpecies(m); ++i)
    factors = factors || Species_isSetConversionFactor(Model_getSpecies(m, i));
  if (factors) return "the export writes Level 2 Version 4, which has no conversion factors";
  // Stoichiometries that rules change are exported at their starting values.
  for (unsigned r = 0; m && r < Model_getNumReactions(m); ++r) {
    Reaction_t* reaction = Model_getReaction(m, r);
    const unsigned reactants = Reaction_getNumReactants(reaction);
    for (unsigned k = 0; k < reactants + Reaction_getNumProducts(reaction); ++k) {
      const SpeciesReference_t* ref =
          k < reactants ? Reaction_getReactant(reaction, k) : Reaction_getProduct(reaction, k - reactants);
      const char* id = SpeciesReference_getId(ref);
      if (id && *id && (Model_getRuleByVar(m, id) || Model_getInitialAssignmentBySym(m, id)))
        return "the export writes the stoichiometries that rules change at their starting values";
    }
  }
  return "";
}

class SbmlCasesTest : public SbmlTest {
 protected:
  void SetUp() override {
    SbmlTest::SetUp();
    RegisterOdeSolvers();
    RunFlags.FileOutput = 0;
  }
  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    SbmlTest::TearDown();
  }

  // Integrates from the start to time t; the compounds' values by name.
  std::map<std::string, double> valuesAt(double t, std::string& problem) {
    std::map<std::string, double> values;
    host.onPoint = [&](int) {
      const PathBlock& path = *Store().PATH;
      for (int i = 1; i <= path.N2; ++i)
        values[path.CompoundNames[i]] = GetVariable(path.CompoundVariableNames[i]);
    };
    OdeSettings.TimeLimit = t;
    OdeSettings.InitialStep = std::min(1e-4, t / 10);
    OdeSettings.Tolerance = 1e-12;
    FreeModelProgram();
    ResetParserErrors();
    EnterTaskCode(TaskCode::Ode);
    if (!check_model())
      problem = std::string("model check: ") + MessageLogText();
    else if (run_ode_task(control).status != TaskStatus::Done)
      problem = std::string("run: ") + MessageLogText();
    host.onPoint = nullptr;
    return values;
  }

  // The folder of the cases being run.
  std::string cases;
  std::string casesFolder() const { return cases; }

  // Empty when the case passes, else what went wrong.
  std::string runCase(const std::string& id) {
    const std::string dir = casesFolder() + "/" + id;
    const std::string file = caseModel(dir, id);
    const CaseSettings settings = readSettings(dir + "/" + id + "-settings.txt");
    const auto expected = readResults(dir + "/" + id + "-results.csv");
    const auto compartments = speciesCompartments(file);
    const std::string copy = folder + "/" + id + ".xml";
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    std::string error;
    if (!importFile(copy, &error)) return "import: " + error;
    std::vector<std::map<std::string, double>> course;
    for (const auto& row : expected) {
      const double t = row.at("time");
      if (t == 0) continue;
      std::string problem;
      const auto values = valuesAt(t, problem);
      if (!problem.empty()) return problem;
      course.push_back(values);
      for (const std::string& v : settings.variables) {
        // Compartments and parameters are names of the initial values.
        double computed = values.count(v) ? values.at(v) : GetVariable(v);
        const bool amount =
            std::find(settings.amounts.begin(), settings.amounts.end(), v) != settings.amounts.end();
        if (amount && compartments.count(v)) computed *= GetVariable(compartments.at(v));
        const double want = row.at(v);
        if (!(std::fabs(computed - want) <= settings.absolute + settings.relative * std::fabs(want))) {
          std::ostringstream out;
          out << v << " at t=" << t << ": " << computed << " instead of " << want;
          return out.str();
        }
      }
    }
    if (roundTripLeftOut(id, file).empty()) {
      const std::string trip = roundTrip(id, expected, course);
      if (!trip.empty()) return trip;
    }
    if (file.find("-sbml-l2v4.xml") == std::string::npos) return {};
    return levelThree(id, course);
  }

  // The Level 3 Version 1 file of the case, where there is one, gives the same end point.
  std::string levelThree(const std::string& id, const std::vector<std::map<std::string, double>>& course) {
    const std::string file = casesFolder() + "/" + id + "/" + id + "-sbml-l3v1.xml";
    if (!fs::exists(file) || course.empty()) return {};
    const CaseSettings settings = readSettings(casesFolder() + "/" + id + "/" + id + "-settings.txt");
    const std::string copy = folder + "/" + id + "-l3.xml";
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    FreeModelProgram();
    FreeModelStore();
    std::string error;
    if (!importFile(copy, &error)) return "Level 3 import: " + error;
    std::string problem;
    const auto values = valuesAt(settings.duration, problem);
    if (!problem.empty()) return "Level 3: " + problem;
    for (const auto& [name, value] : course.back())
      if (!values.count(name) || !(std::fabs(values.at(name) - value) <= 1e-8 * std::fabs(value) + 1e-15))
        return "Level 3: " + name + " differs at the end";
    return {};
  }

  // Exports the imported model, reads the file back and imports it again: the same time course.
  std::string roundTrip(const std::string& id, const std::vector<std::map<std::string, double>>& expected,
                        const std::vector<std::map<std::string, double>>& course) {
    const std::string exported = folder + "/" + id + "-exported.xml";
    std::string error;
    if (!ExportSbmlCommand(exported, lists(), &error)) return "export: " + error;
    SbmlDocument back(readSBML(exported.c_str()));
    SBMLDocument_checkConsistency(back.get());
    if (SBMLDocument_getLevel(back.get()) != 2 || SBMLDocument_getVersion(back.get()) != 4)
      return "export: not Level 2 Version 4";
    if (SbmlErrorCount(back.get()) != 0) return "export: " + FirstSbmlError(back.get());
    FreeModelProgram();
    FreeModelStore();
    if (!importFile(exported, &error)) return "import of the export: " + error;
    std::size_t k = 0;
    for (const auto& row : expected) {
      const double t = row.at("time");
      if (t == 0) continue;
      std::string problem;
      const auto values = valuesAt(t, problem);
      if (!problem.empty()) return "export: " + problem;
      for (const auto& [name, value] : course[k])
        if (!values.count(name) || !(std::fabs(values.at(name) - value) <= 1e-8 * std::fabs(value) + 1e-15)) {
          std::ostringstream out;
          out.precision(17);
          out << "export: " << name << " at t=" << t << ": " << (values.count(name) ? values.at(name) : NAN)
              << " instead of " << value;
          return out.str();
        }
      ++k;
    }
    return {};
  }

  // Runs every case of the folder; a table of the results goes to the output.
  void runEveryCase(const std::string& folderOfCases);
};

void SbmlCasesTest::runEveryCase(const std::string& folderOfCases) {
  cases = folderOfCases;
  if (!fs::is_directory(casesFolder())) GTEST_SKIP() << "no cases folder " << casesFolder();
  std::vector<std::string> ids;
  for (const auto& entry : fs::directory_iterator(casesFolder()))
    if (entry.is_directory()) ids.push_back(entry.path().filename().string());
  std::sort(ids.begin(), ids.end());
  std::ostringstream table;
  table << "| case | result |\n|---|---|\n";
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    if (caseModel(casesFolder() + "/" + id, id).empty()) {
      table << "| " << id << " | out of scope: the suite has no Level 2 Version 4 or Level 3 file |\n";
      continue;
    }
    std::string problem;
    try {
      problem = runCase(id);
    } catch (const std::exception& e) {
      problem = std::string("exception: ") + e.what();
    }
    const std::string noTrip = roundTripLeftOut(id, caseModel(casesFolder() + "/" + id, id));
    table << "| " << id << " | " << (problem.empty() ? "pass" : "FAIL: " + problem)
          << (noTrip.empty() ? "" : " (no round trip: " + noTrip + ")") << " |\n";
    EXPECT_EQ(problem, "");
    FreeModelProgram();
    FreeModelStore();
  }
  std::cout << table.str();
}

TEST_F(SbmlCasesTest, EveryCaseInScopePasses) {
  runEveryCase(sharedCasesFolder("VELMORA_SBML_CASES", "sbml-cases"));
}

// Reaction ids in maths, constant species in a compartment that grows.
TEST_F(SbmlCasesTest, EveryLaterCaseInScopePasses) {
  runEveryCase(sharedCasesFolder("VELMORA_SBML_CASES_NEXT", "sbml-cases-next"));
}

// Uncommon maths (the inverse reciprocal functions, quotient), conversion factors and
// stoichiometries that rate rules change, in the cases kept with the tests.
TEST_F(SbmlCasesTest, EveryUncommonMathsAndConversionFactorCasePasses) {
  runEveryCase(testenv::SourceDir() + "/tests/elements/sbml/suite-cases");
}

// Every shipped example, opened as the command line and vlmrun open it (the "Model data" lists
// empty), exports as valid Level 2 Version 4 and imports back to the same end point, its reactions
// under their own names.
TEST_F(SbmlCasesTest, EveryExampleExportsAndImportsBackToTheSameCourse) {
  std::vector<std::string> examples;
  for (const auto& entry : fs::directory_iterator(testenv::ProgramHome() + "/Examples"))
    if (entry.path().extension() == ".vmr") examples.push_back(entry.path().string());
  std::sort(examples.begin(), examples.end());
  ASSERT_FALSE(examples.empty());
  for (const std::string& example : examples) {
    SCOPED_TRACE(example);
    const std::string name = fs::path(example).stem().string();
    const std::string copy = folder + "/" + name + ".vmr";
    fs::copy_file(example, copy, fs::copy_options::overwrite_existing);
    ModelFilePath = copy;
    lists().ClearSpecies();
    lists().ClearReactions();
    ASSERT_EQ(open_model(), 0);
    const double end = std::min(OdeSettings.TimeLimit, 1.0);
    std::string problem;
    const auto before = valuesAt(end, problem);
    ASSERT_EQ(problem, "");
    std::vector<std::string> reactions;
    for (int i = 1; i <= Store().PATH->N1; ++i) reactions.push_back(Store().PATH->ReactionNames[i]);
    const std::string exported = folder + "/" + name + ".xml";
    std::string error;
    ASSERT_TRUE(ExportSbmlCommand(exported, lists(), &error)) << error;
    SbmlDocument back(readSBML(exported.c_str()));
    SBMLDocument_checkConsistency(back.get());
    EXPECT_EQ(SbmlErrorCount(back.get()), 0u) << FirstSbmlError(back.get());
    EXPECT_EQ(SBMLDocument_getLevel(back.get()) * 10 + SBMLDocument_getVersion(back.get()), 24u);
    EXPECT_EQ(Model_getNumSpecies(SBMLDocument_getModel(back.get())), before.size());
    FreeModelProgram();
    FreeModelStore();
    ASSERT_TRUE(importFile(exported, &error)) << error;
    for (std::size_t i = 0; i < reactions.size(); ++i)
      if (SyntaxChecker_isValidSBMLSId(reactions[i].c_str()))
        EXPECT_EQ(Store().PATH->ReactionNames[i + 1], reactions[i]);
    const auto after = valuesAt(end, problem);
    ASSERT_EQ(problem, "");
    for (const auto& [species, value] : before)
      EXPECT_NEAR(after.count(species) ? after.at(species) : NAN, value, 1e-7 * std::fabs(value) + 1e-12)
          << species;
    FreeModelProgram();
    FreeModelStore();
  }
}

// A reaction exp -> if at rate if_*exp in a compartment of size 2: the species' ids are a
// built-in function name and a keyword of the model language, and the parameter's id is the
// identifier the keyword would take. Each keeps its id as its name and in the export.
const char* const kLanguageNames = R"(
<listOfCompartments><compartment id="pow" size="2"/></listOfCompartments>
<listOfSpecies>
  <species id="exp" compartment="pow" initialConcentration="1"/>
  <species id="if" compartment="pow" initialConcentration="0"/>
</listOfSpecies>
<listOfParameters><parameter id="if_" value="0.5"/></listOfParameters>
<listOfReactions><reaction id="r1" reversible="false">
  <listOfReactants><speciesReference species="exp"/></listOfReactants>
  <listOfProducts><speciesReference species="if"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML">
    <apply><times/><ci>if_</ci><ci>exp</ci><ci>pow</ci></apply></math></kineticLaw>
</reaction></listOfReactions>
)";

TEST_F(SbmlCasesTest, IdsThatTheLanguageReservesAreNamedByOtherIdentifiers) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("names.xml", SbmlL2(kLanguageNames)), &error))
      << error << MessageLogText();
  const PathBlock& path = *Store().PATH;
  ASSERT_EQ(path.N2, 2);
  std::set<std::string> names = {path.CompoundNames[1], path.CompoundNames[2]};
  EXPECT_EQ(names, (std::set<std::string>{"exp", "if"}));
  const std::string log = MessageLogText();
  EXPECT_NE(log.find("if_ is named if__2"), std::string::npos) << log;
  EXPECT_NE(log.find("pow is named pow_"), std::string::npos) << log;

  std::string problem;
  const auto values = valuesAt(2, problem);
  ASSERT_EQ(problem, "");
  EXPECT_NEAR(values.at("exp"), std::exp(-1.0), 1e-8);
  EXPECT_NEAR(values.at("if"), 1 - std::exp(-1.0), 1e-8);

  const std::string exported = folder + "/names-out.xml";
  ASSERT_TRUE(ExportSbmlCommand(exported, lists(), &error)) << error;
  SbmlDocument back(readSBML(exported.c_str()));
  EXPECT_EQ(SbmlErrorCount(back.get()), 0u) << FirstSbmlError(back.get());
  Model_t* model = SBMLDocument_getModel(back.get());
  EXPECT_NE(Model_getSpeciesById(model, "exp"), nullptr);
  EXPECT_NE(Model_getSpeciesById(model, "if"), nullptr);
  EXPECT_NE(Model_getParameterById(model, "if_"), nullptr);
  EXPECT_EQ(Model_getParameterById(model, "if__2"), nullptr);
  EXPECT_EQ(Model_getParameterById(model, "pow_"), nullptr);
  FreeModelProgram();
  FreeModelStore();
  ASSERT_TRUE(importFile(exported, &error)) << error;
  const auto again = valuesAt(2, problem);
  ASSERT_EQ(problem, "");
  EXPECT_NEAR(again.at("exp"), std::exp(-1.0), 1e-8);
}

// A species with only substance units in a compartment of size 4 decays at rate k*S (S its
// amount): it stays one in the export, with its amount, and the course is the same after.
const char* const kSubstanceOnly = R"(
<listOfCompartments><compartment id="cell" size="4"/></listOfCompartments>
<listOfSpecies>
  <species id="S" compartment="cell" initialAmount="2" hasOnlySubstanceUnits="true"/>
  <species id="P" compartment="cell" initialAmount="0"/>
</listOfSpecies>
<listOfParameters><parameter id="k" value="0.5"/></listOfParameters>
<listOfReactions><reaction id="r1" reversible="false">
  <listOfReactants><speciesReference species="S"/></listOfReactants>
  <listOfProducts><speciesReference species="P"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML">
    <apply><times/><ci>k</ci><ci>S</ci></apply></math></kineticLaw>
</reaction></listOfReactions>
)";

TEST_F(SbmlCasesTest, SpeciesWithOnlySubstanceUnitsStayThatWayThroughTheExport) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("amounts.xml", SbmlL2(kSubstanceOnly)), &error)) << error;
  std::string problem;
  // The amount is 2 e^(-t/2); the concentration a quarter of it.
  const auto values = valuesAt(2, problem);
  ASSERT_EQ(problem, "");
  EXPECT_NEAR(values.at("S"), 0.5 * std::exp(-1.0), 1e-8);

  const std::string exported = folder + "/amounts-out.xml";
  ASSERT_TRUE(ExportSbmlCommand(exported, lists(), &error)) << error;
  SbmlDocument back(readSBML(exported.c_str()));
  EXPECT_EQ(SbmlErrorCount(back.get()), 0u) << FirstSbmlError(back.get());
  Species_t* s = Model_getSpeciesById(SBMLDocument_getModel(back.get()), "S");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Species_getHasOnlySubstanceUnits(s));
  EXPECT_DOUBLE_EQ(Species_getInitialAmount(s), 2);
  Species_t* p = Model_getSpeciesById(SBMLDocument_getModel(back.get()), "P");
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(Species_getHasOnlySubstanceUnits(p));

  FreeModelProgram();
  FreeModelStore();
  ASSERT_TRUE(importFile(exported, &error)) << error;
  const auto again = valuesAt(2, problem);
  ASSERT_EQ(problem, "");
  EXPECT_NEAR(again.at("S"), 0.5 * std::exp(-1.0), 1e-8);
  EXPECT_NEAR(again.at("P"), 0.5 * (1 - std::exp(-1.0)), 1e-8);
}

// A + B -> 2C and C -> A + B with A below B: the designer's pool of A is the difference A - B, below
// zero, small beside
// the large species D elsewhere but not rounding of its own terms. No pools are used, and the model
// passes its check and runs.
const char* const kNegativePool = R"(
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfSpecies>
  <species id="A" compartment="cell" initialConcentration="0.0001"/>
  <species id="B" compartment="cell" initialConcentration="0.0002"/>
  <species id="C" compartment="cell" initialConcentration="0"/>
  <species id="D" compartment="cell" initialConcentration="1000000"/>
  <species id="E" compartment="cell" initialConcentration="0"/>
</listOfSpecies>
<listOfParameters><parameter id="k" value="1"/></listOfParameters>
<listOfReactions>
<reaction id="r1" reversible="false">
  <listOfReactants><speciesReference species="A"/><speciesReference species="B"/></listOfReactants>
  <listOfProducts><speciesReference species="C" stoichiometry="2"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML">
    <apply><times/><ci>k</ci><ci>A</ci><ci>B</ci></apply></math></kineticLaw>
</reaction>
<reaction id="r2" reversible="false">
  <listOfReactants><speciesReference species="C"/></listOfReactants>
  <listOfProducts><speciesReference species="A"/><speciesReference species="B"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML">
    <apply><times/><ci>k</ci><ci>C</ci></apply></math></kineticLaw>
</reaction>
<reaction id="r3" reversible="false">
  <listOfReactants><speciesReference species="D"/></listOfReactants>
  <listOfProducts><speciesReference species="E"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML">
    <apply><times/><ci>k</ci><ci>D</ci></apply></math></kineticLaw>
</reaction>
</listOfReactions>
)";

TEST_F(SbmlCasesTest, APoolBelowZeroBeyondRoundingOfItsTermsLeavesThePoolsOut) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("pools.xml", SbmlL2(kNegativePool)), &error)) << error;
  EXPECT_NE(LastSbmlImportReport().find("negative value; no pools are used"), std::string::npos)
      << LastSbmlImportReport();
  std::string problem;
  const auto values = valuesAt(1, problem);
  ASSERT_EQ(problem, "");
  EXPECT_NEAR(values.at("D"), 1e6 * std::exp(-1.0), 1e-3);
}

// The cell's size is 1 + P, P made at rate k in a compartment of its own: S keeps its amount 1
// in the cell, so its concentration is 1 / (1 + k t). The dilution needs the derivative of the
// size's formula, which names a species that a reaction changes.
const char* const kCellGrowsWithASpecies = R"(
<listOfCompartments>
  <compartment id="env" size="1"/>
  <compartment id="cell" size="1" constant="false"/>
</listOfCompartments>
<listOfSpecies>
  <species id="P" compartment="env" initialConcentration="0"/>
  <species id="S" compartment="cell" initialAmount="1"/>
</listOfSpecies>
<listOfParameters><parameter id="k" value="0.5"/></listOfParameters>
<listOfRules>
  <assignmentRule variable="cell"><math xmlns="http://www.w3.org/1998/Math/MathML">
    <apply><plus/><cn>1</cn><ci>P</ci></apply></math></assignmentRule>
</listOfRules>
<listOfReactions><reaction id="make" reversible="false">
  <listOfProducts><speciesReference species="P"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><ci>k</ci></math></kineticLaw>
</reaction></listOfReactions>
)";

TEST_F(SbmlCasesTest, ACompartmentSizeGivenByASpeciesDilutesItsOwnSpecies) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("grows.xml", SbmlL2(kCellGrowsWithASpecies)), &error)) << error;
  EXPECT_EQ(LastSbmlImportReport().find("dilution"), std::string::npos) << LastSbmlImportReport();
  std::string problem;
  const auto values = valuesAt(2, problem);
  ASSERT_EQ(problem, "");
  EXPECT_NEAR(values.at("P"), 1, 1e-9);
  EXPECT_NEAR(values.at("S"), 0.5, 1e-9);
}

// S decays by reaction J0 at the rate k*S*c (an amount per time) in a compartment of size 2, so its
// concentration is e^(-t/2) and J0 = e^(-t/2). The rate rule p' = J0 and, through the assignment
// rule q = 2*J0, r' = q name the reaction's rate: p = 2 (1 - e^(-t/2)) and r = 2p. Exported and
// imported again, the model means the same.
const char* const kReactionRateInMaths = R"(
<listOfCompartments><compartment id="c" size="2"/></listOfCompartments>
<listOfSpecies><species id="S" compartment="c" initialConcentration="1"/></listOfSpecies>
<listOfParameters>
  <parameter id="k" value="0.5"/>
  <parameter id="p" value="0" constant="false"/>
  <parameter id="q" value="0" constant="false"/>
  <parameter id="r" value="0" constant="false"/>
</listOfParameters>
<listOfRules>
  <rateRule variable="p"><math xmlns="http://www.w3.org/1998/Math/MathML"><ci>J0</ci></math></rateRule>
  <assignmentRule variable="q"><math xmlns="http://www.w3.org/1998/Math/MathML">
    <apply><times/><cn>2</cn><ci>J0</ci></apply></math></assignmentRule>
  <rateRule variable="r"><math xmlns="http://www.w3.org/1998/Math/MathML"><ci>q</ci></math></rateRule>
</listOfRules>
<listOfReactions><reaction id="J0" reversible="false">
  <listOfReactants><speciesReference species="S"/></listOfReactants>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML">
    <apply><times/><ci>k</ci><ci>S</ci><ci>c</ci></apply></math></kineticLaw>
</reaction></listOfReactions>
)";

TEST_F(SbmlCasesTest, AReactionIdInMathsIsTheReactionsRate) {
  const double p = 2 * (1 - std::exp(-1.0));
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("rate.xml", SbmlL2(kReactionRateInMaths)), &error))
      << error << MessageLogText();
  for (const char* pass : {"imported", "exported and imported again"}) {
    SCOPED_TRACE(pass);
    std::string problem;
    const auto values = valuesAt(2, problem);
    ASSERT_EQ(problem, "");
    EXPECT_NEAR(values.at("S"), std::exp(-1.0), 1e-8);
    EXPECT_NEAR(GetVariable("p"), p, 1e-8);
    EXPECT_NEAR(GetVariable("r"), 2 * p, 1e-8);
    const std::string exported = folder + "/rate-out.xml";
    ASSERT_TRUE(ExportSbmlCommand(exported, lists(), &error)) << error;
    FreeModelProgram();
    FreeModelStore();
    ASSERT_TRUE(importFile(exported, &error)) << error << MessageLogText();
  }
}

// A constant species keeps its amount, the quantity the file states, while its compartment C grows
// from 2 at the rate 1: S (concentration 1, amount 2) and T (only substance units, amount 3) are
// at a quarter of their amounts at t = 2; U, in a compartment that keeps its size, keeps its value.
const char* const kConstantSpecies = R"(
<listOfCompartments>
  <compartment id="C" size="2" constant="false"/>
  <compartment id="fixed" size="3"/>
</listOfCompartments>
<listOfSpecies>
  <species id="S" compartment="C" initialConcentration="1" constant="true"/>
  <species id="T" compartment="C" initialAmount="3" hasOnlySubstanceUnits="true" constant="true"/>
  <species id="U" compartment="fixed" initialConcentration="5" boundaryCondition="true" constant="true"/>
</listOfSpecies>
<listOfRules>
  <rateRule variable="C"><math xmlns="http://www.w3.org/1998/Math/MathML"><cn>1</cn></math></rateRule>
</listOfRules>
)";

TEST_F(SbmlCasesTest, AConstantSpeciesKeepsItsAmountInAGrowingCompartment) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("constant.xml", SbmlL2(kConstantSpecies)), &error))
      << error << MessageLogText();
  std::string problem;
  const auto values = valuesAt(2, problem);
  ASSERT_EQ(problem, "");
  EXPECT_NEAR(GetVariable("C"), 4, 1e-9);
  EXPECT_NEAR(values.at("S"), 0.5, 1e-9);
  EXPECT_NEAR(values.at("T"), 0.75, 1e-9);
  EXPECT_NEAR(values.at("U"), 5, 1e-12);
}

// A -> B at the rate k (an amount per time) in a compartment of size 2. The model's conversion
// factor 3 scales the change of A, B's own factor 0 overrides it: A's concentration falls at
// 3 k / 2 and B keeps its start. The pools designer's A + B is no conserved total here.
const char* const kConversionFactors = R"(<?xml version="1.0" encoding="UTF-8"?>
<sbml xmlns="http://www.sbml.org/sbml/level3/version1/core" level="3" version="1">
<model id="m" conversionFactor="three">
<listOfCompartments><compartment id="c" spatialDimensions="3" size="2" constant="true"/></listOfCompartments>
<listOfSpecies>
  <species id="A" compartment="c" initialConcentration="1" hasOnlySubstanceUnits="false"
           boundaryCondition="false" constant="false"/>
  <species id="B" compartment="c" initialConcentration="0.5" hasOnlySubstanceUnits="false"
           boundaryCondition="false" constant="false" conversionFactor="zero"/>
</listOfSpecies>
<listOfParameters>
  <parameter id="three" value="3" constant="true"/>
  <parameter id="zero" value="0" constant="true"/>
  <parameter id="k" value="0.2" constant="true"/>
</listOfParameters>
<listOfReactions><reaction id="r1" reversible="false" fast="false">
  <listOfReactants><speciesReference species="A" stoichiometry="1" constant="true"/></listOfReactants>
  <listOfProducts><speciesReference species="B" stoichiometry="1" constant="true"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><ci>k</ci></math></kineticLaw>
</reaction></listOfReactions>
</model></sbml>
)";

TEST_F(SbmlCasesTest, ConversionFactorsScaleTheReactionsChangesAndAreLogged) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("factors.xml", kConversionFactors), &error)) << error << MessageLogText();
  const std::string report = LastSbmlImportReport();
  EXPECT_NE(report.find("change species A times the conversion factor three"), std::string::npos) << report;
  EXPECT_NE(report.find("change species B times the conversion factor zero"), std::string::npos) << report;
  std::string problem;
  const auto values = valuesAt(2, problem);
  ASSERT_EQ(problem, "");
  EXPECT_NEAR(values.at("A"), 1 - 3 * 0.2 / 2 * 2, 1e-9);
  EXPECT_NEAR(values.at("B"), 0.5, 1e-12);
}

// Values the file leaves open: k and S have none, g gets its value from a rule. The open ones
// start at 0, and the log names them; the rule's value is no gap.
const char* const kUnsetValues = R"(<?xml version="1.0" encoding="UTF-8"?>
<sbml xmlns="http://www.sbml.org/sbml/level3/version1/core" level="3" version="1">
<model id="m">
<listOfCompartments><compartment id="c" spatialDimensions="3" size="1" constant="true"/></listOfCompartments>
<listOfSpecies>
  <species id="S" compartment="c" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>
  <species id="P" compartment="c" initialConcentration="1" hasOnlySubstanceUnits="false"
           boundaryCondition="false" constant="false"/>
</listOfSpecies>
<listOfParameters>
  <parameter id="k" constant="true"/>
  <parameter id="g" constant="false"/>
</listOfParameters>
<listOfRules>
  <assignmentRule variable="g"><math xmlns="http://www.w3.org/1998/Math/MathML"><cn>2</cn></math></assignmentRule>
</listOfRules>
<listOfReactions><reaction id="r1" reversible="false" fast="false">
  <listOfReactants><speciesReference species="S" stoichiometry="1" constant="true"/></listOfReactants>
  <listOfProducts><speciesReference species="P" stoichiometry="1" constant="true"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k</ci><ci>g</ci></apply></math>
  </kineticLaw>
</reaction></listOfReactions>
</model></sbml>
)";

TEST_F(SbmlCasesTest, ValuesTheFileLeavesOpenAreNamedInTheLog) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("unset.xml", kUnsetValues), &error)) << error << MessageLogText();
  const std::string report = LastSbmlImportReport();
  EXPECT_NE(report.find("parameter k has no value and starts at 0"), std::string::npos) << report;
  EXPECT_NE(report.find("species S has no initial value and starts at 0"), std::string::npos) << report;
  EXPECT_EQ(report.find("parameter g has no value"), std::string::npos) << report;
  EXPECT_EQ(report.find("species P has no"), std::string::npos) << report;
}

// A stoichiometry that an assignment rule gives follows the rule at every time; one that an initial
// assignment sets, or that only has an id (here named by its reaction's rate), stays what it starts
// as (the cases 01103, 01631 and 01637 cover rate rules).
TEST_F(SbmlCasesTest, StoichiometriesGivenByRulesChangeTheSpeciesRates) {
  const auto product = [](const char* reaction, const char* species, const char* id, const char* value,
                          const char* rate) {
    return std::string("<reaction id=\"") + reaction +
           "\" reversible=\"false\"><listOfProducts><speciesReference id=\"" + id + "\" species=\"" +
           species + "\" stoichiometry=\"" + value +
           "\" constant=\"false\"/></listOfProducts><kineticLaw><math "
           "xmlns=\"http://www.w3.org/1998/Math/MathML\">" +
           rate + "</math></kineticLaw></reaction>";
  };
  std::string species;
  for (const char* id : {"S1", "S2", "S3"})
    species += std::string("<species id=\"") + id +
               "\" compartment=\"C\" initialConcentration=\"0\" hasOnlySubstanceUnits=\"false\" "
               "boundaryCondition=\"false\" constant=\"false\"/>";
  const std::string file = writeSbml(
      "stoichiometry.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<sbml xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" version=\"2\"><model "
      "id=\"m\">"
      "<listOfCompartments><compartment id=\"C\" size=\"1\" constant=\"true\"/></listOfCompartments>"
      "<listOfSpecies>" +
          species +
          "</listOfSpecies><listOfParameters><parameter id=\"k\" value=\"3\" constant=\"true\"/>"
          "</listOfParameters><listOfInitialAssignments><initialAssignment symbol=\"b\"><math "
          "xmlns=\"http://www.w3.org/1998/Math/MathML\"><ci>k</ci></math></initialAssignment>"
          "</listOfInitialAssignments><listOfRules><assignmentRule variable=\"a\"><math "
          "xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><plus/><cn>0.5</cn><csymbol encoding=\"text\" "
          "definitionURL=\"http://www.sbml.org/sbml/symbols/time\">t</csymbol></apply></math></"
          "assignmentRule>"
          "</listOfRules><listOfReactions>" +
          product("R1", "S1", "a", "1", "<cn>1</cn>") + product("R2", "S2", "b", "1", "<cn>1</cn>") +
          product("R3", "S3", "c", "2", "<ci>c</ci>") + "</listOfReactions></model></sbml>\n");
  std::string error;
  ASSERT_TRUE(importFile(file, &error)) << error << MessageLogText();
  std::string problem;
  const auto values = valuesAt(2, problem);
  ASSERT_EQ(problem, "");
  // S1' = 0.5 + t, S2' = 3, S3' = 2 * 2.
  EXPECT_NEAR(values.at("S1"), 3, 1e-8);
  EXPECT_NEAR(values.at("S2"), 6, 1e-8);
  EXPECT_NEAR(values.at("S3"), 8, 1e-8);
}

// quotient(a, b) is the whole q with a = q b + r, r of the sign of a and |r| < |b| (MathML's
// definition, which SBML takes): the quotient cut toward zero, for every sign.
TEST_F(SbmlCasesTest, QuotientCutsTowardZeroForEverySign) {
  const struct {
    const char* id;
    int a, b, q;
  } kCases[] = {{"q1", 7, 2, 3}, {"q2", -7, 2, -3}, {"q3", 7, -2, -3}, {"q4", -7, -2, 3}, {"q5", 6, -3, -2}};
  std::string parameters, rules;
  for (const auto& c : kCases) {
    parameters += std::string("<parameter id=\"") + c.id + "\" constant=\"false\"/>";
    rules += std::string("<assignmentRule variable=\"") + c.id +
             "\"><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><quotient/><cn type=\"integer\">" +
             std::to_string(c.a) + "</cn><cn type=\"integer\">" + std::to_string(c.b) +
             "</cn></apply></math></assignmentRule>";
  }
  const std::string file = writeSbml(
      "quotient.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<sbml xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" version=\"2\">"
      "<model id=\"m\"><listOfParameters>" +
          parameters + "</listOfParameters><listOfRules>" + rules + "</listOfRules></model></sbml>\n");
  std::string error;
  ASSERT_TRUE(importFile(file, &error)) << error << MessageLogText();
  EXPECT_EQ(LastSbmlImportReport().find("left out"), std::string::npos) << LastSbmlImportReport();
  std::string problem;
  valuesAt(1, problem);
  ASSERT_EQ(problem, "");
  for (const auto& c : kCases) EXPECT_EQ(GetVariable(c.id), c.q) << c.a << " quotient " << c.b;
}

// The hyperbolic functions, their reciprocals and the inverses hold at every argument where they
// are finite: large, zero, tiny and negative arguments (the figures are Python's math module's, the
// reciprocal ones through 1/f(x) and f(1/x), arccot through atan(1/x) and pi/2 at 0).
TEST_F(SbmlCasesTest, HyperbolicAndInverseFunctionsHoldAtEveryArgument) {
  const struct {
    const char* function;
    const char* x;
    double value;
  } kCases[] = {
      {"sech", "0.5", 0.886818883970074},
      {"csch", "-0.7", -1.3182460914662975},
      {"coth", "1.3", 1.1604655035578761},
      {"sinh", "-3", -10.017874927409903},
      {"sinh", "0", 0.0},
      {"sinh", "710", 1.1169973830808557e+308},
      {"sinh", "1e-9", 1e-09},
      {"cosh", "-710", 1.1169973830808557e+308},
      {"cosh", "0", 1.0},
      {"tanh", "-400", -1.0},
      {"tanh", "0", 0.0},
      {"tanh", "1e-9", 1e-09},
      {"coth", "400", 1.0},
      {"coth", "-400", -1.0},
      {"coth", "1e-9", 999999999.9999999},
      {"coth", "-0.5", -2.163953413738653},
      {"sech", "0", 1.0},
      {"sech", "-800", 0.0},
      {"sech", "-2", 0.2658022288340797},
      {"csch", "400", 3.8303391934280114e-174},
      {"csch", "1e-9", 999999999.9999999},
      {"arcsinh", "-1e200", -461.2101657793691},
      {"arcsinh", "0", 0.0},
      {"arcsinh", "-1e-9", -1e-09},
      {"arcsinh", "3", 1.8184464592320668},
      {"arccosh", "1", 0.0},
      {"arccosh", "1e200", 461.2101657793691},
      {"arccosh", "2", 1.3169578969248166},
      {"arccosh", "1.000000000001", 1.4142764231805424e-06},
      {"arctanh", "0", 0.0},
      {"arctanh", "-0.5", -0.5493061443340548},
      {"arctanh", "1e-9", 1e-09},
      {"arcsech", "1", 0.0},
      {"arcsech", "1e-200", 461.2101657793691},
      {"arcsech", "0.5", 1.3169578969248166},
      // mpmath's asech at 50 digits: acosh(1/x) loses the digits that 1/x rounds away.
      {"arcsech", "0.999999999999", 1.4141979198688645e-06},
      {"arccsch", "-1e-200", -461.2101657793691},
      {"arccsch", "1e200", 1e-200},
      {"arccsch", "-2", -0.48121182505960347},
      {"arccoth", "1e200", 1e-200},
      {"arccoth", "-3", -0.34657359027997264},
      {"arccoth", "1.5", 0.8047189562170501},
      {"arcsec", "-1e200", 1.5707963267948966},
      {"arcsec", "-2", 2.0943951023931957},
      {"arcsec", "1", 0.0},
      {"arccsc", "-2", -0.5235987755982989},
      {"arccsc", "1e200", 1e-200},
      {"arccot", "0", 1.5707963267948966},
      {"arccot", "-1", -0.7853981633974483},
      {"arccot", "1e200", 1e-200},
      {"arccot", "-1e-200", -1.5707963267948966},
      {"arccot", "-1e-9", -1.5707963257948967},
  };
  std::string parameters, rules;
  int k = 0;
  for (const auto& c : kCases) {
    const std::string id = "f" + std::to_string(++k);
    parameters += "<parameter id=\"" + id + "\" constant=\"false\"/>";
    rules += "<assignmentRule variable=\"" + id +
             "\"><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><" + c.function + "/><cn>" + c.x +
             "</cn></apply></math></assignmentRule>";
  }
  std::string error;
  ASSERT_TRUE(importFile(
      writeSbml("hyperbolic.xml", SbmlL2("<listOfParameters>" + parameters +
                                         "</listOfParameters><listOfRules>" + rules + "</listOfRules>")),
      &error))
      << error << MessageLogText();
  EXPECT_EQ(LastSbmlImportReport().find("left out"), std::string::npos) << LastSbmlImportReport();
  std::string problem;
  valuesAt(1, problem);
  ASSERT_EQ(problem, "");
  k = 0;
  for (const auto& c : kCases) {
    const double got = GetVariable(("f" + std::to_string(++k)).c_str());
    EXPECT_TRUE(std::fabs(got - c.value) <= 1e-12 * std::fabs(c.value))
        << c.function << "(" << c.x << ") = " << got << " instead of " << c.value;
  }
}

// Nested hyperbolic functions and inverses grow the model texts with their depth, not as a power
// of it: five levels import and run to Python's values (its math module, the function applied five
// times), in an assignment rule, a rate rule and a kinetic law.
TEST_F(SbmlCasesTest, NestedHyperbolicFunctionsImportAndRun) {
  const struct {
    const char* function;
    const char* x;
    double value;
  } kCases[] = {
      {"tanh", "0.7", 0.42737017563119095},    {"sinh", "0.5", 0.6415840288907244},
      {"cosh", "0.3", 363.29139090673397},     {"arcsinh", "3", 0.852675495964289},
      {"arccosh", "1e10", 0.7938787873287025}, {"arctanh", "0.2", 0.21490600199080587},
  };
  const auto nested = [](const std::string& function, const std::string& x) {
    std::string maths = "<cn>" + x + "</cn>";
    for (int level = 0; level < 5; ++level) maths = "<apply><" + function + "/>" + maths + "</apply>";
    return "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">" + maths + "</math>";
  };
  std::string parameters, rules;
  int k = 0;
  for (const auto& c : kCases) {
    const std::string id = "f" + std::to_string(++k);
    parameters += "<parameter id=\"" + id + "\" constant=\"false\"/>";
    rules += "<assignmentRule variable=\"" + id + "\">" + nested(c.function, c.x) + "</assignmentRule>";
  }
  // p' = sinh^5(0.5) and S' = tanh^5(0.7) from 0: their values at t = 1.
  parameters += "<parameter id=\"p\" value=\"0\" constant=\"false\"/>";
  rules += "<rateRule variable=\"p\">" + nested("sinh", "0.5") + "</rateRule>";
  const std::string file = writeSbml(
      "nested.xml",
      SbmlL2("<listOfCompartments><compartment id=\"C\" size=\"1\"/></listOfCompartments><listOfSpecies>"
             "<species id=\"S\" compartment=\"C\" initialConcentration=\"0\"/></listOfSpecies>"
             "<listOfParameters>" +
             parameters + "</listOfParameters><listOfRules>" + rules +
             "</listOfRules><listOfReactions><reaction id=\"R\" reversible=\"false\"><listOfProducts>"
             "<speciesReference species=\"S\"/></listOfProducts><kineticLaw>" +
             nested("tanh", "0.7") + "</kineticLaw></reaction></listOfReactions>"));
  std::string error;
  ASSERT_TRUE(importFile(file, &error)) << error << MessageLogText();
  EXPECT_EQ(LastSbmlImportReport().find("left out"), std::string::npos) << LastSbmlImportReport();
  // Eight nested formulas of five levels each; forms that repeat their argument made 200 KB of
  // three levels.
  EXPECT_LT(text(RhsSlot(1)).size() + text(IniSlot(1)).size(), 60000u);
  std::string problem;
  const auto values = valuesAt(1, problem);
  ASSERT_EQ(problem, "");
  k = 0;
  for (const auto& c : kCases) {
    const double got = GetVariable(("f" + std::to_string(++k)).c_str());
    EXPECT_TRUE(std::fabs(got - c.value) <= 1e-12 * std::fabs(c.value))
        << c.function << " five times of " << c.x << " = " << got << " instead of " << c.value;
  }
  EXPECT_NEAR(GetVariable("p"), 0.6415840288907244, 1e-9);
  EXPECT_NEAR(values.at("S"), 0.42737017563119095, 1e-9);
}

// A Level 3 Version 2 initial assignment without maths assigns nothing, and the log says so: the
// parameter and the species reference keep the values their elements state. (Written after the
// test suite's case 01554 as described: S2 from 3 at k * stoichiometry 2 reaches 5 at t = 1.)
TEST_F(SbmlCasesTest, AnInitialAssignmentWithoutMathsAssignsNothing) {
  const std::string file = writeSbml(
      "empty-assignments.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<sbml xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" version=\"2\"><model "
      "id=\"m\"><listOfCompartments><compartment id=\"C\" size=\"1\" constant=\"true\"/>"
      "</listOfCompartments><listOfSpecies><species id=\"S2\" compartment=\"C\" initialConcentration=\"3\" "
      "hasOnlySubstanceUnits=\"false\" boundaryCondition=\"false\" constant=\"false\"/></listOfSpecies>"
      "<listOfParameters><parameter id=\"k\" value=\"1\" constant=\"true\"/></listOfParameters>"
      "<listOfInitialAssignments><initialAssignment symbol=\"k\"/><initialAssignment symbol=\"S2ref\"/>"
      "</listOfInitialAssignments><listOfReactions><reaction id=\"J0\" reversible=\"false\">"
      "<listOfProducts><speciesReference id=\"S2ref\" species=\"S2\" stoichiometry=\"2\" "
      "constant=\"false\"/></listOfProducts><kineticLaw><math "
      "xmlns=\"http://www.w3.org/1998/Math/MathML\"><ci>k</ci></math></kineticLaw></reaction>"
      "</listOfReactions></model></sbml>\n");
  std::string error;
  ASSERT_TRUE(importFile(file, &error)) << error << MessageLogText();
  const std::string report = LastSbmlImportReport();
  EXPECT_NE(report.find("SBML import: initial assignments without maths assign nothing: k, S2ref"),
            std::string::npos)
      << report;
  std::string problem;
  const auto values = valuesAt(1, problem);
  ASSERT_EQ(problem, "");
  EXPECT_EQ(GetVariable("k"), 1);
  EXPECT_NEAR(values.at("S2"), 5, 1e-9);
}

// A Level 3 Version 2 kinetic law without maths gives its reaction no rate, and the log names the
// reaction: S1 stays at 3 while the reaction beside it runs.
TEST_F(SbmlCasesTest, AKineticLawWithoutMathsIsNamedAndRunsAtZero) {
  const std::string file = writeSbml(
      "empty-law.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<sbml xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" level=\"3\" version=\"2\"><model "
      "id=\"m\"><listOfCompartments><compartment id=\"C\" size=\"1\" constant=\"true\"/>"
      "</listOfCompartments><listOfSpecies><species id=\"S1\" compartment=\"C\" initialConcentration=\"3\" "
      "hasOnlySubstanceUnits=\"false\" boundaryCondition=\"false\" constant=\"false\"/><species "
      "id=\"S2\" compartment=\"C\" initialConcentration=\"0\" hasOnlySubstanceUnits=\"false\" "
      "boundaryCondition=\"false\" constant=\"false\"/></listOfSpecies><listOfReactions><reaction "
      "id=\"J0\" reversible=\"false\"><listOfReactants><speciesReference species=\"S1\" "
      "stoichiometry=\"1\" constant=\"true\"/></listOfReactants><kineticLaw/></reaction><reaction "
      "id=\"J1\" reversible=\"false\"><listOfProducts><speciesReference species=\"S2\" "
      "stoichiometry=\"1\" constant=\"true\"/></listOfProducts><kineticLaw><math "
      "xmlns=\"http://www.w3.org/1998/Math/MathML\"><cn>2</cn></math></kineticLaw></reaction>"
      "</listOfReactions></model></sbml>\n");
  std::string error;
  ASSERT_TRUE(importFile(file, &error)) << error << MessageLogText();
  const std::string report = LastSbmlImportReport();
  EXPECT_NE(report.find("SBML import: kinetic laws without maths give their reactions no rate (0): J0"),
            std::string::npos)
      << report;
  std::string problem;
  const auto values = valuesAt(1, problem);
  ASSERT_EQ(problem, "");
  EXPECT_NEAR(values.at("S1"), 3, 1e-9);
  EXPECT_NEAR(values.at("S2"), 2, 1e-9);
}

// R1 makes A at twice R2's rate, R3 makes B at twice x, a rule for R2's rate; R2 makes C at
// k (1 + sin 10t) and comes last in the file. Each rate is computed after the rates and rules it
// reads, so A(t) = B(t) = 2 C(t) = t + (1 - cos 10t) / 10.
const char* const kLaterReaction = R"(
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfSpecies>
  <species id="A" compartment="cell" initialConcentration="0"/>
  <species id="B" compartment="cell" initialConcentration="0"/>
  <species id="C" compartment="cell" initialConcentration="0"/>
</listOfSpecies>
<listOfParameters><parameter id="k" value="0.5"/><parameter id="x" constant="false"/></listOfParameters>
<listOfRules><assignmentRule variable="x"><math xmlns="http://www.w3.org/1998/Math/MathML"><ci>R2</ci></math></assignmentRule></listOfRules>
<listOfReactions>
<reaction id="R1" reversible="false"><listOfProducts><speciesReference species="A"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><cn>2</cn><ci>R2</ci></apply></math></kineticLaw></reaction>
<reaction id="R3" reversible="false"><listOfProducts><speciesReference species="B"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><cn>2</cn><ci>x</ci></apply></math></kineticLaw></reaction>
<reaction id="R2" reversible="false"><listOfProducts><speciesReference species="C"/></listOfProducts>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k</ci><apply><plus/><cn>1</cn>
  <apply><sin/><apply><times/><cn>10</cn><csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/time">t</csymbol></apply></apply></apply></apply></math></kineticLaw></reaction>
</listOfReactions>
)";

TEST_F(SbmlCasesTest, ARateThatReadsALaterRateReadsItsCurrentValue) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("later.xml", SbmlL2(kLaterReaction)), &error)) << error;
  std::string problem;
  const auto values = valuesAt(1, problem);
  ASSERT_EQ(problem, "");
  const double expected = 1 + (1 - std::cos(10.0)) / 10;
  EXPECT_NEAR(values.at("A"), expected, 1e-8);
  EXPECT_NEAR(values.at("B"), expected, 1e-8);
  EXPECT_NEAR(values.at("C"), expected / 2, 1e-8);
}

// The compartment's size comes from an initial assignment, 2 + z (z without a value starts at 0)
// or 2 + S2 (S2 without a start, which the converter cannot evaluate); the size attribute says 1
// or nothing. S1 leaves at rate S1 per size: S1(1) = exp(-1/2).
TEST_F(SbmlCasesTest, ASizeFromAnInitialAssignmentDividesTheRates) {
  const struct {
    const char* name;
    std::string size, addend;
  } kCases[] = {
      {"parameter.xml", " size=\"1\"", "z"},
      {"no-size.xml", "", "z"},
      {"species.xml", " size=\"1\"", "S2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeSbml(
        c.name,
        SbmlL2("<listOfCompartments><compartment id=\"C\"" + c.size +
               "/><compartment id=\"D\" size=\"1\"/></listOfCompartments>\n"
               "<listOfSpecies><species id=\"S1\" compartment=\"C\" initialConcentration=\"1\"/>"
               "<species id=\"S2\" compartment=\"D\" boundaryCondition=\"true\" "
               "constant=\"true\"/></listOfSpecies>\n"
               "<listOfParameters><parameter id=\"z\"/></listOfParameters>\n"
               "<listOfInitialAssignments><initialAssignment symbol=\"C\"><math "
               "xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><plus/><cn>2</cn><ci>" +
               c.addend +
               "</ci></apply></math></initialAssignment></listOfInitialAssignments>\n"
               "<listOfReactions><reaction id=\"R\" reversible=\"false\"><listOfReactants><speciesReference "
               "species=\"S1\"/></listOfReactants><kineticLaw><math "
               "xmlns=\"http://www.w3.org/1998/Math/MathML\"><ci>S1</ci></math></kineticLaw></reaction>"
               "</listOfReactions>\n"));
    std::string error;
    ASSERT_TRUE(importFile(file, &error)) << error;
    const std::string report = LastSbmlImportReport();
    if (c.addend == std::string("z")) {
      // One line for the parameter, though its value is written twice.
      const std::string line = "SBML import: parameter z has no value and starts at 0\n";
      ASSERT_NE(report.find(line), std::string::npos) << report;
      EXPECT_EQ(report.find(line, report.find(line) + 1), std::string::npos) << report;
    }
    std::string problem;
    const auto values = valuesAt(1, problem);
    ASSERT_EQ(problem, "");
    EXPECT_NEAR(values.at("S1"), std::exp(-0.5), 1e-8);
  }
  // Without initial assignments a parameter without a value is said once too.
  std::string error;
  ASSERT_TRUE(
      importFile(writeSbml("unset.xml", SbmlL2("<listOfCompartments><compartment id=\"C\" size=\"1\"/>"
                                               "</listOfCompartments>\n<listOfParameters><parameter "
                                               "id=\"q\"/></listOfParameters>\n")),
                 &error))
      << error;
  const std::string report = LastSbmlImportReport();
  const std::string line = "SBML import: parameter q has no value and starts at 0\n";
  ASSERT_NE(report.find(line), std::string::npos) << report;
  EXPECT_EQ(report.find(line, report.find(line) + 1), std::string::npos) << report;
}

// Functions whose parameters x, y and z share the model's ids, with nested piecewise bodies: each
// call means its arguments, whatever their names (libSBML's expansion, left to itself, would put
// the model's x where the call passes y). z = inside(y, x, 1) is 1 once x = t passes y = 0.49.
const char* const kSharedNames = R"(
<listOfFunctionDefinitions>
<functionDefinition id="below"><math xmlns="http://www.w3.org/1998/Math/MathML"><lambda>
  <bvar><ci>x</ci></bvar><bvar><ci>y</ci></bvar>
  <piecewise><piece><cn>1</cn><apply><lt/><ci>x</ci><ci>y</ci></apply></piece><otherwise><cn>0</cn></otherwise></piecewise>
</lambda></math></functionDefinition>
<functionDefinition id="inside"><math xmlns="http://www.w3.org/1998/Math/MathML"><lambda>
  <bvar><ci>x</ci></bvar><bvar><ci>y</ci></bvar><bvar><ci>z</ci></bvar>
  <piecewise><piece><piecewise><piece><ci>z</ci><apply><gt/><apply><ci>below</ci><ci>x</ci><ci>y</ci></apply><cn>0.5</cn></apply></piece>
    <otherwise><cn>2</cn></otherwise></piecewise><apply><lt/><ci>x</ci><cn>1</cn></apply></piece>
  <otherwise><cn>3</cn></otherwise></piecewise>
</lambda></math></functionDefinition>
</listOfFunctionDefinitions>
<listOfCompartments><compartment id="C" size="1"/></listOfCompartments>
<listOfSpecies>
  <species id="x" compartment="C" initialConcentration="0"/>
  <species id="z" compartment="C" initialConcentration="0" boundaryCondition="true"/>
</listOfSpecies>
<listOfParameters><parameter id="y" value="0.49"/></listOfParameters>
<listOfRules>
  <rateRule variable="x"><math xmlns="http://www.w3.org/1998/Math/MathML"><cn>1</cn></math></rateRule>
  <assignmentRule variable="z"><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><ci>inside</ci><ci>y</ci><ci>x</ci><cn>1</cn></apply></math></assignmentRule>
</listOfRules>
)";

TEST_F(SbmlCasesTest, FunctionParametersThatShareTheModelsIdsMeanTheCallsArguments) {
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("shared.xml", SbmlL2(kSharedNames)), &error)) << error;
  for (const auto& [t, z] : {std::pair{0.25, 2.0}, std::pair{0.5, 1.0}}) {
    SCOPED_TRACE(t);
    std::string problem;
    const auto values = valuesAt(t, problem);
    ASSERT_EQ(problem, "");
    EXPECT_NEAR(values.at("x"), t, 1e-9);
    EXPECT_EQ(values.at("z"), z);
  }
  // A function whose calls cannot be expanded (here it has no body) is named, and nothing is imported.
  const std::string file = writeSbml(
      "bodiless.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sbml "
      "xmlns=\"http://www.sbml.org/sbml/level3/version2/core\" "
      "level=\"3\" version=\"2\"><model id=\"m\"><listOfFunctionDefinitions><functionDefinition id=\"g\"/>"
      "</listOfFunctionDefinitions><listOfParameters><parameter id=\"p\" "
      "constant=\"false\"/></listOfParameters>"
      "<listOfRules><assignmentRule variable=\"p\"><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply>"
      "<ci>g</ci><cn>1</cn></apply></math></assignmentRule></listOfRules></model></sbml>\n");
  EXPECT_FALSE(importFile(file, &error));
  EXPECT_EQ(error,
            "The SBML function g (in the rule for p) could not be expanded where it is called; the model "
            "language has no functions of its own");
  EXPECT_FALSE(fs::exists(file + ".vmr"));
}

}  // namespace
