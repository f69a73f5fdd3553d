#pragma once
// Solver task description files ("TASK/ode.txt" and its siblings): sections of typed parameters,
// read at every model open and never written.

#include <cstdio>
#include <string>
#include <vector>

#include "elements/string_helpers.h"

struct VlmVARdata {
  int id = 0;
  std::string name;
  int type = 3;  // "STRING" until a TYPE entry says otherwise
  StringList choices;
  std::string defaultValue;

  // Keeps the type, so a line without TYPE takes the type of the line before.
  void Reset();
};

struct VlmSECdata {
  std::string name;
  std::vector<VlmVARdata> parameters;
};

class VlmINIReader {
 public:
  // Entry codes of ParseToken.
  enum Entry { kNone = 0, kSection, kType, kName, kDefault, kRule, kVal, kId, kEnd };

  VlmINIReader();
  // Empties the sections and reads the file; -1 when it cannot be opened.
  int Read(const std::string& fileName);
  // One entry of the open file; 1 when the line goes on after it, 0 when it ended the line.
  int ReadToken(std::string& token);
  // The entry's code and its value.
  int ParseToken(const std::string& token, std::string& value) const;
  const std::vector<VlmSECdata>& Sections() const { return sections_; }

 private:
  StringList keywords_;
  StringList typeNames_;
  FILE* file_ = nullptr;
  bool atEnd_ = false;
  std::vector<VlmSECdata> sections_;
};
