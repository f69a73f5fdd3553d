#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
#include <sstream>

#include "elements/element_lists.h"
#include "elements/sbml/sbml_document.h"
#include "elements/sbml/sbml_messages.h"
#include "elements/sbml/sbml_vlmrun.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/solver_registry.h"
#include "sbml_fixture.h"
#include "support/large_sbml.h"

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

// The number of times the text occurs in the whole.
std::size_t occurrences(const std::string& whole, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = whole.find(text); at != std::string::npos; at = whole.find(text, at + 1)) ++count;
  return count;
}

// A refused file leaves no model open: its reason is said once, on the driver's error line naming
// the file (not again in the printed log nor in a box), and no box asks about a missing message
// buffer.
TEST_F(SbmlVlmrunTest, RefusedFilesPrintTheirReasonOnce) {
  std::string deep = "<!-- ";
  for (int i = 0; i < 20000; ++i) deep += "</apply>";
  deep += " -->";
  for (int i = 0; i < 20000; ++i) deep += "<apply>";
  const struct {
    const char* name;
    std::string content;
    const char* reason;
  } kCases[] = {
      {"invalid.xml", SbmlL2("<listOfSpecies><species id=\"A\" compartment=\"nowhere\"/></listOfSpecies>"),
       "(first: line 3: If a model defines any species"},
      {"deep.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + deep, "deeper than 1000 levels"},
      {"infinite.xml", SbmlL2(R"(
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfSpecies><species id="A" compartment="cell" initialConcentration="1"/></listOfSpecies>
<listOfReactions><reaction id="r1"><listOfReactants><speciesReference species="A" stoichiometry="INF"/>
</listOfReactants></reaction></listOfReactions>)"),
       "The SBML reaction r1 changes species A by -inf"},
      {"nan.xml", SbmlL2(R"(
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfSpecies><species id="A" compartment="cell" initialConcentration="NaN"/></listOfSpecies>)"),
       "The SBML species A has the initial concentration NaN, which is not a number"},
      {"notanumber.xml", SbmlL2(R"(
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfSpecies><species id="A" compartment="cell" initialConcentration="1"/></listOfSpecies>
<listOfReactions><reaction id="r1"><listOfReactants><speciesReference species="A"/></listOfReactants>
<kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>A</ci><notanumber/></apply>
</math></kineticLaw></reaction></listOfReactions>)"),
       "The SBML reaction r1 has notanumber in its kinetic law, which is not a number"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    dialogs.messages.clear();
    const std::string path = writeSbml(c.name, c.content);
    EXPECT_EQ(run({path}), kVlmrunBadModel);
    EXPECT_NE(err.str().find("vlmrun: " + path + ": "), std::string::npos) << err.str();
    std::string said = out.str() + err.str();
    for (const auto& shown : dialogs.messages) {
      said += shown.request.caption + shown.request.text;
      EXPECT_NE(shown.request.caption, "No message buffer (no opened model)") << shown.request.text;
    }
    EXPECT_EQ(occurrences(said, c.reason), 1u) << said;
    EXPECT_FALSE(fs::exists(folder + "/" + c.name + ".vmr"));
  }
}

// A chain of n species in one compartment.
std::string chainModel(int n) {
  std::string species, reactions;
  for (int i = 1; i <= n; ++i)
    species += "<species id=\"S" + std::to_string(i) + "\" compartment=\"cell\" initialConcentration=\"1\"/>";
  for (int i = 1; i < n; ++i)
    reactions +=
        "<reaction id=\"R" + std::to_string(i) +
        "\" reversible=\"false\"><listOfReactants>"
        "<speciesReference species=\"S" +
        std::to_string(i) +
        "\"/></listOfReactants><listOfProducts>"
        "<speciesReference species=\"S" +
        std::to_string(i + 1) +
        "\"/></listOfProducts><kineticLaw><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><times/>"
        "<ci>k</ci><ci>S" +
        std::to_string(i) + "</ci></apply></math></kineticLaw></reaction>";
  return SbmlL2(
      "<listOfCompartments><compartment id=\"cell\" size=\"1\"/></listOfCompartments><listOfSpecies>" +
      species +
      "</listOfSpecies><listOfParameters><parameter id=\"k\" value=\"0.1\"/></listOfParameters>"
      "<listOfReactions>" +
      reactions + "</listOfReactions>\n");
}

// --max-dim sizes the tables before the import, before or after the file's name; beyond the
// tables' 552 entries the count and the limit are named.
TEST_F(SbmlVlmrunTest, MaxDimHoldsForTheImport) {
  const std::string full = writeSbml("full.xml", chainModel(kMaxDimension));
  const std::string above = writeSbml("above.xml", chainModel(kMaxDimension + 1));
  const std::string limit = std::to_string(kMaxDimension);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } kCases[] = {
      {{full, "--max-dim", limit}, kVlmrunOk, ""},
      {{"--max-dim", limit, full}, kVlmrunOk, ""},
      {{full},
       kVlmrunBadModel,
       "The SBML model has 552 species; the model holds at most " + std::to_string(kDefaultDimension)},
      {{above, "--max-dim", limit},
       kVlmrunBadModel,
       "The SBML model has 553 species; the model holds at most 552"},
      {{full, "--max-dim", "553"}, kVlmrunBadArguments, "--max-dim must be a whole number from 6 to 552"},
      {{full, "--max-dim", "many"}, kVlmrunBadArguments, "--max-dim must be a whole number from 6 to 552"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    EXPECT_EQ(run(c.args), c.status) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
  // The preference holds for the command only.
  EXPECT_EQ(StoreOptions.MaxNetworkDim, kDefaultDimension);
}

// libSBML's unit checks run when asked for (--check-units) and report what they find; a plain
// import leaves them out.
TEST_F(SbmlVlmrunTest, UnitsAreCheckedOnRequest) {
  // k*A in concentration per second, with k given in seconds.
  const std::string sbml = writeSbml("units.xml", SbmlL2(R"(
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfSpecies><species id="A" compartment="cell" initialConcentration="1"/></listOfSpecies>
<listOfParameters><parameter id="k" value="0.5" units="second"/></listOfParameters>
<listOfReactions><reaction id="r1" reversible="false">
  <listOfReactants><speciesReference species="A"/></listOfReactants>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k</ci><ci>A</ci></apply></math></kineticLaw>
</reaction></listOfReactions>
)"));
  std::string reason;
  for (bool checkUnits : {false, true}) {
    SCOPED_TRACE(checkUnits);
    SbmlDocument document = LoadSbmlDocument(sbml, reason, kMaxDimension, checkUnits);
    ASSERT_TRUE(document) << reason;
    unsigned unitReports = 0;
    for (unsigned k = 0; k < SBMLDocument_getNumErrors(document.get()); ++k)
      if (XMLError_getCategory(reinterpret_cast<const XMLError_t*>(
              SBMLDocument_getError(document.get(), k))) == LIBSBML_CAT_UNITS_CONSISTENCY)
        ++unitReports;
    EXPECT_EQ(unitReports > 0, checkUnits);
  }
  ASSERT_EQ(run({sbml}), kVlmrunOk) << err.str();
  EXPECT_EQ(out.str().find("SBML import: units"), std::string::npos) << out.str();
  ASSERT_EQ(run({sbml, "--check-units"}), kVlmrunOk) << err.str();
  EXPECT_NE(out.str().find("SBML import: units, line 10: The units of the 'math' formula in a <kineticLaw>"),
            std::string::npos)
      << out.str();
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

// An import that stops early says why, on the error line and in the log: here rules whose model
// text (130 factorials of a changing number, each a product of 169 conditionals) passes what the
// initial data hold.
TEST_F(SbmlVlmrunTest, AnImportThatStopsSaysWhy) {
  std::string parameters, rules;
  for (int i = 0; i < 130; ++i) {
    const std::string id = "q" + std::to_string(i);
    parameters += "<parameter id=\"" + id + "\" constant=\"false\"/>";
    rules += "<assignmentRule variable=\"" + id +
             "\"><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><factorial/><apply><ceiling/>"
             "<ci>p</ci></apply></apply></math></assignmentRule>";
  }
  const std::string sbml =
      writeSbml("long.xml", SbmlL2("<listOfParameters><parameter id=\"p\" value=\"3\"/>" + parameters +
                                   "</listOfParameters><listOfRules>" + rules + "</listOfRules>"));
  EXPECT_EQ(run({sbml, "--task", "ode"}), kVlmrunBadModel) << err.str() << out.str();
  const char* const why = "the initial data would grow past 547999 characters, the most it holds";
  EXPECT_NE(err.str().find(std::string("the import stopped early: ") + why), std::string::npos) << err.str();
  EXPECT_NE(out.str().find(std::string("SBML import: ") + why + "; the import stops"), std::string::npos)
      << out.str();
}

// An import that stops early (here a kinetic law of 10,000 tanh terms, whose text passes what the
// model text holds) writes no model file: neither the work folder's nor the one --save names, with
// or without a task, and says no new file was made.
TEST_F(SbmlVlmrunTest, AnImportThatStopsEarlyWritesNoModelFile) {
  std::string terms;
  for (int k = 0; k < 10000; ++k) terms += "<apply><tanh/><ci>k1</ci></apply>";
  std::string law = kDecay;
  law.replace(law.find("<ci>k1</ci><ci>A</ci>"), std::strlen("<ci>k1</ci><ci>A</ci>"),
              "<ci>A</ci><apply><plus/>" + terms + "</apply>");
  const std::string sbml = writeSbml("calls10000_tanh.xml", SbmlL2(law));
  const std::string saved = folder + "/saved.vmr";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{sbml, "--task", "ode", "--save", saved}, {sbml, "--save", saved}}) {
    SCOPED_TRACE(args.size());
    EXPECT_EQ(run(args), kVlmrunBadModel) << err.str() << out.str();
    EXPECT_NE(err.str().find("vlmrun: " + sbml +
                             ": the import stopped early: the text of the kinetic law of r1 would grow past "
                             "547999 characters"),
              std::string::npos)
        << err.str();
    for (const auto& shown : dialogs.messages) EXPECT_NE(shown.request.text, "New file has been created");
    EXPECT_FALSE(Store().allocated());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"calls10000_tanh.xml"});
  }
}

// SIGINT and SIGTERM stop an import as they stop a run. libSBML's check of a rule of many terms
// that reads a variable assigned after it runs for minutes; with the signal come, it ends at its
// first look and the driver exits as stopped.
TEST_F(SbmlVlmrunTest, ASignalStopsTheImport) {
  std::string terms;
  for (int k = 0; k < 10000; ++k) terms += "<apply><tanh/><ci>y</ci></apply>";
  const std::string sbml = writeSbml(
      "slow-check.xml",
      SbmlL2(
          "<listOfCompartments><compartment id=\"C\" size=\"1\"/></listOfCompartments>\n"
          "<listOfSpecies><species id=\"S\" compartment=\"C\" initialConcentration=\"1\"/></listOfSpecies>\n"
          "<listOfParameters><parameter id=\"x\" constant=\"false\"/><parameter id=\"y\" "
          "constant=\"false\"/></listOfParameters>\n"
          "<listOfRules><assignmentRule variable=\"x\"><math "
          "xmlns=\"http://www.w3.org/1998/Math/MathML\"><apply><plus/>" +
          terms +
          "</apply></math></assignmentRule><assignmentRule variable=\"y\"><math "
          "xmlns=\"http://www.w3.org/1998/Math/MathML\"><ci>S</ci></math></assignmentRule></listOfRules>\n"));
  VlmrunStopSignal = 1;
  const int status = run({sbml, "--task", "ode"});
  VlmrunStopSignal = 0;
  EXPECT_EQ(status, kVlmrunStopped) << err.str();
  EXPECT_NE(err.str().find("the import was stopped"), std::string::npos) << err.str();
  EXPECT_FALSE(Store().allocated());
}

// A file too large to parse in a moment is parsed while the stop is looked at: it imports as any
// file does, and SIGINT or SIGTERM coming while libSBML parses it ends the import at once.
TEST_F(SbmlVlmrunTest, ASignalEndsTheParseOfALargeFileAtOnce) {
  const std::string large = writeSbml("large.xml", SbmlWithLargeAnnotation(200000));
  ASSERT_EQ(run({large, "--task", "ode", "--time", "1"}), kVlmrunOk) << err.str();
  EXPECT_NE(out.str().find("X[1] = 0.3678"), std::string::npos) << out.str();
  const std::string damaged = writeSbml("damaged.xml", SbmlWithLargeAnnotation(200000).substr(0, 1200000));
  EXPECT_EQ(run({damaged, "--task", "ode"}), kVlmrunBadModel);
  EXPECT_NE(err.str().find("Error number 1 (first: line "), std::string::npos) << err.str();

  // Seconds of parsing. The signal comes once the parse holds far more memory than the file's text,
  // which the look before the parse holds.
  const std::string slow = writeSbml("slow.xml", SbmlWithLargeAnnotation(1700000));
  const long before = ResidentMb();
  std::atomic<bool> ended{false};
  std::chrono::steady_clock::time_point signalled{};
  std::thread signal([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!ended && ResidentMb() < before + 200 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    signalled = std::chrono::steady_clock::now();
    VlmrunStopSignal = 1;
  });
  const int status = run({slow, "--task", "ode"});
  const auto end = std::chrono::steady_clock::now();
  ended = true;
  signal.join();
  VlmrunStopSignal = 0;
  EXPECT_EQ(status, kVlmrunStopped) << err.str();
  EXPECT_NE(err.str().find("the import was stopped"), std::string::npos) << err.str();
  EXPECT_LT(std::chrono::duration<double>(end - signalled).count(), 1.0);
  EXPECT_FALSE(Store().allocated());
}

// A kinetic law that sums many terms k*X, made here.
std::string LongSumSbml(int terms) {
  std::string sum;
  for (int k = 0; k < terms; ++k) sum += "<apply><times/><ci>k</ci><ci>X</ci></apply>";
  return SbmlL2(
      "<listOfCompartments><compartment id=\"C\" size=\"1\"/></listOfCompartments>\n"
      "<listOfSpecies><species id=\"X\" compartment=\"C\" initialConcentration=\"1\"/></listOfSpecies>\n"
      "<listOfParameters><parameter id=\"k\" value=\"0.0001\"/></listOfParameters>\n"
      "<listOfReactions><reaction id=\"R\" reversible=\"false\"><listOfReactants><speciesReference "
      "species=\"X\"/></listOfReactants><kineticLaw><math xmlns=\"http://www.w3.org/1998/Math/MathML\">"
      "<apply><plus/>" +
      sum + "</apply></math></kineticLaw></reaction></listOfReactions>\n");
}

std::string FinalStateLine(const std::string& log) {
  const std::size_t at = log.find("X[1] = ");
  return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The export of a long sum holds what the formula asks, not a copy of it per term, and its file is
// read back to the same time course.
TEST_F(SbmlVlmrunTest, ALongSumIsExportedInBoundedMemoryAndReadBack) {
  const std::string sbml = writeSbml("sum.xml", LongSumSbml(1000));
  const std::string exported = folder + "/sum-out.xml";
  const long peakBefore = PeakResidentKb();
  ASSERT_EQ(run({sbml, "--task", "ode", "--time", "10", "--export-sbml", exported}), kVlmrunOk) << err.str();
  EXPECT_LT(PeakResidentKb() - peakBefore, 256L * 1024) << "kB more at the peak";
  const std::string state = FinalStateLine(out.str());
  ASSERT_FALSE(state.empty()) << out.str();

  SbmlDocument back(readSBML(exported.c_str()));
  EXPECT_EQ(SbmlErrorCount(back.get()), 0u) << FirstSbmlError(back.get());
  ASSERT_EQ(run({exported, "--task", "ode", "--time", "10"}), kVlmrunOk) << err.str();
  EXPECT_EQ(FinalStateLine(out.str()), state);
}

// SIGINT and SIGTERM end an export as they end an import: exit as stopped, the target untouched.
TEST_F(SbmlVlmrunTest, ASignalStopsTheExport) {
  const std::string sbml = writeSbml("decay.xml", SbmlL2(kDecay));
  const std::string saved = folder + "/decay.vmr";
  ASSERT_EQ(run({sbml, "--task", "ode", "--save", saved}), kVlmrunOk) << err.str();
  const std::string exported = folder + "/decay-out.xml";
  testenv::WriteFile(exported, "kept");
  VlmrunStopSignal = 1;
  const int status = run({saved, "--export-sbml", exported});
  VlmrunStopSignal = 0;
  EXPECT_EQ(status, kVlmrunStopped) << err.str();
  EXPECT_NE(err.str().find(kSbmlExportStoppedText), std::string::npos) << err.str();
  EXPECT_EQ(testenv::ReadFile(exported), "kept");
}

}  // namespace
