#pragma once
// The numerical library's error report and its 1-based vector and matrix allocators, in the
// published forms: a vector for lo..hi is addressed v[lo]..v[hi]; a matrix m[r][c] for
// rlo..rhi and clo..chi is a table of row pointers, each row a block of its own.
//
// Unlike the published forms no pointer is shifted below its block: a vector or row is allocated
// from index min(lo, 0), so index 0 of a 1-based vector exists and is unused. Release with the
// same bounds. When memory runs out the allocator reports through numerical_error and returns
// nullptr with nothing left allocated.

// Shows an error box with the text and, while Logging is on, appends it and a line end to the
// message log; then returns to the caller.
void numerical_error(const char* text);

double* vector(long lo, long hi);
int* ivector(long lo, long hi);
void free_vector(double* v, long lo, long hi);
void free_ivector(int* v, long lo, long hi);

double** matrix(long rlo, long rhi, long clo, long chi);    // not zero-filled (zeroed here anyway)
float** fmatrix0(long rlo, long rhi, long clo, long chi);   // zero-filled
double** dmatrix0(long rlo, long rhi, long clo, long chi);  // zero-filled
signed char** cmatrix(long rlo, long rhi, long clo, long chi);
signed char** cmatrix0(long rlo, long rhi, long clo, long chi);
short** smatrix0(long rlo, long rhi, long clo, long chi);

void free_matrix(double** m, long rlo, long rhi, long clo, long chi);
void free_fmatrix0(float** m, long rlo, long rhi, long clo, long chi);
void free_dmatrix0(double** m, long rlo, long rhi, long clo, long chi);
void free_cmatrix(signed char** m, long rlo, long rhi, long clo, long chi);
void free_smatrix0(short** m, long rlo, long rhi, long clo, long chi);
// The cells of a matrix made above: one block holding its rows one after another, each row of
// chi + 1 cells (plus -clo in front when clo < 0); the row table keeps it in front of row rlo.
template <typename T>
T* matrix_cells(T** m, long rlo) {
  return m[rlo - 1];
}

// The three-generator uniform random number generator with a 97-entry shuffle table: a value in
// (0, 1) of float precision. The first call, and every call with a negative seed, initialises the
// generator from the seed and sets the seed to 1.
double random_uniform(int& seed);

// The incomplete gamma function Q(a, x) = 1 - P(a, x), with its series (x < a + 1) and continued
// fraction parts and the logarithm of the gamma function. gser and gcf return their value and
// ln Gamma(a) through the out arguments, in the published argument order.
double gammq(double a, double x);
void gser(double& gamser, double a, double x, double& gln);
void gcf(double& gammcf, double a, double x, double& gln);
double log_gamma(double xx);

// The vector function of the Newton method: fvec[1..n] = f(x[1..n]).
using NewtonFunction = void (*)(int n, double* x, double* fvec);

// The function tolerance of newton_global (1e-4 until a caller sets it).
extern double NewtonTolerance;

// The check values of newton_global: 0 only when the function test passed.
constexpr int kNewtonConverged = 0;
constexpr int kNewtonNoDecrease = 2;        // the line search found no decrease (or f is no number)
constexpr int kNewtonIterationsUsedUp = 3;  // 200 iterations without passing the function test
constexpr int kNewtonStopped = 4;           // the caller's stop test ended it

// Asked between two evaluations of the functions: true ends the method where it is.
using NewtonStop = bool (*)();

// Globally convergent Newton method with line search on x[1..n] (n <= 553). check is 0 when every
// |f| fell below NewtonTolerance (0.01 of it at the start), 2 when the line search could not
// decrease the half norm any more or the functions are not numbers at the start, 3 when 200
// iterations did not pass the function test, 4 when stopped (x is then the last point reached).
void newton_global(double* x, int n, int& check, NewtonFunction vecfunc, NewtonStop stopped = nullptr);
// Forward-difference Jacobian df[1..n][1..n] at x, fvec = f(x); false when stopped before it was
// complete.
bool newton_jacobian(int n, double* x, double* fvec, double** df, NewtonFunction vecfunc,
                     NewtonStop stopped = nullptr);
// 1/2 sum f_i^2 at x, for the function and count newton_global is running; fills its fvec.
double newton_half_norm(double* x);
// Backtracking line search from xold along p; check is 1 when the step became too small.
void lnsrch(int n, double* xold, double fold, double* g, double* p, double* x, double& f, double stpmax,
            int& check, double (*func)(double*));
// Crout LU decomposition with implicit partial pivoting, in place; indx records the row
// exchanges, d their parity (+1 or -1).
void ludcmp(double** a, int n, int* indx, double& d);
// Solves a x = b with the decomposition of ludcmp; b becomes x.
void lu_back_substitute(double** a, int n, int* indx, double* b);

// Row stride of the matrices invert_matrix_152 works on: entry [i][j] (1-based) is m[i * 153 + j].
constexpr int kInvertMatrixStride = 153;
// Gauss-Jordan inversion in place with full pivoting of the n x n matrix (n <= 152). A zero pivot
// ends it at once, leaving the matrix partly reduced.
void invert_matrix_152(int n, double* m);

// Replaces every occurrence of searched in text by replacement, in place (the buffer must hold
// the result); always returns 0.
int replace_all(char* text, const char* searched, const char* replacement);
