#pragma once
// The texts and captions the task runners, model tasks and run files show. The model store's
// catalogue holds the file and buffer captions these share with it.

// Captions of the compile-error boxes.
inline constexpr const char* kCaptionInitialValues = "Velmora: Initial values";
inline constexpr const char* kCaptionRightHandSides = "Velmora: Right Hand Sides";
inline constexpr const char* kCaptionFitConditions = "Velmora: Fit conditions";
inline constexpr const char* kInitialValuesCaptionSuffix = " : Initial values";
inline constexpr const char* kExperimentCaptionSuffix = " Initial values";

// Model tasks.
inline constexpr const char* kNoRhsCreatedCaption = "No RHS have been created";
inline constexpr const char* kNotEnoughMemoryText = "Not enough Memory";
inline constexpr const char* kMemoryErrorCaption = "Memory Error";
inline constexpr const char* kTemplateFileCaption = "Unable Open Template File";
inline constexpr const char* kModelFileUnwritableCaption = "Unable Open VMR File";
inline constexpr const char* kNewFileCreatedText = "New file has been created";
inline constexpr const char* kDesignersMissingText = "The network designers are not available in this build.";
inline constexpr const char* kSolverMissingTextStart = "The ";
inline constexpr const char* kSolverMissingTextEnd = " is not available in this build.";
inline constexpr const char* kLoopLimitFormat =
    "A loop of the model text made more than %u backward jumps in one evaluation; "
    "the run ends.";

// A parameter field of a solver page that names no variable of the model: the field's caption,
// the name, the page.
inline constexpr const char* kUnknownParameterFormat =
    "\"%s\" names %s, which is not a variable of the model; nothing was run (set the field on the %s "
    "page).";

// A parameter field of a solver page that names nothing: the field's caption, the page.
inline constexpr const char* kEmptyParameterFormat =
    "\"%s\" names no variable of the model; nothing was run (set the field on the %s page).";

// A parameter field of a solver page that names a variable the right-hand sides compute: the
// field's caption, the name, the page.
inline constexpr const char* kComputedParameterFormat =
    "\"%s\" names %s, which the model's right-hand sides compute; nothing was run (set the field on "
    "the %s page).";

// A parameter field of a solver page that names one of the run's state variables: the field's
// caption, the name, its entry, the page.
inline constexpr const char* kStateParameterFormat =
    "\"%s\" names %s, the state variable X[%d], which the run sets itself; nothing was run (set the "
    "field on the %s page).";

// The parameter fields' captions and their pages.
inline constexpr const char* kContinuationParameterCaption = "Parameter for continuation";
inline constexpr const char* kExplicitParameterCaption = "Parameter to change";
inline constexpr const char* kFirstBifurcationParameterCaption = "Parameter 1";
inline constexpr const char* kSecondBifurcationParameterCaption = "Parameter 2";
inline constexpr const char* kImplicitPageCaption = "Implicit Solver";
inline constexpr const char* kExplicitPageCaption = "Explicit Solver";
inline constexpr const char* kBifurcationPageCaption = "Bifurcation";

// The ODE run's settings.
inline constexpr const char* kBadToleranceFormat =
    "The ODE tolerance %g is not a number below 1; nothing was integrated.";

// Run files.
inline constexpr const char* kOutputOutsideTextStart = "The model names the output file \"";
inline constexpr const char* kOutputOutsideTextEnd =
    "\", which lies outside the model's folder and the work folder; it was not written.";
inline constexpr const char* kOutputFileCaption = "Error opening output file";
inline constexpr const char* kHtmlFileCaption = "Error opening HTML output file";
inline constexpr const char* kTabFileCaption = "Error opening ASCII output file";
inline constexpr const char* kOutputWriteCaption = "Error writing output file";

// Tools that want an open model (the thesaurus and the enzyme data base windows).
inline constexpr const char* kNoModelOpenCaption = "No Velmora file opened";
inline constexpr const char* kOpenModelFirstText = "Use File->Open(New) First";
inline constexpr const char* kNoMessageWindowCaption = "No info in Message Window";
inline constexpr const char* kNoMessageWindowText =
    "It is recommended to use this option when a model is loaded or created (in order to be able to see "
    "Message window)\nAre you sure to continue?";
