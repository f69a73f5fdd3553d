#pragma once
// The string grids' clipboard commands without widgets: the text of a selection (tab-separated
// cells, one line per row, as spreadsheets exchange ranges), clearing a selection and pasting such
// a text from a cell. A paste never grows the grid: what lies beyond its last column or row is
// left out, and the caller says so once.

#include <string>

#include "app/form/form_view.h"

struct GridRect {
  int Left = 0, Top = 0, Right = -1, Bottom = -1;
  bool empty() const { return Right < Left || Bottom < Top; }
};

// For each row Top..Bottom: cells Left..Right-1 each followed by a tab, cell Right followed by "\n".
std::string GridSelectionText(const FormGrid& grid, const GridRect& rect);
// Empties every cell of the rectangle.
void ClearGridRect(FormGrid& grid, const GridRect& rect);

struct GridPasteResult {
  int cellsWritten = 0;
  bool cut = false;  // part of the text lay beyond the grid and was left out
};
// Lines end at "\n" (a "\r" before it is dropped; the last line needs none); fields at tabs. Field
// k of line j goes into cell (column + k, row + j), empty fields included.
GridPasteResult PasteGridText(FormGrid& grid, int column, int row, const std::string& text);

// The message shown once when a paste was cut at the grid's border.
inline constexpr const char* kPasteCutMessage =
    "The pasted block is larger than the grid: the cells beyond its border were left out.";
