#pragma once
// One reset of every process-wide record the headless libraries keep (README, "Process-wide records
// that remain"), back to the values they have when the program starts. The programs call it first
// thing and every test fixture calls it in SetUp, so no test sees what an earlier one left behind.
//
// Left as they are: what the start-up installs (InstallEngineServices' hooks, solver entries and
// model elements; the dialog service; the engine host), the private temporary folder, and the
// windows' own state.
void ResetProcessState();
