#pragma once
// The first Lyapunov value of an equilibrium with a neutral pair of eigenvalues: the coefficient of
// the cubic term of the Hopf normal form on the centre manifold. Its sign tells a supercritical
// (negative) from a subcritical (positive) Hopf point; its zero marks a degenerate one.

#include <functional>
#include <vector>

#include "engine/bifurcation/linlbf_algebra.h"

// Right-hand sides F[1..n] at the state x[1..n] (the parameters are already in the model).
using LinlbfRhs = std::function<void(const double* x, double* F)>;

// Forward-difference Jacobian J (n by n) of rhs at x: step |x_j| * h, or h for a zero component;
// entries below 1e-10 in magnitude become 0. x is restored.
void linlbf_forward_jacobian(int n, double* x, const LinlbfRhs& rhs, double h, LinlbfMatrix& J);

// The Lyapunov value L at x[1..n]. IER: 0, or 1 not an equilibrium to EPS, 2 eigenvalues not found,
// 3 no neutral pair (to EPS), 4 the neutral real part is not exactly a pair, 5 no invariant plane.
// VEC1 and VEC2 (1..n) receive the vectors that span the invariant plane. With IPRINT 2 the
// eigenvalues, L and the failures are logged.
void linlbf_lyapunov_value(int n, const double* x, const LinlbfRhs& rhs, int IPRINT, double EPS,
                           std::vector<double>& VEC1, std::vector<double>& VEC2, double& L, int& IER);
