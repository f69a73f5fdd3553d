/*
 * Holds the program's one record of remembered warning answers. Reset clears only the per-model
 * pile-up and enzyme answers; the rest stay.
 */
#include "core/util/warning_flags.h"

RememberedWarningAnswers IgnoreWarningFlags;

void ResetIgnoreWarningFlags(int keepEnzymeAnswers) {
  IgnoreWarningFlags.IgnorePileUpOverrun = 0;
  if (keepEnzymeAnswers == 0) {
    IgnoreWarningFlags.IgnoreEnzymeOverrun1 = 0;
    IgnoreWarningFlags.IgnoreEnzymeOverrun2 = 0;
    IgnoreWarningFlags.IgnoreEnzymeOverrun3 = 0;
    IgnoreWarningFlags.IgnoreEnzymeOverrun4 = 0;
  }
}
