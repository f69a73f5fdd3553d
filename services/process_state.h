#pragma once
// One reset of every process-wide record the headless libraries keep (README, "Process-wide records
// that remain"), back to the values they have when the program starts. Every test fixture calls it in
// SetUp, so no test sees what an earlier one left behind. The programs do not call it at their start:
// a fresh process already holds those values, and the reset would only write its records' pages
// (ProcessResetAtStartTest checks that in a fresh process it changes no record).
//
// Left as they are: what the start-up installs (InstallEngineServices' hooks, solver entries and
// model elements; the dialog service; the engine host), the private temporary folder, and the
// windows' own state.
void ResetProcessState();
