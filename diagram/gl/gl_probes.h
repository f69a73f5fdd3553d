#pragma once
// Read-back helpers: what a drawing sends to the rasteriser (feedback mode), and the colour of one
// pixel of a panel's image. Tests and the vector export check drawings with them.

#include <GL/gl.h>

#include <QColor>
#include <functional>
#include <vector>

class TOpenGLPanel;

// One primitive of a 2D feedback capture: its token and its vertices in window coordinates.
struct FeedbackPrimitive {
  GLenum token = 0;  // GL_POINT_TOKEN, GL_LINE_TOKEN (also for GL_LINE_RESET_TOKEN), GL_POLYGON_TOKEN
  std::vector<std::pair<float, float>> vertices;
};

// Runs draw in feedback mode (GL_2D) on the current context; an overflow of maxValues gives an
// empty result.
std::vector<FeedbackPrimitive> CaptureFeedback2D(const std::function<void()>& draw, int maxValues = 1 << 20);

// The colour of the panel's last painted image at (x, y), y counted from the bottom.
QColor ProbePixel(TOpenGLPanel& panel, int x, int y);
