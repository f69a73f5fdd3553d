#pragma once
// A small backtracking regular-expression engine with its own syntax and error codes (the number
// checks of the string helpers depend on its exact matching rules, which std::regex does not share).
// The first match that backtracking finds at the first start position wins, not the longest one.
// A repeated group nests one level per repetition; past 2,500 levels the search fails instead of
// exhausting the stack (repeated single characters, classes and "." do not nest).

#include <memory>
#include <string>
#include <vector>

class CSRegEx {
 public:
  static constexpr int kMaxGroups = 9;

  CSRegEx();
  ~CSRegEx();
  CSRegEx(const CSRegEx&) = delete;
  CSRegEx& operator=(const CSRegEx&) = delete;

  // Compiles a pattern; on failure sets the error code, position and text and returns false.
  bool Compile(const char* pattern);
  // Searches the text with the compiled program; on success sets the match and group positions.
  bool Search(const char* text);

  int ErrorCode() const { return errorCode_; }
  int ErrorPosition() const { return errorPosition_; }
  const char* ErrorText() const;
  int MatchStart() const { return matchStart_; }
  int MatchEnd() const { return matchEnd_; }  // exclusive
  // Start and end offsets of group n (0 = the whole match); 0 and 0 when it took no part.
  int GroupStart(int n) const;
  int GroupEnd(int n) const;
  // Length of the byte program the pattern compiles to (for the length limit).
  int ProgramLength() const { return programLength_; }

  struct Node;

 private:
  struct Compiler;
  struct Matcher;

  std::unique_ptr<Node> root_;  // group 0, enclosing the whole pattern
  bool compiled_ = false;
  bool startAnchor_ = false;
  bool endAnchor_ = false;
  int groupCount_ = 0;
  int errorCode_ = 0;
  int errorPosition_ = -1;
  int programLength_ = 0;
  int matchStart_ = 0;
  int matchEnd_ = 0;
  int groups_[2 * (kMaxGroups + 1)] = {};
};
