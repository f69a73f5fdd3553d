#pragma once
// LSODE, the Livermore solver for ordinary differential equations (Hindmarsh, 1987 form): Adams
// methods of orders 1 to 12 and BDF of orders 1 to 5, with functional iteration or chord iteration
// over a full, banded or diagonal iteration matrix. Names, argument order, constants, messages and
// the 1-based positions in RWORK and IWORK are the published ones. What differs: TOUT is passed by
// value, a step callback sees every accepted step, a stop flag is tested before every internal step,
// messages go to a replaceable reporter, and repeated illegal input is answered without aborting.
//
// Y, RTOL, ATOL and the vectors the callbacks receive are plain 0-based arrays; RWORK(k) and
// IWORK(k) below mean rwork[k - 1] and iwork[k - 1].
//
// An integration keeps its state between calls in an LsodeState (the published common block, where
// its reports go, its stop flag). Each integration has its own, so integrations may be interleaved
// call by call or nested (F or the step callback may run another with another state object). The
// forms without a state argument use one process-wide state, as the published interface does.

#include <string>
#include <vector>

// F: ydot[0..n-1] := f(t, y). neq points at N.
using LsodeRhs = void (*)(int* neq, double t, double* y, double* ydot);

// JAC (MITER 1 and 4): the caller's Jacobian into pd, already zeroed, with nrowpd rows: N for a full
// matrix (pd[(i-1) + (j-1)*nrowpd] = df_i/dy_j), 2*ML+MU+1 for a band matrix (row i-j+MU+1 of
// column j). A null JAC leaves the matrix zero.
using LsodeJac = void (*)(int* neq, double t, double* y, int ml, int mu, double* pd, int nrowpd);

// Step callback. Mode 0 (ITASK 1 only): after every accepted internal step that has not reached
// TOUT; t is TCUR and y the first column of YH. Mode 1: at every successful return, with the
// returned T and Y. Returning 0 stops the integration (ISTATE kLsodeStopped); any other value
// continues. A null callback is never called.
using LsodeStepCallback = int (*)(int mode, int n, double t, double tout, double hu, double* y, int nst,
                                  int nfe, int nje, double rtol1, int nyh, double* yh);

// ISTATE of a run that was stopped, by the step callback or by the stop flag. Y and T then hold the
// last computed point (TCUR) and the optional outputs are stored, so a stopped run never passes for
// a finished one or reports its start point.
constexpr int kLsodeStopped = -100;

// Positions in RWORK (counted from 1).
enum LsodeRworkPosition {
  kRworkTcrit = 1,
  kRworkH0 = 5,
  kRworkHmax = 6,
  kRworkHmin = 7,
  kRworkHu = 11,
  kRworkHcur = 12,
  kRworkTcur = 13,
  kRworkTolsf = 14,
  kRworkYh = 21,  // start of the history array YH
};

// Positions in IWORK (counted from 1).
enum LsodeIworkPosition {
  kIworkMl = 1,
  kIworkMu = 2,
  kIworkMaxord = 5,
  kIworkMxstep = 6,
  kIworkMxhnil = 7,
  kIworkNst = 11,
  kIworkNfe = 12,
  kIworkNje = 13,
  kIworkNqu = 14,
  kIworkNqcur = 15,
  kIworkImxer = 16,
  kIworkLenrw = 17,
  kIworkLeniw = 18,
};

// Integrates from *t towards tout. ITOL: 1 scalar RTOL and ATOL, 2 scalar RTOL and array ATOL,
// 3 array RTOL and scalar ATOL, 4 both arrays. ITASK: 1 to TOUT by interpolation, 2 one step,
// 3 stop at the first internal time at or past TOUT, 4 and 5 as 1 and 2 without passing
// TCRIT = RWORK(1). ISTATE in: 1 first call, 2 continue, 3 continue with changed inputs; out:
// 2 success, -1 MXSTEP steps taken, -2 too much accuracy asked, -3 illegal input, -4 repeated
// error-test failures, -5 repeated convergence failures, -6 a weight became <= 0, kLsodeStopped.
// A first call with TOUT = T returns at once with ISTATE 1; the fifth in a row ends the run with
// ISTATE -3. After five illegal calls in a row, a further one returns ISTATE as it came.
// MF = 10*METH + MITER, legal 10..15 and 20..25.
void LSODE(LsodeRhs f, int* neq, double* y, double* t, double tout, int itol, double* rtol, double* atol,
           int itask, int* istate, int iopt, double* rwork, int lrw, int* iwork, int liw, LsodeJac jac,
           int mf, LsodeStepCallback step);

// The K-th derivative of the interpolating polynomial at t, from the history array yh (column
// length nyh) of the integration in progress, into dky[0..N-1]. iflag: 0, -1 K outside 0..NQCUR,
// -2 t outside the last step [TCUR - HU*(1 + 100*UROUND), TCUR].
void INTDY(double t, int k, double* yh, int nyh, double* dky, int* iflag);

// One line of a report: the message text, its number, its level (1 returns to the caller, 2 ends
// the integration), and up to two ints and two doubles.
struct LsodeReport {
  const char* message = "";
  int number = 0;
  int level = 1;
  int intCount = 0;
  int i1 = 0;
  int i2 = 0;
  int realCount = 0;
  double r1 = 0.0;
  double r2 = 0.0;
};

using LsodeReporter = void (*)(const LsodeReport& report, void* context);

// Everything one integration keeps between calls. The members of the published common block keep
// their published names; EL, ELCO and TESCO are indexed from 1: ELCO(i,nq) is elco[nq][i],
// TESCO(i,nq) tesco[nq][i].
struct LsodeState {
  // Reals.
  double conit = 0, crate = 0, el[14] = {}, elco[13][14] = {}, hold = 0, rmax = 0, tesco[13][4] = {};
  double ccmax = 0, el0 = 0, h = 0, hmin = 0, hmxi = 0, hu = 0, rc = 0, tn = 0, uround = 0;
  // LSODE's own integers.
  int illin = 0, init = 0, lyh = 0, lewt = 0, lacor = 0, lsavf = 0, lwm = 0, liwm = 0;
  int mxstep = 0, mxhnil = 0, nhnil = 0, ntrep = 0, nslast = 0, nyh = 0;
  // STODE's integers.
  int ialth = 0, ipup = 0, lmax = 0, meo = 0, nqnyh = 0, nslp = 0;
  int icf = 0, ierpj = 0, iersl = 0, jcur = 0, jstart = 0, kflag = 0, l = 0, meth = 0, miter = 0;
  int maxord = 0, maxcor = 0, msbp = 0, mxncf = 0, n = 0, nq = 0, nst = 0, nfe = 0, nje = 0, nqu = 0;

  // The rows of the nonzero entries of the full-matrix LU factors, column by column: column k's rows
  // of L are luLowerRows[luLowerStart[k-1] .. luLowerStart[k]), of U above the diagonal likewise.
  // Made with each factorisation, so that the solves skip the zeros of a sparse Jacobian's factors.
  int luN = 0;
  std::vector<int> luLowerStart, luLowerRows, luUpperStart, luUpperRows;

  // Where reports go (nullptr: the standard reporter) and the flag tested before every internal
  // step (a value of 1 stops the integration; nullptr: none).
  LsodeReporter reporter = nullptr;
  void* reporterContext = nullptr;
  const int* stopFlag = nullptr;
};

// A state for a new integration: none in progress, the process-wide state's reporter, no stop flag.
LsodeState LsodeNewState();

// LSODE and INTDY on an integration's own state.
void LSODE(LsodeState& state, LsodeRhs f, int* neq, double* y, double* t, double tout, int itol, double* rtol,
           double* atol, int itask, int* istate, int iopt, double* rwork, int lrw, int* iwork, int liw,
           LsodeJac jac, int mf, LsodeStepCallback step);
void INTDY(LsodeState& state, double t, int k, double* yh, int nyh, double* dky, int* iflag);

// Where the process-wide state's reports go (and those of every LsodeNewState made after); nullptr
// restores the standard reporter, which writes LsodeFormatReport to the standard output.
void LsodeSetReporter(LsodeReporter reporter, void* context);

// The standard reporter's text: "%s\n" with the message, then the ints and doubles on lines of
// "IN ABOVE MESSAGE, ..." that end without a line feed. The number is not printed.
std::string LsodeFormatReport(const LsodeReport& report);

// The process-wide state's stop flag: a value of 1 stops the integration. nullptr: none.
void LsodeSetStopFlag(const int* stopRequested);

// The full-matrix LU factorisation and solve of the integrator's Newton iteration, on a column-major
// n x n matrix with leading dimension lda; pivots are 1-based. info > 0 names the first zero pivot.
// job 0 solves A*x = b (over the nonzero entries of the factors, as the integrator does), any other
// value trans(A)*x = b; b is overwritten with x.
void LsodeLuFactor(double* a, int lda, int n, int* ipvt, int* info);
void LsodeLuSolve(double* a, int lda, int n, int* ipvt, double* b, int job);

// The process-wide state back to the program-start state: no integration in progress, the counts of
// repeated illegal input and of repeated TOUT = T calls at 0. The reporter and the stop flag are kept.
void LsodeReset();
