#include "diagram/gl/figure_gl.h"

#include <GL/gl.h>

#include "diagram/diagram_context.h"
#include "diagram/gl/gl_routines.h"
#include "platform/numeric.h"

namespace {
bool drawingWithoutLists = false;
}  // namespace

bool DrawingWithoutLists() {
  return drawingWithoutLists;
}

ScopedDrawingWithoutLists::ScopedDrawingWithoutLists() : previous_(drawingWithoutLists) {
  drawingWithoutLists = true;
}

ScopedDrawingWithoutLists::~ScopedDrawingWithoutLists() {
  drawingWithoutLists = previous_;
}

bool DrawsHandles(float lineScale) {
  return FloatToInt(lineScale) == 1;
}

void DrawThroughLists(TglFigure& figure, bool pick, float lineScale, float drawScale,
                      bool storeStyleWhenPicked, const std::function<void(bool)>& body,
                      const std::function<void(bool)>& handles) {
  if (pick && figure.Selected && storeStyleWhenPicked) figure.StoreCurrentStyle();
  // List numbers wrap like the 32-bit numbers they are.
  const GLuint pickList = 2u * figure.Id();
  const GLuint viewList = pickList + 1u;
  if (drawingWithoutLists) {
    body(pick);
    if (figure.Selected && DrawsHandles(lineScale)) handles(pick);
    return;
  }
  if (!figure.Selected && !figure.RebuildLists && !figure.Changed) {
    if (pick) {
      glCallList(pickList);
    } else if (figure.ListCompiled) {
      glCallList(viewList);
    }
    return;
  }
  figure.Changed = false;
  if (pick) {
    if (figure.RebuildLists && figure.ListCompiled) figure.RebuildLists = false;
    glNewList(pickList, GL_COMPILE_AND_EXECUTE);
    body(true);
    glEndList();
  } else {
    figure.ListCompiled = true;
    glNewList(viewList, GL_COMPILE_AND_EXECUTE);
    body(false);
    glEndList();
  }
  if (figure.Selected && DrawsHandles(lineScale)) handles(pick);
  (void)drawScale;
}

void DrawHandle(const TglFigure& figure, int x, int y, double angle, float drawScale, bool pick, int pickCode,
                TColor fill) {
  SetLineWidth(1);
  const float h = 3.0f / drawScale;
  glPushMatrix();
  glTranslatef(float(x), float(y), 0);
  glRotated(-angle, 0, 0, 1);
  if (pick) {
    SetPickColor(figure.Id(), uint32_t(pickCode) >> 8);
  } else {
    SetColorAlpha(fill, 100);
  }
  glRectf(-h, h, h, -h);
  if (pick) {
    SetPickColor(figure.Id(), uint32_t(pickCode) >> 8);
  } else {
    SetColorAlpha(0, 100);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glRectf(-h, h, h, -h);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPopMatrix();
}

void DrawDashedLine(float x1, float y1, float x2, float y2, TColor colour) {
  SetLineWidth(1);
  SetColorAlpha(colour, 100);
  glLineStipple(1, 0x00FF);
  EnableLineStipple();
  glBegin(GL_LINES);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glEnd();
  DisableLineStipple();
}

float ShiftedBy(float value, int64_t by) {
  return static_cast<float>(double(value) + double(by));
}

void ApplyPasteShift(TglFigure& figure) {
  int32_t& offset = Diagram().PasteOffset;
  figure.SetAnchor(0, 0);
  figure.MoveTo(offset, -offset, false);
  offset += 10;
}
