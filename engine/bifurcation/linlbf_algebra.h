#pragma once
// The bifurcation package's small linear algebra on 1-based square matrices: determinant with
// saturation, characteristic polynomial, Sylvester resultant, elimination with rank determination
// and its null vectors, inversion, linear solve, and the eigenvalues of a matrix.

#include <cstddef>
#include <vector>

// An n by m matrix, 1-based, stored row by row with a row stride of m + 1 doubles (the layout the
// eigenvalue routines take).
class LinlbfMatrix {
 public:
  LinlbfMatrix() = default;
  explicit LinlbfMatrix(int n) : LinlbfMatrix(n, n) {}
  LinlbfMatrix(int n, int m) : n_(n), m_(m), a_(static_cast<std::size_t>(n + 1) * (m + 1), 0.0) {}
  int rows() const { return n_; }
  int cols() const { return m_; }
  int stride() const { return m_ + 1; }
  double& operator()(int i, int j) { return a_[static_cast<std::size_t>(i) * (m_ + 1) + j]; }
  double operator()(int i, int j) const { return a_[static_cast<std::size_t>(i) * (m_ + 1) + j]; }
  double* data() { return a_.data(); }
  LinlbfMatrix transposed() const;

 private:
  int n_ = 0;
  int m_ = 0;
  std::vector<double> a_;
};

// Once the running product of the pivots reaches this magnitude the determinant is reported as the
// bound itself with the determinant's sign, so a huge value neither overflows nor loses which side
// of zero it is on.
inline constexpr double kDeterminantBound = 1e10;

// Determinant of the n by n matrix M (destroyed) by elimination with complete pivoting.
double linlbf_determinant(LinlbfMatrix& M, int n);

// Coefficients p[1..n] of det(lambda I - cA) = lambda^n + p[1] lambda^(n-1) + ... + p[n], with the
// scaling c = n / (sum |a_ii| + 0.01) for n > 1 (c = 1 for n = 1). fail 1 when n is not 1..50.
void linlbf_char_poly(const LinlbfMatrix& A, int n, std::vector<double>& p, int& fail);

// Sylvester resultant of p (degree n, coefficients p[0..n], leading first) and q (degree m).
double linlbf_resultant(const std::vector<double>& p, const std::vector<double>& q, int n, int m);

// Elimination with complete pivoting of the n by n matrix M (overwritten by its upper triangular
// factor in pivoted order). It stops when the largest remaining element is at most tol times the
// largest element of M (absolute: at most tol itself). rank is the number of pivots taken;
// row[k] and col[k] (1..n) are the original row and column at pivot position k.
void linlbf_null_space(LinlbfMatrix& M, int n, double tol, int& rank, std::vector<int>& row,
                       std::vector<int>& col, bool absolute = false);

// A null vector x[1..n] from the factor left by linlbf_null_space: the components beyond the rank
// (in pivot order) are 1 and the rest come from back substitution.
void linlbf_null_vector(const LinlbfMatrix& M, int n, int rank, const std::vector<int>& col,
                        std::vector<double>& x);

// In-place Gauss-Jordan inversion with complete pivoting; returns the determinant (0 when the
// matrix is singular, which leaves M partly reduced).
double linlbf_invert(LinlbfMatrix& M, int n);

// Solves M z = b (M and b destroyed, z written into b) by elimination with partial pivoting;
// singular 1 when a pivot is 0.
void linlbf_solve(LinlbfMatrix& M, std::vector<double>& b, int n, int& singular);

// Eigenvalues of the n by n matrix A (copied) into wr[1..n], wi[1..n] by balancing, Hessenberg
// reduction and the QR algorithm; returns the QR algorithm's failure code (0 on success).
int linlbf_eigenvalues(const LinlbfMatrix& A, int n, std::vector<double>& wr, std::vector<double>& wi);
