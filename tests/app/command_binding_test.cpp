// The main window's commands reach their controls: every name a command or controller bound is one
// menu item or button of the started program, and a name the window does not build is refused loudly.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenuBar>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_fixture.h"

namespace {

class CommandBindingTest : public MainWindowFixture<> {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    start();
  }
};

TEST_F(CommandBindingTest, EveryBoundNameIsExactlyOneMenuItemOrButton) {
  const std::vector<std::string>& bound = w().BoundCommandNames();
  ASSERT_FALSE(bound.empty());
  for (const std::string& name : std::set<std::string>(bound.begin(), bound.end())) {
    const QString objectName = QString::fromStdString(name);
    // The window's own controls: its menus' items and the buttons it shows, not those of the other
    // windows it owns (their buttons were made after the binding and reuse some names).
    qsizetype controls = w().menuBar()->findChildren<QAction*>(objectName).size();
    for (QAbstractButton* button : w().findChildren<QAbstractButton*>(objectName))
      controls += button->window() == &w();
    EXPECT_EQ(controls, 1) << name;
  }
  // The controllers bind their own commands: one name of each.
  for (const char* name : {"BitBtn56", "CReatemetabolicmodel1", "LoadEnzymes", "InternetBrowser1", "R1",
                           "Button4", "BitBtn33", "SpeedButton8"})
    EXPECT_NE(std::find(bound.begin(), bound.end(), name), bound.end()) << name;
}

TEST_F(CommandBindingTest, BindingAnUnknownNameThrows) {
  const FeatureContext context = w().MakeFeatureContext();
  const size_t before = w().BoundCommandNames().size();
  bool ran = false;
  EXPECT_THROW(context.bind("NoSuchCommand1", [&ran] { ran = true; }), std::logic_error);
  EXPECT_EQ(w().BoundCommandNames().size(), before);
  EXPECT_FALSE(ran);
}

}  // namespace
