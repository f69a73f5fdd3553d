#pragma once
// QtTest's check macros made to fail the GoogleTest test. QtTest's own QVERIFY/QCOMPARE (and the
// QTRY_* waits built on them) log a failure to QtTest's result log and return from the test body,
// which GoogleTest counts as a pass. Every GUI test translation unit gets this header first (a
// forced include of the GUI test targets), so a check or a wait that is not met fails the test.
// The comparisons keep QtTest's semantics (QTest::qCompare: fuzzy floating point, its overloads);
// only the reporting changes.

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qtest_checks {

// A value as QtTest would show it, or a placeholder for a type it cannot show.
template <typename T>
std::string Text(const T& value) {
  const std::unique_ptr<char[]> text(QTest::toString(value));
  return text ? std::string(text.get()) : std::string("(not printable)");
}

template <typename A, typename E>
::testing::AssertionResult Compare(const A& actual, const E& expected, const char* actualText,
                                   const char* expectedText, const char* file, int line) {
  if (QTest::qCompare(actual, expected, actualText, expectedText, file, line))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "Compared values are not the same\n  Actual   (" << actualText << "): " << Text(actual)
         << "\n  Expected (" << expectedText << "): " << Text(expected);
}

}  // namespace qtest_checks

#undef QVERIFY
#define QVERIFY(statement)                                                           \
  do {                                                                               \
    if (!static_cast<bool>(statement)) FAIL() << "'" #statement "' returned FALSE."; \
  } while (false)

#undef QVERIFY2
#define QVERIFY2(statement, description)                                                              \
  do {                                                                                                \
    if (!static_cast<bool>(statement))                                                                \
      FAIL() << "'" #statement "' returned FALSE. (" << static_cast<const char*>(description) << ")"; \
  } while (false)

#undef QCOMPARE
#define QCOMPARE(actual, expected)                                                           \
  do {                                                                                       \
    if (const ::testing::AssertionResult qtest_checks_result =                               \
            qtest_checks::Compare(actual, expected, #actual, #expected, __FILE__, __LINE__); \
        !qtest_checks_result)                                                                \
      FAIL() << qtest_checks_result.message();                                               \
  } while (false)

// QCOMPARE_EQ .. QCOMPARE_GE and their QTRY_ forms.
#undef QCOMPARE_OP_IMPL
#define QCOMPARE_OP_IMPL(lhs, rhs, op, opId)                                                                 \
  do {                                                                                                       \
    if (const ::testing::AssertionResult qtest_checks_result =                                               \
            [](const auto& qtest_checks_lhs, const auto& qtest_checks_rhs) {                                 \
              if (qtest_checks_lhs op qtest_checks_rhs) return ::testing::AssertionSuccess();                \
              return ::testing::AssertionFailure() << "'" #lhs " " #op " " #rhs "' is not met\n  Left:  "    \
                                                   << qtest_checks::Text(qtest_checks_lhs)                   \
                                                   << "\n  Right: " << qtest_checks::Text(qtest_checks_rhs); \
            }(lhs, rhs);                                                                                     \
        !qtest_checks_result)                                                                                \
      FAIL() << qtest_checks_result.message();                                                               \
  } while (false)

// Also what a QTRY_ wait reports when its condition came true only after the deadline.
#undef QFAIL
#define QFAIL(message) FAIL() << static_cast<const char*>(message)

#undef QSKIP
#define QSKIP(statement, ...) GTEST_SKIP() << static_cast<const char*>(statement)

#undef QVERIFY_THROWS_NO_EXCEPTION
#define QVERIFY_THROWS_NO_EXCEPTION(...) ASSERT_NO_THROW(__VA_ARGS__)

#undef QVERIFY_THROWS_EXCEPTION
#define QVERIFY_THROWS_EXCEPTION(exceptiontype, ...) ASSERT_THROW(__VA_ARGS__, exceptiontype)

// QtTest's data-driven and expected-failure machinery has no GoogleTest counterpart here.
#undef QEXPECT_FAIL
#define QEXPECT_FAIL(...) static_assert(false, "QEXPECT_FAIL does not work under GoogleTest")
#undef QFETCH
#define QFETCH(...) static_assert(false, "QFETCH does not work under GoogleTest")
#undef QTEST
#define QTEST(...) static_assert(false, "QTEST does not work under GoogleTest")
