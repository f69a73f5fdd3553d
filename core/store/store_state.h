#pragma once
// One reset of the model core's process-wide state, called by ResetProcessState().

// Puts the model core back to the program's start: the store (its message log and enzyme store with
// it), its preferences and the log's remembered answers, the settings records, the file paths, the
// output columns' copy, the experimental data's report switch and the model texts' file names.
// What the start-up installs (the model-data hooks, the store's extensions, the log's hooks, the
// temporary folder) stays.
void ResetModelStoreState();
