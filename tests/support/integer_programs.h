#pragma once
// Linear programs for the LP solver that it cannot finish in a test's time.

#include <string>

namespace testenv {

// max x1 subject to 2 x1 + ... + 2 xn = n with every x binary: for odd n no integer point exists, and
// branch and bound needs about 2^(n/2) nodes to prove it (minutes for n = 41).
inline std::string UnprovableIntegerProgram(int n = 41) {
  std::string sum = "2 x1", bounds = "x1 <= 1;\n", integers = "int x1";
  for (int i = 2; i <= n; ++i) {
    const std::string x = "x" + std::to_string(i);
    sum += " + 2 " + x;
    bounds += x + " <= 1;\n";
    integers += "," + x;
  }
  return "max: x1;\nc1: " + sum + " = " + std::to_string(n) + ";\n" + bounds + integers + ";\n";
}

}  // namespace testenv
