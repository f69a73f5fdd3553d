#pragma once
// Helpers bound to the open model: compound-name derivations, the output-file variable copy, the
// family run count, and the record operations on the flux-balance data.

#include "core/store/model_store.h"

// The output path's copy of the 12 "Variables for FileOutput" names (entries 1..12).
extern ShortName FileOutputVariables[kFileOutputVariables + 1];

// PATH compound variable name i := compound name i with the delimiters ",+-*/;\.: ()" replaced by
// "_", for i = 1..N2; a name that held a delimiter logs "%s -> %s\n".
void ConvertCompoundNamesToVariables();
// PATH short compound name i := compound name i up to the first "from".
void MakeShortCompoundNames();
// Copies the model's 12 output-file variable names into FileOutputVariables.
void CopyFileOutputVariables();
// FamilySettings.EffectiveCount := Count when the family option is on, else 1; at least 1.
void UpdateRunCounts();

// Clears the flux-balance records 1..count (kept within 1..552), then sets the defaults: use
// biomass flux 1, maintenance 0, biomass objective 1.0, maintenance objective 0.0, maximise 1.
void ResetFbaData(int count);
// The same for a block that holds only zeros (just made or cleared): its records already read as
// cleared, so only the defaults are set and no page of the records is written.
void ResetZeroFilledFbaData();
void SwapFbaReactionRecords(int a, int b);
void SwapFbaCompoundRecords(int a, int b);
// With use-equal: |value - equal| >= tolerance. Otherwise below a used lower or above a used upper
// bound. False when no flag is set.
bool IsOutsideLimits(double value, const FluxConstraint& record, double tolerance);
