#include "elements/sbml/sbml_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sbml/validator/ConsistencyValidator.h>
#include <sbml/validator/VConstraint.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "core/lang/model_language.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/run_control.h"
#include "elements/sbml/sbml_import.h"
#include "elements/sbml/sbml_math.h"
#include "elements/sbml/sbml_messages.h"
#include "elements/sbml/sbml_order.h"
#include "platform/dialogs.h"

namespace {

// The identifier of a finding the check's child process handed over: outside libSBML's tables.
constexpr unsigned kTransferredFinding = 9999999;

SbmlDocument refuse(std::string& reason, const std::string& text, bool show) {
  reason = text;
  if (show) ShowMessage(text, kSbmlImportCaption, MsgIcon::Error);
  return nullptr;
}

std::string text(const char* s) {
  return s ? std::string(s) : std::string();
}

bool isError(const XMLError_t* e) {
  const unsigned severity = XMLError_getSeverity(e);
  return severity == LIBSBML_SEV_ERROR || severity == LIBSBML_SEV_FATAL;
}

}  // namespace

unsigned SbmlErrorCount(const SBMLDocument_t* document) {
  unsigned count = 0;
  for (unsigned i = 0; i < SBMLDocument_getNumErrors(document); ++i)
    if (isError(reinterpret_cast<const XMLError_t*>(
            SBMLDocument_getError(const_cast<SBMLDocument_t*>(document), i))))
      ++count;
  return count;
}

std::string FirstSbmlError(const SBMLDocument_t* document) {
  for (unsigned i = 0; i < SBMLDocument_getNumErrors(document); ++i) {
    const XMLError_t* e =
        reinterpret_cast<const XMLError_t*>(SBMLDocument_getError(const_cast<SBMLDocument_t*>(document), i));
    if (!isError(e)) continue;
    // The library's messages end in a line break, which would split the reason's line.
    std::string message = XMLError_getMessage(e);
    message.erase(message.find_last_not_of(" \t\r\n") + 1);
    return "line " + std::to_string(XMLError_getLine(e)) + ": " + message;
  }
  return {};
}

namespace {

// What a look at the raw text tells before parsing: the number of <species> and <reaction> elements
// and how deep the elements nest. The library builds every element and reads nested maths
// recursively, and cannot be stopped while it parses, so a file with far more species or reactions
// than the store holds, or nested deeper than any model needs, is refused before it is parsed; the
// look itself ends at SIGINT and SIGTERM. Comments, CDATA sections, processing instructions, declarations
// and quoted attribute values hold no elements, whatever tags their text shows.
struct FileShape {
  long long species = 0;
  long long reactions = 0;
  long long rules = 0;  // assignment and rate rules: statements of the model's program
  int depth = 0;
  bool stopped = false;  // Stop, SIGINT or SIGTERM came during the look
};

// Tags looked at between two looks at Stop: a few milliseconds of the scan.
constexpr long long kTagsBetweenStops = 1 << 14;
// Bytes read between two looks at Stop.
constexpr std::size_t kBytesBetweenStops = 4 << 20;

std::size_t after(const std::string& s, std::size_t from, const char* end) {
  const std::size_t at = s.find(end, from);
  return at == std::string::npos ? s.size() : at + std::strlen(end);
}

bool startsAt(const std::string& s, std::size_t at, const char* text) {
  return s.compare(at, std::strlen(text), text) == 0;
}

// The end of a tag or declaration that starts at from: just after its '>' outside quotes (and, for
// a document type, outside its internal subset, whose comments and instructions are skipped too).
// selfClosing tells whether a '/' came last before that '>'.
std::size_t tagEnd(const std::string& s, std::size_t from, bool declaration, bool& selfClosing) {
  char quote = 0;
  int subset = 0;
  selfClosing = false;
  for (std::size_t k = from; k < s.size(); ++k) {
    const char c = s[k];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (subset > 0 && startsAt(s, k, "<!--")) {
      k = after(s, k + 4, "-->") - 1;
    } else if (subset > 0 && startsAt(s, k, "<?")) {
      k = after(s, k + 2, "?>") - 1;
    } else if (c == '[' && declaration) {
      ++subset;
    } else if (c == ']' && subset > 0) {
      --subset;
    } else if (c == '>' && subset == 0) {
      return k + 1;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      selfClosing = c == '/';
    }
  }
  return s.size();
}

FileShape scanText(const std::string& s) {
  FileShape shape;
  int depth = 0;
  bool selfClosing = false;
  long long tags = 0;
  for (std::size_t at = s.find('<'); at != std::string::npos; at = s.find('<', at)) {
    if (++tags % kTagsBetweenStops == 0 && SbmlImportStopRequested()) {
      shape.stopped = true;
      return shape;
    }
    if (startsAt(s, at, "<!--")) {
      at = after(s, at + 4, "-->");
    } else if (startsAt(s, at, "<![CDATA[")) {
      at = after(s, at + 9, "]]>");
    } else if (startsAt(s, at, "<?")) {
      at = after(s, at + 2, "?>");
    } else if (startsAt(s, at, "<!")) {
      at = tagEnd(s, at + 2, true, selfClosing);
    } else if (startsAt(s, at, "</")) {
      // A stray end tag never hides the depth of what follows.
      depth = std::max(depth - 1, 0);
      at = tagEnd(s, at + 2, false, selfClosing);
    } else {
      std::size_t nameEnd = at + 1;
      while (nameEnd < s.size() && !std::strchr(" \t\r\n/>", s[nameEnd])) ++nameEnd;
      const std::string_view name(s.data() + at + 1, nameEnd - at - 1);
      if (name == "species") ++shape.species;
      if (name == "reaction") ++shape.reactions;
      if (name == "assignmentRule" || name == "rateRule" || name == "parameterRule" ||
          name == "specieConcentrationRule" || name == "speciesConcentrationRule" ||
          name == "compartmentVolumeRule")
        ++shape.rules;
      at = tagEnd(s, nameEnd, false, selfClosing);
      shape.depth = std::max(shape.depth, depth + 1);
      if (!selfClosing) ++depth;
    }
  }
  return shape;
}

FileShape scanFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  std::vector<char> block(kBytesBetweenStops);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    text.append(block.data(), static_cast<std::size_t>(in.gcount()));
    if (in && SbmlImportStopRequested()) return {0, 0, 0, 0, true};
  }
  return scanText(text);
}

// The first number of the maths that is not finite: its refusal's format, or null. The model
// language has no such numbers, and a stand-in (0, or the largest double for infinity) would give
// inf - inf or 0 x inf a value in silence.
const char* nonFinite(const ASTNode_t* math) {
  const char* format = nullptr;
  AnyMathNode(math, [&format](const ASTNode_t* node) {
    if (ASTNode_isNaN(node)) format = kSbmlNotANumberMathFormat;
    if (ASTNode_isInfinity(node) || ASTNode_isNegInfinity(node)) format = kSbmlInfinityMathFormat;
    return format != nullptr;
  });
  return format;
}

// The maths the model text is built from, read before the converters copy function bodies and
// initial values elsewhere: a notanumber or an infinity there would become a number of the model
// text.
std::string nonFiniteInMaths(const Model_t* model) {
  Model_t* m = const_cast<Model_t*>(model);
  auto refusal = [](const char* format, const char* element, const char* id, const char* part) {
    return FormatText(format, element, id && *id ? id : "(no id)", part);
  };
  for (unsigned i = 0; i < Model_getNumFunctionDefinitions(m); ++i) {
    const FunctionDefinition_t* f = Model_getFunctionDefinition(m, i);
    if (const char* format = nonFinite(FunctionDefinition_getMath(f)))
      return refusal(format, "function definition", FunctionDefinition_getId(f), "body");
  }
  for (unsigned i = 0; i < Model_getNumInitialAssignments(m); ++i) {
    const InitialAssignment_t* a = Model_getInitialAssignment(m, i);
    if (const char* format = nonFinite(InitialAssignment_getMath(a)))
      return refusal(format, "initial assignment of", InitialAssignment_getSymbol(a), "maths");
  }
  for (unsigned i = 0; i < Model_getNumRules(m); ++i) {
    const Rule_t* r = Model_getRule(m, i);
    const char* format = nonFinite(Rule_getMath(r));
    if (!format) continue;
    if (Rule_isAlgebraic(r)) return refusal(format, "algebraic rule", std::to_string(i + 1).c_str(), "maths");
    return refusal(format, Rule_isRate(r) ? "rate rule of" : "assignment rule of", Rule_getVariable(r),
                   "maths");
  }
  for (unsigned i = 0; i < Model_getNumReactions(m); ++i) {
    Reaction_t* reaction = Model_getReaction(m, i);
    const KineticLaw_t* law = Reaction_getKineticLaw(reaction);
    if (const char* format = law ? nonFinite(KineticLaw_getMath(law)) : nullptr)
      return refusal(format, "reaction", Reaction_getId(reaction), "kinetic law");
  }
  return {};
}

// The number of operations of the maths: each is at least one step of the compiled model. Also the
// pieces of its widest piecewise: each piece is a conditional inside the one before.
std::size_t operations(const ASTNode_t* math, std::size_t& pieces) {
  std::size_t count = 0;
  AnyMathNode(math, [&count, &pieces](const ASTNode_t* node) {
    ++count;
    if (ASTNode_getType(node) == AST_FUNCTION_PIECEWISE)
      pieces = std::max<std::size_t>(pieces, ASTNode_getNumChildren(node) / 2);
    return false;
  });
  return count;
}

// The size of a model's maths, which the time of libSBML's checks grows with.
struct MathsSize {
  std::size_t largest = 0;    // operations of the longest formula
  std::size_t total = 0;      // operations of all maths
  std::size_t ruleSteps = 0;  // steps the rules' statements take at least: operations and a store each
};

// The first element whose maths has more operations than the model's program holds steps, or a
// piecewise of more pieces than its parser nests, or rules whose statements together take more
// steps: the refusal, or empty. It is read before libSBML's checks, whose time grows faster than
// the maths.
std::string mathsBeyondProgram(Model_t* m, MathsSize& size) {
  size = {};
  const auto refusal = [&size](const std::string& element, const ASTNode_t* math) {
    std::size_t pieces = 0;
    const std::size_t count = operations(math, pieces);
    size.largest = std::max(size.largest, count);
    size.total += count;
    if (count > static_cast<std::size_t>(kParserCodeRows))
      return FormatText(kSbmlMathSizeFormat, element.c_str(), count, kParserCodeRows);
    if (pieces > kMaxPieces) return FormatText(kSbmlPiecesFormat, element.c_str(), pieces, kMaxPieces);
    return std::string();
  };
  const auto id = [](const char* s) { return std::string(s && *s ? s : "(no id)"); };
  std::string bad;
  for (unsigned i = 0; i < Model_getNumFunctionDefinitions(m) && bad.empty(); ++i) {
    const FunctionDefinition_t* f = Model_getFunctionDefinition(m, i);
    bad = refusal("function definition " + id(FunctionDefinition_getId(f)), FunctionDefinition_getMath(f));
  }
  for (unsigned i = 0; i < Model_getNumInitialAssignments(m) && bad.empty(); ++i) {
    const InitialAssignment_t* a = Model_getInitialAssignment(m, i);
    bad =
        refusal("initial assignment of " + id(InitialAssignment_getSymbol(a)), InitialAssignment_getMath(a));
  }
  for (unsigned i = 0; i < Model_getNumRules(m) && bad.empty(); ++i) {
    const Rule_t* r = Model_getRule(m, i);
    const std::size_t before = size.total;
    bad = refusal(Rule_isAlgebraic(r)
                      ? "algebraic rule " + std::to_string(i + 1)
                      : (Rule_isRate(r) ? "rate rule of " : "assignment rule of ") + id(Rule_getVariable(r)),
                  Rule_getMath(r));
    if (!Rule_isAlgebraic(r) && Rule_getMath(r)) size.ruleSteps += size.total - before + 1;
  }
  for (unsigned i = 0; i < Model_getNumReactions(m) && bad.empty(); ++i) {
    Reaction_t* reaction = Model_getReaction(m, i);
    if (const KineticLaw_t* law = Reaction_getKineticLaw(reaction))
      bad = refusal("kinetic law of " + id(Reaction_getId(reaction)), KineticLaw_getMath(law));
  }
  for (unsigned i = 0; i < Model_getNumEvents(m) && bad.empty(); ++i) {
    Event_t* e = Model_getEvent(m, i);
    const std::string event = "event " + id(Event_getId(e));
    if (const Trigger_t* t = Event_getTrigger(e)) bad = refusal(event, Trigger_getMath(t));
    if (const Delay_t* d = Event_getDelay(e); d && bad.empty()) bad = refusal(event, Delay_getMath(d));
    for (unsigned a = 0; a < Event_getNumEventAssignments(e) && bad.empty(); ++a)
      bad = refusal(event, EventAssignment_getMath(Event_getEventAssignment(e, a)));
  }
  // Every assignment and rate rule is a statement of the same program.
  if (bad.empty() && size.ruleSteps > static_cast<std::size_t>(kParserCodeRows))
    bad = FormatText(kSbmlRulesSizeFormat, Model_getNumRules(m), size.ruleSteps, kParserCodeRows);
  return bad;
}

std::string elementName(const char* kind, const char* id) {
  return std::string(kind) + (id && *id ? id : "(no id)");
}

// The values computed from maths that others read by their ids: an initial assignment's symbol,
// a reaction's rate, an assignment rule's variable. A model whose values read each other in a cycle
// has no order that computes them, and one whose compartment size is computed from the
// concentration of a species inside it reads that size back: the first such element's refusal, or
// empty. The walk grows with the model's maths, whatever the length of a chain or a cycle.
std::string valuesInACycle(Model_t* m) {
  struct Computed {
    std::string id, element;
    const ASTNode_t* math;
    KineticLaw_t* law = nullptr;  // a rate's: its local parameters hide the model's ids
  };
  std::vector<Computed> computed;
  for (unsigned i = 0; i < Model_getNumInitialAssignments(m); ++i) {
    const InitialAssignment_t* a = Model_getInitialAssignment(m, i);
    if (const ASTNode_t* math = InitialAssignment_getMath(a))
      computed.push_back({text(InitialAssignment_getSymbol(a)),
                          elementName("initial assignment of ", InitialAssignment_getSymbol(a)), math});
  }
  for (unsigned i = 0; i < Model_getNumReactions(m); ++i) {
    Reaction_t* r = Model_getReaction(m, i);
    KineticLaw_t* law = Reaction_getKineticLaw(r);
    if (const ASTNode_t* math = law ? KineticLaw_getMath(law) : nullptr)
      computed.push_back(
          {text(Reaction_getId(r)), elementName("kinetic law of ", Reaction_getId(r)), math, law});
  }
  for (unsigned i = 0; i < Model_getNumRules(m); ++i) {
    const Rule_t* r = Model_getRule(m, i);
    if (const ASTNode_t* math = Rule_getMath(r); math && Rule_isAssignment(r))
      computed.push_back(
          {text(Rule_getVariable(r)), elementName("assignment rule of ", Rule_getVariable(r)), math});
  }
  std::map<std::string, std::size_t> byId;
  for (std::size_t k = 0; k < computed.size(); ++k) byId.emplace(computed[k].id, k);
  std::vector<std::vector<std::size_t>> needs(computed.size());
  for (std::size_t k = 0; k < computed.size(); ++k) {
    std::set<std::string> names;
    CollectMathNames(computed[k].math, names);
    const Compartment_t* c = Model_getCompartmentById(m, computed[k].id.c_str());
    for (const std::string& name : names) {
      if (KineticLaw_t* law = computed[k].law; law && (KineticLaw_getParameterById(law, name.c_str()) ||
                                                       KineticLaw_getLocalParameterById(law, name.c_str())))
        continue;
      if (const auto it = byId.find(name); it != byId.end()) needs[k].push_back(it->second);
      // A species' symbol is its concentration: its amount divided by its compartment's size.
      const Species_t* s = c ? Model_getSpeciesById(m, name.c_str()) : nullptr;
      if (s && Compartment_getSpatialDimensions(c) > 0 && !Species_getHasOnlySubstanceUnits(s) &&
          text(Species_getCompartment(s)) == computed[k].id)
        return FormatText(kSbmlSizeFromConcentrationFormat, computed[k].element.c_str(), name.c_str(),
                          computed[k].id.c_str());
    }
  }
  const std::vector<std::size_t> cycle = OrderByNeeds(needs).cycle;
  if (cycle.empty()) return {};
  if (cycle.size() == 1) return FormatText(kSbmlReadsItselfFormat, computed[cycle[0]].element.c_str());
  // A long cycle is named by its first elements and its length.
  constexpr std::size_t kNamed = 10;
  std::string names;
  for (std::size_t k = 0; k < cycle.size() && k < kNamed; ++k)
    names += (k ? ", " : "") + computed[cycle[k]].element;
  if (cycle.size() > kNamed) names += ", ...";
  return FormatText(kSbmlCycleFormat, names.c_str(), cycle.size());
}

// The stop as a wait for libSBML (its parse, its check) sees it: the window's pending events run
// too, so that Stop can be pressed; the window greys the commands that would change the model while
// an import runs.
bool stopRequestedWhileWaiting() {
  Host().processPendingMessages();
  return ActiveRunControl().stopRequested();
}

// A finding of the check as the child hands it over.
struct Finding {
  std::uint32_t id, severity, category, line, column;
  std::string message;
};

bool writeAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// libSBML's general checks without its search for cycles among computed values, whose time grows
// as the fourth power of a chain's length (half a minute for a hundred rules that read each other
// in turn): valuesInACycle has refused every such cycle before, in time that grows with the chain.
class GeneralChecksWithoutCycles : public ConsistencyValidator {
 public:
  void addConstraint(VConstraint* constraint) override {
    if (constraint->getId() == kCycleConstraint) {
      delete constraint;
      return;
    }
    ConsistencyValidator::addConstraint(constraint);
  }

 private:
  static constexpr unsigned kCycleConstraint = 20906;
};

// libSBML's consistency checks in the order and with the stops of SBMLDocument_checkConsistency
// (identifiers, then the general checks, then the others, each group only when those before it
// found no error), the general checks without their search for cycles.
void checkConsistency(SBMLDocument_t* document) {
  const unsigned char chosen = document->getApplicableValidators();
  const auto run = [document](unsigned char validators) {
    document->setApplicableValidators(validators);
    if (validators) document->checkConsistency();
  };
  run(chosen & IdCheckON);
  if (SbmlErrorCount(document) == 0 && (chosen & SBMLCheckON)) {
    GeneralChecksWithoutCycles general;
    general.init();
    if (general.validate(*document) > 0) document->getErrorLog()->add(general.getFailures());
  }
  if (SbmlErrorCount(document) == 0) run(chosen & ~(IdCheckON | SBMLCheckON));
  document->setApplicableValidators(chosen);
}

// In the child: the check, then each finding it added to the log, on the pipe.
[[noreturn]] void checkInChild(SBMLDocument_t* document, int fd) {
  // The check's own child ends with this process, however this one ends.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const unsigned before = SBMLDocument_getNumErrors(document);
  checkConsistency(document);
  bool ok = true;
  for (unsigned k = before; k < SBMLDocument_getNumErrors(document) && ok; ++k) {
    const XMLError_t* e = reinterpret_cast<const XMLError_t*>(SBMLDocument_getError(document, k));
    const char* message = XMLError_getMessage(e);
    const std::uint32_t header[6] = {
        XMLError_getErrorId(e),  XMLError_getSeverity(e),
        XMLError_getCategory(e), XMLError_getLine(e),
        XMLError_getColumn(e),   static_cast<std::uint32_t>(message ? std::strlen(message) : 0)};
    ok = writeAll(fd, header, sizeof header) && writeAll(fd, message ? message : "", header[5]);
  }
  ::_exit(ok ? 0 : 1);
}

std::vector<Finding> parseFindings(const std::string& bytes) {
  std::vector<Finding> findings;
  std::size_t at = 0;
  std::uint32_t header[6];
  while (at + sizeof header <= bytes.size()) {
    std::memcpy(header, bytes.data() + at, sizeof header);
    at += sizeof header;
    const std::size_t length = std::min<std::size_t>(header[5], bytes.size() - at);
    findings.push_back({header[0], header[1], header[2], header[3], header[4], bytes.substr(at, length)});
    at += length;
  }
  return findings;
}

// Models past any of these sizes make libSBML's checks slow enough to need a Stop. Their time grows
// about as the cube of one formula's size (half a second at 2,000 operations, minutes at ten times
// it), as the square of the number of elements (a tenth of a second at 3,000 rules, seconds at
// 10,000), and with all the maths (half a second at 200,000 operations).
constexpr std::size_t kLongMaths = 2000;
constexpr std::size_t kManyElements = 3000;
constexpr std::size_t kManyOperations = 400000;

bool checkNeedsAStop(Model_t* m, const MathsSize& size) {
  if (!m) return false;
  const std::size_t elements =
      Model_getNumFunctionDefinitions(m) + Model_getNumUnitDefinitions(m) + Model_getNumCompartments(m) +
      Model_getNumSpecies(m) + Model_getNumParameters(m) + Model_getNumInitialAssignments(m) +
      Model_getNumRules(m) + Model_getNumConstraints(m) + Model_getNumReactions(m) + Model_getNumEvents(m);
  return size.largest > kLongMaths || elements > kManyElements || size.total > kManyOperations;
}

// libSBML's consistency checks take time that grows faster than the model (minutes on a rule of ten
// thousand terms) and cannot be interrupted: on a large model they run in a child process, which
// Stop, SIGINT and SIGTERM end at once, while this one waits. The child hands back each finding, and
// the document's log receives them as the check would have added them. A small model is checked
// here: the child's start and end would cost more than the check. Empty when the check ran; else
// why not.
std::string checkConsistencyStoppably(SBMLDocument_t* document, bool inAChild) {
  int pipeEnds[2];
  if (!inAChild || ::pipe(pipeEnds) != 0) {
    checkConsistency(document);
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    checkInChild(document, pipeEnds[1]);
  }
  ::close(pipeEnds[1]);
  if (child < 0) {
    // No process to spare: the check runs here, to its end.
    ::close(pipeEnds[0]);
    checkConsistency(document);
    return {};
  }
  std::string bytes;
  bool stopped = false;
  for (;;) {
    if (stopRequestedWhileWaiting()) {
      stopped = true;
      ::kill(child, SIGKILL);
      break;
    }
    pollfd p{pipeEnds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 50);
    if (ready > 0) {
      char buffer[65536];
      const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0 || errno != EINTR) break;
    }
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (stopped) return kSbmlImportStoppedText;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return FormatText(kSbmlCheckFailedFormat, WIFSIGNALED(status)
                                                  ? ("signal " + std::to_string(WTERMSIG(status))).c_str()
                                                  : ("exit " + std::to_string(WEXITSTATUS(status))).c_str());
  SBMLErrorLog* log = document->getErrorLog();
  for (const Finding& f : parseFindings(bytes)) {
    // An identifier outside libSBML's tables keeps the message as it is.
    const SBMLError error(kTransferredFinding, SBMLDocument_getLevel(document),
                          SBMLDocument_getVersion(document), f.message, f.line, f.column, f.severity,
                          f.category);
    log->add(error);
  }
  return {};
}

// Files up to this size are parsed on the caller's thread: libSBML reads them in a fraction of a
// second (about a third of a second per megabyte of the densest elements).
constexpr std::uintmax_t kParsedHereBytes = 1 << 20;
// How often a wait for libSBML's parser looks at Stop.
constexpr int kParseLookMs = 50;

// A parse on a thread of its own: libSBML's parser cannot be interrupted, and a large file keeps it
// for many seconds. The thread reads the file through a pipe that the caller fills: a stop closes
// the pipe, so the parser meets the end of its input at once, and the caller goes on without
// waiting for libSBML to give up what it built (seconds on a large annotation); the thread frees
// the document when it returns.
struct Parse {
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
  bool abandoned = false;
  SBMLDocument_t* document = nullptr;
  // The pipe's read end, open until the parse has ended and its caller has let it go: while a
  // writer may still write, a reader is there, and libSBML's name for the pipe stays the pipe's.
  int readEnd = -1;

  // In the thread: the end of the parse.
  void finish(SBMLDocument_t* result) {
    bool kept = false;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      finished = true;
      kept = !abandoned;
      if (kept)
        document = result;
      else
        closeReadEnd();
    }
    ended.notify_all();
    if (!kept) SBMLDocument_free(result);
  }
  // In the caller: the parse is not waited for any more. The document, when it has ended already.
  SBMLDocument_t* abandon() {
    const std::lock_guard<std::mutex> lock(mutex);
    abandoned = true;
    if (finished) closeReadEnd();
    return std::exchange(document, nullptr);
  }
  // True, with the document, once the parse has ended.
  bool finishedWith(SBMLDocument_t*& result) {
    const std::lock_guard<std::mutex> lock(mutex);
    result = std::exchange(document, nullptr);
    return finished;
  }
  // Whether the parse has ended, after waiting for its end up to the next look at Stop.
  bool waitForEnd() {
    std::unique_lock<std::mutex> lock(mutex);
    return ended.wait_for(lock, std::chrono::milliseconds(kParseLookMs), [this] { return finished; });
  }
  void closeReadEnd() {
    if (readEnd >= 0) ::close(readEnd);
    readEnd = -1;
  }
};

// The parse a stop left running. One at a time: the next parse waits for it, so that libSBML never
// parses two documents at once, and the program's end waits for it, so that libSBML's static objects
// are not released under it (vlmrun ends without releasing them).
class StoppedParse {
 public:
  ~StoppedParse() {
    if (thread_.joinable()) thread_.join();
  }
  void leave(std::thread thread, std::shared_ptr<Parse> parse) {
    thread_ = std::move(thread);
    parse_ = std::move(parse);
  }
  // True once no stopped parse runs; false when a stop came first.
  bool waitForEnd() {
    while (parse_ && !parse_->waitForEnd())
      if (stopRequestedWhileWaiting()) return false;
    if (thread_.joinable()) thread_.join();
    parse_.reset();
    return true;
  }

 private:
  std::thread thread_;
  std::shared_ptr<Parse> parse_;
};

StoppedParse& stoppedParse() {
  // Made at the first parse, after libSBML's static objects: released before them.
  static StoppedParse stopped;
  return stopped;
}

void closeEnd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Writes what is left of the block to the non-blocking pipe end as far as it takes it, reading the
// next block from the file when the last one is written. False at the file's end or an error.
bool feed(int file, int pipeEnd, std::vector<char>& block, std::size_t& from, std::size_t& to) {
  if (from == to) {
    const ssize_t n = ::read(file, block.data(), block.size());
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    from = 0;
    to = static_cast<std::size_t>(n);
  }
  const ssize_t n = ::write(pipeEnd, block.data() + from, to - from);
  if (n > 0) from += static_cast<std::size_t>(n);
  return n > 0 || errno == EAGAIN || errno == EINTR;
}

// libSBML's document of the file, or null with stopped set when Stop, SIGINT or SIGTERM came first.
// A large file is parsed on a thread of its own while this one fills its pipe and looks at Stop.
SbmlDocument readStoppably(const std::string& path, std::uintmax_t bytes, bool& stopped) {
  stopped = false;
  // A parse a stop left running ends first, a small one's too: libSBML parses one document at a time.
  if (!stoppedParse().waitForEnd()) {
    stopped = true;
    return nullptr;
  }
  if (bytes <= kParsedHereBytes) return SbmlDocument(readSBML(path.c_str()));
  int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int ends[2] = {-1, -1};
  const auto parse = std::make_shared<Parse>();
  std::thread thread;
  if (file >= 0 && ::pipe2(ends, O_CLOEXEC) == 0 && ::fcntl(ends[1], F_SETFL, O_NONBLOCK) == 0) {
    parse->readEnd = ends[0];
    const std::string source = "/dev/fd/" + std::to_string(ends[0]);
    try {
      thread = std::thread([parse, source] { parse->finish(readSBML(source.c_str())); });
    } catch (const std::system_error&) {
    }
  }
  if (!thread.joinable()) {
    // No descriptor or thread to spare: the parse runs here, to its end.
    closeEnd(file);
    closeEnd(ends[1]);
    parse->closeReadEnd();
    return SbmlDocument(readSBML(path.c_str()));
  }
  std::vector<char> block(1 << 16);
  std::size_t from = 0, to = 0;
  SBMLDocument_t* document = nullptr;
  for (;;) {
    if (stopRequestedWhileWaiting()) {
      stopped = true;
      break;
    }
    if (ends[1] >= 0) {
      pollfd p{ends[1], POLLOUT, 0};
      if (::poll(&p, 1, kParseLookMs) > 0 && !feed(file, ends[1], block, from, to)) {
        // The whole file is in the pipe (or no more of it can be read): the parser meets its end.
        closeEnd(ends[1]);
        closeEnd(file);
      }
      // A parser that gave up early (an error in the XML) reads no further.
      if (parse->finishedWith(document)) break;
    } else if (parse->waitForEnd() && parse->finishedWith(document)) {
      break;
    }
  }
  closeEnd(ends[1]);
  closeEnd(file);
  if (stopped) {
    if (SBMLDocument_t* ended = parse->abandon()) SBMLDocument_free(ended);
    stoppedParse().leave(std::move(thread), parse);
    return nullptr;
  }
  thread.join();
  parse->closeReadEnd();
  // The document's location is the file's, as libSBML gives it when it opens the file itself.
  if (document) SBMLDocument_setLocationURI(document, ("file:" + path).c_str());
  return SbmlDocument(document);
}

}  // namespace

bool SbmlImportStopRequested() {
  // A headless host turns SIGINT and SIGTERM into Stop here. The window's host would run its pending
  // events in the middle of the import's own steps: it is not asked there (the window's Stop reaches
  // only the waits for libSBML's parse and check, which greyed commands make safe).
  if (auto* headless = dynamic_cast<HeadlessHost*>(&Host())) headless->processPendingMessages();
  return ActiveRunControl().stopRequested();
}

SbmlDocument LoadSbmlDocument(const std::string& path, std::string& reason, int tableCapacity,
                              bool checkUnits, bool show) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return refuse(reason, kSbmlCannotOpenText + path, show);
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec) return refuse(reason, kSbmlCannotOpenText + path, show);
  if (bytes > static_cast<std::uintmax_t>(kMaxSbmlFileBytes))
    return refuse(reason,
                  kSbmlFileText + path + kSbmlTooLargeText + std::to_string(kMaxSbmlFileBytes >> 20) +
                      kSbmlTooLargeTextEnd,
                  show);
  const unsigned capacity = static_cast<unsigned>(std::clamp(tableCapacity, 0, kMaxDimension));
  const FileShape shape = scanFile(path);
  if (shape.stopped) return refuse(reason, kSbmlImportStoppedText, false);
  if (shape.species > static_cast<long long>(capacity))
    return refuse(reason, FormatText(kSbmlFileSpeciesFormat, shape.species, capacity), show);
  if (shape.reactions > static_cast<long long>(capacity))
    return refuse(reason, FormatText(kSbmlFileReactionsFormat, shape.reactions, capacity), show);
  // Each rule is a statement of at least a value and its store.
  if (2 * shape.rules > kParserCodeRows)
    return refuse(reason,
                  FormatText(kSbmlRulesSizeFormat, static_cast<unsigned>(shape.rules),
                             static_cast<std::size_t>(2 * shape.rules), kParserCodeRows),
                  show);
  if (shape.depth > kMaxSbmlDepth) return refuse(reason, FormatText(kSbmlDepthFormat, kMaxSbmlDepth), show);
  bool stopped = false;
  SbmlDocument document = readStoppably(path, bytes, stopped);
  if (stopped) return refuse(reason, kSbmlImportStoppedText, false);
  if (!document) return refuse(reason, kSbmlCannotReadText + path, show);
  unsigned errors = SbmlErrorCount(document.get());
  if (errors == 0) {
    MathsSize size;
    Model_t* model = SBMLDocument_getModel(document.get());
    if (model) {
      if (const std::string big = mathsBeyondProgram(model, size); !big.empty())
        return refuse(reason, big, show);
      if (const std::string cycle = valuesInACycle(model); !cycle.empty()) return refuse(reason, cycle, show);
    }
    // The unit checks take most of the reading time of large models, and far longer on deeply
    // nested kinetic laws; they run only when the user asks for them.
    SBMLDocument_setConsistencyChecks(document.get(), LIBSBML_CAT_UNITS_CONSISTENCY, checkUnits);
    if (const std::string notChecked =
            checkConsistencyStoppably(document.get(), checkNeedsAStop(model, size));
        !notChecked.empty())
      return refuse(reason, notChecked, show && notChecked != kSbmlImportStoppedText);
    errors = SbmlErrorCount(document.get());
  }
  if (errors > 0) {
    const std::string first = FirstSbmlError(document.get());
    if (show) ShowMessage(FormatText(kSbmlErrorCountFormat, errors), kSbmlErrorsCaption, MsgIcon::Error);
    reason = FormatText("Error number %u (first: %s)", errors, first.c_str());
    return nullptr;
  }
  const Model_t* model = SBMLDocument_getModel(document.get());
  if (!model) return refuse(reason, kSbmlFileText + path + kSbmlNoModelText, show);
  if (Model_getNumSpecies(model) > capacity)
    return refuse(reason, FormatText(kSbmlSpeciesFormat, Model_getNumSpecies(model), capacity), show);
  if (Model_getNumReactions(model) > capacity)
    return refuse(reason, FormatText(kSbmlReactionsFormat, Model_getNumReactions(model), capacity), show);
  if (const std::string bad = nonFiniteInMaths(model); !bad.empty()) return refuse(reason, bad, show);
  return document;
}

namespace {

std::string speciesName(const Species_t* species) {
  const char* id = Species_getId(species);
  const char* name = Species_getName(species);
  const std::string text = id && *id ? id : name ? name : "";
  return text.empty() ? "(null)" : text;
}

// A value given as NaN that the model would start from: a species' initial amount or
// concentration, a parameter's value (local ones included), a compartment's size. A value that an
// assignment rule or a remaining initial assignment gives instead is never used.
std::string notANumber(Model_t* model) {
  auto given = [model](const char* id) {
    const Rule_t* rule = id ? Model_getRuleByVar(model, id) : nullptr;
    return (rule && Rule_isAssignment(rule)) || (id && Model_getInitialAssignmentBySym(model, id));
  };
  auto refusal = [](const char* element, const char* id, const char* attribute) {
    return FormatText(kSbmlNotANumberFormat, element, id && *id ? id : "(no id)", attribute);
  };
  // A compartment's size divides its species' amounts and rates: an infinite one has no value the
  // model could use either (the initial-assignment converter leaves 1/0 there as INF).
  for (unsigned i = 0; i < Model_getNumCompartments(model); ++i) {
    const Compartment_t* c = Model_getCompartment(model, i);
    const double size = Compartment_getSize(c);
    if (!Compartment_isSetSize(c) || std::isfinite(size) || given(Compartment_getId(c))) continue;
    const char* id = Compartment_getId(c);
    if (std::isnan(size)) return refusal("compartment", id, "size");
    return FormatText(kSbmlNotFiniteFormat, "compartment", id && *id ? id : "(no id)", "size",
                      size > 0 ? "INF" : "-INF");
  }
  for (unsigned i = 0; i < Model_getNumSpecies(model); ++i) {
    const Species_t* s = Model_getSpecies(model, i);
    if (given(Species_getId(s))) continue;
    if (Species_isSetInitialAmount(s) && std::isnan(Species_getInitialAmount(s)))
      return refusal("species", speciesName(s).c_str(), "initial amount");
    if (Species_isSetInitialConcentration(s) && std::isnan(Species_getInitialConcentration(s)))
      return refusal("species", speciesName(s).c_str(), "initial concentration");
    // Nor can a species start at an infinite quantity: the run would stop at its first step.
    const auto infinite = [&](bool set, double value, const char* attribute) {
      return set && std::isinf(value) ? FormatText(kSbmlNotFiniteFormat, "species", speciesName(s).c_str(),
                                                   attribute, value > 0 ? "INF" : "-INF")
                                      : std::string();
    };
    for (std::string inf :
         {infinite(Species_isSetInitialAmount(s), Species_getInitialAmount(s), "initial amount"),
          infinite(Species_isSetInitialConcentration(s), Species_getInitialConcentration(s),
                   "initial concentration")})
      if (!inf.empty()) return inf;
  }
  auto parameter = [&](const Parameter_t* p) {
    return Parameter_isSetValue(p) && std::isnan(Parameter_getValue(p)) && !given(Parameter_getId(p))
               ? refusal("parameter", Parameter_getId(p), "value")
               : std::string();
  };
  for (unsigned i = 0; i < Model_getNumParameters(model); ++i)
    if (std::string nan = parameter(Model_getParameter(model, i)); !nan.empty()) return nan;
  for (unsigned r = 0; r < Model_getNumReactions(model); ++r) {
    KineticLaw_t* law = Reaction_getKineticLaw(Model_getReaction(model, r));
    for (unsigned k = 0; law && k < KineticLaw_getNumParameters(law); ++k)
      if (std::string nan = parameter(KineticLaw_getParameter(law, k)); !nan.empty()) return nan;
  }
  return {};
}

std::string storeProblem(Model_t* model) {
  if (!model) return {};
  for (unsigned i = 0; i < Model_getNumSpecies(model); ++i) {
    const std::string name = speciesName(Model_getSpecies(model, i));
    if (name.size() >= static_cast<std::size_t>(kNameSize))
      return FormatText(kSbmlSpeciesIdFormat, name.c_str(), kNameSize - 1);
  }
  // Parameter names become names of the model text, held in fields of the same size: a cut name
  // would no longer be the name the kinetic laws use.
  auto longParameter = [](const Parameter_t* p) {
    const char* id = Parameter_getId(p);
    return id && std::strlen(id) >= static_cast<std::size_t>(kNameSize) ? std::string(id) : std::string();
  };
  std::string tooLong;
  for (unsigned i = 0; i < Model_getNumParameters(model) && tooLong.empty(); ++i)
    tooLong = longParameter(Model_getParameter(model, i));
  for (unsigned r = 0; r < Model_getNumReactions(model) && tooLong.empty(); ++r) {
    KineticLaw_t* law = Reaction_getKineticLaw(Model_getReaction(model, r));
    for (unsigned k = 0; law && k < KineticLaw_getNumParameters(law) && tooLong.empty(); ++k)
      tooLong = longParameter(KineticLaw_getParameter(law, k));
  }
  if (!tooLong.empty()) return FormatText(kSbmlParameterIdFormat, tooLong.c_str(), kNameSize - 1);
  if (const std::string nan = notANumber(model); !nan.empty()) return nan;
  // The stoichiometric matrix holds 16-bit entries; the import adds the references of a species in
  // one reaction up in document order, reactants first.
  constexpr double kLowest = std::numeric_limits<short>::min(), kHighest = std::numeric_limits<short>::max();
  for (unsigned r = 0; r < Model_getNumReactions(model); ++r) {
    Reaction_t* reaction = Model_getReaction(model, r);
    const unsigned reactants = Reaction_getNumReactants(reaction);
    std::map<std::string, double> change;
    for (unsigned k = 0; k < reactants + Reaction_getNumProducts(reaction); ++k) {
      SpeciesReference_t* ref =
          k < reactants ? Reaction_getReactant(reaction, k) : Reaction_getProduct(reaction, k - reactants);
      const double s = SpeciesReference_getStoichiometry(ref);
      const char* species = SpeciesReference_getSpecies(ref);
      const char* id = Reaction_getId(reaction);
      // A stoichiometry given as infinite or not a number has no whole number the matrix could hold.
      if (SpeciesReference_isSetStoichiometry(ref) && !std::isfinite(s))
        return FormatText(kSbmlStoichiometryFormat, id && *id ? id : "(no id)", species ? species : "",
                          (k < reactants ? -1 : 1) * s, kLowest, kHighest);
      double& sum = change[species ? species : ""];
      sum += (k < reactants ? -1 : 1) * std::trunc(std::isfinite(s) ? s : 0.0);
      if (sum < kLowest || sum > kHighest)
        return FormatText(kSbmlStoichiometryFormat, id && *id ? id : "(no id)", species ? species : "", sum,
                          kLowest, kHighest);
    }
  }
  return {};
}

}  // namespace

bool SbmlFitsStore(const SBMLDocument_t* document, std::string& reason, bool show) {
  const std::string problem = storeProblem(SBMLDocument_getModel(const_cast<SBMLDocument_t*>(document)));
  if (problem.empty()) return true;
  refuse(reason, problem, show);
  return false;
}
