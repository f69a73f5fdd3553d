#pragma once
// Tolerance comparisons of the numerical code. All are strict: a difference equal to the
// tolerance is not "near".

#include <cmath>

inline bool is_zero(double x) {
  return std::fabs(x) < 1e-10;
}
inline bool is_small(double x, double tol) {
  return std::fabs(x) < tol;
}
inline bool is_integer(double x, int n) {
  return is_zero(x - n);
}
inline bool is_near(double a, double b, double tol) {
  return std::fabs(a - b) < tol;
}
