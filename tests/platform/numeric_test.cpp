/*
 * Checks that numbers are written and read with "." even under a German user locale, while the
 * other locale categories keep the user's setting. It also checks FloatToInt on values inside, at
 * the edge of and outside the int range.
 */
#include "platform/numeric.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <QFileInfo>

#include "platform/process.h"
#include "support/test_environment.h"

namespace {

std::string formatE(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%e", value);
  return buffer;
}

// Restores the C locale and the environment however the test ends.
struct LocaleRestorer {
  // Runs even when an ASSERT returns early, so a failed test cannot leave the German locale in
  // place for later tests.
  ~LocaleRestorer() {
    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
    std::setlocale(LC_ALL, "C");
  }
};

}  // namespace

// A German user locale writes "1,5"; after the call numbers use "." again while the rest of the
// user's locale stays.
TEST(NumericLocale, NumbersUseCConventionsUnderAGermanUserLocale) {
  ASSERT_TRUE(QFileInfo::exists("/usr/share/i18n/locales/de_DE"))
      << "the German locale source is missing: install the Debian package \"locales\"";
  const std::string folder = testenv::MakeTempDir("locales");
  // localedef builds the German locale into a temporary folder, and LOCPATH then points setlocale
  // at it, so no locale needs to be installed system-wide.
  ProcessRequest make{"localedef", {"-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.UTF-8"}, "", "", ""};
  const ProcessResult made = RunProgram(make);
  ASSERT_TRUE(made.started) << made.error;
  ASSERT_TRUE(QFileInfo(QString::fromStdString(folder + "/de_DE.UTF-8")).isDir()) << made.errorOutput;

  LocaleRestorer restore;
  ::setenv("LOCPATH", folder.c_str(), 1);
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);  // what the application object does on Unix
  // Checks that the German locale is really in effect before the call under test.
  ASSERT_EQ(formatE(1.5), "1,500000e+00");

  SetCNumericLocale();
  const std::string written = formatE(-1234.5);
  EXPECT_EQ(written, "-1.234500e+03");
  char* end = nullptr;
  EXPECT_EQ(std::strtod(written.c_str(), &end), -1234.5);
  EXPECT_EQ(*end, '\0');
  // Only the numeric category was reset; character handling still follows the user's locale.
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8");
}

// -2147483648.99 truncates to INT_MIN, which is in range, while 2147483648.0 is one above INT_MAX
// and so also gives INT_MIN as the out-of-range value.
TEST(FloatToInt, TruncatesTowardZeroAndGivesIntMinOutsideTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int expected;
  } cases[] = {
      {0.0, 0},
      {2.9, 2},
      {-2.9, -2},
      {2147483647.0, INT_MAX},
      {2147483647.99, INT_MAX},
      {-2147483648.0, INT_MIN},
      {-2147483648.99, INT_MIN},
      {2147483648.0, INT_MIN},
      {-2147483649.0, INT_MIN},
      {1e300, INT_MIN},
      {inf, INT_MIN},
      {-inf, INT_MIN},
      {std::nan(""), INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToInt(c.value), c.expected) << c.value;
}
