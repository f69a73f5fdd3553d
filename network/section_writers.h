#pragma once
// The section writers of a metabolic model's right-hand sides: "Rate Laws" (one law per reaction
// from mass action, the rate-law catalogue or the reaction's user law) and "Differential
// Equations" (one balance per compound) with the empty "Explicit Functions" section.

#include <string>
#include <vector>

#include "network/designer_work.h"

// A reaction's rate law as the "Rate Laws" section gets it: the text, the constants it names that
// the engine's kinetic-parameter block does not define (the initial values must define them), and
// a note for the log when the law is not the one the reaction's mechanism and form ask for.
struct RateLaw {
  std::string text;
  std::vector<std::string> constants;
  std::string note;
};
RateLaw ReactionRateLaw(int reaction, const double* X, double* estimate = nullptr);

// The rate law of one reaction as written into the "Rate Laws" section (empty when it has none);
// estimate gets the logged estimate of a mass-action rate.
std::string RateLawText(int reaction, const double* X, double* estimate = nullptr);

// Appends the sections to w.work. X holds the compound values (1-based); rates (1-based, N2
// entries) receives the estimated rate of change of each compound.
void WriteRateLaws(DesignerWork& w, int compounds, int reactions, const double* X);
void WriteDifferentialEquations(DesignerWork& w, int reactions, int compounds, const double* X,
                                double* rates);

// The definitions of every constant the reactions' generated laws name beyond the kinetic-parameter
// block's own ("name=value;//reaction" lines): the model's value where it has one, else the
// designer's table entry, else a random default (logged).
std::string RateLawConstantDefinitions();
