#pragma once
// The two searches of the main window without widgets: the model's variables in the variables
// table and the reactions in the network grid. Both share one search position (the row of the last
// hit, 0 = from the top); a search that finds nothing resets it, so the next one starts over.

#include <string>

#include "app/form/form_view.h"

struct FindOptions {
  bool matchCase = false;
  bool wholeWord = false;
};

// The matching rule of both searches: whole word compares the whole text, otherwise a substring;
// without match case both texts are compared in lower case.
bool FindTextMatches(const std::string& text, const std::string& search, const FindOptions& options);

// The model's variables are the symbols the model made (its texts, its compounds) and the
// preregistered table entries that a compiled text uses or that hold a value; the empty table
// entries and the built-in functions are left out of both the search and the table.
// The count (from 1, newest symbol first) of the first model variable after `position` whose name
// matches; 0 when there is none.
int FindSymbol(const std::string& search, int position, const FindOptions& options);
// The first row from position + 1 to lastReactionRow of the network grid whose column-0 label
// matches; 0 when there is none.
int FindNetworkRow(const std::string& search, int position, const FindOptions& options, const FormGrid& grid,
                   int lastReactionRow);

// Writes the model's variables into the variables table: row k name and value (4 significant digits).
// Returns the number of rows written; rows below keep what they held.
int FillVariablesTable(FormGrid& table);

// The position shared by both searches, and the row count last written into the variables table.
extern int FindPosition;
extern int VariablesRowCount;

inline constexpr const char* kFindEndText = "End of document reached.";
inline constexpr const char* kFindEndCaption = "Find/Rep";
