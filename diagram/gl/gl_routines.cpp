#include "diagram/gl/gl_routines.h"

#include <gl2ps.h>

#include <cmath>
#include <vector>

#include "diagram/gl/figure_gl.h"
#include "platform/numeric.h"

void SetLineWidth(float width) {
  glLineWidth(width);
  if (DrawingWithoutLists()) gl2psLineWidth(width);
}

void SetPointSize(float size) {
  glPointSize(size);
  if (DrawingWithoutLists()) gl2psPointSize(size);
}

void EnableLineStipple() {
  glEnable(GL_LINE_STIPPLE);
  if (DrawingWithoutLists()) gl2psEnable(GL2PS_LINE_STIPPLE);
}

void DisableLineStipple() {
  glDisable(GL_LINE_STIPPLE);
  if (DrawingWithoutLists()) gl2psDisable(GL2PS_LINE_STIPPLE);
}

void DrawPixelsRgba(int width, int height, int rowLength, const uint8_t* rgba) {
  if (width <= 0 || height <= 0) return;
  if (DrawingWithoutLists()) {
    std::vector<GLfloat> rgb;
    rgb.reserve(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = rgba + size_t(y) * size_t(rowLength) * 4;
      for (int x = 0; x < width * 4; x += 4)
        for (int c = 0; c < 3; ++c) rgb.push_back(GLfloat(row[x + c]) / 255.0f);
    }
    gl2psDrawPixels(width, height, 0, 0, GL_RGB, GL_FLOAT, rgb.data());
    return;
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void TColorToBytes(TColor colour, uint8_t& red, uint8_t& green, uint8_t& blue) {
  red = colour & 0xFF;
  green = (colour & 0xFF00) >> 8;
  blue = (colour & 0xFF0000) >> 16;
}

void SetClearColor(TColor colour) {
  uint8_t r, g, b;
  TColorToBytes(colour, r, g, b);
  glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 0.0f);
}

void SetPickColor(uint32_t id, uint32_t part) {
  const int64_t n = int64_t(id) - 1;
  const int64_t hi = n / 32;
  const int64_t lo = n - 32 * hi;
  glColor3f(float(lo * 8) / 255.0f, float(int64_t(part) * 8) / 255.0f, float(hi * 8) / 255.0f);
}

void SetColorAlpha(TColor colour, uint16_t percent) {
  uint8_t r, g, b;
  TColorToBytes(colour, r, g, b);
  glColor4ub(r, g, b, static_cast<GLubyte>(FloatToInt(percent * 255 * 0.01)));
}

void DrawBezier(const float points[12], int steps) {
  // The Bernstein sums of the vertex evaluator, computed here: Mesa crashes on evaluator
  // coordinates in a display list that is compiled without being executed.
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i <= steps; ++i) {
    const float t = float(i) / float(steps), u = 1 - t;
    const float b[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
    glVertex3f(b[0] * points[0] + b[1] * points[3] + b[2] * points[6] + b[3] * points[9],
               b[0] * points[1] + b[1] * points[4] + b[2] * points[7] + b[3] * points[10],
               b[0] * points[2] + b[1] * points[5] + b[2] * points[8] + b[3] * points[11]);
  }
  glEnd();
}

namespace {

std::array<GLfloat, 2> range(GLenum which) {
  std::array<GLfloat, 2> r{0, 0};
  glGetFloatv(which, r.data());
  return r;
}

}  // namespace

float GetLineWidthMin() {
  return range(GL_LINE_WIDTH_RANGE)[0];
}
float GetLineWidthMax() {
  return range(GL_LINE_WIDTH_RANGE)[1];
}
float GetPointSizeMin() {
  return range(GL_POINT_SIZE_RANGE)[0];
}
float GetPointSizeMax() {
  return range(GL_POINT_SIZE_RANGE)[1];
}

std::array<double, 4> OffsetPoints(double x1, double y1, double x2, double y2, int d) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0 || !std::isfinite(length)) return {x1, y1, x1, y1};
  return {x1 + d * dy / length, y1 - d * dx / length, x1 - d * dy / length, y1 + d * dx / length};
}

void DrawGrid(const IxmlGLShema& root) {
  const TxmlGrid grid = root.Get_Grid();
  if (!grid.Get_Visible()) return;
  const uint32_t every = grid.Get_LineEvery();
  const uint32_t parts = grid.Get_Subdevision();
  if (every < 1 || parts < 1) return;
  const float W = float(root.Get_WidthCanvas());
  const float H = float(root.Get_HeightCanvas());
  const float E = float(every);
  const float d = float(every) / float(parts);
  // A bound on the lines of one direction: a page of billions of units, or a step too small to
  // advance a float, must not stall the paint.
  constexpr int kMaxLines = 65536;
  SetLineWidth(1);
  glLineStipple(1, 0xAAAA);
  for (int axis = 0; axis < 2; ++axis) {
    const float extent = axis == 0 ? W : H;
    const float across = axis == 0 ? H : W;
    const auto line = [&](float at, float from, float to) {
      glBegin(GL_LINES);
      if (axis == 0) {
        glVertex2f(at, from);
        glVertex2f(at, to);
      } else {
        glVertex2f(from, at);
        glVertex2f(to, at);
      }
      glEnd();
    };
    int lines = 0;
    for (float x = 0; extent > x && lines < kMaxLines; x += E) {
      if (x != 0) {
        line(x, 0, across);
        ++lines;
      }
      EnableLineStipple();
      for (float y = x + d; x + E > y && lines < kMaxLines; y += d) {
        if (extent >= y) {
          line(y, 1, across);
          ++lines;
        }
        if (y + d == y) break;
      }
      DisableLineStipple();
      if (x + E == x) break;
    }
  }
}
