// Files that must be refused with a clear message, without a crash and without touching the
// model that is open.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "elements/element_lists.h"
#include "elements/sbml/sbml_messages.h"
#include "sbml_fixture.h"

namespace {

namespace fs = std::filesystem;

const char* const kValid = R"(
<listOfCompartments><compartment id="cell" size="1"/></listOfCompartments>
<listOfSpecies><species id="A" compartment="cell" initialConcentration="1"/></listOfSpecies>
<listOfParameters><parameter id="k1" value="0.5"/></listOfParameters>
<listOfReactions><reaction id="r1"><listOfReactants><speciesReference species="A"/></listOfReactants>
  <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML"><apply><times/><ci>k1</ci><ci>A</ci></apply></math></kineticLaw>
</reaction></listOfReactions>
)";

class SbmlHostileTest : public SbmlTest {
 protected:
  std::string openModel;
  std::string openRhs;

  void SetUp() override {
    SbmlTest::SetUp();
    std::string error;
    ASSERT_TRUE(importFile(writeSbml("valid.xml", SbmlL2(kValid)), &error)) << error;
    openModel = ModelFilePath;
    openRhs = text(RhsSlot(1));
    dialogs.messages.clear();
  }

  // The file is refused with a message box and a reason, and the open model is as it was.
  void expectRefused(const std::string& path, const std::string& reasonPart) {
    std::string error;
    EXPECT_FALSE(importFile(path, &error));
    EXPECT_NE(error.find(reasonPart), std::string::npos) << error;
    EXPECT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(ModelFilePath, openModel);
    ASSERT_TRUE(Store().allocated());
    EXPECT_EQ(ModelOpen, 1);
    EXPECT_EQ(Store().PATH->N2, 1);
    EXPECT_STREQ(Store().PATH->CompoundNames[1], "A");
    EXPECT_EQ(text(RhsSlot(1)), openRhs);
    EXPECT_FALSE(fs::exists(path + ".vmr"));
  }
};

TEST_F(SbmlHostileTest, DamagedFilesAreRefused) {
  const std::string whole = SbmlL2(kValid);
  const struct {
    const char* name;
    std::string content;
    const char* reason;
  } kCases[] = {
      {"not-xml.xml", "this is not XML at all\n", "Error number"},
      {"truncated.xml", whole.substr(0, whole.size() / 2), "Error number"},
      {"no-model.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" "
       "level=\"2\" "
       "version=\"4\"/>\n",
       "must contain a <model>"},
      {"empty.xml", "", "Error number"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    dialogs.messages.clear();
    expectRefused(writeSbml(c.name, c.content), c.reason);
  }
  expectRefused(folder + "/missing.xml", "Cannot open");
}

TEST_F(SbmlHostileTest, MoreSpeciesThanTheStoreHoldsAreRefusedBeforeParsing) {
  std::string species;
  species.reserve(40u * 1000000u);
  for (int i = 0; i < 1000000; ++i)
    species += "<species id=\"s" + std::to_string(i) + "\" compartment=\"cell\"/>\n";
  const std::string path = writeSbml("million.xml", SbmlL2("<listOfCompartments><compartment id=\"cell\"/>"
                                                           "</listOfCompartments>\n<listOfSpecies>\n" +
                                                           species + "</listOfSpecies>\n"));
  expectRefused(path, "the model holds at most " + std::to_string(Store().networkDim));
  // Just above the capacity, with every species parsed, the limit is named the same way.
  species.clear();
  for (int i = 0; i <= Store().networkDim; ++i)
    species +=
        "<species id=\"s" + std::to_string(i) + "\" compartment=\"cell\" initialConcentration=\"1\"/>\n";
  dialogs.messages.clear();
  expectRefused(
      writeSbml("above.xml", SbmlL2("<listOfCompartments><compartment id=\"cell\"/></listOfCompartments>\n"
                                    "<listOfSpecies>\n" +
                                    species + "</listOfSpecies>\n")),
      "the model holds at most");
}

// A kinetic law whose maths nests depth levels deep, with the given text in front of the species.
std::string deepMathModel(int depth, const std::string& before = {}) {
  std::string math;
  for (int i = 0; i < depth; ++i) math += "<apply><minus/>";
  math += "<ci>A</ci>";
  for (int i = 0; i < depth; ++i) math += "</apply>";
  return SbmlL2("<listOfCompartments><compartment id=\"cell\" size=\"1\"/></listOfCompartments>\n" + before +
                "<listOfSpecies><species id=\"A\" compartment=\"cell\" initialConcentration=\"1\"/>"
                "</listOfSpecies>\n"
                "<listOfReactions><reaction id=\"r1\"><listOfReactants><speciesReference "
                "species=\"A\"/></listOfReactants>"
                "<kineticLaw><math xmlns=\"http://www.w3.org/1998/Math/MathML\">" +
                math + "</math></kineticLaw></reaction></listOfReactions>\n");
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// End tags inside comments, CDATA sections, processing instructions and declarations are text:
// they do not hide the depth of the maths after them.
TEST_F(SbmlHostileTest, DeepMathIsRefused) {
  const int depth = 20000;
  const std::string closings = repeated("</apply>", depth);
  const struct {
    const char* name;
    std::string before;
    int mathDepth;
  } kCases[] = {
      {"deep.xml", "", depth},
      {"comment.xml", "<!-- " + closings + " -->\n", depth},
      {"cdata.xml",
       "<notes><body xmlns=\"http://www.w3.org/1999/xhtml\"><p><![CDATA[" + closings +
           "]]></p></body></notes>\n",
       depth},
      {"instruction.xml", "<?hide " + closings + " ?>\n", depth},
      // Deep notes whose every level ends its start tag with a quoted "/".
      {"attribute.xml",
       "<notes><body xmlns=\"http://www.w3.org/1999/xhtml\">" + repeated("<p title=\"/\">", depth) +
           repeated("</p>", depth) + "</body></notes>\n",
       1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    dialogs.messages.clear();
    expectRefused(writeSbml(c.name, deepMathModel(c.mathDepth, c.before)), "deeper than 1000 levels");
  }
  dialogs.messages.clear();
  const std::string doctype = "<!DOCTYPE sbml [<!ENTITY hidden \"" + closings + "\"><!-- ' -->]>\n";
  std::string declared = deepMathModel(depth);
  declared.insert(declared.find("<sbml"), doctype);
  expectRefused(writeSbml("doctype.xml", declared), "deeper than 1000 levels");
}

// Tags inside comments, CDATA sections, instructions and quoted values are not elements: a file
// whose text shows more species or deeper nesting than it has is read as it is.
TEST_F(SbmlHostileTest, TagsInTextAreNotCounted) {
  const std::string openings = repeated("<apply><species id=\"x\"/>", 2000);
  const std::string before = "<!-- " + openings + " -->\n<?note " + openings +
                             " ?>\n<notes><body xmlns=\"http://www.w3.org/1999/xhtml\"><p title=\"a>b\">"
                             "<![CDATA[" +
                             openings + "]]></p></body></notes>\n";
  std::string error;
  EXPECT_TRUE(importFile(writeSbml("text.xml", deepMathModel(3, before)), &error)) << error;
  EXPECT_EQ(Store().PATH->N2, 1);
}

// Two species X and Y in one reaction, X consumed with the given references and Y produced.
std::string twoSpecies(const std::string& x, const std::string& y, const std::string& reactants,
                       const std::string& product) {
  return SbmlL2(
      "<listOfCompartments><compartment id=\"cell\" size=\"1\"/></listOfCompartments>\n"
      "<listOfSpecies><species id=\"" +
      x + "\" compartment=\"cell\" initialConcentration=\"1\"/><species id=\"" + y +
      "\" compartment=\"cell\" initialConcentration=\"2\"/></listOfSpecies>\n"
      "<listOfReactions><reaction id=\"r1\" reversible=\"false\"><listOfReactants>" +
      reactants + "</listOfReactants><listOfProducts><speciesReference species=\"" + y +
      "\" stoichiometry=\"" + product + "\"/></listOfProducts></reaction></listOfReactions>\n");
}

std::string reference(const std::string& species, const std::string& stoichiometry) {
  return "<speciesReference species=\"" + species + "\" stoichiometry=\"" + stoichiometry + "\"/>";
}

// A model of the species Y (and the given species and parameter) in the compartment cell of the
// given size.
std::string nanValue(const std::string& species, const std::string& parameter = "",
                     const std::string& size = "1") {
  return SbmlL2("<listOfCompartments><compartment id=\"cell\" size=\"" + size +
                "\"/></listOfCompartments>\n<listOfSpecies>" + species +
                "<species id=\"Y\" compartment=\"cell\" initialConcentration=\"1\"/></listOfSpecies>\n" +
                (parameter.empty() ? "" : "<listOfParameters>" + parameter + "</listOfParameters>\n"));
}

std::string math(const std::string& content) {
  return "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">" + content + "</math>";
}

// The species X and Y, the parameter k and the reaction r1: X -> Y at the rate law given (k X when
// empty), with the elements given before the reactions.
std::string notANumberMaths(const std::string& beforeReactions, const std::string& law = "") {
  return SbmlL2(
      "<listOfCompartments><compartment id=\"cell\" size=\"1\"/></listOfCompartments>\n"
      "<listOfSpecies><species id=\"X\" compartment=\"cell\" initialConcentration=\"1\"/>"
      "<species id=\"Y\" compartment=\"cell\" initialConcentration=\"0\"/></listOfSpecies>\n"
      "<listOfParameters><parameter id=\"k\" value=\"1\" constant=\"false\"/></listOfParameters>\n" +
      beforeReactions +
      "<listOfReactions><reaction id=\"r1\" reversible=\"false\"><listOfReactants><speciesReference "
      "species=\"X\"/></listOfReactants><listOfProducts><speciesReference species=\"Y\"/></listOfProducts>"
      "<kineticLaw>" +
      math(law.empty() ? "<apply><times/><ci>k</ci><ci>X</ci></apply>" : law) +
      "</kineticLaw></reaction></listOfReactions>\n");
}

// Species and parameter ids longer than a name field holds and stoichiometries beyond the matrix's 16-bit
// entries (infinite ones and NaN included), start values, parameter values and sizes given as NaN,
// and notanumber in maths, are refused, naming the id, rather than cut to what the store keeps or
// taken as 0.
TEST_F(SbmlHostileTest, ValuesTheStoreCannotHoldAreRefused) {
  const std::string prefix(259, 'S');
  const struct {
    const char* name;
    std::string content;
    std::string reason;
  } kCases[] = {
      {"long-ids.xml", twoSpecies(prefix + "A", prefix + "B", reference(prefix + "A", "1"), "1"),
       "species id " + prefix + "A is longer than 259 characters"},
      {"long-parameter.xml",
       SbmlL2("<listOfCompartments><compartment id=\"cell\" size=\"1\"/></listOfCompartments>\n"
              "<listOfParameters><parameter id=\"" +
              prefix + "K\" value=\"2\"/><parameter id=\"" + prefix +
              "L\" value=\"3\"/></listOfParameters>\n"),
       "parameter id " + prefix + "K is longer than 259 characters"},
      {"reactant.xml", twoSpecies("X", "Y", reference("X", "40000"), "1"),
       "reaction r1 changes species X by -40000"},
      {"product.xml", twoSpecies("X", "Y", reference("X", "1"), "32768"),
       "reaction r1 changes species Y by 32768"},
      {"sum.xml", twoSpecies("X", "Y", reference("X", "20000") + reference("X", "20000"), "1"),
       "reaction r1 changes species X by -40000"},
      // Infinite and undefined stoichiometries have no whole number at all.
      {"infinite.xml", twoSpecies("X", "Y", reference("X", "INF"), "1"),
       "reaction r1 changes species X by -inf"},
      {"minus-infinite.xml", twoSpecies("X", "Y", reference("X", "1"), "-INF"),
       "reaction r1 changes species Y by -inf"},
      {"nan.xml", twoSpecies("X", "Y", reference("X", "1"), "NaN"), "reaction r1 changes species Y by nan"},
      // A start value or size that is not a number would leave the run nothing to compute.
      {"nan-concentration.xml",
       nanValue("<species id=\"X\" compartment=\"cell\" initialConcentration=\"NaN\"/>"),
       "The SBML species X has the initial concentration NaN, which is not a number"},
      {"nan-amount.xml", nanValue("<species id=\"X\" compartment=\"cell\" initialAmount=\"NaN\"/>"),
       "The SBML species X has the initial amount NaN, which is not a number"},
      {"nan-parameter.xml", nanValue("", "<parameter id=\"k\" value=\"NaN\"/>"),
       "The SBML parameter k has the value NaN, which is not a number"},
      {"nan-size.xml", nanValue("", "", "NaN"),
       "The SBML compartment cell has the size NaN, which is not a number"},
      // Nor may maths the model text is built from hold notanumber.
      {"notanumber-law.xml", notANumberMaths("", "<apply><times/><ci>k</ci><ci>X</ci><notanumber/></apply>"),
       "The SBML reaction r1 has notanumber in its kinetic law, which is not a number"},
      {"notanumber-initial.xml",
       notANumberMaths("<listOfInitialAssignments><initialAssignment symbol=\"X\">" + math("<notanumber/>") +
                       "</initialAssignment></listOfInitialAssignments>"),
       "The SBML initial assignment of X has notanumber in its maths, which is not a number"},
      {"notanumber-rule.xml",
       notANumberMaths("<listOfRules><assignmentRule variable=\"k\">" +
                       math("<apply><plus/><cn>1</cn><notanumber/></apply>") +
                       "</assignmentRule></listOfRules>"),
       "The SBML assignment rule of k has notanumber in its maths, which is not a number"},
      // Nor an infinite size, given or computed by an initial assignment (1/0 is infinite too).
      {"infinite-size.xml", nanValue("", "", "INF"),
       "The SBML compartment cell has the size INF, which is not a finite number"},
      {"minus-infinite-size.xml", nanValue("", "", "-INF"),
       "The SBML compartment cell has the size -INF, which is not a finite number"},
      {"infinity-size.xml",
       notANumberMaths("<listOfInitialAssignments><initialAssignment symbol=\"cell\">" + math("<infinity/>") +
                       "</initialAssignment></listOfInitialAssignments>"),
       "The SBML initial assignment of cell has infinity in its maths, which is not a finite number"},
      {"one-over-zero-size.xml",
       notANumberMaths("<listOfInitialAssignments><initialAssignment symbol=\"cell\">" +
                       math("<apply><divide/><cn>1</cn><cn>0</cn></apply>") +
                       "</initialAssignment></listOfInitialAssignments>"),
       "The SBML compartment cell has the size INF, which is not a finite number"},
      // Nor can a species start at an infinite quantity.
      {"infinite-concentration.xml",
       SbmlL2("<listOfCompartments><compartment id=\"cell\" size=\"1\"/></listOfCompartments>\n"
              "<listOfSpecies><species id=\"X\" compartment=\"cell\" initialConcentration=\"INF\"/>"
              "</listOfSpecies>\n"),
       "The SBML species X has the initial concentration INF, which is not a finite number"},
      {"infinite-amount.xml",
       SbmlL2("<listOfCompartments><compartment id=\"cell\" size=\"1\"/></listOfCompartments>\n"
              "<listOfSpecies><species id=\"X\" compartment=\"cell\" initialAmount=\"-INF\"/>"
              "</listOfSpecies>\n"),
       "The SBML species X has the initial amount -INF, which is not a finite number"},
      // Nor infinity in maths: no number of the model text stands for it (inf - inf, 0 inf).
      {"infinity-rule.xml",
       notANumberMaths("<listOfRules><assignmentRule variable=\"k\">" +
                       math("<apply><minus/><infinity/><infinity/></apply>") +
                       "</assignmentRule></listOfRules>"),
       "The SBML assignment rule of k has infinity in its maths, which is not a finite number"},
      {"infinity-law.xml",
       notANumberMaths(
           "", "<apply><times/><ci>k</ci><ci>X</ci><cn>0</cn><apply><minus/><infinity/></apply></apply>"),
       "The SBML reaction r1 has infinity in its kinetic law, which is not a finite number"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    dialogs.messages.clear();
    expectRefused(writeSbml(c.name, c.content), c.reason);
  }
}

// The sum of the term, given times, as MathML.
std::string sumOf(int times, const std::string& term) {
  std::string terms;
  for (int k = 0; k < times; ++k) terms += term;
  return "<apply><plus/>" + terms + "</apply>";
}

// libSBML reads a kinetic law of many terms as a chain of two-term sums as deep as the law has
// terms. One that the model's program holds is imported and compiles; one of more operations than
// the program holds, and one whose text would not fit the model text, are refused naming the law,
// without a crash.
TEST_F(SbmlHostileTest, LongKineticLawsAreImportedOrRefusedNamingTheLaw) {
  expectRefused(writeSbml("sum70k.xml", notANumberMaths("", sumOf(33000, "<ci>X</ci>"))),
                "The SBML kinetic law of r1 has 65999 operations in its maths; the model's program holds at "
                "most 64000");
  std::string error;
  EXPECT_FALSE(importFile(
      writeSbml("tanh10k.xml", notANumberMaths("", sumOf(4000, "<apply><tanh/><ci>X</ci></apply>"))),
      &error));
  EXPECT_NE(error.find("the text of the kinetic law of r1 would grow past 547999 characters"),
            std::string::npos)
      << error;
  ASSERT_TRUE(importFile(writeSbml("sum10k.xml", notANumberMaths("", sumOf(10000, "<ci>X</ci>"))), &error))
      << error;
  EXPECT_EQ(compileTexts(), 0);
  EXPECT_NE(text(RhsSlot(1)).find("V[1]=X+X+X+"), std::string::npos);
}

// A value given as NaN that an assignment rule replaces is never used: the model is imported and
// the rule's value holds.
TEST_F(SbmlHostileTest, ANaNValueThatARuleReplacesIsImported) {
  const std::string content =
      nanValue("<species id=\"X\" compartment=\"cell\" initialConcentration=\"NaN\"/>",
               "<parameter id=\"k\" value=\"NaN\" constant=\"false\"/>", "1");
  const std::string rules =
      "<listOfRules><assignmentRule variable=\"X\"><math xmlns=\"http://www.w3.org/1998/Math/MathML\">"
      "<cn>2</cn></math></assignmentRule><assignmentRule variable=\"k\">"
      "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><cn>3</cn></math></assignmentRule></listOfRules>\n";
  std::string withRules = content;
  withRules.insert(withRules.find("</model>"), rules);
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("nan-ruled.xml", withRules), &error)) << error;
  EXPECT_EQ(compileTexts(), 0);
  EXPECT_EQ(GetVariable("X"), 2);
  EXPECT_EQ(GetVariable("k"), 3);
}

// At the limits the ids and stoichiometries are stored whole.
TEST_F(SbmlHostileTest, ValuesAtTheStoreLimitsAreKeptWhole) {
  const std::string x = std::string(258, 'S') + "X", y = std::string(258, 'S') + "Y";
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("limits.xml", twoSpecies(x, y, reference(x, "32768"), "32767")), &error))
      << error;
  const PathBlock& path = *Store().PATH;
  ASSERT_EQ(path.N2, 2);
  for (int i = 1; i <= 2; ++i) {
    const std::string name = path.CompoundNames[i];
    SCOPED_TRACE(name);
    EXPECT_TRUE(name == x || name == y);
    EXPECT_EQ(Store().NetworkMatrices->Stoichiometric[1][i], name == x ? -32768 : 32767);
  }
}

TEST_F(SbmlHostileTest, ExternalEntitiesAreNotRead) {
  const std::string secret = folder + "/secret.txt";
  testenv::WriteFile(secret, "TOPSECRET");
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE sbml [<!ENTITY leak SYSTEM \"file://" +
      secret +
      "\">]>\n"
      "<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" level=\"2\" version=\"4\">\n"
      "<model id=\"m\"><notes><body xmlns=\"http://www.w3.org/1999/xhtml\"><p>&leak;</p></body></notes>\n" +
      std::string(kValid) + "</model>\n</sbml>\n";
  const std::string path = writeSbml("entity.xml", content);
  std::string error;
  // Either refused, or imported without the file's text anywhere in the model.
  if (importFile(path, &error)) {
    for (int slot : {IniSlot(1), RhsSlot(1), CommentsSlot(1)})
      EXPECT_EQ(text(slot).find("TOPSECRET"), std::string::npos) << text(slot);
  } else {
    EXPECT_EQ(ModelFilePath, openModel);
  }
}

TEST_F(SbmlHostileTest, HugeFileIsRefusedBeforeReading) {
  // A notes element of 1 GB: a sparse file, so the test writes almost nothing to disk.
  const std::string path = folder + "/huge.xml";
  testenv::WriteFile(
      path,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" "
      "level=\"2\" version=\"4\"><model id=\"m\"><notes><body "
      "xmlns=\"http://www.w3.org/1999/xhtml\"><p>");
  ASSERT_EQ(::truncate(path.c_str(), 1ll << 30), 0);
  expectRefused(path, "larger than");
}

// Parameters p0 = 1 and p1 ... pn with the assignment rules p_i = p_(i-1) + 1, in file order or
// reversed; with `cycle`, p1 reads pn in place of p0.
std::string ruleChain(int n, bool reversed, bool cycle) {
  std::string parameters = "<parameter id=\"p0\" value=\"1\"/>", rules;
  std::vector<std::string> each;
  for (int i = 1; i <= n; ++i) {
    const std::string id = "p" + std::to_string(i);
    parameters += "<parameter id=\"" + id + "\" constant=\"false\"/>";
    each.push_back("<assignmentRule variable=\"" + id + "\">" +
                   math("<apply><plus/><ci>p" + std::to_string(i == 1 && cycle ? n : i - 1) +
                        "</ci><cn>1</cn></apply>") +
                   "</assignmentRule>\n");
  }
  if (reversed) std::reverse(each.begin(), each.end());
  for (const std::string& rule : each) rules += rule;
  return SbmlL2(
      "<listOfCompartments><compartment id=\"cell\" size=\"1\"/></listOfCompartments>\n"
      "<listOfParameters>" +
      parameters + "</listOfParameters>\n<listOfRules>\n" + rules + "</listOfRules>\n");
}

// The content with p0 given by an initial assignment that calls a function: half(2) = 1.
std::string withCallAndInitialAssignment(std::string content) {
  content.insert(
      content.find("<listOfCompartments>"),
      "<listOfFunctionDefinitions><functionDefinition id=\"half\">" +
          math("<lambda><bvar><ci>x</ci></bvar><apply><divide/><ci>x</ci><cn>2</cn></apply></lambda>") +
          "</functionDefinition></listOfFunctionDefinitions>\n");
  content.insert(content.find("<listOfRules>"),
                 "<listOfInitialAssignments><initialAssignment symbol=\"p0\">" +
                     math("<apply><ci>half</ci><cn>2</cn></apply>") +
                     "</initialAssignment></listOfInitialAssignments>\n");
  return content;
}

// What body returns, computed in a child process that must end within the deadline; nothing when
// it did not (it is then ended).
std::optional<std::string> inAChildWithin(int seconds, const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    const std::string said = body();
    const ssize_t written = ::write(ends[1], said.data(), said.size());
    ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  ::close(ends[1]);
  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{ends[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    if (n > 0) {
      said.append(buffer, static_cast<std::size_t>(n));
    } else {
      ended = true;
      break;
    }
  }
  ::close(ends[0]);
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ended) return std::nullopt;
  return said;
}

// Rules that read each other in a chain are ordered, whichever order the file has them in, and
// rules that read each other in a cycle are refused naming the cycle, in time that grows with its
// length (libSBML's own search of cycles takes half a minute at a hundred rules in a chain).
TEST_F(SbmlHostileTest, ChainsOfRulesAreOrderedAndCyclesAreRefusedNamingThem) {
  const std::string cycleOf1000 =
      "The SBML values computed by assignment rule of p1, assignment rule of p1000, assignment rule of "
      "p999, ";
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> reason;  // parts of the refusal; none for a file that imports
  } kCases[] = {
      {"cycle.xml", ruleChain(1000, false, true), {cycleOf1000, "read each other in a cycle of 1000"}},
      {"two.xml",
       ruleChain(2, false, true),
       {"The SBML values computed by assignment rule of p1, assignment rule of p2 read each other in a "
        "cycle of 2: no order computes them"}},
      {"self.xml",
       SbmlL2("<listOfParameters><parameter id=\"x\" constant=\"false\"/></listOfParameters><listOfRules>"
              "<assignmentRule variable=\"x\">" +
              math("<apply><plus/><ci>x</ci><cn>1</cn></apply>") + "</assignmentRule></listOfRules>"),
       {"The SBML assignment rule of x reads the value it computes: no order computes it"}},
      {"through-a-law.xml",
       notANumberMaths("<listOfRules><assignmentRule variable=\"k\">" + math("<ci>r1</ci>") +
                           "</assignmentRule></listOfRules>",
                       "<apply><times/><ci>k</ci><ci>X</ci></apply>"),
       {"The SBML values computed by kinetic law of r1, assignment rule of k read each other in a cycle "
        "of 2"}},
      {"size.xml",
       SbmlL2("<listOfCompartments><compartment id=\"C\" constant=\"false\"/></listOfCompartments>"
              "<listOfSpecies><species id=\"S\" compartment=\"C\" initialAmount=\"1\"/></listOfSpecies>"
              "<listOfRules><assignmentRule variable=\"C\">" +
              math("<apply><times/><cn>2</cn><ci>S</ci></apply>") + "</assignmentRule></listOfRules>"),
       {"The SBML assignment rule of C reads species S, whose concentration depends on the size of C it "
        "computes"}},
      // Last: they replace the open model.
      {"chain.xml", ruleChain(2000, false, false), {}},
      {"reversed.xml", ruleChain(2000, true, false), {}},
      // libSBML's own converters for calls and initial assignments would check the chain again.
      {"converted.xml", withCallAndInitialAssignment(ruleChain(2000, true, false)), {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = writeSbml(c.name, c.content);
    const auto said = inAChildWithin(30, [&] {
      std::string error;
      importFile(path, &error);
      return error;
    });
    ASSERT_TRUE(said.has_value()) << "not ended within 30 s";
    if (!c.reason.empty()) {
      for (const std::string& part : c.reason) EXPECT_NE(said->find(part), std::string::npos) << *said;
      dialogs.messages.clear();
      expectRefused(path, c.reason.front());
      continue;
    }
    EXPECT_EQ(*said, "");
    std::string error;
    ASSERT_TRUE(importFile(path, &error)) << error;
    EXPECT_EQ(compileTexts(), 0);
    // Each rule after the one it reads.
    const std::string rhs = text(RhsSlot(1));
    std::size_t at = 0;
    for (int i = 1; i <= 2000; ++i) {
      const std::size_t next = rhs.find("\np" + std::to_string(i) + "=", at);
      ASSERT_NE(next, std::string::npos) << "p" << i;
      at = next;
    }
  }
  // A law's local parameter is not the global of its id that a rule computes from the law's rate.
  std::string shadowed = notANumberMaths("<listOfRules><assignmentRule variable=\"k\">" +
                                         math("<ci>r1</ci>") + "</assignmentRule></listOfRules>");
  shadowed.replace(shadowed.find("</kineticLaw>"), 0,
                   "<listOfParameters><parameter id=\"k\" value=\"2\"/></listOfParameters>");
  std::string error;
  EXPECT_TRUE(importFile(writeSbml("shadowed.xml", shadowed), &error)) << error;
}

// Rules that no program of the model holds are refused with their count and the limit: before
// parsing when their number alone says so, and after it when their maths does.
TEST_F(SbmlHostileTest, MoreRulesThanTheProgramHoldsAreRefused) {
  const auto rules = [](int n, const std::string& maths) {
    std::string parameters = "<parameter id=\"q\" value=\"1\"/>", rules;
    for (int i = 1; i <= n; ++i) {
      parameters += "<parameter id=\"p" + std::to_string(i) + "\" constant=\"false\"/>";
      rules += "<assignmentRule variable=\"p" + std::to_string(i) + "\">" + math(maths) + "</assignmentRule>";
    }
    return SbmlL2("<listOfParameters>" + parameters + "</listOfParameters><listOfRules>" + rules +
                  "</listOfRules>");
  };
  expectRefused(writeSbml("many.xml", rules(32001, "<cn>1</cn>")),
                "The SBML model's 32001 rules take at least 64002 steps of the model's program; it holds at "
                "most 64000");
  dialogs.messages.clear();
  expectRefused(writeSbml("long.xml", rules(16001, "<apply><plus/><ci>q</ci><cn>1</cn></apply>")),
                "The SBML model's 16001 rules take at least 64004 steps of the model's program; it holds at "
                "most 64000");
}

// Stop reaches the look at a large file before libSBML parses it, and libSBML's checks of a model
// of many elements: both end as stopped (here the file's end is damaged, which a parse would report).
TEST_F(SbmlHostileTest, AStopReachesTheReadingAndTheCheckOfALargeModel) {
  std::string parameters;
  for (int i = 0; i < 20000; ++i) parameters += "<parameter id=\"p" + std::to_string(i) + "\" value=\"1\"/>";
  const std::string damaged = writeSbml(
      "damaged.xml", SbmlL2("<listOfParameters>" + parameters + "</listOfParameters>").substr(0, 100) +
                         parameters + "<listOfParameters");
  EXPECT_NE(CheckSbmlFile(damaged).find("Error number"), std::string::npos);
  control.requestStop();
  EXPECT_EQ(CheckSbmlFile(damaged), kSbmlImportStoppedText);
  control.reset();
  // Fewer tags than the look counts between two looks at Stop, more elements than libSBML checks
  // in a second.
  parameters.clear();
  for (int i = 0; i < 4000; ++i) parameters += "<parameter id=\"p" + std::to_string(i) + "\" value=\"1\"/>";
  const std::string many =
      writeSbml("many.xml", SbmlL2("<listOfParameters>" + parameters + "</listOfParameters>"));
  EXPECT_EQ(CheckSbmlFile(many), "");
  control.requestStop();
  EXPECT_EQ(CheckSbmlFile(many), kSbmlImportStoppedText);
  control.reset();
}

// A piecewise of more pieces than the parser nests is refused naming its element and the limit
// before libSBML's checks (whose time grows as a power of the pieces); conditionals nested by other
// forms are refused when the text is made.
TEST_F(SbmlHostileTest, ConditionalsNestedDeeperThanTheParserHoldsAreRefused) {
  const auto model = [](const std::string& maths) {
    return SbmlL2(
        "<listOfParameters><parameter id=\"x\" value=\"0.5\"/><parameter id=\"y\" "
        "constant=\"false\"/></listOfParameters><listOfRules><assignmentRule variable=\"y\">" +
        math(maths) + "</assignmentRule></listOfRules>");
  };
  const auto piecewise = [](int pieces, const std::string& otherwise) {
    std::string text = "<piecewise>";
    for (int i = 0; i < pieces; ++i)
      text += "<piece><cn>" + std::to_string(i) + "</cn><apply><lt/><ci>x</ci><cn>" + std::to_string(i) +
              "</cn></apply></piece>";
    return text + "<otherwise>" + otherwise + "</otherwise></piecewise>";
  };
  std::string error;
  ASSERT_TRUE(importFile(writeSbml("widest.xml", model(piecewise(1224, "<cn>-1</cn>"))), &error)) << error;
  EXPECT_EQ(compileTexts(), 0);
  dialogs.messages.clear();
  ASSERT_TRUE(importFile(writeSbml("valid.xml", SbmlL2(kValid)), &error)) << error;
  openModel = ModelFilePath;
  openRhs = text(RhsSlot(1));
  dialogs.messages.clear();
  expectRefused(writeSbml("wide.xml", model(piecewise(5000, "<cn>-1</cn>"))),
                "The SBML assignment rule of y has a piecewise of 5000 pieces, each a conditional inside the "
                "one before; the model's parser holds at most 1224");
  // Two of 700 pieces, one in the other's otherwise.
  EXPECT_FALSE(
      importFile(writeSbml("nested.xml", model(piecewise(700, piecewise(700, "<cn>-1</cn>")))), &error));
  EXPECT_NE(error.find("the text of the rule for y nests too deep for the model's parser: it needs 11204 "
                       "entries of the parser's stack, which holds at most 9800"),
            std::string::npos)
      << error;
}

}  // namespace
