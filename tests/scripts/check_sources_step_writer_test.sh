#!/usr/bin/env bash
# scripts/check-sources.sh keeps the run's task code and model variant behind the run session in
# app/: a scratch tree of real files passes, reads, comparisons, comments, other names and writes the
# rule allows (the session itself, the model core) pass, and every write planted in another app/ file
# fails the check with the planted file's name. The script checks the tree it lies in, so each case
# copies it along.
source "$(dirname "$0")/check_sources_scratch.sh"

# The session, the controllers that go through it, the form code that reads the two values, and a
# model core file that owns ModelContext.
files="README.md scripts/check-sources.sh app/form/run_session.h app/form/run_session.cpp
       app/form/main_form.cpp app/designer_controller.cpp app/text_window_controller.cpp
       app/run_commands_controller.cpp app/network_windows_controller.cpp core/store/model_store.cpp"

# Planted lines, "file|line".
allowed=(
  "app/form/run_session.cpp|void planted() { RunFlags.VelmoraStep = 1; ModelContext = 2; }"
  "app/designer_controller.cpp|bool planted() { return ModelContext == 5 || RunFlags.VelmoraStep != 501; }"
  "app/text_window_controller.cpp|bool planted() { return ModelContext <= 1 && RunFlags.VelmoraStep >= 500; }"
  "app/run_commands_controller.cpp|int planted() { return 0; }  // ModelContext = 1 as the page did"
  "app/network_windows_controller.cpp|int plantedModelContextCount = kModelContextCount;"
  "app/form/main_form.cpp|struct Planted { int ModelContext; }; void planted(Planted& p) { p.ModelContext = 1; }"
  "core/store/model_store.cpp|void planted() { ModelContext = 0; RunFlags.VelmoraStep = 0; }"
)
forbidden=(
  "app/network_windows_controller.cpp|void planted() { RunFlags.VelmoraStep = 501; }"
  "app/designer_controller.cpp|void planted(int a) { RunFlags.VelmoraStep = a == 3 ? 503 : 501; }"
  "app/text_window_controller.cpp|void planted(int c) { ModelContext = c; }"
  "app/form/main_form.cpp|void planted() { ++ModelContext; }"
  "app/run_commands_controller.cpp|void planted() { ModelContext += 1; }"
  "app/form/run_session.h|inline void planted() { RunFlags . VelmoraStep=0; }"
)

check clean
expect_pass clean "the tree as it is"

check allowed "${allowed[@]}"
expect_pass allowed "uses the rule allows"

check forbidden "${forbidden[@]}"
expect_reported forbidden "writes the task code or model variant past RunSession" "${forbidden[@]}"
# One report per planted write: the session's own writes and the real files add none.
expect_count forbidden "writes the task code" ${#forbidden[@]}

[ $failures -eq 0 ] && echo "check_sources_step_writer_test: the check holds the rule"
exit $failures
