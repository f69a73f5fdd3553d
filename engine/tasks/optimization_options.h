#pragma once
// The combined-objective options of the fitter: which terms the objective adds up and their
// weights. They live for the program's run only (never stored with a model).

struct OptimizationOptionsRecord {
  int Combined = 0;  // "Enable Combined Optimization"
  int UseExperimentalData = 0;
  double ExperimentalDataWeight = 1.0;
  int UseUserFunction = 0;
  double UserFunctionWeight = 1.0;
  int UseSteadyStateControl = 0;
  double SteadyStateWeight = 1.0;
  int UseFbaConstraints = 0;
  double FbaConstraintsWeight = 1.0;
  int UseFbaObjective = 0;
  double FbaObjectiveWeight = 1.0;
  int AmendedOdeImplicit = 1;
  int WarnAtLimits = 1;
  int DebugOutput = 0;
  double FbaConstraintPenalty = 1e100;
  // Convergence tests of the Levenberg-Marquardt method: the relative reduction of the objective
  // (actual and predicted), the relative size of a step, and the cosine between the residuals and
  // any sensitivity column.
  double RelativeReductionTolerance = 1e-8;
  double RelativeStepTolerance = 1e-8;
  double GradientTolerance = 1e-8;
};
extern OptimizationOptionsRecord OptimizationOptions;

// Every field back to its default (the main window does it once at start).
void reset_optimization_options();
