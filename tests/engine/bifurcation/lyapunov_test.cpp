// First Lyapunov values of textbook Hopf points against their closed forms, and the failures of
// the routine.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/bifurcation/lyapunov.h"

namespace {

struct LyapunovResult {
  double L = 0;
  int IER = -1;
};

LyapunovResult Lyapunov(int n, std::vector<double> x, const LinlbfRhs& rhs, double eps = 1e-3) {
  std::vector<double> v1, v2;
  LyapunovResult r;
  linlbf_lyapunov_value(n, x.data(), rhs, 0, eps, v1, v2, r.L, r.IER);
  return r;
}

// x' = mu x - w y + s x r^2, y' = w x + mu y + s y r^2: L = s at mu = 0.
LinlbfRhs HopfNormalForm(double s, double w) {
  return [s, w](const double* x, double* F) {
    const double r2 = x[1] * x[1] + x[2] * x[2];
    F[1] = -w * x[2] + s * x[1] * r2;
    F[2] = w * x[1] + s * x[2] * r2;
  };
}

TEST(LinlbfLyapunovValue, HopfNormalFormsGiveTheirCubicCoefficient) {
  for (double w : {1.0, 2.5})
    for (double s : {-1.0, 1.0, 0.3}) {
      const auto r = Lyapunov(2, {0, 0, 0}, HopfNormalForm(s, w));
      ASSERT_EQ(r.IER, 0);
      EXPECT_NEAR(r.L, s, 1e-6) << "s " << s << " w " << w;
    }
}

// The same normal forms with a stable third variable, through the invariant-plane route.
TEST(LinlbfLyapunovValue, ThreeVariableNormalFormsAgreeWithThePlane) {
  for (double s : {-1.0, 1.0}) {
    const auto plane = HopfNormalForm(s, 1.5);
    const auto r = Lyapunov(3, {0, 0, 0, 0}, [&](const double* x, double* F) {
      plane(x, F);
      F[3] = -2 * x[3];
    });
    ASSERT_EQ(r.IER, 0);
    EXPECT_NEAR(r.L, s, 1e-6);
  }
}

// x' = -y + x z, y' = x, z' = -lambda z + x^2. On the centre manifold z = a x^2 + b x y + c y^2 with
// b = 2 / (4 + lambda^2), a = b (1/lambda + lambda/2), c = b / lambda, so L = (6a + 2c) / 16.
TEST(LinlbfLyapunovValue, CouplingThroughTheStableDirectionCounts) {
  for (double lambda : {1.0, 2.0}) {
    const double b = 2 / (4 + lambda * lambda);
    const double a = b * (1 / lambda + lambda / 2), c = b / lambda;
    const auto r = Lyapunov(3, {0, 0, 0, 0}, [lambda](const double* x, double* F) {
      F[1] = -x[2] + x[1] * x[3];
      F[2] = x[1];
      F[3] = -lambda * x[3] + x[1] * x[1];
    });
    ASSERT_EQ(r.IER, 0);
    EXPECT_NEAR(r.L, (6 * a + 2 * c) / 16, 1e-5) << "lambda " << lambda;
  }
}

// The Brusselator x' = a - (b + 1) x + x^2 y, y' = b x - x^2 y at its Hopf point b = 1 + a^2:
// supercritical, so L < 0; the value does not depend on a decoupled stable variable beside it.
TEST(LinlbfLyapunovValue, BrusselatorHopfIsSupercritical) {
  for (double a : {1.0, 2.0}) {
    const double b = 1 + a * a;
    auto brusselator = [a, b](const double* x, double* F) {
      F[1] = a - (b + 1) * x[1] + x[1] * x[1] * x[2];
      F[2] = b * x[1] - x[1] * x[1] * x[2];
    };
    const auto r2 = Lyapunov(2, {0, a, b / a}, brusselator);
    ASSERT_EQ(r2.IER, 0);
    EXPECT_LT(r2.L, 0);
    const auto r3 = Lyapunov(3, {0, a, b / a, 0}, [&](const double* x, double* F) {
      brusselator(x, F);
      F[3] = -x[3];
    });
    ASSERT_EQ(r3.IER, 0);
    EXPECT_NEAR(r3.L, r2.L, 1e-4 * std::fabs(r2.L)) << "a " << a;
  }
}

// Quadratic terms only: the classical planar formula gives
// (f12 (f11 + f22) - g12 (g11 + g22) - f11 g11 + f22 g22) / (16 w) = 0.1, whichever route the
// invariant plane is found by (the basis must keep the plane's orientation).
TEST(LinlbfLyapunovValue, QuadraticTermsKeepTheirSignInBothRoutes) {
  auto planar = [](const double* x, double* F) {
    F[1] = -x[2] + x[1] * x[1] + 0.5 * x[1] * x[2];
    F[2] = x[1] + x[1] * x[2] - 0.3 * x[2] * x[2];
  };
  const auto r2 = Lyapunov(2, {0, 0, 0}, planar);
  ASSERT_EQ(r2.IER, 0);
  EXPECT_NEAR(r2.L, 0.1, 1e-6);
  const auto r3 = Lyapunov(3, {0, 0, 0, 0}, [&](const double* x, double* F) {
    planar(x, F);
    F[3] = -x[3];
  });
  ASSERT_EQ(r3.IER, 0);
  EXPECT_NEAR(r3.L, 0.1, 1e-6);
}

TEST(LinlbfLyapunovValue, FailureCodes) {
  // Not an equilibrium.
  EXPECT_EQ(Lyapunov(2, {0, 1, 0}, HopfNormalForm(-1, 1)).IER, 1);
  // A real double eigenvalue at zero: no neutral pair.
  EXPECT_EQ(Lyapunov(2, {0, 0, 0},
                     [](const double* x, double* F) {
                       F[1] = x[2] * x[2];
                       F[2] = x[1] * x[1];
                     })
                .IER,
            3);
  // Off the Hopf point: the real part of the pair is not neutral.
  EXPECT_EQ(Lyapunov(2, {0, 0, 0},
                     [](const double* x, double* F) {
                       F[1] = 0.1 * x[1] - x[2];
                       F[2] = x[1] + 0.1 * x[2];
                     })
                .IER,
            3);
  // A third eigenvalue with the same real part as the pair.
  EXPECT_EQ(Lyapunov(3, {0, 0, 0, 0},
                     [](const double* x, double* F) {
                       F[1] = -x[2];
                       F[2] = x[1];
                       F[3] = 0;
                     })
                .IER,
            4);
}

}  // namespace
