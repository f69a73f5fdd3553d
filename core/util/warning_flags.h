#pragma once
// Remembered answers to "ignore such warnings in the future" questions, and the "Use unified
// comparison" preference that the name comparison reads. One record for the whole program.

struct RememberedWarningAnswers {
  int UnifiedComparison = 0;          // preference "Use unified comparison"
  int IgnorePileUpOverrun = 0;        // this model: pile-up of outside names overrunning a name field
  int IgnoreEnzymeOverrun1 = 0;       // this model: enzyme import, name-like texts
  int IgnoreEnzymeOverrun2 = 0;       // this model: enzyme import, other texts
  int IgnoreEnzymeOverrun3 = 0;       // this model: quick enzyme list
  int IgnoreEnzymeOverrun4 = 0;       // this model: enzyme import, full lists
  int IgnoreCompressorConflicts = 0;  // until the program ends
  int IgnoreCompressorConflictsAllModels = 0;  // until the program ends
  int IgnoreOverrunsAllModels = 0;             // an overrun answer given "for ALL OTHER models as well"
};

extern RememberedWarningAnswers IgnoreWarningFlags;

// Clears the per-model answers: the pile-up overrun answer always, the four enzyme import answers
// only when keepEnzymeAnswers is 0 (the preference "Disable all overrun warnings for EnzymeDB by
// default" keeps them).
void ResetIgnoreWarningFlags(int keepEnzymeAnswers);
