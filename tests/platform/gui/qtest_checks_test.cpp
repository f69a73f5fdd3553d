// QtTest's checks and QTRY_ waits in the GUI tests (tests/support/qtest_checks.h): one that is not
// met fails the GoogleTest test, where QtTest's own would return from it and leave a pass.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QSize>
#include <QTest>
#include <QTimer>

namespace {

// How often a wait has looked at its condition: one that comes true at the 12th look comes true
// after the deadline (8 looks in 50 ms), in the longer second round that reports the timeout.
int looks = 0;

TEST(QtTestChecks, AWaitOrCheckNotMetFailsTheTest) {
  EXPECT_FATAL_FAILURE(QTRY_VERIFY_WITH_TIMEOUT(false, 50), "'false' returned FALSE");
  EXPECT_FATAL_FAILURE(QTRY_COMPARE_WITH_TIMEOUT(QSize(1, 2), QSize(3, 4), 50), "QSize(3x4)");
  EXPECT_FATAL_FAILURE(QTRY_COMPARE_GE_WITH_TIMEOUT(1, 2, 50), "'1 >= 2' is not met");
  EXPECT_FATAL_FAILURE(QCOMPARE(1.0, 1.5), "Expected (1.5): 1.5");
  EXPECT_FATAL_FAILURE(QVERIFY2(1 + 1 == 3, "arithmetic"), "arithmetic");
  looks = 0;
  EXPECT_FATAL_FAILURE(QTRY_VERIFY_WITH_TIMEOUT(++looks >= 12, 50), "timeout (50 ms) was too short");
}

TEST(QtTestChecks, MetChecksPassWithQtTestsComparison) {
  QCOMPARE(0.1 + 0.2, 0.3);  // floating point compares fuzzily, as in QtTest
  int fired = 0;
  QTimer::singleShot(20, [&fired] { fired = 1; });
  QTRY_COMPARE(fired, 1);
  QTRY_VERIFY(fired == 1);
}

}  // namespace
