#include "core/util/version.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_environment.h"

// The version is written once, in version.h: the project's version (CMakeLists.txt reads it from
// there) and the About box's text, a file of the program folder, say the same number.
TEST(VersionText, ProjectVersionAndAboutTextFollowVersionHeader) {
  const std::string text = kProgramVersionText;
  ASSERT_EQ(text.rfind("Velmora", 0), 0u) << text;
  const std::string number = text.substr(std::string("Velmora").size());
  EXPECT_EQ(number, VELMORA_PROJECT_VERSION);
  const std::string about = testenv::ReadFile(testenv::ProgramHome() + "/Velmora.txt");
  EXPECT_EQ(about.substr(0, about.find_first_of("\r\n")), "Velmora " + number);
}
