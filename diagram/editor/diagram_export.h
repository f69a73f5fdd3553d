#pragma once
// The diagram's exports: the editor window's vector export (PDF, PS, EPS through GL2PS) and the
// options window's "Save Model" buttons. While the editor paints into a GL2PS page, every text's
// caption is written as a text object of the page (glyph bitmaps never reach a vector file).

class TglCanvas;

// For every text of the figure list, in order: draws it, then emits its caption at its position
// (2.5 units right) in "Times-Roman" at its font size times the line and view scales.
void EmitTextsForExport(TglCanvas& canvas);
