// Any bytes as "my.in", the genetic algorithm's parameter file, run on a small problem of one
// variable (as the shipped file's example) with a small budget: the file is refused with the run's
// error report or the run ends within the budget.

#include <cstdint>

#include "engine/genetic/genetic_algorithm.h"
#include "reader_session.h"

namespace {
GeneticFiles files;
GeneticProblem problem;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartReaderSession(false);
  const std::string& base = ReaderFolder();
  files.input = base + "/my.in";
  files.output = base + "/my.out";
  files.tempFile = base + "/TEMPFILE";
  files.frequency = base + "/FREQ.DAT";
  problem.variables = 1;
  problem.lower = {0, -1};
  problem.upper = {0, 1};
  problem.evaluations = 200;
  problem.objective = [](const double* x) { return x[1] * x[1]; };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteReaderInput("my.in", data, size);
  RunGeneticAlgorithm(problem, files, [](const char*) {});
  return 0;
}
