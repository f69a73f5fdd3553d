#pragma once
// GL helpers of the GUI tests: the compatibility context every GL widget needs, and a guard that
// skips a GL test where the platform has no GL widget support (it would crash, not fail).

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <gtest/gtest.h>

inline QSurfaceFormat compatFormat() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setVersion(2, 1);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setOption(QSurfaceFormat::DeprecatedFunctions);
  f.setDepthBufferSize(24);
  f.setStencilBufferSize(8);
  f.setSamples(0);
  return f;
}

inline bool glAvailable() {
  const QString p = QGuiApplication::platformName();
  if (p == "offscreen" || p == "minimal" || p == "minimalegl" || p == "vnc") return false;
  QOpenGLContext ctx;
  return ctx.create() && ctx.isValid();
}

#define REQUIRE_GL()                                 \
  do {                                               \
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL"; \
  } while (0)
