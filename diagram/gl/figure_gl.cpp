#include "diagram/gl/figure_gl.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "diagram/canvas.h"
#include "diagram/diagram_context.h"
#include "diagram/figure_geometry.h"
#include "diagram/gl/gl_routines.h"
#include "platform/numeric.h"

namespace {
bool drawingWithoutLists = false;
// Set by the feedback capture: asking the GL for its render mode at every compile costs more than
// the compile.
bool capturingFeedback = false;
bool keepingViewRims = false;
}  // namespace

ScopedFeedbackCapture::ScopedFeedbackCapture() : previous_(capturingFeedback) {
  capturingFeedback = true;
}

ScopedFeedbackCapture::~ScopedFeedbackCapture() {
  capturingFeedback = previous_;
}

ScopedViewCircleRims::ScopedViewCircleRims() : previous_(keepingViewRims) {
  keepingViewRims = true;
}

ScopedViewCircleRims::~ScopedViewCircleRims() {
  keepingViewRims = previous_;
}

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

namespace {

// The scaled values one context's figure lists call, each in a list of its own, and the scale
// those lists hold now. The names lie at the top of the list-name space, above the figures' 2*Id
// and 2*Id + 1 of any diagram with fewer than two billion Ids.
struct ScaledValue {
  bool point;
  float perScale, base, cap;
  bool operator<(const ScaledValue& o) const {
    return std::tie(point, perScale, base, cap) < std::tie(o.point, o.perScale, o.base, o.cap);
  }
};
// A circle's rim of one radius: the disc's fan from the centre or the outline's closed line,
// with the segments the view's scale gives it.
struct RimKey {
  float r, lineScale;
  bool outline;
  bool operator<(const RimKey& o) const {
    return std::tie(r, lineScale, outline) < std::tie(o.r, o.lineScale, o.outline);
  }
};
struct Rim {
  GLuint name;
  int segments;  // what the list holds now
};
struct ScaledLists {
  float scale = std::nanf("");
  float rimScale = std::nanf("");  // the scale the rims' segments are for
  std::map<ScaledValue, GLuint> names;
  std::vector<std::pair<GLuint, ScaledValue>> pending;  // referenced by the list being compiled
  std::map<RimKey, Rim> rims;
  std::vector<std::pair<RimKey, Rim*>> pendingRims;
  // Changes when the rims are dropped: the figures' lists that call them are compiled again.
  int rimGeneration = 0;
};
constexpr GLuint kScaledListBase = 0xF0000000u;
constexpr GLuint kRimListBase = 0xE0000000u;

std::unordered_map<const QOpenGLContext*, ScaledLists>& scaledListsByContext() {
  static std::unordered_map<const QOpenGLContext*, ScaledLists> lists;
  return lists;
}

ScaledLists* currentScaledLists() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context) return nullptr;
  auto& all = scaledListsByContext();
  auto found = all.find(context);
  if (found == all.end()) {
    // The lists go with the context.
    QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, context,
                     [context] { scaledListsByContext().erase(context); });
    found = all.emplace(context, ScaledLists{}).first;
  }
  return &found->second;
}

float valueAt(const ScaledValue& v, float scale) {
  return std::min(v.base + v.perScale * scale, v.cap);
}

void applyScaled(const ScaledValue& v, float scale) {
  if (v.point) {
    SetPointSize(valueAt(v, scale));
  } else {
    SetLineWidth(valueAt(v, scale));
  }
}

void defineScaledList(GLuint name, const ScaledValue& v, float scale) {
  glNewList(name, GL_COMPILE);
  applyScaled(v, scale);
  glEndList();
}

void emitRim(const RimKey& key, int segments) {
  if (key.outline) {
    glBegin(GL_LINE_LOOP);
    for (const FPoint& v : CircleOutlineRim(key.r, segments)) glVertex2f(v.x, v.y);
  } else {
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(0, 0);
    for (const FPoint& v : CircleFanRim(key.r, segments)) glVertex2f(v.x, v.y);
  }
  glEnd();
}

void defineRim(const RimKey& key, Rim& rim, float scale) {
  rim.segments = CircleSegments(key.r, key.lineScale, scale);
  glNewList(rim.name, GL_COMPILE);
  emitRim(key, rim.segments);
  glEndList();
}

// The scaled lists of the current context hold their values for this scale. A rim is compiled
// again only when the scale changes its number of segments.
void prepareScaledLists(float scale) {
  ScaledLists* lists = currentScaledLists();
  if (!lists) return;
  // A circle calls at most two rims (its disc and its outline): past four per figure most are of
  // radii no figure has now (a drag through many radii leaves one per step), and the circles that
  // are left make theirs again.
  const TglCanvas* canvas = Diagram().GLCanvas;
  const size_t figures = canvas ? size_t(canvas->Figures().Count()) : 0;
  if (lists->rims.size() > std::max(kMaxCircleRims, 4 * figures)) {
    lists->rims.clear();
    ++lists->rimGeneration;
  }
  if (lists->scale != scale) {
    lists->scale = scale;
    for (const auto& [value, name] : lists->names) defineScaledList(name, value, scale);
  }
  // A picture drawn smaller than the view keeps the view's segments: the rims are not compiled
  // for it and back again.
  const float rimScale =
      keepingViewRims && !std::isnan(lists->rimScale) ? std::max(lists->rimScale, scale) : scale;
  if (lists->rimScale == rimScale) return;
  lists->rimScale = rimScale;
  for (auto& [key, rim] : lists->rims)
    if (CircleSegments(key.r, key.lineScale, rimScale) != rim.segments) defineRim(key, rim, rimScale);
}

// Set while a figure's list is compiled for rendering; the scaled values are then list calls.
bool compilingFigureList = false;

void setScaled(const ScaledValue& v, float scale) {
  ScaledLists* lists = compilingFigureList ? currentScaledLists() : nullptr;
  if (!lists) {
    applyScaled(v, scale);
    return;
  }
  auto found = lists->names.find(v);
  if (found == lists->names.end()) {
    found = lists->names.emplace(v, kScaledListBase + GLuint(lists->names.size())).first;
    // A list cannot be defined while another is compiled: defined once this one is closed.
    lists->pending.emplace_back(found->second, v);
  }
  glCallList(found->second);
}

// Compiles the list, defines the scaled lists it was the first to use, and executes it once it is
// closed, so that the scaled lists it calls exist by then. In feedback mode (a capture) the list
// is executed while compiled, holds the values themselves and is not kept: Mesa loses primitives
// of a replayed list that mixes primitive kinds there, and crashes on a list called while one is
// compiled and executed. Returns whether the list may be replayed.
bool compileAndExecute(GLuint list, const std::function<void(bool)>& body, bool pick, float scale) {
  if (capturingFeedback) {
    glNewList(list, GL_COMPILE_AND_EXECUTE);
    body(pick);
    glEndList();
    return false;
  }
  compilingFigureList = true;
  glNewList(list, GL_COMPILE);
  body(pick);
  glEndList();
  compilingFigureList = false;
  if (ScaledLists* lists = currentScaledLists()) {
    for (const auto& [name, value] : lists->pending) defineScaledList(name, value, scale);
    lists->pending.clear();
    for (const auto& [key, rim] : lists->pendingRims) defineRim(key, *rim, lists->rimScale);
    lists->pendingRims.clear();
  }
  glCallList(list);
  return true;
}

}  // namespace

void SetScaledLineWidth(float perScale, float scale, float cap) {
  setScaled({false, perScale, 0, cap}, scale);
}

void SetScaledPointSize(float perScale, float scale, float base, float cap) {
  setScaled({true, perScale, base, cap}, scale);
}

void DrawCircleRim(float r, float lineScale, float drawScale, bool outline) {
  const RimKey key{r, lineScale, outline};
  ScaledLists* lists = compilingFigureList ? currentScaledLists() : nullptr;
  if (!lists) {
    emitRim(key, CircleSegments(r, lineScale, drawScale));
    return;
  }
  auto found = lists->rims.find(key);
  if (found == lists->rims.end()) {
    const GLuint name = kRimListBase + GLuint(lists->rims.size());
    found = lists->rims.emplace(key, Rim{name, 0}).first;
    // Defined once the figure's list is closed.
    lists->pendingRims.emplace_back(key, &found->second);
  }
  glCallList(found->second.name);
}

int CircleRimGeneration() {
  const ScaledLists* lists = currentScaledLists();
  return lists ? lists->rimGeneration : 0;
}

void DrawThroughLists(TglFigure& figure, bool pick, float lineScale, float drawScale,
                      bool storeStyleWhenPicked, const std::function<void(bool)>& body,
                      const std::function<void(bool)>& handles, const std::function<int()>& scaleKey) {
  if (pick && figure.Selected && storeStyleWhenPicked) figure.StoreCurrentStyle();
  if (drawingWithoutLists) {
    body(pick);
    if (figure.Selected && DrawsHandles(lineScale)) handles(pick);
    return;
  }
  // A change or a rebuild request makes both lists stale at once: each is compiled at the next
  // draw of its mode and replayed after that.
  if (figure.Changed || figure.RebuildLists) {
    figure.PickListStale = figure.ViewListStale = true;
    figure.Changed = false;
    figure.RebuildLists = false;
  }
  // A view list not compiled may be a deleted figure's of the same Id.
  if (!figure.ListCompiled) figure.ViewListStale = true;
  bool& stale = pick ? figure.PickListStale : figure.ViewListStale;
  int& key = pick ? figure.PickListScaleKey : figure.ViewListScaleKey;
  prepareScaledLists(drawScale);
  // List numbers wrap like the 32-bit numbers they are.
  if (!figure.Selected && !stale && (!scaleKey || key == scaleKey())) {
    glCallList(2u * figure.ListId + (pick ? 0u : 1u));
    return;
  }
  const uint32_t id = figure.Id();
  // Lists compiled under another Id are not the figure's.
  if (id != figure.ListId) (pick ? figure.ViewListStale : figure.PickListStale) = true;
  figure.ListId = id;
  stale = !compileAndExecute(2u * id + (pick ? 0u : 1u), body, pick, drawScale);
  key = scaleKey ? scaleKey() : 0;
  if (!pick) figure.ListCompiled = true;
  if (figure.Selected) {
    // Edited while selected: the other mode's list is compiled at its next draw too.
    (pick ? figure.ViewListStale : figure.PickListStale) = true;
    if (DrawsHandles(lineScale)) handles(pick);
  }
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
