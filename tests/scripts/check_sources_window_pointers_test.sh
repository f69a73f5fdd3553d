#!/usr/bin/env bash
# scripts/check-sources.sh keeps windows out of process-wide pointers: a copy of the GUI folders
# passes; member pointers, functions that return a window, pointers to other types and windows held
# by their owner pass; every window pointer planted at namespace scope, static or extern, fails the
# check with the planted file's name, a window class found through its bases included.
source "$(dirname "$0")/check_sources_scratch.sh"
files="scripts/check-sources.sh scripts/window_globals.py app diagram network/gui elements/gui player"

allowed=(
  "app/tools_controller.h|struct PlantedHolder {\n  TfrmAbout* about = nullptr;\n  QPointer<TfrmTOfM> choice;\n};"
  "app/about_window.h|TfrmAbout* PlantedMakeAbout(QWidget* parent);"
  "app/program.cpp|int* plantedCount = nullptr;\nstatic ThesaurusWindows* plantedOwner = nullptr;"
  "diagram/editor/editor_window.cpp|void Planted(TfrmGLMain* editor) {\n  TfrmGLOptions* options = editor->Options();\n  (void)options;\n}"
)
forbidden=(
  "app/about_window.cpp|TfrmAbout* plantedAbout = nullptr;"
  "diagram/editor/editor_window.h|extern TfrmGLMain* plantedEditor;"
  "network/gui/graph_window.cpp|TGraphForm* PlantedGraph() {\n  static QPointer<TGraphForm> window;\n  return window;\n}"
  "player/gui/player_window.cpp|namespace {\nQPointer<TfrmGLPlayer> plantedPlayer;\n}"
  "app/tofm_window.h|class TPlantedChoice : public TfrmTOfM {};\nTPlantedChoice* plantedChoice;"
  "elements/gui/elements_info_window.cpp|QWidget* plantedInfo = nullptr;"
)

check clean
expect_pass clean "the tree as it is"

check allowed "${allowed[@]}"
expect_pass allowed "uses the rule allows"

check forbidden "${forbidden[@]}"
expect_reported forbidden "holds a window in a process-wide pointer" "${forbidden[@]}"
expect_count forbidden "holds a window" ${#forbidden[@]}

[ $failures -eq 0 ] && echo "check_sources_window_pointers_test: the check holds the rule"
exit $failures
