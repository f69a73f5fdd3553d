#pragma once
// SBML maths in the model language and back. The language has arithmetic, one-argument built-ins,
// pow and the four-argument conditionals ifgt, ifge, iflt, ifle and ifeq (a > b ? c : d ...), and
// X[0] is the model's time; comparisons and logic become conditionals over truth values 1 and 0.

#include <sbml/SBMLTypes.h>

#include <cstddef>
#include <functional>
#include <set>
#include <string>

#include "core/lang/model_language.h"

// The model-language text of the maths. `name` gives the text standing for an SBML id (an
// expression, parenthesised by the caller's choice). A construct the language cannot express
// (delay, factorial of a non-constant, an undefined function call ...) is named in `leftOut`
// (the first one met) and stands as 0. The forms of the hyperbolic functions and their inverses
// name their argument many times; `hold`, when given, turns such an argument's text into a name
// that holds its value (the caller assigns it before the formula), so nested calls grow the text
// with their depth only. A text that would grow past `limit` characters throws SbmlMathTooLong as
// soon as a part of it does; one that nests deeper than the parser holds throws SbmlMathTooDeep.
std::string MathToModelText(const ASTNode_t* math, const std::function<std::string(const std::string&)>& name,
                            std::string& leftOut,
                            const std::function<std::string(const std::string&)>& hold = nullptr,
                            std::size_t limit = std::string::npos);

// The text of a formula grew past the limit given.
struct SbmlMathTooLong {
  std::size_t limit;
};

// The model language's parser keeps kParserStackDepth entries: a call takes two for its name and
// parenthesis and two more for each argument before the one being read, so a conditional open in
// its last argument takes eight. A text that needs more than this many, with room left for the
// statement around it, is refused.
inline constexpr std::size_t kMaxParserEntries = kParserStackDepth - 200;
// A piecewise of n pieces opens n conditionals, each in the last argument of the one before, and
// the innermost reads its first argument.
inline constexpr std::size_t kMaxPieces = kMaxParserEntries / 8 - 1;
// The text of a formula nests deeper than the parser holds: the entries it needs and the limit.
struct SbmlMathTooDeep {
  std::size_t entries, limit;
};
// The entries of the parser's stack that the deepest point of a model-language text needs (as
// counted above).
std::size_t ParserEntries(const std::string& text);

// The derivative of the maths by time, as new maths the caller frees. `nameDerivative` gives the
// derivative of a name (new maths), or null when it is not known. Null when a part of the maths or
// a name has no known derivative; `missing` then names the first such part.
ASTNode_t* MathDerivative(const ASTNode_t* math,
                          const std::function<ASTNode_t*(const std::string&)>& nameDerivative,
                          std::string& missing);

// The SBML ids that the maths names, the time symbol excluded.
void CollectMathNames(const ASTNode_t* math, std::set<std::string>& names);

// Visits every node of the maths in prefix order until `visit` returns true (then returns true). A
// long sum is a chain as deep as it has terms: the walk keeps its own stack, not the call stack's.
bool AnyMathNode(const ASTNode_t* math, const std::function<bool(const ASTNode_t*)>& visit);

// Replaces every node of the maths by its stand-in, children before their parent, in place and
// without recursion (a long sum is a chain as deep as it has terms). `replace` gets a node whose
// children have their stand-ins already and returns the node itself or the node to put in its place
// (which may hold it); the node it replaces stays the caller's to keep or free. Consumes `math` and
// returns the top's stand-in; when `stop`, asked every few thousand nodes, says so, frees the maths
// and returns null.
ASTNode_t* ReplaceMathNodes(ASTNode_t* math, const std::function<ASTNode_t*(ASTNode_t*)>& replace,
                            const std::function<bool()>& stop = nullptr);

// A model-language formula as SBML maths: X[0] becomes the time symbol and the conditionals
// become piecewise expressions; other bracketed names are rewritten as the export's identifiers
// are (V[3] as V_flow_3_). Null when the formula does not parse, or when `stop` asked to stop. The
// caller frees the result.
ASTNode_t* ModelTextToMath(const std::string& formula, const std::function<bool()>& stop = nullptr);

// The number as the model language reads it back exactly: the shortest such text, in parentheses
// when negative.
std::string ModelNumberText(double value);
