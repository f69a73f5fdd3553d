#pragma once
// The "FixToGrid" command: every selected figure's anchor point moves onto the grid and its other
// points follow by the same whole-unit distance, so the figure keeps its shape.

class TglCanvas;

// Moves x and y each to a multiple of the step (truncated): a coordinate of 0 or more to the
// nearest one (half-way goes up), a negative one to the one toward zero.
void SnapPoint(int& x, int& y, double step);

// Fixes the selected figures of the canvas to the document's grid and redraws once. Combine
// arrows, their member arrows, texts attached to arrows and bitmaps stay where they are; a grid
// without a finite positive step changes nothing.
void FixSelectedToGrid(TglCanvas& canvas);
