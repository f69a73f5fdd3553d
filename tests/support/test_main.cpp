// Main of the headless test executables: QtCore only, no display needed.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/test_environment.h"

#if VELMORA_TEST_SERVICES
#include "platform/folders.h"
#include "services/engine_services.h"
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testenv::Prepare();
  QCoreApplication app(argc, argv);
  testenv::Prepare();  // QCoreApplication may have changed the numeric locale
#if VELMORA_TEST_SERVICES
  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  ScopedEngineServices services;
#endif
  return RUN_ALL_TESTS();
}
