#pragma once
// What the model designers share while they run: the text of the work file of the current pass,
// the pass modes, the pool values and the compound (or reaction) swaps a pass asks for, and the
// text helpers of the generated sections.

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A 1-based square matrix (entry 0 of each index unused). Double precision: the pool coefficients
// and totals written from it must read back as the relation they stand for.
class WorkMatrix {
 public:
  explicit WorkMatrix(int n = 0) : n_(n), cells_(static_cast<std::size_t>(n + 1) * (n + 1), 0.0) {}
  double& at(int r, int c) { return cells_[static_cast<std::size_t>(r) * (n_ + 1) + c]; }
  double at(int r, int c) const { return cells_[static_cast<std::size_t>(r) * (n_ + 1) + c]; }
  int size() const { return n_; }
  void swapRows(int a, int b, int from, int to) {
    for (int c = from; c <= to; ++c) std::swap(at(a, c), at(b, c));
  }

 private:
  int n_;
  std::vector<double> cells_;
};

struct DesignerWork {
  std::string work;           // the work file's text of this pass
  bool writeSections = true;  // header log lines of the section writers
  bool firstPass = false;     // the elimination runs with fresh random values
  bool swapNeeded = false;
  std::vector<std::pair<int, int>> swaps;
  std::vector<double> poolValues;  // 1-based
  std::vector<int> perm;           // 1-based: perm[p] is the entry whose row sits at position p
};

// Replaces whole names only: a name is a run of letters, digits and '_' that does not start with
// a digit, together with one following "[digits]" index ("X[3]"); numbers are skipped whole.
// Every name of the text is looked up once, so a replacement is never replaced again.
std::string ReplaceWholeNames(const std::string& text, const std::map<std::string, std::string>& names);

// The text without its generated block `name` (every "<?NB?><?name?>" line through the matching
// "<?NE?><?name?>" line); the lines around it stay. A block that is not closed is left as it is.
std::string WithoutGeneratedBlock(const std::string& text, const std::string& name);

// Appends a formatted text to a std::string.
void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reads one line of an open work file into buffer (at most size - 1 characters): stops after a
// line break (kept), at the end of the file or at '#'. Returns the count stored; 0 at the end of the
// file or when '#' was met (the text before it on that line is dropped).
int ReadWorkFileLine(FILE* file, char* buffer, int size);

// The random value that stands in for a missing constant: random_uniform + 1 with the designers'
// seed.
double DesignerRandom();
extern int DesignerRandomSeed;

// The rate constants k1..k(N1+2) and every reaction's elementary and kinetic constants from the
// model's current values, a missing one replaced as the model type says; a reaction without
// participants is marked empty and its k is 0. Both designers fill them the same way.
void FillDesignerConstants();
