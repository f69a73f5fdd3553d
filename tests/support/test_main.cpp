// Main of the headless test executables: QtCore only, no display needed.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/test_environment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testenv::Prepare();
  QCoreApplication app(argc, argv);
  testenv::Prepare();  // QCoreApplication may have changed the numeric locale
  return RUN_ALL_TESTS();
}
