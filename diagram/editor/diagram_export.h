#pragma once
// The diagram's exports: the editor window's vector export (PDF, PS, EPS through GL2PS) and the
// options window's "Save Model" buttons. While the editor paints into a GL2PS page, every text's
// caption is written as a text object of the page (glyph bitmaps never reach a vector file).

class QString;
class TglCanvas;

// For every text of the figure list, in order: draws it, then emits its caption at its position
// (2.5 units right) in its colour, in the standard PostScript font nearest to its own, at its font
// size times the line and view scales.
void EmitTextsForExport(TglCanvas& canvas);

// The standard PostScript font every PDF and PostScript reader has that is nearest to a family and
// style: Courier for fixed-pitch families, Times for serif ones, Symbol for symbol fonts, Helvetica
// for the rest (sans serif: Arial, DejaVu Sans, Liberation Sans ...), in the bold, italic (oblique)
// or bold-italic cut asked for.
const char* PostScriptFontName(const QString& family, bool bold, bool italic);
