/*
 * Reads a model text through the scanner and the generated grammar, which calls back AddName,
 * AddNumber, AddCharacter and AddSemicolon to build one RhsStatement at a time in current_.
 * NextToken sets assignment_ on '=' and clears it on ';', so names before '=' go to the left side
 * and later ones to the right side. Once parsed, CollectReferences, CheckRateNames and CheckPools
 * read the finished statement list. One analyser is kept in currentParser for callers that look it
 * up later.
 */
#include "core/lang/rhs_parser.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/lang/model_scanner.h"
#include "core/lang/model_source.h"
#include "core/lang/model_tokens.h"
#include "platform/read_file.h"
#include "rhs_grammar.hpp"

namespace rhs_grammar {
int Parse(RhsParser* parser);
}

namespace {

constexpr std::string_view kRatePrefix = "RATE_";

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The left side with the text up to and including its first "RATE_" removed.
std::string_view WithoutRatePrefix(std::string_view left) {
  const std::size_t at = left.find(kRatePrefix);
  return at == std::string_view::npos ? left : left.substr(at + kRatePrefix.size());
}

// Owns the analyser CurrentRhsParser returns; SetCurrentRhsParser and CheckPoolsOrder destroy the
// previous one, so a pointer taken from CurrentRhsParser does not outlive those calls.
std::unique_ptr<RhsParser> currentParser;

}  // namespace

struct RhsParser::Lexer {
  ModelTextScanner scanner{true};
};

const std::string& RhsStatement::LeftOrEmpty() const {
  static const std::string empty;
  return left ? *left : empty;
}

RhsParser::RhsParser() : lexer_(std::make_unique<Lexer>()) {}
RhsParser::~RhsParser() = default;

bool RhsParser::Parse() {
  // A pipe, a device or a folder at the name is refused, never waited on.
  std::string text;
  const bool ok = ReadRegularFile(fileName_, text);
  ParseText(std::move(text));
  return ok;
}

void RhsParser::ParseText(std::string text) {
  statements_.clear();
  assignment_ = false;
  syntaxErrors_ = 0;
  // Each text starts clean: a statement left without ";" by an earlier text does not run on.
  current_.reset();
  tokenCount_ = 0;
  lexer_->scanner.SetText(std::move(text));
  rhs_grammar::Parse(this);
}

int RhsParser::NextToken() {
  using namespace model_token;
  ModelTextScanner& s = lexer_->scanner;
  const int code = s.Next();
  switch (code) {
    case NUM:
      rhslval.number = s.Number();
      return NUM_T;
    case VAR: {
      const std::string_view name = s.Name();
      // Every name seen is kept in names_; the grammar gets a pointer and a length into the
      // scanner's name, not a terminated string.
      names_.emplace(name);
      rhslval.name.text = name.data();
      rhslval.name.size = static_cast<int>(name.size());
      return VAR_T;
    }
    case '=':
      assignment_ = true;
      return code;
    case ';':
      assignment_ = false;
      return code;
    case 0:
    case '+':
    case '-':
    case '/':
    case '*':
    case '(':
    case ')':
    case ',':
    case '^':
    case '>':
    case '<':
      return code;
    // Any other character or token folds into OTHER_T, so only the codes listed above reach the
    // grammar as themselves.
    default:
      return OTHER_T;
  }
}

void RhsParser::Token() {
  if (!current_) {
    // The first token of a text opens a statement; the count starts at 1 and the increment below
    // makes it 2, the same as after AddSemicolon.
    current_.emplace();
    tokenCount_ = 1;
  }
  ++tokenCount_;
}

void RhsParser::AddSemicolon() {
  // A statement is kept only when a token came since it opened (count above 1), so ';;' adds
  // nothing; a fresh one opens at once for the next tokens.
  if (current_ && tokenCount_ > 1) statements_.push_back(std::move(*current_));
  current_.emplace();
  tokenCount_ = 1;
}

void RhsParser::AddAssign() {
  Token();
}

void RhsParser::AddName(std::string_view name) {
  Token();
  // Until '=' is seen each name replaces the left side, so in 'a b = c' the left side is b.
  if (!assignment_) {
    current_->left = std::string(name);
  } else {
    current_->right += name;
    current_->rightNames.Add(name);
  }
}

void RhsParser::AddNumber(double value) {
  Token();
  char buffer[64];
  // Numbers are rewritten with %e, so 2 becomes 2.000000e+00 and the right side does not keep the
  // source's spelling.
  std::snprintf(buffer, sizeof buffer, "%e", value);
  current_->right += buffer;
}

void RhsParser::AddCharacter(char c) {
  Token();
  current_->right += c;
}

int RhsParser::FindStatement(std::string_view name, std::string& out) const {
  for (const RhsStatement& s : statements_) {
    // The first match wins; a statement without a left side compares as the empty text.
    if (s.LeftOrEmpty() == name) {
      out = s.right;
      return s.rightNames.Size();
    }
  }
  out.clear();
  return 0;
}

void RhsParser::CollectReferences() {
  references_.clear();
  for (const RhsStatement& s : statements_) {
    const std::string& left = s.LeftOrEmpty();
    // Statements with Pool[ or F[ on either side contribute no references.
    if (Contains(left, "Pool[") || Contains(left, "F[") || Contains(s.right, "Pool[") ||
        Contains(s.right, "F["))
      continue;
    for (const std::string& name : s.rightNames.Items())
      if (!IsBuiltinFunctionName(name)) references_.push_back(name);
    references_.emplace_back(WithoutRatePrefix(left));
  }
  // Sorting then dropping neighbours that are equal leaves each name once, so GetReference numbers
  // them in byte order.
  std::sort(references_.begin(), references_.end());
  references_.erase(std::unique(references_.begin(), references_.end()), references_.end());
}

std::string RhsParser::GetReference(int n) const {
  if (n < 1 || n > ReferenceCount()) return {};
  return references_[static_cast<std::size_t>(n - 1)];
}

bool RhsParser::CheckRateNames(int n) const {
  const std::string reference = GetReference(n);
  for (const RhsStatement& s : statements_)
    if (WithoutRatePrefix(s.LeftOrEmpty()) == reference) return false;
  return true;
}

int RhsParser::CheckPools() const {
  TextList used;
  int position = 0;
  for (const RhsStatement& s : statements_) {
    // Only statements whose right side holds 'Pool' count; used gets this statement's names before
    // the test, so a pool statement that uses its own left side is also reported.
    if (!Contains(s.right, "Pool")) continue;
    AppendNameList(used, s.rightNames);
    // The first pool statement, at position 0, is never reported, because a result of 0 means the
    // statements are in order.
    if (position > 0 && IndexOfString(s.LeftOrEmpty(), used) != 0) return position;
    ++position;
  }
  return 0;
}

bool RhsParser::IsBuiltinFunctionName(std::string_view name) {
  static constexpr std::string_view kNames[] = {"sin",  "cos",   "atan", "ln",   "log",  "exp",
                                                "sqrt", "log10", "fabs", "abs",  "sign", "floor",
                                                "ceil", "tan",   "acos", "asin", "pow"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

RhsParser* CurrentRhsParser() {
  return currentParser.get();
}

void SetCurrentRhsParser(std::unique_ptr<RhsParser> parser) {
  currentParser = std::move(parser);
}

int CheckPoolsOrder() {
  // The old analyser is destroyed before the new one reads the file; p stays valid after the move
  // because only the owner of the object changes.
  currentParser.reset();
  auto parser = std::make_unique<RhsParser>();
  parser->SetFileName(LanguageSource().ModelTextFile(1, 1));
  parser->Parse();
  RhsParser* p = parser.get();
  SetCurrentRhsParser(std::move(parser));
  return p->CheckPools();
}
