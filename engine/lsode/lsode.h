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
// The integrator keeps its state between calls in one module-level block, so one integration is in
// progress at a time and neither F nor the step callback may start another (not re-entrant).

#include <string>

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

// Where reports go; nullptr restores the standard reporter, which writes LsodeFormatReport to the
// standard output.
void LsodeSetReporter(LsodeReporter reporter, void* context);

// The standard reporter's text: "%s\n" with the message, then the ints and doubles on lines of
// "IN ABOVE MESSAGE, ..." that end without a line feed. The number is not printed.
std::string LsodeFormatReport(const LsodeReport& report);

// The flag tested before every internal step: a value of 1 stops the integration. nullptr: none.
// The engine passes its run flags' stop request.
void LsodeSetStopFlag(const int* stopRequested);

// Back to the program-start state: no integration in progress, the counts of repeated illegal
// input and of repeated TOUT = T calls at 0. The reporter and the stop flag are kept.
void LsodeReset();
