#pragma once
// The right-hand-side analyser: reads a model text file without compiling it and lists its
// statements (left side, right side as text, names used on the right side). The SBML export and
// the pool-order check of the model check use it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/lang/name_list.h"

struct RhsStatement {
  NameList rightNames;              // in order, duplicates kept
  std::optional<std::string> left;  // none when no name came before "="
  std::string right;

  const std::string& LeftOrEmpty() const;
};

class RhsParser {
 public:
  RhsParser();
  ~RhsParser();
  RhsParser(const RhsParser&) = delete;
  RhsParser& operator=(const RhsParser&) = delete;

  void SetFileName(std::string_view name) { fileName_ = name; }
  // Parses the file into statements; a file that cannot be read is taken as an empty text and
  // gives false.
  bool Parse();
  // Parses a text held in memory.
  void ParseText(std::string text);

  // out := the right side of the first statement whose left side is name; returns the number of
  // names on that right side (out empty and 0 when there is none).
  int FindStatement(std::string_view name, std::string& out) const;
  void CollectReferences();
  // The n-th reference (from 1); empty outside 1..ReferenceCount().
  std::string GetReference(int n) const;
  int ReferenceCount() const { return static_cast<int>(references_.size()); }
  // True when no statement defines the n-th reference (a left side's text up to its first
  // "RATE_" ignored).
  bool CheckRateNames(int n) const;
  // 0 when the pool statements are in order, else the 0-based position among them of the first
  // one whose defined name an earlier pool statement (or itself) uses.
  int CheckPools() const;
  static bool IsBuiltinFunctionName(std::string_view name);

  int SyntaxErrors() const { return syntaxErrors_; }
  const std::vector<RhsStatement>& Statements() const { return statements_; }

  // Used by the generated parser.
  void AddSemicolon();
  void AddAssign();
  void AddName(std::string_view name);
  void AddNumber(double value);
  void AddCharacter(char c);
  void AddSyntaxError() { ++syntaxErrors_; }
  int NextToken();

 private:
  void Token();

  std::string fileName_;
  bool assignment_ = false;
  std::unordered_set<std::string> names_;
  int syntaxErrors_ = 0;
  std::optional<RhsStatement> current_;
  int tokenCount_ = 0;
  std::vector<RhsStatement> statements_;
  TextList references_;
  struct Lexer;
  std::unique_ptr<Lexer> lexer_;
};

// The analyser shared by the SBML export and the pool-order check (replaced by each of them).
RhsParser* CurrentRhsParser();
void SetCurrentRhsParser(std::unique_ptr<RhsParser> parser);

// Analyses the right-hand-side file of model context 1 and returns CheckPools; the analyser stays
// current until the next call or export.
int CheckPoolsOrder();
