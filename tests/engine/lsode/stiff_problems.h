#pragma once
// Standard stiff test problems with their reference end states (computed in extended precision by
// the test-set authors), written straight in C++ so the integrator is tested without the model
// language. Each problem carries its answer, so every solver test can reuse it.

#include <array>
#include <cmath>
#include <vector>

#include "engine/lsode/lsode.h"

namespace stiff {

struct Problem {
  const char* name;
  int n;
  LsodeRhs f;
  std::vector<double> y0;
  double tEnd;
  std::vector<double> reference;  // y(tEnd)
};

// Robertson's chemical kinetics. The middle derivative is formed as the published demonstration
// forms it (-ydot1 - ydot3), which its counts depend on.
inline void RoberF(int*, double, double* y, double* ydot) {
  ydot[0] = -0.04 * y[0] + 1.0e4 * y[1] * y[2];
  ydot[2] = 3.0e7 * y[1] * y[1];
  ydot[1] = -ydot[0] - ydot[2];
}

// Its analytic Jacobian, full (nrowpd = 3) or banded with ML 1, MU 2 (row i-j+MU+1 of column j).
inline void RoberJac(int*, double, double* y, int ml, int mu, double* pd, int nrowpd) {
  auto at = [&](int i, int j) -> double& {
    const int row = (ml == 0 && mu == 0) ? i : i - j + mu + 1;
    return pd[(row - 1) + (j - 1) * nrowpd];
  };
  at(1, 1) = -0.04;
  at(1, 2) = 1.0e4 * y[2];
  at(1, 3) = 1.0e4 * y[1];
  at(2, 1) = 0.04;
  at(2, 3) = -at(1, 3);
  at(3, 2) = 6.0e7 * y[1];
  at(2, 2) = -at(1, 2) - at(3, 2);
}

inline void OregoF(int*, double, double* y, double* ydot) {
  ydot[0] = 77.27 * (y[1] + y[0] * (1.0 - 8.375e-6 * y[0] - y[1]));
  ydot[1] = (y[2] - (1.0 + y[0]) * y[1]) / 77.27;
  ydot[2] = 0.161 * (y[0] - y[2]);
}

inline void HiresF(int*, double, double* y, double* ydot) {
  ydot[0] = -1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007;
  ydot[1] = 1.71 * y[0] - 8.75 * y[1];
  ydot[2] = -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4];
  ydot[3] = 8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3];
  ydot[4] = -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6];
  ydot[5] = -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6];
  ydot[6] = 280.0 * y[5] * y[7] - 1.81 * y[6];
  ydot[7] = -280.0 * y[5] * y[7] + 1.81 * y[6];
}

inline void PolluF(int*, double, double* yy, double* dy) {
  static const double k[26] = {0,      .35,     .266e2, .123e5, .86e-3, .82e-3,  .15e5,  .13e-3, .24e5,
                               .165e5, .9e4,    .22e-1, .12e5,  .188e1, .163e5,  .48e7,  .35e-3, .175e-1,
                               .1e9,   .444e12, .124e4, .21e1,  .578e1, .474e-1, .178e4, .312e1};
  const double* y = yy - 1;  // y[1..20] as the equations are written
  double* d = dy - 1;
  const double r1 = k[1] * y[1], r2 = k[2] * y[2] * y[4], r3 = k[3] * y[5] * y[2], r4 = k[4] * y[7],
               r5 = k[5] * y[7], r6 = k[6] * y[7] * y[6], r7 = k[7] * y[9], r8 = k[8] * y[9] * y[6],
               r9 = k[9] * y[11] * y[2], r10 = k[10] * y[11] * y[1], r11 = k[11] * y[13],
               r12 = k[12] * y[10] * y[2], r13 = k[13] * y[14], r14 = k[14] * y[1] * y[6], r15 = k[15] * y[3],
               r16 = k[16] * y[4], r17 = k[17] * y[4], r18 = k[18] * y[16], r19 = k[19] * y[16],
               r20 = k[20] * y[17] * y[6], r21 = k[21] * y[19], r22 = k[22] * y[19],
               r23 = k[23] * y[1] * y[4], r24 = k[24] * y[19] * y[1], r25 = k[25] * y[20];
  d[1] = -r1 - r10 - r14 - r23 - r24 + r2 + r3 + r9 + r11 + r12 + r22 + r25;
  d[2] = -r2 - r3 - r9 - r12 + r1 + r21;
  d[3] = -r15 + r1 + r17 + r19 + r22;
  d[4] = -r2 - r16 - r17 - r23 + r15;
  d[5] = -r3 + 2 * r4 + r6 + r7 + r13 + r20;
  d[6] = -r6 - r8 - r14 - r20 + r3 + 2 * r18;
  d[7] = -r4 - r5 - r6 + r13;
  d[8] = r4 + r5 + r6 + r7;
  d[9] = -r7 - r8;
  d[10] = -r12 + r7 + r9;
  d[11] = -r9 - r10 + r8 + r11;
  d[12] = r9;
  d[13] = -r11 + r10;
  d[14] = -r13 + r12;
  d[15] = r14;
  d[16] = -r18 - r19 + r16;
  d[17] = -r20;
  d[18] = r20;
  d[19] = -r21 - r22 - r24 + r23 + r25;
  d[20] = -r25 + r24;
}

inline std::vector<Problem> All() {
  std::vector<double> polluY0(20, 0.0);
  polluY0[1] = 0.2;
  polluY0[3] = 0.04;
  polluY0[6] = 0.1;
  polluY0[7] = 0.3;
  polluY0[8] = 0.01;
  polluY0[16] = 0.007;
  return {
      {"ROBER",
       3,
       RoberF,
       {1.0, 0.0, 0.0},
       1e11,
       {0.2083340149701255e-7, 0.8333360770334713e-13, 0.9999999791665050}},
      {"OREGO",
       3,
       OregoF,
       {1.0, 2.0, 3.0},
       360.0,
       {0.1000814870318523e1, 0.1228178521549917e4, 0.1320554942846706e3}},
      {"HIRES",
       8,
       HiresF,
       {1, 0, 0, 0, 0, 0, 0, 0.0057},
       321.8122,
       {0.7371312573325668e-3, 0.1442485726316185e-3, 0.5888729740967575e-4, 0.1175651343283149e-2,
        0.2386356198831331e-2, 0.6238968252742796e-2, 0.2849998395185769e-2, 0.2850001604814231e-2}},
      {"POLLU",
       20,
       PolluF,
       polluY0,
       60.0,
       {0.5646255480022769e-1, 0.1342484130422339,    0.4139734331099427e-8, 0.5523140207484359e-2,
        0.2018977262302196e-6, 0.1464541863493966e-6, 0.7784249118997964e-1, 0.3245075353396018,
        0.7494013383880406e-2, 0.1622293157301561e-7, 0.1135863833257075e-7, 0.2230505975721359e-2,
        0.2087162882798630e-3, 0.1396921016840158e-4, 0.8964884856898295e-2, 0.4352846369330103e-17,
        0.6899219696263405e-2, 0.1007803037365946e-3, 0.1772146513969984e-5, 0.5682943292316392e-4}},
  };
}

// Significant correct digits in the test set's mixed form: error relative to atol/rtol + |ref|.
inline double MixedScd(const std::vector<double>& y, const std::vector<double>& ref, double atolOverRtol) {
  double worst = 0.0;
  for (size_t i = 0; i < ref.size(); ++i)
    worst = std::max(worst, std::fabs(y[i] - ref[i]) / (atolOverRtol + std::fabs(ref[i])));
  return worst == 0.0 ? 16.0 : -std::log10(worst);
}

}  // namespace stiff
