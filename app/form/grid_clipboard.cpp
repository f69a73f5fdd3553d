/*
 * Moves grid rectangles to and from tab-separated text and empties them. Each cell it writes goes
 * through setCell followed by cellEditedByUser. A paste walks the text line by line and field by
 * field, counting written cells and flagging any part that falls outside the grid.
 */
#include "app/form/grid_clipboard.h"

std::string GridSelectionText(const FormGrid& grid, const GridRect& rect) {
  std::string text;
  if (rect.empty()) return text;
  for (int r = rect.Top; r <= rect.Bottom; ++r) {
    for (int c = rect.Left; c < rect.Right; ++c) {
      text += grid.cell(c, r);
      text += '\t';
    }
    // The last column ends the row with "\n" instead of a tab, so a rectangle two columns wide and
    // one row high gives "a\tb\n".
    text += grid.cell(rect.Right, r);
    text += '\n';
  }
  return text;
}

void ClearGridRect(FormGrid& grid, const GridRect& rect) {
  for (int r = rect.Top; r <= rect.Bottom; ++r)
    for (int c = rect.Left; c <= rect.Right; ++c) {
      grid.setCell(c, r, std::string());
      grid.cellEditedByUser(c, r);
    }
}

GridPasteResult PasteGridText(FormGrid& grid, int column, int row, const std::string& text) {
  GridPasteResult result;
  size_t start = 0;
  int r = row;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    size_t lineEnd = end;
    // Only a "\r" directly before "\n" is dropped; the final line, having no "\n", keeps any
    // trailing "\r".
    if (!last && lineEnd > start && text[lineEnd - 1] == '\r') --lineEnd;
    const std::string line = text.substr(start, lineEnd - start);
    // Running out of rows stops the whole paste, while running out of columns (below) only ends
    // the current line.
    if (r >= grid.rowCount()) {
      result.cut = true;
      break;
    }
    size_t fieldStart = 0;
    for (int k = 0;; ++k) {
      size_t tab = line.find('\t', fieldStart);
      const size_t fieldEnd = tab == std::string::npos ? line.size() : tab;
      const int c = column + k;
      if (c >= grid.columnCount()) {
        result.cut = true;
        break;
      }
      grid.setCell(c, r, line.substr(fieldStart, fieldEnd - fieldStart));
      grid.cellEditedByUser(c, r);
      ++result.cellsWritten;
      if (tab == std::string::npos) break;
      fieldStart = tab + 1;
    }
    ++r;
    // A text ending in "\n" leaves start at its size, so no empty extra row is written.
    start = end + 1;
  }
  return result;
}
