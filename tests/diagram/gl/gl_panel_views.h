#pragma once
// The editor's view services over one real panel, as the editor window offers them, for the GL
// figure tests: no navigation view; the hint and the status bar's texts are kept for checks.

#include <GL/gl.h>

#include <QString>

#include "diagram/canvas.h"
#include "diagram/diagram_context.h"
#include "diagram/gl/opengl_panel.h"

// The main view's transform: the canvas point (DisplaceX, DisplaceY) at the panel centre, at the
// document's zoom.
inline void setViewTransform(const TglCanvas& canvas) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  canvas.SetProjection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float s = Diagram().ShemaDoc.Get_Scale();
  glScalef(s, s, 1);
}

class GlPanelViews : public DiagramViews {
 public:
  explicit GlPanelViews(TOpenGLPanel& panel) : panel_(panel) {}
  bool HasMainView() const override { return true; }
  bool HasNavigationView() const override { return false; }
  int MainPanelWidth() const override { return panel_.width(); }
  int MainPanelHeight() const override { return panel_.height(); }
  int NavigationPanelWidth() const override { return 0; }
  int NavigationPanelHeight() const override { return 0; }
  void InvalidateViews() override { panel_.update(); }
  void RepaintViews() override { panel_.repaint(); }
  void SetNavigationCaption(const QString&) override {}
  int DisplayBpp() const override { return panel_.GetDisplayBPP(); }
  TCursor PanelCursor() const override { return crDefault; }
  void SetHint(const QString& h) override { hint = h; }
  QString Hint() const override { return hint; }
  void SetStatusText(int panel, const QString& text) override {
    if (panel >= 0 && panel < kStatusPanels) status[panel] = text;
  }

  static constexpr int kStatusPanels = 5;
  QString hint;
  QString status[kStatusPanels];

 private:
  TOpenGLPanel& panel_;
};
