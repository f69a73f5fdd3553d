#pragma once
// The small OpenGL routines every figure and diagram window shares. They act on the context that
// is current; the callers make the right panel's context current first.

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "diagram/binding.h"
#include "diagram/figure.h"

// Line width, point size and line stipple for the GL, and while a vector export records its page
// also for GL2PS: the feedback stream carries no widths, sizes or stipples, so without these the
// file would draw every line one unit wide, solid, and every point one unit across.
void SetLineWidth(float width);
void SetPointSize(float size);
// Enables the stipple set by glLineStipple (which must come first).
void EnableLineStipple();
void DisableLineStipple();
// A block of RGBA bytes, rows of rowLength pixels, width x height of them drawn at the current
// raster position; in a vector export as a picture of the page (GL2PS takes tight rows of float RGB).
void DrawPixelsRgba(int width, int height, int rowLength, const uint8_t* rgba);

void TColorToBytes(TColor colour, uint8_t& red, uint8_t& green, uint8_t& blue);
void SetClearColor(TColor colour);
// The colour of a figure part in the pick rendering: red and blue carry the Id, green the part.
void SetPickColor(uint32_t id, uint32_t part);
// The colour with an alpha of percent (truncated: 50 gives 127).
void SetColorAlpha(TColor colour, uint16_t percent);
// A cubic Bezier curve as the vertex evaluator draws it: steps + 1 points from the first control
// point to the fourth (12 floats: x, y, z per point), evenly spaced in the parameter.
void DrawBezier(const float points[12], int steps);
float GetLineWidthMin();
float GetLineWidthMax();
float GetPointSizeMin();
float GetPointSizeMax();
// The two points at distance d beside (x1, y1), perpendicular to the direction to (x2, y2), the
// right one first; two equal points give the first point twice.
std::array<double, 4> OffsetPoints(double x1, double y1, double x2, double y2, int d);

// The canvas grid of the editor's main view, in the current colour: solid lines at every multiple
// of "LineEvery" inside the page, dotted ones (pattern 0xAAAA) at the subdivisions between.
void DrawGrid(const IxmlGLShema& root);
