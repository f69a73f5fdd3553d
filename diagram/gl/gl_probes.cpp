#include "diagram/gl/gl_probes.h"

#include <QImage>

#include "diagram/gl/figure_gl.h"
#include "diagram/gl/opengl_panel.h"

std::vector<FeedbackPrimitive> CaptureFeedback2D(const std::function<void()>& draw, int maxValues) {
  std::vector<GLfloat> buffer(static_cast<size_t>(maxValues));
  glFeedbackBuffer(maxValues, GL_2D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  {
    const ScopedFeedbackCapture capturing;
    draw();
  }
  const GLint used = glRenderMode(GL_RENDER);
  std::vector<FeedbackPrimitive> primitives;
  if (used < 0) return primitives;
  const auto vertex = [&](GLint& i) {
    const std::pair<float, float> v{buffer[size_t(i)], buffer[size_t(i) + 1]};
    i += 2;
    return v;
  };
  for (GLint i = 0; i < used;) {
    const GLenum token = static_cast<GLenum>(buffer[size_t(i++)]);
    FeedbackPrimitive p;
    switch (token) {
      case GL_POINT_TOKEN:
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN:
        p.token = token;
        p.vertices.push_back(vertex(i));
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        p.token = GL_LINE_TOKEN;
        p.vertices.push_back(vertex(i));
        p.vertices.push_back(vertex(i));
        break;
      case GL_POLYGON_TOKEN: {
        p.token = token;
        const GLint n = static_cast<GLint>(buffer[size_t(i++)]);
        for (GLint k = 0; k < n; ++k) p.vertices.push_back(vertex(i));
        break;
      }
      case GL_PASS_THROUGH_TOKEN:
        ++i;
        continue;
      default:
        return primitives;  // not a 2D feedback stream
    }
    primitives.push_back(std::move(p));
  }
  return primitives;
}

QColor ProbePixel(TOpenGLPanel& panel, int x, int y) {
  const QImage image = panel.grabFramebuffer();
  return image.pixelColor(x, image.height() - 1 - y);
}
