// The integrator's calling interface: step callback, stop flag, illegal input and its repetition,
// the TOUT = T rule, failure returns, ITASK 2 to 5, ISTATE 3, INTDY and the reporter.

#include <cmath>
#include <functional>
#include <limits>

#include "lsode_test_support.h"

namespace {

using lsodetest::KeptReport;
using lsodetest::LsodeTest;
using lsodetest::Work;

// y_i' = -i*y_i, y_i(0) = 1: exact y_i(t) = exp(-i*t).
void DecayF(int* neq, double, double* y, double* ydot) {
  // Component i decays at rate i+1, so component 0 follows exp(-t) and component 1 follows
  // exp(-2t); the equation count arrives through a pointer, as the integrator passes it.
  for (int i = 0; i < *neq; ++i) ydot[i] = -(i + 1) * y[i];
}
// Uses the same 0-based index as DecayF, so Exact(1, 1.0) is exp(-2), about 0.1353.
double Exact(int i, double t) {
  return std::exp(-(i + 1) * t);
}

// F that turns to not-a-number in its second component once t leaves 0.
void PoisonedF(int* neq, double t, double* y, double* ydot) {
  // The first evaluation at t = 0 is still clean, so the NaN appears only once a step has moved t.
  // The failure test then expects t and y back at the start, which means the step that met the NaN
  // was not accepted.
  DecayF(neq, t, y, ydot);
  if (t > 0.0) ydot[1] = std::numeric_limits<double>::quiet_NaN();
}

// y1' = 0, y2' = 0: a component that stays exactly 0.
void StillF(int* neq, double, double*, double* ydot) {
  // Used with t near 1e20 and a tiny first step, so each step is negligible against t.
  for (int i = 0; i < *neq; ++i) ydot[i] = 0.0;
}

// One call's eighteen arguments, with a legal first call as the default.
struct Call {
  // Each field is one LSODE argument, so a test changes only the fields it is about. Calling Run
  // again on the same Call continues the same integration, because t, y, istate and the work
  // arrays carry over.
  LsodeRhs f = DecayF;
  int neq = 2;
  std::vector<double> y = {1.0, 1.0};
  double t = 0.0;
  double tout = 1.0;
  int itol = 1;
  std::vector<double> rtol = {1e-6, 1e-6};
  std::vector<double> atol = {1e-8, 1e-8};
  // ITASK 1 with ISTATE 1 is a first call that runs to TOUT; MF 22 is BDF with an internally
  // generated full Jacobian.
  int itask = 1;
  int istate = 1;
  int iopt = 0;
  // The real array holds 200 entries and the integer array 40. With NEQ 2 and MF 22 LSODE needs 22
  // + 9*2 + 2*2 = 44 reals and 20 + 2 = 22 integers, so the illegal cases Work(43, 40) and
  // Work(200, 21) are each exactly one short.
  Work work{200, 40};
  int mf = 22;
  // Null means no per-step callback is made.
  LsodeStepCallback step = nullptr;

  // Passes neq, t and istate by address, so after the call the test reads how it ended from
  // istate, t and y.
  void Run() {
    LSODE(f, &neq, y.data(), &t, tout, itol, rtol.data(), atol.data(), itask, &istate, iopt,
          work.rwork.data(), work.lrw(), work.iwork.data(), work.liw(), nullptr, mf, step);
  }
};

// ---- Step callback ----------------------------------------------------------------------------

struct Seen {
  int mode;
  double t, tout, hu;
  std::vector<double> y;
  int nst;
};
// The callback is a plain function pointer with no context, so what it records and how it answers
// live in globals that SetUp resets before each test.
std::vector<Seen> seen;
int stopAtStep = 0;  // the mode-0 call that answers 0 (0: never)
int answer = 1;      // what the callback answers otherwise
int stopFlag = 0;
int raiseFlagAtStep = 0;  // the mode-0 call that sets stopFlag

// calls counts every callback, mode 1 included, but each step's mode-0 call comes before the final
// one. So stopAtStep = 5 answers 0 at the fifth step, and raiseFlagAtStep = 4 raises the flag
// while step 4 is being shown.
int RecordingStep(int mode, int n, double t, double tout, double hu, double* y, int nst, int, int, double,
                  int, double*) {
  seen.push_back({mode, t, tout, hu, std::vector<double>(y, y + n), nst});
  const int calls = static_cast<int>(seen.size());
  if (mode == 0 && calls == raiseFlagAtStep) stopFlag = 1;
  if (mode == 0 && calls == stopAtStep) return 0;
  return answer;
}

class LsodeCallbackTest : public LsodeTest {
 protected:
  void SetUp() override {
    LsodeTest::SetUp();
    seen.clear();
    stopAtStep = 0;
    answer = 1;
    stopFlag = 0;
    raiseFlagAtStep = 0;
    // Makes the integrator read stopFlag, so setting it from a test or from a callback stops the
    // run.
    LsodeSetStopFlag(&stopFlag);
  }
};

// With ITASK 1 the step that reaches or passes TOUT is not shown in mode 0; it is shown only by
// the mode-1 call at the returned point. That is why seen holds nst entries, of which nst-1 are
// mode 0.
TEST_F(LsodeCallbackTest, ModeZeroSeesEveryStepAndModeOneTheFinalPointAtTout) {
  for (int reply : {1, -5}) {  // any non-zero answer lets the run go on
    SCOPED_TRACE(reply);
    seen.clear();
    answer = reply;
    Call c;
    c.step = RecordingStep;
    c.Run();
    ASSERT_EQ(c.istate, 2);
    const int nst = c.work.I(kIworkNst);
    ASSERT_EQ(static_cast<int>(seen.size()), nst);  // nst - 1 steps before TOUT, then the return
    for (int k = 0; k + 1 < nst; ++k) {
      EXPECT_EQ(seen[k].mode, 0);
      EXPECT_EQ(seen[k].nst, k + 1);
      EXPECT_LT(seen[k].t, 1.0);
      EXPECT_GT(seen[k].hu, 0.0);
      // Consecutive shown times differ by exactly hu, so hu is the size of the step just taken.
      if (k > 0) EXPECT_NEAR(seen[k].t - seen[k - 1].t, seen[k].hu, 1e-15);
      EXPECT_NEAR(seen[k].y[1], Exact(1, seen[k].t), 1e-5);
    }
    const Seen& last = seen.back();
    EXPECT_EQ(last.mode, 1);
    // Exact equality, because ITASK 1 returns the solution interpolated at TOUT itself.
    EXPECT_EQ(last.t, 1.0);
    EXPECT_EQ(last.y, c.y);
    EXPECT_NEAR(c.y[0], Exact(0, 1.0), 1e-5);
  }
}

// A callback that answers 0 stops the run as stopped, at the point it was shown.
TEST_F(LsodeCallbackTest, CallbackStopEndsAsStoppedAtTheLastComputedPoint) {
  // Stopping at the first call and at the fifth shows that the stopping step is kept, not undone:
  // t, y and nst all match the point last shown.
  for (int n : {1, 5}) {
    SCOPED_TRACE(n);
    seen.clear();
    stopAtStep = n;
    Call c;
    c.step = RecordingStep;
    c.Run();
    EXPECT_EQ(c.istate, kLsodeStopped);
    ASSERT_EQ(static_cast<int>(seen.size()), n);
    EXPECT_EQ(c.t, seen.back().t);
    EXPECT_EQ(c.y, seen.back().y);
    EXPECT_EQ(c.work.I(kIworkNst), n);
  }
  // Answering 0 at the successful return turns it into a stop at TOUT.
  seen.clear();
  stopAtStep = 0;
  answer = 0;
  Call c;
  // A lambda without captures converts to the function-pointer callback type. This one answers 0
  // only in mode 1.
  c.step = [](int mode, int, double, double, double, double*, int, int, int, double, int, double*) {
    return mode == 1 ? 0 : 1;
  };
  c.Run();
  EXPECT_EQ(c.istate, kLsodeStopped);
  EXPECT_EQ(c.t, 1.0);
}

// ---- Stop flag --------------------------------------------------------------------------------

TEST_F(LsodeCallbackTest, StopFlagSetBeforeTheCallStopsAtTheStartPoint) {
  // With the flag already set, nothing is taken: no step, no callback and no report, and t and y
  // keep their given values.
  stopFlag = 1;
  Call c;
  c.y = {0.25, 0.5};
  c.step = RecordingStep;
  c.Run();
  EXPECT_EQ(c.istate, kLsodeStopped);
  EXPECT_EQ(c.t, 0.0);
  EXPECT_EQ(c.y, (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(c.work.I(kIworkNst), 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(reports.empty());
}

// The flag raised during step 4 ends the run right after that step, with TCUR equal to the
// returned t.
TEST_F(LsodeCallbackTest, StopFlagAfterNStepsEndsAsStoppedWithTheLastPointAndCanResume) {
  raiseFlagAtStep = 4;
  Call c;
  c.step = RecordingStep;
  c.Run();
  EXPECT_EQ(c.istate, kLsodeStopped);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(c.work.I(kIworkNst), 4);
  EXPECT_EQ(c.t, seen.back().t);
  EXPECT_EQ(c.work.R(kRworkTcur), c.t);
  EXPECT_EQ(c.y, seen.back().y);
  EXPECT_GT(c.t, 0.0);
  // The stopped integration is intact: clearing the flag and continuing reaches TOUT.
  stopFlag = 0;
  // ISTATE 2 continues from TCUR with the kept history, as after any successful return.
  c.istate = 2;
  c.Run();
  EXPECT_EQ(c.istate, 2);
  EXPECT_EQ(c.t, 1.0);
  EXPECT_NEAR(c.y[1], Exact(1, 1.0), 1e-6);
}

// ---- Illegal input ----------------------------------------------------------------------------

struct IllegalCase {
  const char* what;
  bool afterFirstStep;  // the call follows a successful first call
  std::function<void(Call&)> spoil;
  int report;
};

// clang-format off
const IllegalCase kIllegalCases[] = {
    {"ISTATE 0",          false, [](Call& c) { c.istate = 0; }, 1},
    {"ITASK 6",           false, [](Call& c) { c.itask = 6; }, 2},
    {"ISTATE 2 first",    false, [](Call& c) { c.istate = 2; }, 3},
    {"NEQ 0",             false, [](Call& c) { c.neq = 0; }, 4},
    {"NEQ grown",         true,  [](Call& c) { c.istate = 3; c.neq = 3; c.y.push_back(1.0); }, 5},
    {"ITOL 5",            false, [](Call& c) { c.itol = 5; }, 6},
    {"IOPT 2",            false, [](Call& c) { c.iopt = 2; }, 7},
    {"MF 26",             false, [](Call& c) { c.mf = 26; }, 8},
    {"MF 9",              false, [](Call& c) { c.mf = 9; }, 8},
    {"ML = NEQ",          false, [](Call& c) { c.mf = 25; c.work.I(kIworkMl) = 2; }, 9},
    {"MU < 0",            false, [](Call& c) { c.mf = 24; c.work.I(kIworkMu) = -1; }, 10},
    {"MAXORD < 0",        false, [](Call& c) { c.iopt = 1; c.work.I(kIworkMaxord) = -1; }, 11},
    {"MXSTEP < 0",        false, [](Call& c) { c.iopt = 1; c.work.I(kIworkMxstep) = -1; }, 12},
    {"MXHNIL < 0",        false, [](Call& c) { c.iopt = 1; c.work.I(kIworkMxhnil) = -1; }, 13},
    {"H0 wrong sign",     false, [](Call& c) { c.iopt = 1; c.work.R(kRworkH0) = -0.1; }, 14},
    {"HMAX < 0",          false, [](Call& c) { c.iopt = 1; c.work.R(kRworkHmax) = -1.0; }, 15},
    {"HMIN < 0",          false, [](Call& c) { c.iopt = 1; c.work.R(kRworkHmin) = -1.0; }, 16},
    {"LRW short",         false, [](Call& c) { c.work = Work(43, 40); }, 17},
    {"LIW short",         false, [](Call& c) { c.work = Work(200, 21); }, 18},
    {"RTOL < 0",          false, [](Call& c) { c.itol = 3; c.rtol[1] = -1e-6; }, 19},
    {"ATOL < 0",          false, [](Call& c) { c.itol = 2; c.atol[1] = -1e-8; }, 20},
    {"zero weight",       false, [](Call& c) { c.rtol = {0, 0}; c.atol = {0, 0}; c.y = {1, 0}; }, 21},
    {"TOUT at T",         false, [](Call& c) { c.t = 1.0; c.tout = std::nextafter(1.0, 2.0); }, 22},
    {"ITASK 3 behind",    true,  [](Call& c) { c.istate = 2; c.itask = 3; c.tout = 0.1; }, 23},
    {"TCRIT behind TCUR", true,  [](Call& c) { c.istate = 2; c.itask = 4; c.tout = 2.0;
                                               // The first call already reached t = 1.0, so TCRIT
                                               // 0.5 lies behind TCUR (report 24). The next case
                                               // has no first call, so the same TCRIT lies behind
                                               // TOUT 1.0 instead (report 25).
                                               c.work.R(kRworkTcrit) = 0.5; }, 24},
    {"TCRIT behind TOUT", false, [](Call& c) { c.itask = 4; c.work.R(kRworkTcrit) = 0.5; }, 25},
    {"too much accuracy", false, [](Call& c) { c.rtol = {1e-20, 1e-20}; c.atol = {0, 0}; }, 26},
    {"TOUT behind step",  true,  [](Call& c) { c.istate = 2; c.tout = 0.1; }, 27},
};
// clang-format on

TEST_F(LsodeTest, IllegalInputIsRefusedWithItsReport) {
  // The list holds 28 refusals in a row. Without a reset between cases they would pass the
  // five-refusal limit that RepeatedIllegalInputIsAnsweredWithoutAborting shows changing the
  // answer.
  for (const IllegalCase& ic : kIllegalCases) {
    SCOPED_TRACE(ic.what);
    LsodeReset();
    reports.clear();
    Call c;
    if (ic.afterFirstStep) {
      c.Run();
      ASSERT_EQ(c.istate, 2);
    }
    ic.spoil(c);
    // Copied after spoil, so a y that spoil has grown is the one compared.
    const std::vector<double> yGiven = c.y;
    c.Run();
    EXPECT_EQ(c.istate, -3);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().number, ic.report);  // INTDY's own report precedes 27
    for (const KeptReport& r : reports) EXPECT_EQ(r.level, 1);
    // Refused before any step: the solution is untouched.
    if (ic.report != 27) EXPECT_EQ(c.y, yGiven);
  }
}

TEST_F(LsodeTest, ReportsCarryTheOffendingValues) {
  // TOUT 1 lies ahead of T 0 while H0 points backward. The refusal gives two reports, the first
  // carrying TOUT and T as R1 and R2, the second carrying H0.
  Call d;
  d.iopt = 1;
  d.work.R(kRworkH0) = -0.25;
  d.Run();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].message, "LSODE--  TOUT (=R1) BEHIND T (=R2)      ");
  EXPECT_EQ(reports[0].r1, 1.0);
  EXPECT_EQ(reports[0].r2, 0.0);
  EXPECT_EQ(reports[1].message, "      INTEGRATION DIRECTION IS GIVEN BY H0 (=R1)  ");
  EXPECT_EQ(reports[1].r1, -0.25);
}

// A refused ISTATE 3 call changes nothing: the integration continues as before it.
TEST_F(LsodeTest, RefusedChangeLeavesTheIntegrationInProgress) {
  Call c;
  c.tout = 0.5;
  c.Run();
  ASSERT_EQ(c.istate, 2);
  c.istate = 3;
  // MF 99 is not a legal method, so this ISTATE 3 call is refused.
  c.mf = 99;
  c.Run();
  ASSERT_EQ(c.istate, -3);
  c.istate = 2;
  c.tout = 1.0;
  c.Run();
  EXPECT_EQ(c.istate, 2);
  EXPECT_NEAR(c.y[1], Exact(1, 1.0), 1e-6);
}

TEST_F(LsodeTest, RepeatedIllegalInputIsAnsweredWithoutAborting) {
  // ITOL 9 is illegal. Five consecutive refusals return -3 with report 6. The sixth adds report
  // 302 and leaves ISTATE as it came in, 1.
  for (int k = 1; k <= 6; ++k) {
    Call c;
    c.itol = 9;
    c.istate = 1;
    reports.clear();
    c.Run();
    if (k <= 5) {
      EXPECT_EQ(c.istate, -3) << k;
      EXPECT_EQ(ReportNumbers(), std::vector<int>{6}) << k;
    } else {
      EXPECT_EQ(c.istate, 1);  // as it came in
      EXPECT_EQ(ReportNumbers(), (std::vector<int>{6, 302}));
    }
  }
  // A successful call clears the count.
  Call good;
  good.Run();
  ASSERT_EQ(good.istate, 2);
  Call bad;
  bad.itol = 9;
  bad.Run();
  EXPECT_EQ(bad.istate, -3);
}

TEST_F(LsodeTest, RepeatedToutEqualToTEndsOnTheFifthCall) {
  // A first call with TOUT equal to T takes no step and leaves y alone. Four such calls pass
  // silently; the fifth in a row produces reports 301 and 303 at level 2.
  auto callAtT = [&]() {
    Call c;
    c.y = {0.5, 0.25};
    c.tout = 0.0;
    c.Run();
    EXPECT_EQ(c.y, (std::vector<double>{0.5, 0.25}));
    return c.istate;
  };
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(callAtT(), 1) << k;
  EXPECT_TRUE(reports.empty());
  EXPECT_NE(callAtT(), 1);
  EXPECT_EQ(ReportNumbers(), (std::vector<int>{301, 303}));
  EXPECT_EQ(reports.back().level, 2);
  // A call with another TOUT in between starts the count again.
  reports.clear();
  // Four calls at T, then a call to another TOUT. The four calls after that are again silent, so
  // the count starts over.
  for (int k = 1; k <= 4; ++k) callAtT();
  Call other;
  other.Run();
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(callAtT(), 1);
  EXPECT_TRUE(reports.empty());
}

// ---- Failures during the integration ----------------------------------------------------------

TEST_F(LsodeTest, FailuresEndWithTheirStateAtTheLastPointReached) {
  {
    SCOPED_TRACE("MXSTEP");
    Call c;
    c.iopt = 1;
    // With MXSTEP 5 the run returns -1 after exactly five steps. t is then TCUR, the last step
    // point, not an interpolated value.
    c.work.I(kIworkMxstep) = 5;
    c.Run();
    EXPECT_EQ(c.istate, -1);
    EXPECT_EQ(ReportNumbers(), std::vector<int>{201});
    EXPECT_EQ(c.work.I(kIworkNst), 5);
    EXPECT_EQ(c.t, c.work.R(kRworkTcur));
    EXPECT_NEAR(c.y[0], Exact(0, c.t), 1e-6);
    // Continuing takes the next MXSTEP steps.
    c.istate = 2;
    c.Run();
    EXPECT_EQ(c.work.I(kIworkNst), 10);
  }
  {
    SCOPED_TRACE("not-a-number");
    reports.clear();
    Call c;
    c.f = PoisonedF;
    c.Run();
    EXPECT_EQ(c.istate, -5);
    EXPECT_EQ(ReportNumbers(), std::vector<int>{205});
    EXPECT_EQ(c.t, 0.0);
    EXPECT_EQ(c.y, (std::vector<double>{1.0, 1.0}));
    // IMXER is a 1-based component index. The NaN is in component 2, but either component is
    // accepted here.
    EXPECT_GE(c.work.I(kIworkImxer), 1);
    EXPECT_LE(c.work.I(kIworkImxer), 2);
  }
  {
    SCOPED_TRACE("accuracy");
    reports.clear();
    Call c;
    c.tout = 0.5;
    c.Run();
    // Asking for RTOL 1e-20 with no ATOL in mid-run returns -2 with report 203. TOLSF above 1
    // gives the factor by which the tolerances would have to grow.
    c.istate = 3;
    c.rtol = {1e-20, 1e-20};
    c.atol = {0.0, 0.0};
    c.tout = 1.0;
    c.Run();
    EXPECT_EQ(c.istate, -2);
    EXPECT_EQ(ReportNumbers(), std::vector<int>{203});
    EXPECT_GT(c.work.R(kRworkTolsf), 1.0);
  }
  {
    SCOPED_TRACE("weight");
    reports.clear();
    Call c;
    // y2 starts at 0 and its derivative is -2*y2, so it stays exactly 0. With ATOL cut to 0 on
    // continuation its weight RTOL*|y2| becomes 0. That gives -6 with report 202 naming component
    // 2; on a first call the same input is refused as report 21.
    c.y = {1.0, 0.0};  // y2 stays exactly 0
    c.itol = 2;
    c.tout = 0.5;
    c.Run();
    ASSERT_EQ(c.istate, 2);
    c.istate = 3;
    c.atol = {0.0, 0.0};
    c.tout = 1.0;
    c.Run();
    EXPECT_EQ(c.istate, -6);
    ASSERT_EQ(ReportNumbers(), std::vector<int>{202});
    EXPECT_EQ(reports[0].i1, 2);
  }
}

TEST_F(LsodeTest, TinyStepsRelativeToTWarnAtMostMxhnilTimes) {
  Call c;
  c.f = StillF;
  // The spacing between doubles near 1e20 is 16384, so a 1e-10 step leaves T unchanged. MXHNIL 2
  // caps the warnings at two, and the run still reaches TOUT.
  c.t = 1e20;
  c.tout = 2e20;
  c.iopt = 1;
  c.work.R(kRworkH0) = 1e-10;
  c.work.I(kIworkMxhnil) = 2;
  c.Run();
  EXPECT_EQ(c.istate, 2);
  EXPECT_EQ(ReportNumbers(), (std::vector<int>{101, 102}));
  int warnings = 0;
  for (const KeptReport& r : reports) warnings += r.message.rfind("      (H = STEP SIZE)", 0) == 0;
  EXPECT_EQ(warnings, 2);
}

// ---- Work sizes, first step, tasks, changed inputs -------------------------------------------

// The driver's arrays hold 553 equations with BDF and a full matrix, 549 with Adams (MAXORD 12).
TEST_F(LsodeTest, DriverWorkArraysHoldTheLargestSystems) {
  struct Case {
    int mf, neq;
    bool fits;
  };
  for (const Case& k :
       {Case{22, 553, true}, Case{22, 554, false}, Case{12, 549, true}, Case{12, 550, false}}) {
    SCOPED_TRACE(testing::Message() << "MF " << k.mf << ", NEQ " << k.neq);
    reports.clear();
    Call c;
    c.mf = k.mf;
    c.neq = k.neq;
    c.y.assign(k.neq, 1.0);
    c.tout = 1e-4;
    // The default Work has the driver's array sizes; a refusal reports its real length 310808 as
    // I2.
    c.work = Work();
    c.Run();
    // Adams (MF tens digit 1) keeps up to order 12, BDF up to order 5.
    const int maxord = k.mf / 10 == 1 ? 12 : 5;
    // For MF 22 and NEQ 553 this is 22 + 9*553 + 553*553 = 310808, exactly the driver's length;
    // NEQ 554 needs 311924. For MF 12, NEQ 549 needs 310207, while NEQ 550 needs 311322.
    const int lenrw = 22 + (maxord + 4) * k.neq + k.neq * k.neq;
    EXPECT_EQ(c.work.I(kIworkLenrw), lenrw);
    EXPECT_EQ(c.work.I(kIworkLeniw), 20 + k.neq);
    if (k.fits) {
      EXPECT_EQ(c.istate, 2);
      EXPECT_NEAR(c.y[k.neq - 1], Exact(k.neq - 1, 1e-4), 1e-4);
    } else {
      EXPECT_EQ(c.istate, -3);
      ASSERT_EQ(ReportNumbers(), std::vector<int>{17});
      EXPECT_EQ(reports[0].i1, lenrw);
      EXPECT_EQ(reports[0].i2, 310808);
    }
  }
}

TEST_F(LsodeTest, FirstStepIsChosenWhenH0IsZeroAndTakenAsGivenOtherwise) {
  // y' = -y, y(0) = 1, RTOL 1e-4, ATOL 1e-6: TOL = 1e-4, W0 = 1, VNORM(f0) = 1/(1.01e-4).
  const double vnorm = 1.0 / 1.01e-4;
  // VNORM is about 9900.99, so the sum is 10000 + 9802.96 = 19802.96 and the chosen step is about
  // 1/140.72 = 0.0071062.
  const double chosen = 1.0 / std::sqrt(1.0 / 1e-4 + 1e-4 * vnorm * vnorm);
  for (double h0 : {0.0, 0.001}) {
    SCOPED_TRACE(h0);
    Call c;
    c.neq = 1;
    c.y = {1.0};
    c.rtol = {1e-4};
    c.atol = {1e-6};
    c.itask = 2;
    c.iopt = 1;
    c.work.R(kRworkH0) = h0;
    c.Run();
    ASSERT_EQ(c.istate, 2);
    EXPECT_DOUBLE_EQ(c.work.R(kRworkHu), h0 == 0.0 ? chosen : h0);
    // ITASK 2 returns after one step, so t equals the step just taken.
    EXPECT_EQ(c.t, c.work.R(kRworkHu));
  }
}

TEST_F(LsodeTest, TasksTwoToFiveStopWhereTheySay) {
  {
    SCOPED_TRACE("ITASK 2: one step per call");
    Call c;
    c.itask = 2;
    c.Run();
    ASSERT_EQ(c.istate, 2);
    EXPECT_EQ(c.work.I(kIworkNst), 1);
    EXPECT_EQ(c.t, c.work.R(kRworkTcur));
    c.Run();
    EXPECT_EQ(c.work.I(kIworkNst), 2);
  }
  {
    SCOPED_TRACE("ITASK 3: first internal time at or past TOUT");
    Call c;
    c.itask = 3;
    c.Run();
    ASSERT_EQ(c.istate, 2);
    EXPECT_GE(c.t, 1.0);
    EXPECT_EQ(c.t, c.work.R(kRworkTcur));
    // ITASK 3 returns the internal point itself, without interpolation; the step before it started
    // short of TOUT.
    EXPECT_LT(c.t - c.work.R(kRworkHu), 1.0);
  }
  {
    SCOPED_TRACE("ITASK 4: to TOUT without passing TCRIT");
    Call c;
    c.itask = 4;
    c.work.R(kRworkTcrit) = 1.0;
    c.tout = 0.999;
    c.Run();
    ASSERT_EQ(c.istate, 2);
    EXPECT_EQ(c.t, 0.999);
    // TOUT 0.999 is interpolated, and the internal time never passed TCRIT 1.0.
    EXPECT_LE(c.work.R(kRworkTcur), 1.0);
    c.tout = 1.0;
    c.Run();
    EXPECT_EQ(c.t, 1.0);
    EXPECT_NEAR(c.y[1], Exact(1, 1.0), 1e-6);
  }
  {
    SCOPED_TRACE("ITASK 5: steps up to TCRIT exactly");
    Call c;
    c.itask = 5;
    c.work.R(kRworkTcrit) = 0.3;
    c.tout = 0.3;
    int calls = 0;
    do {
      c.Run();
      ASSERT_EQ(c.istate, 2);
      EXPECT_LE(c.work.R(kRworkTcur), 0.3);
    } while (c.t < 0.3 && ++calls < 1000);
    EXPECT_EQ(c.t, 0.3);
    EXPECT_NEAR(c.y[0], Exact(0, 0.3), 1e-6);
  }
}

TEST_F(LsodeTest, ChangedInputsTakeEffectOnContinuation) {
  // Lowering MAXORD below the current order, and switching the method, mid-run.
  for (int mfAfter : {22, 12}) {
    SCOPED_TRACE(mfAfter);
    Call c;
    c.iopt = 1;
    c.work.I(kIworkMxstep) = 100000;
    c.tout = 0.5;
    // Tight tolerances drive the order above 2 by t = 0.5. After that, ISTATE 3 with MAXORD 2 must
    // bring it down, under both methods.
    c.rtol = {1e-9, 1e-9};
    c.atol = {1e-11, 1e-11};
    c.Run();
    ASSERT_EQ(c.istate, 2);
    ASSERT_GT(c.work.I(kIworkNqcur), 2);
    c.istate = 3;
    c.mf = mfAfter;
    c.work.I(kIworkMaxord) = 2;
    c.tout = 1.0;
    c.Run();
    EXPECT_EQ(c.istate, 2);
    EXPECT_LE(c.work.I(kIworkNqcur), 2);
    EXPECT_NEAR(c.y[1], Exact(1, 1.0), 1e-7);
  }
}

// ---- INTDY ------------------------------------------------------------------------------------

TEST_F(LsodeTest, IntdyInterpolatesInsideTheLastStepAndRefusesOutside) {
  Call c;
  c.itask = 2;
  // Twenty single steps give a history array YH valid over the last step, [TCUR - HU, TCUR].
  for (int k = 0; k < 20; ++k) c.Run();
  ASSERT_EQ(c.istate, 2);
  const double tcur = c.work.R(kRworkTcur);
  const double hu = c.work.R(kRworkHu);
  const int nq = c.work.I(kIworkNqcur);
  double* yh = &c.work.R(kRworkYh);
  double dky[2];
  // Starts at 7, so each check sees the value INTDY wrote.
  int iflag = 7;

  INTDY(tcur, 0, yh, 2, dky, &iflag);
  EXPECT_EQ(iflag, 0);
  EXPECT_EQ(dky[0], c.y[0]);
  INTDY(tcur - 0.5 * hu, 0, yh, 2, dky, &iflag);
  EXPECT_EQ(iflag, 0);
  EXPECT_NEAR(dky[1], Exact(1, tcur - 0.5 * hu), 1e-6);
  INTDY(tcur, 1, yh, 2, dky, &iflag);  // first derivative: y2' = -2*y2
  EXPECT_EQ(iflag, 0);
  EXPECT_NEAR(dky[1], -2.0 * c.y[1], 1e-5);
  EXPECT_TRUE(reports.empty());

  // A derivative order outside 0..NQ gives -1 and report 51; a time outside the last step gives -2
  // and report 52.
  INTDY(tcur, nq + 1, yh, 2, dky, &iflag);
  EXPECT_EQ(iflag, -1);
  INTDY(tcur, -1, yh, 2, dky, &iflag);
  EXPECT_EQ(iflag, -1);
  EXPECT_EQ(ReportNumbers(), std::vector<int>{51});
  reports.clear();
  INTDY(tcur + 0.1 * hu, 0, yh, 2, dky, &iflag);
  EXPECT_EQ(iflag, -2);
  INTDY(tcur - 1.01 * hu, 0, yh, 2, dky, &iflag);
  EXPECT_EQ(iflag, -2);
  EXPECT_EQ(ReportNumbers(), std::vector<int>{52});
}

TEST_F(LsodeTest, IntdyWithoutAStepTakenIsRefused) {
  // A zeroed history, as before any step, is answered with -2 rather than an interpolated value.
  double yh[4] = {};
  double dky[2] = {};
  int iflag = 0;
  INTDY(0.0, 0, yh, 2, dky, &iflag);
  EXPECT_EQ(iflag, -2);
}

// ---- Reporter ---------------------------------------------------------------------------------

TEST_F(LsodeTest, StandardReporterWritesTheMessageAndItsValues) {
  struct Case {
    // After the number and level come the count of integers, the integers, the count of reals and
    // the reals. The formatted text prints only as many values as those counts give.
    LsodeReport report;
    const char* text;
  };
  const Case cases[] = {
      {{"A", 3, 1, 0, 0, 0, 0, 0.0, 0.0}, "A\n"},
      {{"B", 1, 1, 1, 7, 0, 0, 0.0, 0.0}, "B\nIN ABOVE MESSAGE,  I1 = 7"},
      {{"C", 5, 1, 2, 3, -4, 0, 0.0, 0.0}, "C\nIN ABOVE MESSAGE,  I1 = 3  I2 = -4"},
      {{"D", 15, 1, 0, 0, 0, 1, -1.5, 0.0}, "D\nIN ABOVE MESSAGE,  R1 =                  -1.5"},
      {{"E", 202, 1, 1, 2, 0, 2, 0.25, 1e-300},
       "E\nIN ABOVE MESSAGE,  I1 = 2IN ABOVE MESSAGE,  R1 =                  0.25  R2 ="
       "                1e-300"},
  };
  for (const Case& c : cases) EXPECT_EQ(LsodeFormatReport(c.report), c.text);

  // With no reporter set, reports are written to standard output in the format above, followed by
  // a newline.
  LsodeSetReporter(nullptr, nullptr);
  testing::internal::CaptureStdout();
  Call bad;
  bad.itol = 7;
  bad.Run();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "LSODE--  ITOL (=I1) ILLEGAL   \nIN ABOVE MESSAGE,  I1 = 7\n");
}

}  // namespace
