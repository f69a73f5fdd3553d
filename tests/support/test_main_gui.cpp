// Main of the GUI test executables. Test discovery runs at build time without a display, so the
// listing returns before the application object is made.
#include <clocale>

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/gui/text_paste_guard.h"
#include "support/gl_test.h"
#include "support/test_environment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  testenv::Prepare();
  QSurfaceFormat::setDefaultFormat(compatFormat());
  QApplication app(argc, argv);
  // As the programs do at start-up.
  GuardTextPastes();
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
