#!/usr/bin/env bash
# scripts/check-sources.sh keeps the stored settings records out of the solver folders past the
# allow-list: a scratch copy of the solvers with the real allow-list passes; a record named in a
# comment, a string, as a member of another value or by its type's name passes, and so does a use
# outside the solver folders; a use planted in a solver file, a stale or reasonless entry of the
# allow-list, and an entry for a name that is no stored record each fail with their place. The
# script checks the tree it lies in, so each case copies it along.
source "$(dirname "$0")/check_sources_scratch.sh"

files="README.md scripts/check-sources.sh scripts/stored_records.py scripts/stored_records_allowed.txt
       core/store/model_settings.h engine/ode engine/continuation engine/fit engine/bifurcation engine/genetic
       engine/tasks/run_inputs.h engine/tasks/run_inputs.cpp"

# Planted lines, "file|line".
allowed=(
  "engine/fit/fit_run.cpp|// The time limit is OdeSettings.TimeLimit as the run started."
  "engine/fit/fit_run.cpp|const char* planted = \"FitterSettings.UseExperimentalData\";"
  "engine/fit/fit_run.cpp|double planted(const RunInputs& inputs) { return inputs.ode.TimeLimit; }"
  "engine/continuation/planted.cpp|ContinuationSettingsRecord planted(const RunInputs& i) { return i.continuation; }"
  "engine/genetic/planted.h|inline int planted(const Run* run) { return run->RunFlags.Quiet + run[0].FamilySettings.Member; }"
  "engine/bifurcation/planted.cpp|/* BifurcationPageSettings.Minimum\n   is the page's, read at the start */ int planted;"
  "engine/tasks/run_inputs.cpp|int planted() { return OdeSettings.OdeMode + FitParameterTable.IndexMap[0]; }"
)
forbidden=(
  "engine/fit/fit_objective.cpp|double planted() { return BifurcationPageSettings.Minimum; }"
  "engine/ode/ode_driver.cpp|void planted() { OdeSettings.TimeLimit = 1; }"
  "engine/genetic/genetic_objective.cpp|int planted() { return FitParameterTable.IndexMap[0]; }"
  "engine/continuation/planted.cpp|int planted() { return ::FamilySettings.Member; }"
  "engine/bifurcation/planted.h|inline const char* planted() { return PlotSettings[0].Variable1; }"
)
# Allow-list entries that fail: one whose file names its record no more, one without a reason, one
# for a name that is no stored record.
badEntries=(
  "scripts/stored_records_allowed.txt|engine/genetic/genetic_algorithm.cpp:OdeSettings the ODE method"
  "scripts/stored_records_allowed.txt|engine/fit/fitter.cpp:FamilySettings"
  "scripts/stored_records_allowed.txt|engine/fit/fitter.cpp:StateX the run's state"
)

check clean
expect_pass clean "the tree as it is"

check allowed "${allowed[@]}"
expect_pass allowed "uses the rule allows"

check forbidden "${forbidden[@]}"
expect_reported forbidden "names the stored record" "${forbidden[@]}"
expect_count forbidden "names the stored record" ${#forbidden[@]}

check badEntries "${badEntries[@]}"
[ "$checkStatus" -ne 0 ] || fail "badEntries: the bad allow-list entries passed the check"
for pattern in "allows engine/genetic/genetic_algorithm.cpp:OdeSettings, which is not used there any more" \
               "\"engine/fit/fitter.cpp:FamilySettings\" is not \"FILE:RECORD REASON\"" \
               "StateX is not a stored record"; do
  grep -q "^check-sources: scripts/stored_records_allowed.txt:[0-9]* $pattern" "$scratch/badEntries.err" ||
    fail "badEntries: not reported: $pattern"
done
expect_count badEntries "stored_records_allowed.txt:" ${#badEntries[@]}

[ $failures -eq 0 ] && echo "check_sources_stored_records_test: the check holds the rule"
exit $failures
