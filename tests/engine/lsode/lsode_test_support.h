#pragma once
// Shared set-up of the integrator tests: a reporter that keeps every report, work arrays of the
// size the run driver uses, and the module state reset before each test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lsode/lsode.h"
#include "services/process_state.h"

namespace lsodetest {

struct KeptReport {
  std::string message;
  int number;
  int level;
  int i1, i2;
  double r1, r2;
};

inline void KeepReport(const LsodeReport& report, void* context) {
  static_cast<std::vector<KeptReport>*>(context)->push_back(
      {report.message, report.number, report.level, report.i1, report.i2, report.r1, report.r2});
}

// The run driver's work arrays: every model up to 553 equations with BDF and a full matrix.
constexpr int kDriverLrw = 310808;
constexpr int kDriverLiw = 573;

struct Work {
  std::vector<double> rwork;
  std::vector<int> iwork;
  explicit Work(int lrw = kDriverLrw, int liw = kDriverLiw) : rwork(lrw, 0.0), iwork(liw, 0) {}
  double& R(int pos) { return rwork.at(pos - 1); }
  int& I(int pos) { return iwork.at(pos - 1); }
  int lrw() const { return static_cast<int>(rwork.size()); }
  int liw() const { return static_cast<int>(iwork.size()); }
};

class LsodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    LsodeSetStopFlag(nullptr);
    LsodeSetReporter(KeepReport, &reports);
  }
  void TearDown() override {
    LsodeSetReporter(nullptr, nullptr);
    LsodeSetStopFlag(nullptr);
    LsodeReset();
  }
  std::vector<int> ReportNumbers() const {
    std::vector<int> numbers;
    for (const KeptReport& r : reports)
      if (numbers.empty() || numbers.back() != r.number) numbers.push_back(r.number);
    return numbers;
  }
  std::vector<KeptReport> reports;
};

}  // namespace lsodetest
