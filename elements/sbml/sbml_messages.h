/*
 * Holds the import's and export's message texts as constants: the plain texts are joined with
 * names and sizes, and the formats are printf-style, so each caller must pass arguments whose
 * types match the conversions, such as %lld for long long, %u for unsigned, %zu for size_t and %d
 * for int.
 */
#pragma once
// The texts and captions the SBML import and export show. A refused document's text is also the
// reason the import returns.

inline constexpr const char* kSbmlImportCaption = "SBML import";
inline constexpr const char* kSbmlErrorsCaption = "Error: SBML file have errors";
inline constexpr const char* kSbmlErrorCountFormat = "Error number %u";
inline constexpr const char* kSbmlCannotOpenText = "Cannot open the SBML file ";
inline constexpr const char* kSbmlCannotReadText = "Cannot read the SBML file ";
inline constexpr const char* kSbmlFileText = "The SBML file ";
// Starts and ends with a space, so it sits between the file's text and a size in megabytes, before
// kSbmlTooLargeTextEnd.
inline constexpr const char* kSbmlTooLargeText = " is larger than ";
inline constexpr const char* kSbmlTooLargeTextEnd = " MB and is not imported";
inline constexpr const char* kSbmlNoModelText = " holds no model";
// Takes the count as long long and the limit as unsigned, while kSbmlSpeciesFormat below takes
// both as unsigned.
inline constexpr const char* kSbmlFileSpeciesFormat =
    "The SBML model has %lld species; the model holds at most %u";
inline constexpr const char* kSbmlFileReactionsFormat =
    "The SBML model has %lld reactions; the model holds at most %u";
inline constexpr const char* kSbmlSpeciesFormat = "The SBML model has %u species; the model holds at most %u";
inline constexpr const char* kSbmlReactionsFormat =
    "The SBML model has %u reactions; the model holds at most %u";
inline constexpr const char* kSbmlDepthFormat = "The SBML file nests its elements deeper than %d levels";
inline constexpr const char* kSbmlSpeciesIdFormat =
    "The SBML species id %s is longer than %d characters, the most a compound name holds";
inline constexpr const char* kSbmlParameterIdFormat =
    "The SBML parameter id %s is longer than %d characters, the most a name holds";
// %.17g prints the amount with enough significant digits to tell any two doubles apart, so a
// near-whole value such as 2.0000000000000004 shows its fraction, while the bounds print with
// none.
inline constexpr const char* kSbmlStoichiometryFormat =
    "The SBML reaction %s changes species %s by %.17g; the stoichiometric matrix holds whole numbers "
    "from %.0f to %.0f";
inline constexpr const char* kSbmlNotANumberFormat = "The SBML %s %s has the %s NaN, which is not a number";
inline constexpr const char* kSbmlNotANumberMathFormat =
    "The SBML %s %s has notanumber in its %s, which is not a number";
inline constexpr const char* kSbmlInfinityMathFormat =
    "The SBML %s %s has infinity in its %s, which is not a finite number";
// The value comes as the fourth %s, as text, not as a number.
inline constexpr const char* kSbmlNotFiniteFormat =
    "The SBML %s %s has the %s %s, which is not a finite number";
inline constexpr const char* kSbmlImportStoppedText = "The SBML import was stopped";
inline constexpr const char* kSbmlExportStoppedText = "The SBML export was stopped";
inline constexpr const char* kSbmlCheckFailedFormat =
    "libSBML's consistency check of the SBML file ended without a result (%s)";
inline constexpr const char* kSbmlMathSizeFormat =
    "The SBML %s has %zu operations in its maths; the model's program holds at most %d";
inline constexpr const char* kSbmlRulesSizeFormat =
    "The SBML model's %u rules take at least %zu steps of the model's program; it holds at most %d";
// The count is a size_t, such as the number of items in a cycle found by OrderByNeeds.
inline constexpr const char* kSbmlCycleFormat =
    "The SBML values computed by %s read each other in a cycle of %zu: no order computes them";
inline constexpr const char* kSbmlReadsItselfFormat =
    "The SBML %s reads the value it computes: no order computes it";
inline constexpr const char* kSbmlSizeFromConcentrationFormat =
    "The SBML %s reads species %s, whose concentration depends on the size of %s it computes";
inline constexpr const char* kSbmlCallNotExpandedFormat =
    "The SBML function %s could not be expanded where it is called; the model language has no "
    "functions of its own";
// Begins in lower case, so it continues a longer message; its two %zu take the entries and the
// limit, as SbmlMathTooDeep holds them.
inline constexpr const char* kSbmlNestingFormat =
    "the text of %s nests too deep for the model's parser: it needs %zu entries of the parser's stack, "
    "which holds at most %zu";
// The limit passed here is a size_t, such as kMaxPieces.
inline constexpr const char* kSbmlPiecesFormat =
    "The SBML %s has a piecewise of %zu pieces, each a conditional inside the one before; the model's "
    "parser holds at most %zu";
