/*
 * Tests for engine pieces that need no open model: family member values and counts, the solver
 * registry, the headless host's stop button and the pathway link builder. Tests that change a
 * global such as FamilySettings, PathwayLinkSettings or a registry entry put it back before
 * returning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/tasks/engine_host.h"
#include "engine/tasks/pathway_links.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"

namespace {

// The first value is 2 and the step 3. Rule + adds the step for each member, and so does x, which
// is no listed rule. Rule - subtracts the step, * and / multiply and divide by it, and ^ raises 2
// to an exponent growing by 3, giving 2, 16, 128.
TEST(FamilyRule, MembersFollowTheRuleCharacter) {
  struct Case {
    char rule;
    double second, third;
  } cases[] = {
      {'+', 5, 8}, {'-', -1, -4}, {'*', 6, 18}, {'/', 2.0 / 3, 2.0 / 9}, {'^', 16, 128}, {'x', 5, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_DOUBLE_EQ(FamilyMemberValue(c.rule, 2, 3, 1), 2);
    EXPECT_DOUBLE_EQ(FamilyMemberValue(c.rule, 2, 3, 2), c.second);
    EXPECT_DOUBLE_EQ(FamilyMemberValue(c.rule, 2, 3, 3), c.third);
  }
}

// A disabled family counts one member, and so does an enabled one with a count of zero or below.
TEST(FamilyRule, EffectiveCountIsAtLeastOne) {
  const FamilySettingsRecord saved = FamilySettings;
  struct Case {
    int enabled, count, expected;
  } cases[] = {{0, 5, 1}, {1, 0, 1}, {1, -3, 1}, {1, 4, 4}};
  for (const Case& c : cases) {
    FamilySettings.Enabled = c.enabled;
    FamilySettings.Count = c.count;
    EXPECT_EQ(FamilyEffectiveCount(), c.expected) << c.enabled << " " << c.count;
  }
  FamilySettings = saved;
}

TEST(SolverRegistry, AnAbsentSolverRunsNothingAndSaysSo) {
  RunControl control;
  // An empty function marks the solver absent, so running it returns SolverMissing. The lambda
  // registered next is called exactly once, and its status and code come back unchanged.
  RegisterSolver(SolverId::Bifurcation, {});
  EXPECT_FALSE(SolverAvailable(SolverId::Bifurcation));
  EXPECT_EQ(RunSolver(SolverId::Bifurcation, RunInputsFromRecords(), control).status,
            TaskStatus::SolverMissing);

  int calls = 0;
  RegisterSolver(SolverId::Bifurcation, [&](const RunInputs&, RunControl&) {
    ++calls;
    return SolverOutcome{TaskStatus::Stopped, 100, {}};
  });
  const SolverOutcome outcome = RunSolver(SolverId::Bifurcation, RunInputsFromRecords(), control);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(outcome.status, TaskStatus::Stopped);
  EXPECT_EQ(outcome.code, 100);
  RegisterSolver(SolverId::Bifurcation, {});
}

TEST(HeadlessHost, PressesStopAtTheChosenPoint) {
  RunControl control;
  HeadlessHost host{control};
  // The second plotted point presses stop, even a point with no values, which is recorded as an
  // empty list.
  host.stopAtPoint = 2;
  ScopedEngineHost scope(&host);
  const double values[] = {0.5, 1.0, 2.0};
  Host().plotCurrentPoint(values, 2);
  EXPECT_FALSE(control.stopPending());
  Host().plotCurrentPoint(nullptr, -1);
  EXPECT_TRUE(control.stopPending());
  ASSERT_EQ(host.points.size(), 2u);
  EXPECT_EQ(host.points[0].values, (std::vector<double>{0.5, 1.0, 2.0}));
  EXPECT_TRUE(host.points[1].values.empty());
}

TEST(PathwayLinks, KeyAndAddressesFollowThePreferences) {
  struct Case {
    const char* identifier;
    const char* key;
  } cases[] = {
      {"glycolysis", "glycolysis"},
      {"maps\\old/Pathway from hexose", "hexose"},
      {"a/b\\c", "c"},
      {"from", ""},
  };
  // The key is the text after the last slash or backslash with everything up to "from " dropped,
  // so a bare from gives an empty key.
  for (const Case& c : cases) EXPECT_EQ(PathwayKey(c.identifier), c.key) << c.identifier;

  const PathwayLinkPreferences saved = PathwayLinkSettings;
  PathwayLinkSettings.mpwLocal = "/maps/";
  PathwayLinkSettings.mpwIntranet = "http://intranet/mpw/";
  PathwayLinkSettings.pathwayDatabaseHost = "http://db.example";
  std::snprintf(PathwayLinks.identifier, kLinkTextSize, "%s", "x/Pathway from PW1");
  // Indexes 0 and 2 both use the local base. Index 1 uses the intranet base and also builds the
  // page address on the database host. Index 7 leaves the diagram address as the previous call set
  // it.
  for (int index : {0, 2}) {
    PathwayLinkSettings.mpwIndex = index;
    MakeMPWLink();
    EXPECT_STREQ(PathwayLinks.diagramAddress, "/maps/PW1");
  }
  PathwayLinkSettings.mpwIndex = 1;
  MakeMPWLink();
  EXPECT_STREQ(PathwayLinks.diagramAddress, "http://intranet/mpw/PW1");
  EXPECT_STREQ(PathwayLinks.pathwayPageAddress, "http://db.example/WIT2/CGI/pw.cgi?org=MT&pw=PW1");
  // A key that would add query parts or leave the address is percent-encoded for web bases only.
  std::snprintf(PathwayLinks.identifier, kLinkTextSize, "%s", "x/a&b c#d");
  MakeMPWLink();
  EXPECT_STREQ(PathwayLinks.diagramAddress, "http://intranet/mpw/a%26b%20c%23d");
  EXPECT_STREQ(PathwayLinks.pathwayPageAddress, "http://db.example/WIT2/CGI/pw.cgi?org=MT&pw=a%26b%20c%23d");
  PathwayLinkSettings.mpwIndex = 0;
  MakeMPWLink();
  EXPECT_STREQ(PathwayLinks.diagramAddress, "/maps/a&b c#d");
  PathwayLinkSettings.mpwIndex = 1;
  std::snprintf(PathwayLinks.identifier, kLinkTextSize, "%s", "x/Pathway from PW1");
  MakeMPWLink();
  PathwayLinkSettings.mpwIndex = 7;  // no base: the diagram address stays as it was
  MakeMPWLink();
  EXPECT_STREQ(PathwayLinks.diagramAddress, "http://intranet/mpw/PW1");
  PathwayLinkSettings = saved;
}

TEST(PathwayLinks, LongInputsAreCutToTheField) {
  const PathwayLinkPreferences saved = PathwayLinkSettings;
  PathwayLinkSettings.mpwIndex = 1;
  PathwayLinkSettings.mpwIntranet = std::string(400, 'a');
  std::snprintf(PathwayLinks.identifier, kLinkTextSize, "%s", "id");
  MakeMPWLink();
  // The 400-character base is cut so the address fills the field less its terminator.
  EXPECT_EQ(std::strlen(PathwayLinks.diagramAddress), static_cast<size_t>(kLinkTextSize - 1));
  PathwayLinkSettings = saved;
}

}  // namespace
