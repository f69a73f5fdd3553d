#!/usr/bin/env bash
# scripts/check-sources.sh keeps the run's task code behind its one writer (EnterTaskCode) in every
# folder, and the model variant behind the run session in app/: a scratch tree of real files passes,
# reads, comparisons, comments, other names and writes the rules allow (the task code's writer, the
# session's model variant, the model core's) pass, and every write planted elsewhere fails the check
# with the planted file's name. The script checks the tree it lies in, so each case copies it along.
source "$(dirname "$0")/check_sources_scratch.sh"

# The task code's writer, the session, the controllers that go through it, the form code that reads
# the two values, a model core file that owns ModelContext, and files of the other folders that
# enter a task.
files="README.md scripts/check-sources.sh engine/tasks/task_code.h engine/tasks/task_code.cpp
       app/form/run_session.h app/form/run_session.cpp app/form/main_form.cpp app/designer_controller.cpp
       app/text_window_controller.cpp app/run_commands_controller.cpp app/network_windows_controller.cpp
       core/store/model_store.cpp engine/tasks/headless_run.cpp network/gui/enzyme_window.cpp
       elements/sbml/sbml_import.cpp tests/app/form/run_session_test.cpp bench/ode/stiff_ode_bench.cpp"

# Planted lines, "file|line".
allowed=(
  "engine/tasks/task_code.cpp|void planted() { RunFlags.VelmoraStep = 1; }"
  "app/form/run_session.cpp|void planted() { ModelContext = 2; }"
  "app/designer_controller.cpp|bool planted() { return ModelContext == 5 || RunFlags.VelmoraStep != 501; }"
  "app/text_window_controller.cpp|bool planted() { return ModelContext <= 1 && RunFlags.VelmoraStep >= 500; }"
  "app/run_commands_controller.cpp|int planted() { return 0; }  // ModelContext = 1 as the page did"
  "app/network_windows_controller.cpp|int plantedModelContextCount = kModelContextCount;"
  "app/form/main_form.cpp|struct Planted { int ModelContext; }; void planted(Planted& p) { p.ModelContext = 1; }"
  "core/store/model_store.cpp|void planted() { ModelContext = 0; }"
  "engine/tasks/headless_run.cpp|bool planted() { return RunFlags.VelmoraStep == 582; }  // RunFlags.VelmoraStep = 1"
)
forbidden=(
  "app/network_windows_controller.cpp|void planted() { RunFlags.VelmoraStep = 501; }"
  "app/designer_controller.cpp|void planted(int a) { RunFlags.VelmoraStep = a == 3 ? 503 : 501; }"
  "app/text_window_controller.cpp|void planted(int c) { ModelContext = c; }"
  "app/form/main_form.cpp|void planted() { ++ModelContext; }"
  "app/run_commands_controller.cpp|void planted() { ModelContext += 1; }"
  "app/form/run_session.h|inline void planted() { RunFlags . VelmoraStep=0; }"
  "app/form/run_session.cpp|void planted() { RunFlags.VelmoraStep = 1; }"
)
# Writes of the task code outside app/.
forbiddenElsewhere=(
  "core/store/model_store.cpp|void planted() { RunFlags.VelmoraStep = 0; }"
  "engine/tasks/headless_run.cpp|void planted() { RunFlags.VelmoraStep = 582; }"
  "network/gui/enzyme_window.cpp|void planted() { ++RunFlags.VelmoraStep; }"
  "elements/sbml/sbml_import.cpp|void planted() { RunFlags.VelmoraStep += 1; }"
  "tests/app/form/run_session_test.cpp|void planted() { RunFlags.VelmoraStep = 101; }"
  "bench/ode/stiff_ode_bench.cpp|void planted() { RunFlags.VelmoraStep=101; }"
)

check clean
expect_pass clean "the tree as it is"

check allowed "${allowed[@]}"
expect_pass allowed "uses the rule allows"

check forbidden "${forbidden[@]}"
expect_reported forbidden "writes the task code or model variant past RunSession" "${forbidden[@]}"
# One report per planted write: the session's own writes and the real files add none.
expect_count forbidden "writes the task code" ${#forbidden[@]}

check forbiddenElsewhere "${forbiddenElsewhere[@]}"
expect_reported forbiddenElsewhere "writes the task code past EnterTaskCode" "${forbiddenElsewhere[@]}"
expect_count forbiddenElsewhere "writes the task code" ${#forbiddenElsewhere[@]}

[ $failures -eq 0 ] && echo "check_sources_step_writer_test: the check holds the rule"
exit $failures
