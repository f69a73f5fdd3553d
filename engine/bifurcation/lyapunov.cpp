/*
 * Computes the first Lyapunov value of an equilibrium whose Jacobian has a pair of eigenvalues
 * with a near-zero real part. linlbf_lyapunov_value checks the residual, forms a
 * forward-difference Jacobian and finds the pair. It then builds a basis T whose first two columns
 * span the invariant plane and whose other columns span its complement, and differentiates G(y) =
 * T^-1 F(x + T y) by central differences. The plane's derivatives give the two-variable formula.
 * For n >= 3, a correction through the complement, computed with linlbf_solve, is subtracted from
 * it.
 */
#include "engine/bifurcation/lyapunov.h"

#include <cmath>

#include "core/util/messages.h"

// x is perturbed one component at a time and restored after each rhs call. f0 is evaluated once
// and reused for every column, so the whole Jacobian costs n + 1 rhs calls. For x_j = 200 and h =
// 1e-6 the step is 2e-4.
void linlbf_forward_jacobian(int n, double* x, const LinlbfRhs& rhs, double h, LinlbfMatrix& J) {
  J = LinlbfMatrix(n);
  std::vector<double> f0(n + 1, 0.0), f1(n + 1, 0.0);
  rhs(x, f0.data());
  for (int j = 1; j <= n; ++j) {
    const double saved = x[j];
    const double step = saved == 0.0 ? h : std::fabs(saved) * h;
    x[j] = saved + step;
    rhs(x, f1.data());
    x[j] = saved;
    for (int i = 1; i <= n; ++i) {
      const double a = (f1[i] - f0[i]) / step;
      J(i, j) = std::fabs(a) < 1e-10 ? 0.0 : a;
    }
  }
}

namespace {

void logEigenvalues(int n, const std::vector<double>& wr, const std::vector<double>& wi) {
  for (int i = 1; i <= n; ++i) LogPrintf(" %e %e ", wr[i], wi[i]);
  LogPrintf(" \n ");
}

double dot(const std::vector<double>& a, const std::vector<double>& b, int n) {
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += a[i] * b[i];
  return s;
}

// Two real vectors spanning the invariant plane of A for the pair alpha +- i omega: the null
// vector (u, w) of [[A - alpha I, omega I], [-omega I, A - alpha I]], turned so that its parts are
// orthogonal and of equal length.
bool invariantPlane(const LinlbfMatrix& A, int n, double alpha, double omega, std::vector<double>& vec1,
                    std::vector<double>& vec2) {
  const int m = 2 * n;
  LinlbfMatrix K(m);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const double a = A(i, j) - (i == j ? alpha : 0.0);
      K(i, j) = a;
      K(n + i, n + j) = a;
    }
    K(i, n + i) = omega;
    K(n + i, i) = -omega;
  }
  // The rank tolerance is relative to K's largest entry and shrinks with omega below 1; for
  // example, omega = 0.1 gives 1e-5.
  const double tol = omega < 1.0 ? 1e-4 * omega : 1e-4;
  int rank = 0;
  std::vector<int> row, col;
  linlbf_null_space(K, m, tol, rank, row, col);
  // A simple pair gives the two-dimensional null space spanned by (u, w) and (-w, u), so any rank
  // other than 2n - 2 counts as failure.
  if (rank != m - 2) return false;
  std::vector<double> z;
  linlbf_null_vector(K, m, rank, col, z);
  std::vector<double> u(n + 1), w(n + 1);
  for (int i = 1; i <= n; ++i) {
    u[i] = z[i];
    w[i] = z[n + i];
  }
  // tau is the positive root of c tau^2 + (a - b) tau - c = 0, which makes u + tau w and w - tau u
  // orthogonal. With |c| below 1e-10 the parts count as orthogonal already, and tau stays 0. P and
  // Q are the squared lengths of the two rotated vectors.
  const double a = dot(u, u, n), b = dot(w, w, n), c = dot(u, w, n);
  double tau = 0.0;
  if (std::fabs(c) >= 1e-10) {
    const double t = (a - b) / c;
    tau = (std::sqrt(t * t + 4.0) - t) / 2.0;
  }
  const double P = a + 2 * c * tau + b * tau * tau;
  const double Q = b - 2 * c * tau + a * tau * tau;
  // kappa = (PQ)^(-1/4) makes the product of the two squared lengths 1. When P < Q the rotated
  // vectors trade places, so VEC1 always gets the one with the larger length.
  double kappa = std::pow(1.0 / (P * Q), 0.25);
  double mu = kappa * tau;
  if (P < Q) {
    const double k = kappa;
    kappa = -mu;
    mu = k;
  }
  vec1.assign(n + 1, 0.0);
  vec2.assign(n + 1, 0.0);
  // u + i w belongs to alpha + i omega, so A u = alpha u - omega w. The plane's formula takes the
  // basis the other way round (A VEC1 = alpha VEC1 + omega VEC2, as the closed form for two
  // variables gives it); with w as it comes, every quadratic term would change sign.
  for (int i = 1; i <= n; ++i) {
    vec1[i] = kappa * u[i] + mu * w[i];
    vec2[i] = -(-mu * u[i] + kappa * w[i]);
  }
  return true;
}

void scaleToUnit(std::vector<double>& v, int n) {
  const double len = std::sqrt(dot(v, v, n));
  if (len > 0)
    for (int i = 1; i <= n; ++i) v[i] /= len;
}

// Ties keep the lowest index, and n = 1 returns 1.
int largestAt(const std::vector<double>& v, int n) {
  int at = 1;
  for (int i = 2; i <= n; ++i)
    if (std::fabs(v[i]) > std::fabs(v[at])) at = i;
  return at;
}

}  // namespace

void linlbf_lyapunov_value(int n, const double* x, const LinlbfRhs& rhs, int IPRINT, double EPS,
                           std::vector<double>& VEC1, std::vector<double>& VEC2, double& L, int& IER) {
  const bool print = IPRINT >= 2;
  auto fail = [&](int code, const char* message) {
    IER = code;
    if (print) LogPrintf("%s %d \n", message, code);
  };
  L = 0.0;
  // A copy including index 0 is needed, because the Jacobian routine perturbs its argument while x
  // is const.
  std::vector<double> point(x, x + n + 1);
  std::vector<double> F(n + 1, 0.0);
  rhs(point.data(), F.data());
  for (int i = 1; i <= n; ++i)
    if (std::fabs(F[i]) >= EPS) return fail(1, "Equilibrium point not found");

  LinlbfMatrix A;
  linlbf_forward_jacobian(n, point.data(), rhs, 1e-6, A);
  std::vector<double> wr, wi;
  if (linlbf_eigenvalues(A, n, wr, wi) != 0) return fail(2, "Eigenvalues not found IER=");
  if (print) {
    LogPrintf("Eigenvalues \n");
    logEigenvalues(n, wr, wi);
  }

  // Picks the eigenvalue with the smallest |real part|; on equal |real parts| the larger
  // |imaginary part| wins.
  double alpha = wr[1], omega = std::fabs(wi[1]);
  for (int i = 2; i <= n; ++i) {
    if (std::fabs(wr[i]) < std::fabs(alpha)) {
      alpha = wr[i];
      omega = std::fabs(wi[i]);
    } else if (std::fabs(wr[i]) == std::fabs(alpha) && std::fabs(wi[i]) > omega) {
      omega = std::fabs(wi[i]);
    }
  }
  // A real eigenvalue nearest zero (omega == 0) is not a pair, and it fails with code 3 like a
  // real part beyond EPS.
  if (std::fabs(alpha) >= EPS || omega == 0.0) {
    if (print) LogPrintf("%s %e %e \n", "Neutral eigenvalues:ReIm", alpha, omega);
    return fail(3, "Neutrality not achieved IER=");
  }
  // The conjugate pair alone must give exactly 2 eigenvalues within 1e-6 of alpha. A third
  // eigenvalue with the same real part makes the count 3, which fails with code 4.
  int near = 0;
  for (int i = 1; i <= n; ++i)
    if (std::fabs(wr[i] - alpha) <= 1e-6) ++near;
  if (near != 2) return fail(4, "Can't find complex conjugate eigenvalues");

  // The basis T: the invariant plane first, then its invariant complement.
  LinlbfMatrix T(n);
  LinlbfMatrix Tinv(n);
  // For two variables T is built in closed form. Its determinant is s / |s| = sigma, so sigma
  // times the adjugate is the inverse.
  if (n == 2) {
    const double a11 = A(1, 1), a12 = A(1, 2);
    const double s = -omega / a12;
    const double sigma = s < 0 ? -1.0 : 1.0;
    const double d = std::sqrt(sigma * s);
    VEC1 = {0.0, 1.0 / d, (alpha - a11) / (a12 * d)};
    VEC2 = {0.0, 0.0, -omega / (a12 * d)};
    T(1, 1) = VEC1[1];
    T(2, 1) = VEC1[2];
    T(1, 2) = VEC2[1];
    T(2, 2) = VEC2[2];
    Tinv(1, 1) = sigma * VEC2[2];
    Tinv(1, 2) = -sigma * VEC2[1];
    Tinv(2, 1) = -sigma * VEC1[2];
    Tinv(2, 2) = sigma * VEC1[1];
  } else {
    std::vector<double> left1, left2;
    // The right plane comes from A and the left plane from its transpose.
    if (!invariantPlane(A, n, alpha, omega, VEC1, VEC2) ||
        !invariantPlane(A.transposed(), n, alpha, omega, left1, left2))
      return fail(5, "Invariant surface not found IER=");
    scaleToUnit(left1, n);
    scaleToUnit(left2, n);
    // p is the coordinate where left1 is largest. q is the largest coordinate of left2 after left1
    // has been eliminated at p. The unit vectors of the other n - 2 coordinates fill columns 3..n.
    const int p = largestAt(left1, n);
    std::vector<double> reduced(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) reduced[i] = left2[i] - left2[p] / left1[p] * left1[i];
    const int q = largestAt(reduced, n);
    // An orthonormal basis of the left plane for the projections.
    std::vector<double> e1 = left1, e2 = left2;
    const double d12 = dot(e1, e2, n);
    for (int i = 1; i <= n; ++i) e2[i] -= d12 * e1[i];
    scaleToUnit(e2, n);
    for (int i = 1; i <= n; ++i) {
      T(i, 1) = VEC1[i];
      T(i, 2) = VEC2[i];
    }
    int column = 3;
    for (int m = 1; m <= n; ++m) {
      if (m == p || m == q) continue;
      // Each column is e_m minus its projection on the orthonormal left pair e1 and e2. It is
      // therefore orthogonal to both left vectors, which places it in the invariant complement of
      // the plane.
      for (int i = 1; i <= n; ++i) T(i, column) = (i == m ? 1.0 : 0.0) - e1[m] * e1[i] - e2[m] * e2[i];
      ++column;
    }
    Tinv = T;
    // The determinant that linlbf_invert returns is not used here.
    linlbf_invert(Tinv, n);
  }
  // B = T^-1 A T. Its block in rows and columns 3..n is A on the complement, and the n >= 3
  // correction uses it.
  LinlbfMatrix B(n);
  {
    LinlbfMatrix AT(n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int k = 1; k <= n; ++k) s += A(i, k) * T(k, j);
        AT(i, j) = s;
      }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int k = 1; k <= n; ++k) s += Tinv(i, k) * AT(k, j);
        B(i, j) = s;
      }
  }

  // G(y) = T^-1 F(x + T y) at the stencil points; y is given by at most two nonzero coordinates.
  const double h = 0.005;
  std::vector<double> shifted(n + 1), Fs(n + 1);
  // i2 = 0 means a single coordinate direction. Each call costs one rhs evaluation.
  auto G = [&](int i1, double v1, int i2, double v2) {
    for (int i = 1; i <= n; ++i) shifted[i] = x[i] + T(i, i1) * v1 + (i2 ? T(i, i2) * v2 : 0.0);
    rhs(shifted.data(), Fs.data());
    std::vector<double> g(n + 1, 0.0);
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= n; ++k) g[i] += Tinv(i, k) * Fs[k];
    return g;
  };
  const auto g00 = G(1, 0, 0, 0);
  const auto gp0 = G(1, h, 0, 0), gm0 = G(1, -h, 0, 0);
  const auto g0p = G(2, h, 0, 0), g0m = G(2, -h, 0, 0);
  const auto gpp = G(1, h, 2, h), gmp = G(1, -h, 2, h), gpm = G(1, h, 2, -h), gmm = G(1, -h, 2, -h);
  const auto g2p0 = G(1, 2 * h, 0, 0), g2m0 = G(1, -2 * h, 0, 0);
  const auto g02p = G(2, 2 * h, 0, 0), g02m = G(2, -2 * h, 0, 0);
  const double h2 = h * h, h3 = h2 * h;
  // Central second differences in the plane coordinates y1 and y2. Component 1 of G gives the f
  // derivatives, and component 2 gives the g derivatives.
  auto d11 = [&](int j) { return (gp0[j] + gm0[j] - 2 * g00[j]) / h2; };
  auto d22 = [&](int j) { return (g0p[j] + g0m[j] - 2 * g00[j]) / h2; };
  auto d12 = [&](int j) { return (gpp[j] - gmp[j] - gpm[j] + gmm[j]) / (4 * h2); };
  const double f11 = d11(1), f22 = d22(1), f12 = d12(1);
  const double g11 = d11(2), g22 = d22(2), g12 = d12(2);
  // The pure third derivatives use the stencil at -2h..2h; f122 and g112 are differences of second
  // differences across plus and minus h.
  const double f111 = (g2p0[1] - 2 * gp0[1] + 2 * gm0[1] - g2m0[1]) / (2 * h3);
  const double g222 = (g02p[2] - 2 * g0p[2] + 2 * g0m[2] - g02m[2]) / (2 * h3);
  const double f122 = ((gpp[1] + gpm[1] - 2 * gp0[1]) - (gmp[1] + gmm[1] - 2 * gm0[1])) / (2 * h3);
  const double g112 = ((gpp[2] + gmp[2] - 2 * g0p[2]) - (gpm[2] + gmm[2] - 2 * g0m[2])) / (2 * h3);

  const double Sf = (f11 + f22) / 2, Sg = (g11 + g22) / 2;
  const double C = f11 / 2 + g12 - f22 / 2, D = g11 / 2 - f12 - g22 / 2;
  const double I = 0.375 * (C * Sf - D * Sg) + 0.25 * (Sf * Sf + Sg * Sg);
  const double a2w2 = alpha * alpha + omega * omega;
  // With alpha = 0 this reduces to -(C Sg + Sf D) / (8 omega) + (f111 + f122 + g112 + g222) / 16.
  L = alpha * (I / a2w2 + (C * C + D * D) / (8 * (alpha * alpha + 9 * omega * omega))) -
      omega * (C * Sg + Sf * D) / (8 * a2w2) + (f111 + f122 + g112 + g222) / 16;

  // Each complement coordinate k needs the mixed derivatives with y1 and y2, which cost eight more
  // rhs calls per k.
  if (n >= 3) {
    const int nc = n - 2;
    std::vector<double> a(nc + 1), b(nc + 1), c(nc + 1), w1(nc + 1), w2(nc + 1), w3(nc + 1);
    for (int k = 3; k <= n; ++k) {
      const int i = k - 2;
      const auto gk1p = G(1, h, k, h), gk1m = G(1, -h, k, h), gk1pm = G(1, h, k, -h), gk1mm = G(1, -h, k, -h);
      const auto gk2p = G(2, h, k, h), gk2m = G(2, -h, k, h), gk2pm = G(2, h, k, -h), gk2mm = G(2, -h, k, -h);
      auto mixed = [&](const std::vector<double>& pp, const std::vector<double>& mp,
                       const std::vector<double>& pm, const std::vector<double>& mm,
                       int j) { return (pp[j] - mp[j] - pm[j] + mm[j]) / (4 * h2); };
      const double f1k = mixed(gk1p, gk1m, gk1pm, gk1mm, 1), g1k = mixed(gk1p, gk1m, gk1pm, gk1mm, 2);
      const double f2k = mixed(gk2p, gk2m, gk2pm, gk2mm, 1), g2k = mixed(gk2p, gk2m, gk2pm, gk2mm, 2);
      // a, b and c are the coefficients of y1^2, y2^2 and y1 y2 in complement component k.
      a[i] = d11(k) / 2;
      b[i] = d22(k) / 2;
      c[i] = d12(k);
      w1[i] = f1k - g2k;
      w2[i] = f2k + g1k;
      w3[i] = f1k + g2k;
    }
    // Bt = transpose of the complement block; M = Bt Bt + 4 omega^2 I.
    LinlbfMatrix Bt(nc);
    for (int i = 1; i <= nc; ++i)
      for (int j = 1; j <= nc; ++j) Bt(i, j) = B(j + 2, i + 2);
    auto square = [&]() {
      LinlbfMatrix M(nc);
      for (int i = 1; i <= nc; ++i)
        for (int j = 1; j <= nc; ++j) {
          double s = 0.0;
          for (int k = 1; k <= nc; ++k) s += Bt(i, k) * Bt(k, j);
          M(i, j) = s + (i == j ? 4 * omega * omega : 0.0);
        }
      return M;
    };
    auto times = [&](const std::vector<double>& v) {
      std::vector<double> r(nc + 1, 0.0);
      for (int i = 1; i <= nc; ++i)
        for (int k = 1; k <= nc; ++k) r[i] += Bt(i, k) * v[k];
      return r;
    };
    const auto btw1 = times(w1), btw2 = times(w2);
    std::vector<double> z1(nc + 1), z2(nc + 1), z3 = w3;
    for (int i = 1; i <= nc; ++i) {
      z1[i] = btw1[i] - 2 * omega * w2[i];
      z2[i] = 2 * omega * w1[i] + btw2[i];
    }
    int singular = 0;
    // The matrices are separate copies because each linlbf_solve destroys its matrix and writes
    // the solution over its right-hand side.
    LinlbfMatrix M1 = square(), M2 = square(), M3 = Bt;
    linlbf_solve(M1, z1, nc, singular);
    linlbf_solve(M2, z2, nc, singular);
    linlbf_solve(M3, z3, nc, singular);
    double s1 = 0, s2 = 0, s3 = 0;
    for (int i = 1; i <= nc; ++i) {
      s1 += (a[i] - b[i]) * z1[i];
      s2 += c[i] * z2[i];
      s3 += (a[i] + b[i]) * z3[i];
    }
    L -= (s1 + s2 + 2 * s3) / 8;
  }

  if (print) {
    LogPrintf("%s %e \n", "Lyapunon value & Eigenvalues", L);
    logEigenvalues(n, wr, wi);
  }
  // IER is set to 0 only here. Every early return leaves L at 0 and IER at its failure code.
  IER = 0;
}
