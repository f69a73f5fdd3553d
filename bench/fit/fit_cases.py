#!/usr/bin/python3
"""Every fit case the fit's reports have named, as rows of one table: the model's texts, the data,
each parameter's box, start and search step, the fit conditions, the method and vlmrun's options,
with the expected end: SciPy's minimum (least_squares, trust region reflective, bounds, in units of
each parameter's size; SLSQP where fit conditions hold a constraint), or a failure with its exit
status and what it says.

  /usr/bin/python3 bench/fit/fit_cases.py bench/fit/fit_cases_evaluations.txt > tests/engine/fit/fit_cases.txt
      writes the table that tests/engine/fit/fit_cases_test.cpp reads (needs SciPy). The file named
      holds the evaluations of the rows an earlier build ended right (row, count: the lines "fit case"
      the test prints, as `grep "^fit case .* ok$"` keeps them); each of those rows may take at most
      twice as many. bench/fit/fit_cases_evaluations.txt holds those of commit 44c269d, but for the
      rows it ended with exit 9 (an end at the start in a few evaluations bounds no fit from there).

Kinds of expected end:
  minimum  exit 0 with the objective within 1e-6 relative of SciPy's, or every value within 1e-3
  either   as minimum, or an exit that is not 0 (SciPy from the same start does not get there
           either, or the case asks only that the method does not call a wrong end right), or exit 0
           no higher than where SciPy from the same start ends
  failure  the exit status given, and the output says the text given
A row may also bound its evaluations: at most N, or at most F times those of another row.

The penalty of a fit condition is the size of its violation (|left - right| where it does not
hold), added to the sum of weighted squares; a condition with a large coefficient is therefore a
constraint whose multiplier its weight exceeds, and SLSQP's constrained minimum is the minimum.
"""
import math
import os
import re
import sys

import numpy as np
from scipy.integrate import solve_ivp
from scipy.optimize import least_squares, minimize, minimize_scalar

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")


def seven(values):
    """Values as a data file of seven digits keeps them."""
    return [float("%.6e" % v) for v in values]


def wobble(n, size=0.01):
    k = np.arange(n, dtype=float)
    return size * np.sin(1.7 * k * k + 0.3)


class Shape:
    """A model: its texts (the initial values' text formats the starts by name), its experiment and
    its values at a parameter vector (a dict by name)."""

    def __init__(self, ini, rhs, type_, var, obs, xs, ys, f, ws=None, args=""):
        self.ini, self.rhs, self.type, self.var, self.obs = ini, rhs, type_, var, obs
        self.xs, self.ys = list(xs), list(ys)
        self.ws = list(ws) if ws is not None else [1.0] * len(self.xs)
        self.f = f
        self.args = args

    def rss(self, p):
        with np.errstate(all="ignore"):
            m = np.asarray(self.f(p, np.asarray(self.xs)), dtype=float)
            r = m - np.asarray(self.ys)
            return float(np.sum(np.asarray(self.ws) * r * r))

    def residuals(self, p):
        with np.errstate(all="ignore"):
            m = np.asarray(self.f(p, np.asarray(self.xs)), dtype=float)
            r = np.sqrt(np.abs(self.ws)) * (m - np.asarray(self.ys))
        return np.where(np.isfinite(r), r, 1e150)

    def with_weights(self, ws):
        return Shape(self.ini, self.rhs, self.type, self.var, self.obs, self.xs, self.ys, self.f, ws, self.args)


# "Minimum Desired" and "Minimum Step" as the fit tests' fixture sets them (tests/engine/fit/fit_fixture.h),
# for the shapes taken from those tests.
FIXTURE = "--control Edit72=1e-9 --control Edit73=1e-3"


def decay_closed(p, t):
    return np.exp(-p["k"] * t)


# ---------------------------------------------------------------- the shapes
def line10():
    # v = a + b S against y = 1 + 2x + 0.1 sin(1.7 x^2 + 0.3), x = 0 .. 9 (tests/support/fit_model_files.h)
    xs = list(range(10))
    ys = [1.029552, 3.090930, 5.072897, 7.010775, 9.069924, 10.90745, 12.90284, 15.09401, 17.07551, 18.97719]
    return Shape("A = 1;\nB = 0;\nS = 0;\na = {a};\nb = {b};\nv = 0;\n", "v = a + b*S;\nF[1] = 0;\nF[2] = 0;\n",
                 0, "S", "v", xs, ys, lambda p, x: p["a"] + p["b"] * x)


def edge_line():
    # y = 1 + 2x + 0.3 sin x at x = 1 .. 10 (tests/engine/fit/fit_edge_test.cpp)
    xs = np.arange(1.0, 11.0)
    return Shape("A = 1;\nB = 0;\nS = 0;\na = {a};\nb = {b};\nv = 0;\n", "v = a + b*S;\nF[1] = 0;\nF[2] = 0;\n",
                 0, "S", "v", xs, seven(1 + 2 * xs + 0.3 * np.sin(xs)), lambda p, x: p["a"] + p["b"] * x, args=FIXTURE)


def flat_line():
    # The line with a parameter the objective does not depend on.
    s = edge_line()
    return Shape("A = 1;\nB = 0;\nS = 0;\na = {a};\nb = {b};\nk1 = {k1};\nv = 0;\n",
                 "v = a + b*S + 0*k1;\nF[1] = 0;\nF[2] = 0;\n", 0, "S", "v", s.xs, s.ys,
                 lambda p, x: p["a"] + p["b"] * x)


def inflow_edge():
    # A' = c - k A from A = 1, data from k = 0.5, c = 0.3 (tests/engine/fit/fit_edge_test.cpp)
    ts = 0.5 * np.arange(1, 11)
    return Shape("A = 1;\nB = 0;\nk = {k};\nc = {c};\n", "F[1] = c - k*A;\nF[2] = 0;\n", 1, "X[0]", "A", ts,
                 seven(0.6 + 0.4 * np.exp(-0.5 * ts)),
                 lambda p, t: p["c"] / p["k"] + (1 - p["c"] / p["k"]) * np.exp(-p["k"] * t),
                 args="--tol 1e-10 " + FIXTURE)


def inflow_from_bound():
    # A' = c - k A from A = 1 on data with no inflow, e^(-0.3 t) with 1 % of wobble
    ts = 0.5 * np.arange(1, 11)
    return Shape("A = 1;\nB = 0;\nk = {k};\nc = {c};\n", "F[1] = c - k*A;\nF[2] = 0;\n", 1, "X[0]", "A", ts,
                 seven(np.exp(-0.3 * ts) * (1 + wobble(10))),
                 lambda p, t: p["c"] / p["k"] + (1 - p["c"] / p["k"]) * np.exp(-p["k"] * t),
                 args="--tol 1e-10 " + FIXTURE)


def decay_fit(rhs="V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n", f=decay_closed, extra=""):
    # The shipped example and its data file.
    xs, ys = [], []
    for line in open(os.path.join(ROOT, "examples", "Examples", "decay_fit.dat")):
        if line.startswith("@"):
            v = line.split()
            xs.append(float(v[1]))
            ys.append(float(v[2]))
    return Shape("A = 1;\nB = 0;\n" + extra + "k = {k};\n", rhs, 1, "X[0]", "A", xs, ys, f)


def scaled_decay_fit(S):
    return decay_fit("V[1] = k*S*A;\nF[1] = -V[1];\nF[2] = V[1];\n",
                     lambda p, t: np.exp(-(p["k"] * S) * t), extra="S = %r;\n" % S)


DECAY_YS = [7.430075e-01, 5.538020e-01, 4.095334e-01, 3.015188e-01, 2.246904e-01, 1.637691e-01, 1.212667e-01,
            9.157082e-02, 6.771295e-02, 4.967353e-02]


def scaled_decay(R, S):
    # A' = -k S A at t = i / R (tests/engine/fit/fit_scales_test.cpp)
    ts = np.arange(1, 11) / R
    return Shape("A = 1;\nB = 0;\nS = %r;\nk = {k};\n" % S, "F[1] = -k*S*A;\nF[2] = 0;\n", 1, "X[0]", "A", ts,
                 DECAY_YS, lambda p, t: np.exp(-(p["k"] * S) * t),
                 args="--time %r --h0 %r --tol 1e-10 %s" % (ts[-1], 0.1 / R, FIXTURE))


def nan_band():
    # Not a number for 1 < k < 2; data from k = 1.5 (tests/engine/fit/fit_edge_test.cpp)
    ts = 0.5 * np.arange(1, 11)
    return Shape("A = 1;\nB = 0;\nk = {k};\n", "F[1] = -k*A + 0*sqrt((k - 1)*(k - 2));\nF[2] = 0;\n", 1, "X[0]",
                 "A", ts, seven(np.exp(-1.5 * ts)),
                 lambda p, t: np.exp(-p["k"] * t) + 0 * np.sqrt((p["k"] - 1) * (p["k"] - 2)),
                 args="--tol 1e-10 " + FIXTURE)


def delayed_input(K):
    # A' = K u - k A from A = 0, the input u switched on after t0 = 1 / K, at t = 0.4 i / K: A is exactly
    # 0 at the first two points, and the fit's integrations step far past the last one
    ts = 0.4 * np.arange(1, 16) / K
    t0 = 1.0 / K

    def f(p, t):
        k, t = p["k"], np.asarray(t, float)
        with np.errstate(all="ignore"):
            a = np.where(t > t0, K / k * (1 - np.exp(-k * (t - t0))), 0.0)
            return np.where(np.abs(k * (t - t0)) < 1e-12, K * np.maximum(t - t0, 0), a)

    return Shape("A = 0;\nB = 0;\nu = 0;\nk = {k};\n",
                 "u = 0;\nif ((X[0] > %r)) { u = 1; } else { }\nF[1] = %r*u - k*A;\nF[2] = 0;\n" % (t0, K), 1,
                 "X[0]", "A", ts, seven(f({"k": K}, ts) * (1 + wobble(15))), f,
                 args="--time %r --h0 %r --tol 1e-10" % (ts[-1], ts[0] / 10))


SUBSTRATE_S = [1.000000e-02, 2.275846e-02, 5.179475e-02, 1.178769e-01, 2.682696e-01, 6.105402e-01, 1.389495e+00,
               3.162278e+00, 7.196857e+00, 1.637894e+01, 3.727594e+01, 8.483429e+01, 1.930698e+02, 4.393971e+02,
               1.000000e+03]
SUBSTRATE_V = [9.930217e-03, 2.245400e-02, 4.959892e-02, 1.055170e-01, 2.126010e-01, 3.727065e-01, 5.607491e-01,
               7.100274e-01, 7.307208e-01, 6.208512e-01, 4.433340e-01, 2.579056e-01, 1.344684e-01, 6.327010e-02,
               2.926274e-02]


def substrate(K):
    # v = Vm S / (Ks + S + S^2 / Ki) (tests/engine/fit/fit_scales_test.cpp)
    return Shape("A = 0;\nB = 0;\nS = 1;\nv = 0;\nVm = {Vm};\nKs = {Ks};\nKi = {Ki};\n",
                 "v = Vm*S*Ki/(Ks*Ki + S*Ki + S*S);\nF[1] = 0;\nF[2] = 0;\n", 0, "S", "v",
                 [s * K for s in SUBSTRATE_S], SUBSTRATE_V,
                 lambda p, s: p["Vm"] * s * p["Ki"] / (p["Ks"] * p["Ki"] + s * p["Ki"] + s * s), args=FIXTURE)


def reversible():
    # A <-> B, A(0) = 1 (tests/engine/fit/fit_scales_test.cpp)
    ts = [2e-7 * i for i in range(1, 11)]
    ys = [8.296567e-01, 7.055656e-01, 6.087855e-01, 5.347050e-01, 4.854577e-01, 4.394278e-01, 4.109391e-01,
          3.975143e-01, 3.809922e-01, 3.656888e-01]
    return Shape("A = 1;\nB = 0;\nkf = {kf};\nkr = {kr};\n", "F[1] = -kf*A + kr*B;\nF[2] = kf*A - kr*B;\n", 1,
                 "X[0]", "A", ts, ys,
                 lambda p, t: (p["kr"] + p["kf"] * np.exp(-(p["kf"] + p["kr"]) * t)) / (p["kf"] + p["kr"]),
                 args="--time 2e-06 --h0 2e-08 --tol 1e-10 " + FIXTURE)


def decay_inflow(c_true, tol):
    # A' = -k A + c, A(0) = 1, t = 0.5 .. 10, data from k = 0.38 and c with 1 % of wobble
    ts = 0.5 * np.arange(1, 21)
    f = lambda p, t: p["c"] / p["k"] + (1 - p["c"] / p["k"]) * np.exp(-p["k"] * t)
    ys = seven(f({"k": 0.38, "c": c_true}, ts) * (1 + wobble(20)))
    return Shape("A = 1;\nB = 0;\nk = {k};\nc = {c};\n", "F[1] = -k*A + c;\nF[2] = 0;\n", 1, "X[0]", "A", ts, ys, f,
                 args="--time 10 --h0 0.05 --tol %r --control Edit72=1e-15 --control Edit73=1e-3" % tol)


def michaelis(noise):
    # v = Vmax S / (Km + S), S = 1e-11 .. 1e-6 (15 points, log-spaced), from Vmax = 1, Km = 1e-9
    s = np.logspace(-11, -6, 15)
    f = lambda p, s: p["Vmax"] * s / (p["Km"] + s)
    ys = seven(f({"Vmax": 1.0, "Km": 1e-9}, s) * (1 + wobble(15, noise)))
    return Shape("A = 0;\nB = 0;\nS = 1;\nv = 0;\nKm = {Km};\nVmax = {Vmax};\n",
                 "v = Vmax*S/(Km + S);\nF[1] = 0;\nF[2] = 0;\n", 0, "S", "v", seven(s), ys, f)


def fitted_initial():
    # A' = -k A with k and A's initial value fitted, t = 1e3 .. 1e4 (12 points)
    ts = np.linspace(1e3, 1e4, 12)
    f = lambda p, t: p["A"] * np.exp(-p["k"] * t)
    return Shape("A = {A};\nB = 0;\nk = {k};\n", "F[1] = -k*A;\nF[2] = 0;\n", 1, "X[0]", "A", ts,
                 seven(f({"A": 1.0, "k": 2e-4}, ts) * (1 + wobble(12))), f, args="--time 10000 --h0 100 --tol 1e-10")


def power_law(a):
    # y = a x^b, x = 1 .. 10, b = 1.5
    x = np.arange(1.0, 11.0)
    f = lambda p, x: p["a"] * x ** p["b"]
    return Shape("A = 0;\nB = 0;\nx = 1;\ny = 0;\na = {a};\nb = {b};\n", "y = a*pow(x, b);\nF[1] = 0;\nF[2] = 0;\n",
                 0, "x", "y", x, seven(f({"a": a, "b": 1.5}, x) * (1 + wobble(10))), f)


def hill(K):
    # y = V S^2 / (K^2 + S^2) + c, S = K 10^(-1 .. 1.5), V = 1, c = 0.1
    s = K * np.logspace(-1, 1.5, 15)
    f = lambda p, s: p["V"] * s * s / (p["K"] * p["K"] + s * s) + p["c"]
    return Shape("A = 0;\nB = 0;\nS = 1;\ny = 0;\nV = {V};\nK = {K};\nc = {c};\n",
                 "y = V*S*S/(K*K + S*S) + c;\nF[1] = 0;\nF[2] = 0;\n", 0, "S", "y", seven(s),
                 seven(f({"V": 1.0, "K": K, "c": 0.1}, s) * (1 + wobble(15))), f)


def exp_offset(b):
    # y = a e^(-b x) + c at x = 0.3 i / b, i = 0 .. 14, a = 1, c = 0.1
    x = 0.3 * np.arange(15) / b
    f = lambda p, x: p["a"] * np.exp(-p["b"] * x) + p["c"]
    return Shape("A = 0;\nB = 0;\nx = 0;\ny = 0;\na = {a};\nb = {b};\nc = {c};\n",
                 "y = a*exp(-b*x) + c;\nF[1] = 0;\nF[2] = 0;\n", 0, "x", "y", seven(x),
                 seven(f({"a": 1.0, "b": b, "c": 0.1}, x) * (1 + wobble(15))), f)


def gaussian():
    # y = a exp(-(x - 0.5)^2 / (2 s^2)) + 0.1 at x = -2 .. 3, s = 1, a = 1
    x = np.linspace(-2, 3, 21)
    f = lambda p, x: p["a"] * np.exp(-(x - 0.5) ** 2 / (2 * p["s"] ** 2)) + 0.1
    return Shape("A = 0;\nB = 0;\nx = 0;\ny = 0;\na = {a};\ns = {s};\n",
                 "y = a*exp(-(x - 0.5)*(x - 0.5)/(2*s*s)) + 0.1;\nF[1] = 0;\nF[2] = 0;\n", 0, "x", "y", x,
                 seven(f({"a": 1.0, "s": 1.0}, x) * (1 + wobble(21))), f)


def product_inhibition(Vm):
    # A' = -Vm A / (Km (1 + B / Ki) + A), B' = -A', Km = 1, Ki = 0.5, A(0) = 1, A at t = 2e-1 i / Vm
    ts = 0.2 * np.arange(1, 11) / Vm

    def f(p, t):
        v = p["Vm"]
        rhs = lambda _, y: [-v * y[0] / (1 + y[1] / 0.5 + y[0]), v * y[0] / (1 + y[1] / 0.5 + y[0])]
        sol = solve_ivp(rhs, (0, t[-1]), [1.0, 0.0], t_eval=t, method="LSODA", rtol=1e-12, atol=1e-14)
        return sol.y[0] if sol.success else np.full(len(t), np.nan)

    return Shape("A = 1;\nB = 0;\nVm = {Vm};\n", "V[1] = Vm*A/(1*(1 + B/0.5) + A);\nF[1] = -V[1];\nF[2] = V[1];\n",
                 1, "X[0]", "A", ts, seven(f({"Vm": Vm}, ts) * (1 + wobble(10))), f,
                 args="--time %r --h0 %r --tol 1e-10" % (ts[-1], ts[0] / 10))


def gompertz():
    # y = K exp(-3 exp(-r x)), x = 0.5 .. 10, K = 2, r = 0.5
    x = 0.5 * np.arange(1, 21)
    f = lambda p, x: p["K"] * np.exp(-3 * np.exp(-p["r"] * x))
    return Shape("A = 0;\nB = 0;\nx = 0;\ny = 0;\nK = {K};\nr = {r};\n", "y = K*exp(-3*exp(-r*x));\nF[1] = 0;\nF[2] = 0;\n",
                 0, "x", "y", x, seven(f({"K": 2.0, "r": 0.5}, x) * (1 + wobble(20))), f)


def damped_cosine():
    # y = a e^(-b x) cos(c x), x = 0.25 .. 5, a = 1, b = 0.5, c = 2
    x = 0.25 * np.arange(1, 21)
    f = lambda p, x: p["a"] * np.exp(-p["b"] * x) * np.cos(p["c"] * x)
    return Shape("A = 0;\nB = 0;\nx = 0;\ny = 0;\na = {a};\nb = {b};\nc = {c};\n",
                 "y = a*exp(-b*x)*cos(c*x);\nF[1] = 0;\nF[2] = 0;\n", 0, "x", "y", x,
                 seven(f({"a": 1.0, "b": 0.5, "c": 2.0}, x) + wobble(20)), f)


def quadratic():
    # y = a + b x + c x^2, x = 0 .. 2, (1, 1, 1) with 1 % of wobble
    x = 0.2 * np.arange(11)
    f = lambda p, x: p["a"] + p["b"] * x + p["c"] * x * x
    return Shape("A = 0;\nB = 0;\nx = 0;\ny = 0;\na = {a};\nb = {b};\nc = {c};\n",
                 "y = a + b*x + c*x*x;\nF[1] = 0;\nF[2] = 0;\n", 0, "x", "y", x,
                 seven(f({"a": 1.0, "b": 1.0, "c": 1.0}, x) * (1 + wobble(11))), f)


def quadratic_wide():
    # y = a + b x + c x^2, x = 0 .. 10, (0, 1, 2.2) with 1 % of wobble: from (0, 0, 3) the path to the
    # minimum, just inside the ball a^2 + b^2 + c^2 < 6, runs along the ball's edge
    x = np.arange(11.0)
    f = lambda p, x: p["a"] + p["b"] * x + p["c"] * x * x
    return Shape("A = 0;\nB = 0;\nx = 0;\ny = 0;\na = {a};\nb = {b};\nc = {c};\n",
                 "y = a + b*x + c*x*x;\nF[1] = 0;\nF[2] = 0;\n", 0, "x", "y", x,
                 seven(f({"a": 0.0, "b": 1.0, "c": 2.2}, x) * (1 + wobble(11))), f)


def nist(name):
    text = open(os.path.join(ROOT, "tests", "engine", "fit", "nist_strd_problems.h")).read()
    block = text[text.index('"%s"' % name):]
    model = re.search(r'"(y = [^"]*)"', block).group(1)
    xs = block[block.index("// x ("):block.index("// y")]
    ys = block[block.index("// y"):]
    ys = ys[:ys.index("}")]
    num = r"-?\d+\.?\d*E[+-]?\d+"
    x = [float(v) for v in re.findall(num, xs[xs.index("\n"):])]
    y = [float(v) for v in re.findall(num, ys)]
    k = 4 if name == "MGH09" else 3
    names = ["b%d" % j for j in range(1, k + 1)]
    if name == "MGH09":
        f = lambda p, x: p["b1"] * (x * x + x * p["b2"]) / (x * x + x * p["b3"] + p["b4"])
    else:
        f = lambda p, x: p["b1"] * (p["b2"] + x) ** (-1 / p["b3"])
    return Shape("A = 1;\nB = 0;\nx = 0;\ny = 0;\n" + "".join("%s = {%s};\n" % (n, n) for n in names),
                 model + "\nF[1] = 0;\nF[2] = 0;\n", 0, "x", "y", x, y, f)


# ---------------------------------------------------------------- SciPy's minimum
def scaled(params):
    """Each parameter's size: the one given, else its start, else 1."""
    return [abs(p[5]) if len(p) > 5 else (abs(p[4]) or 1.0) for p in params]


def lsq(shape, params, starts, scales):
    names = [p[0] for p in params]
    lb = [p[1] / s for p, s in zip(params, scales)]
    ub = [p[2] / s for p, s in zip(params, scales)]
    x0 = [min(max(v / s, l), u) for v, s, l, u in zip(starts, scales, lb, ub)]
    # a start on a bound is moved in by a hair, as least_squares asks
    x0 = [l + 1e-12 * (u - l) if v <= l else (u - 1e-12 * (u - l) if v >= u else v) for v, l, u in zip(x0, lb, ub)]
    norm = max(1e-300, math.sqrt(sum(w * y * y for w, y in zip(shape.ws, shape.ys))))

    def res(u):
        return shape.residuals({n: v * s for n, v, s in zip(names, u, scales)}) / norm

    fit = least_squares(res, x0, bounds=(lb, ub), method="trf", jac="3-point", xtol=1e-15, ftol=1e-15,
                        gtol=1e-15, max_nfev=20000)
    p = {n: v * s for n, v, s in zip(names, fit.x, scales)}
    return p, shape.rss(p)


def constrained(shape, params, start, scales, constraints, penalty):
    names = [p[0] for p in params]
    bounds = [(p[1] / s, p[2] / s) for p, s in zip(params, scales)]
    norm = max(1e-300, sum(w * y * y for w, y in zip(shape.ws, shape.ys)))
    P = lambda u: {n: v * s for n, v, s in zip(names, u, scales)}
    cons = [{"type": "ineq", "fun": (lambda u, g=g: g(P(u)))} for g in constraints]
    best = None
    for x0 in start:
        x0 = [v / s for v, s in zip(x0, scales)]
        fit = minimize(lambda u: shape.rss(P(u)) / norm, x0, method="SLSQP", bounds=bounds, constraints=cons,
                       options={"ftol": 1e-15, "maxiter": 2000})
        p = P(fit.x)
        value = shape.rss(p) + penalty(p)
        if best is None or value < best[1]:
            best = (p, value)
    return best


# ---------------------------------------------------------------- the rows
ROWS = []


def row(id_, shape, params, methods=("hj", "lm"), conditions="", kind="minimum", args="", says="", exit_=None,
        evaluations=None, relative=None, reference=None, truth=None, constraints=None, penalty=None,
        kinds=None, strict=False, repeat=1, stationary=None):
    """params: (name, lower, upper, step, start[, size]); truth: starts for SciPy's own search; strict:
    the case asks for the minimum even where SciPy from the same start does not get there; stationary: a
    point near another minimum, where an end is right too."""
    for m in methods:
        ROWS.append(dict(id="%s-%s" % (id_, m), shape=shape, params=params, method=m, conditions=conditions,
                         kind=(kinds or {}).get(m, kind), args=(shape.args + " " + args).strip(), says=says,
                         exit=exit_, evaluations=(evaluations or {}).get(m) if isinstance(evaluations, dict)
                         else evaluations, relative=(relative or {}).get(m) if isinstance(relative, dict)
                         else relative, reference=reference, truth=truth, constraints=constraints,
                         penalty=penalty, strict=strict, repeat=repeat, stationary=stationary))


def minimum_of(r):
    shape, params = r["shape"], r["params"]
    if r["reference"] is not None:
        return r["reference"](r)
    scales = scaled(params)
    starts = [p[4] for p in params]
    truths = r["truth"] or [starts]
    if r["constraints"]:
        return constrained(shape, params, truths, scales, r["constraints"], r["penalty"])
    best = None
    for t in truths:
        p, v = lsq(shape, params, t, scales)
        if best is None or v < best[1]:
            best = (p, v)
    return best


def from_start(r):
    if r["constraints"] or r["reference"] is not None:
        return None
    try:
        return lsq(r["shape"], r["params"], [p[4] for p in r["params"]], scaled(r["params"]))
    except ValueError:  # its steps overflow: it gets nowhere from there
        return None, math.inf


def pos(v):
    return max(0.0, v)


def define():
    big = 1e5
    L = line10()
    row("line-kink", L, [("a", -10, 10, 0.1, 0), ("b", -10, 10, 0.1, 1)], conditions="100000*b < 150000;\n",
        constraints=[lambda p: 1.5 - p["b"]], penalty=lambda p: big * pos(p["b"] - 1.5))

    def weak(r):
        # least squares plus (b - 1.5) above 1.5: closed form
        x, y = np.array(L.xs, float), np.array(L.ys, float)
        mx, my = x.mean(), y.mean()
        sxx = ((x - mx) ** 2).sum()
        b0 = ((x - mx) * (y - my)).sum() / sxx
        b = max(1.5, b0 - 1 / (2 * sxx))
        p = {"a": my - b * mx, "b": b}
        return p, L.rss(p) + pos(b - 1.5)

    row("line-weak-penalty", L, [("a", -10, 10, 0.1, 0), ("b", -10, 10, 0.1, 1)], conditions="b < 1.5;\n",
        reference=weak)
    row("line-near-lower-bound", L, [("a", -10, 10, 0.1, 0), ("b", -2.5001, 10, 0.1, -2.5)])
    row("line-near-upper-bound", L, [("a", -10, 10, 0.1, 0), ("b", -10, 2.5001, 0.1, 2.5)])
    row("line-conditions-exclude-each-other", L, [("a", -10, 10, 0.1, 0), ("b", -10, 10, 0.1, 1)],
        conditions="a + b < 1;\na + b > 2;\n", kind="failure", exit_=9, says="exclude each other")
    row("line-condition-unknown-name", L, [("a", -10, 10, 0.1, 0), ("b", -10, 10, 0.1, 1)],
        conditions="q < 1;\n", kind="failure", exit_=6, says='names "q", which the model does not have')
    for var, obs, name in (("S", "w", 'the observed variable "w"'), ("zz", "v", 'the independent variable "zz"')):
        unknown = Shape(L.ini, L.rhs, 0, var, obs, L.xs, L.ys, L.f)
        row("line-experiment-names-unknown-" + ("observed" if obs == "w" else "independent"), unknown,
            [("a", -10, 10, 0.1, 0), ("b", -10, 10, 0.1, 1)], kind="failure", exit_=6, says=name)
    row("line-flat-parameter", flat_line(),
        [("a", -10, 10, 0.1, 0), ("b", -10, 10, 0.1, 0.5), ("k1", 0, 10, 0.1, 1)],
        reference=lambda r: lsq(edge_line(), [("a", -10, 10, 0.1, 0, 1), ("b", -10, 10, 0.1, 0.5, 1)], [0, 0.5],
                                [1, 1]))

    E = edge_line()
    ab = [("a", -10, 10, 0.1, 0, 1), ("b", -10, 10, 0.1, 0.5, 1)]
    sum1 = dict(constraints=[lambda p: 1 - p["a"] - p["b"]], penalty=lambda p: big * pos(p["a"] + p["b"] - 1))
    row("edge-a-plus-b", E, ab, conditions="100000*a + 100000*b < 100000;\n", **sum1)
    row("edge-a-plus-b-2000-copies", E, ab, conditions="100000*a + 100000*b < 100000;\n", repeat=2000,
        relative={"hj": ("edge-a-plus-b-hj", 2), "lm": ("edge-a-plus-b-lm", 2)}, **sum1)
    # From (1, 1), outside the edge, a search over 2,000 copies of the condition or a loop of 1,000
    # turns must cost what one copy costs.
    ab11 = [("a", -10, 10, 0.1, 1, 1), ("b", -10, 10, 0.1, 1, 1)]
    row("edge-a-plus-b-from-1-1", E, ab11, conditions="100000*a + 100000*b < 100000;\n", **sum1)
    row("edge-a-plus-b-2000-copies-from-1-1", E, ab11, conditions="100000*a + 100000*b < 100000;\n", repeat=2000,
        relative={"hj": ("edge-a-plus-b-from-1-1-hj", 2), "lm": ("edge-a-plus-b-from-1-1-lm", 2)}, **sum1)
    row("edge-a-plus-b-loop-1000-from-1-1", E, ab11,
        conditions="i = 0;\nwhile (i < 1000) {\n100000*a + 100000*b < 100000;\ni = i + 1;\n}\n",
        relative={"hj": ("edge-a-plus-b-from-1-1-hj", 2), "lm": ("edge-a-plus-b-from-1-1-lm", 2)}, **sum1)
    for n in (1000, 20000):
        row("edge-a-plus-b-loop-%d" % n, E, ab,
            conditions="i = 0;\nwhile (i < %d) {\n100000*a + 100000*b < 100000;\ni = i + 1;\n}\n" % n,
            relative={"hj": ("edge-a-plus-b-hj", 2), "lm": ("edge-a-plus-b-lm", 2)}, **sum1)

    def dependent_loop(r):
        # loop turns ceil(1000 a) for a > 0, none for a <= 0: the lower of the two regions' minima
        free, fv = lsq(E, [("a", -10, 0, 0.1, -1, 1), ("b", -10, 10, 0.1, 0.5, 1)], [-1, 0.5], [1, 1])
        edge = constrained(E, [("a", 0, 10, 0.1, 0, 1), ("b", -10, 10, 0.1, 0.5, 1)], [[0.5, 0.5]], [1, 1],
                           [lambda p: 1 - p["a"] - p["b"]], lambda p: 0.0)
        return (free, fv) if fv <= edge[1] else edge

    row("edge-loop-count-set-by-a", E, ab,
        conditions="i = 0;\nwhile (i < 1000*a) {\n100000*a + 100000*b < 100000;\ni = i + 1;\n}\n",
        kind="either", reference=dependent_loop)
    # On a tooth of the loop's penalty (1000 a a whole number, a + b = 1) the slopes to either side
    # rise, but one step of a further the loop runs once more: the objective jumps there.
    row("edge-loop-count-set-by-a-from-a-tooth", E, [("a", -10, 10, 0.1, 0.254, 1), ("b", -10, 10, 0.1, 0.746, 1)],
        conditions="i = 0;\nwhile (i < 1000*a) {\n100000*a + 100000*b < 100000;\ni = i + 1;\n}\n",
        kind="either", reference=dependent_loop)
    row("edge-a-plus-b-to-2.5", E, ab, conditions="100000*(a + b) < 250000;\n",
        constraints=[lambda p: 2.5 - p["a"] - p["b"]], penalty=lambda p: big * pos(p["a"] + p["b"] - 2.5))
    row("edge-b-minus-a", E, ab, conditions="100000*b - 100000*a < 50000;\n",
        constraints=[lambda p: 0.5 - p["b"] + p["a"]], penalty=lambda p: big * pos(p["b"] - p["a"] - 0.5))
    row("edge-corner", E, ab, conditions="100000*(a + b) < 250000;\n100000*(b - a) < 50000;\n",
        constraints=[lambda p: 2.5 - p["a"] - p["b"], lambda p: 0.5 - p["b"] + p["a"]],
        penalty=lambda p: big * (pos(p["a"] + p["b"] - 2.5) + pos(p["b"] - p["a"] - 0.5)))
    row("edge-three-kinks-within-a-step", E, ab,
        conditions="100000*b < 150000;\n100000*b < 150001;\n100000*b < 150002;\n",
        constraints=[lambda p: 1.5 - p["b"]], penalty=lambda p: big * pos(p["b"] - 1.5),
        evaluations={"lm": 1000})
    row("edge-two-kinks-1e-6-apart", E, ab, conditions="100000*b < 150000;\n100000*b < 150000.1;\n",
        constraints=[lambda p: 1.5 - p["b"]], penalty=lambda p: big * pos(p["b"] - 1.5))
    row("edge-product", E, ab, conditions="100000*a*b < 100000;\n",
        constraints=[lambda p: 1 - p["a"] * p["b"]], penalty=lambda p: big * pos(p["a"] * p["b"] - 1),
        truth=[[0.5, 1.9], [-0.5, 2.1]])
    row("edge-abs", E, ab, conditions="100000*abs(a - b) < 50000;\n",
        constraints=[lambda p: 0.5 - abs(p["a"] - p["b"])], penalty=lambda p: big * pos(abs(p["a"] - p["b"]) - 0.5),
        truth=[[1.5, 1.9]])
    row("edge-1e300-times-a-plus-b", E, ab, conditions="1e300*(a + b) < 1;\n", kinds={"hj": "either"},
        constraints=[lambda p: -p["a"] - p["b"]], penalty=lambda p: 0.0)
    row("edge-1e300-both-sides", E, ab, conditions="1e300*a + 1e300*b < 1e300;\n", kind="either", **sum1)
    row("edge-1e308-times-a-plus-b", E, ab, conditions="1e308*(a + b) < 1;\n", kinds={"hj": "either"},
        constraints=[lambda p: -p["a"] - p["b"]], penalty=lambda p: 0.0)
    def unmet(r):
        # the penalty 1e5 (200 - a) holds a on its upper bound; b is the least squares' there
        x, y = np.array(E.xs, float), np.array(E.ys, float)
        p = {"a": 100.0, "b": float(np.clip(np.sum(x * (y - 100)) / np.sum(x * x), -10, 10))}
        return p, E.rss(p) + 1e5 * (200 - 100)

    row("edge-condition-no-value-meets", E, [("a", -100, 100, 0.1, 0, 1), ("b", -10, 10, 0.1, 0.5, 1)],
        conditions="100000*a > 20000000;\n", reference=unmet, says='condition "100000*a > 20000000;"')

    I = inflow_edge()
    kc = [("k", 0.01, 10, 0.05, 0.2, 0.5), ("c", 0, 10, 0.05, 0.1, 0.3)]
    row("inflow-k-plus-c", I, kc, conditions="1000*k + 1000*c < 400;\n",
        constraints=[lambda p: 0.4 - p["k"] - p["c"]], penalty=lambda p: 1000 * pos(p["k"] + p["c"] - 0.4),
        truth=[[0.25, 0.15]])
    row("inflow-corner", I, kc, conditions="1000*k + 1000*c < 400;\n1000*k < 1000*c;\n",
        constraints=[lambda p: 0.4 - p["k"] - p["c"], lambda p: p["c"] - p["k"]],
        penalty=lambda p: 1000 * (pos(p["k"] + p["c"] - 0.4) + pos(p["k"] - p["c"])), truth=[[0.2, 0.2]])
    for bound in (0.01, 1e-9):
        row("inflow-from-lower-bound-%g" % bound, inflow_from_bound(),
            [("k", 0.01, 10, 0.05, 0.2, 0.3), ("c", bound, 10, 0.05, bound, 0.1)], methods=("hj",),
            truth=[[0.3, bound]])

    D = decay_fit()
    k = [("k", 0.01, 5, 0.05, 0.5)]

    def penalised(pen, lo=0.01, hi=5):
        def ref(r):
            fit = minimize_scalar(lambda v: D.rss({"k": v}) + pen(v), bounds=(lo, hi), method="bounded",
                                  options={"xatol": 1e-14})
            return {"k": fit.x}, D.rss({"k": fit.x}) + pen(fit.x)
        return ref

    row("decay", D, k, methods=("lm",))
    row("decay-inactive-condition", D, k, conditions="k > 0;\n", methods=("lm",), relative=("decay-lm", 1))
    row("decay-k-below-0.2", D, k, conditions="k < 0.2;\n", reference=penalised(lambda v: pos(v - 0.2)))
    row("decay-k-below-assigned-helper", D, k, conditions="kc = 0.2;\nk < kc;\n",
        reference=penalised(lambda v: pos(v - 0.2)))
    row("decay-kink-10k-below-2", D, k, conditions="10*k < 2;\n", reference=penalised(lambda v: pos(10 * v - 2)))
    row("decay-10000-conditions", D, k,
        conditions="i = 0;\nwhile (i < 10000) {\nk < 0.2 + i*1e-6;\ni = i + 1;\n}\n",
        reference=penalised(lambda v: float(np.sum(np.maximum(0.0, v - 0.2 - 1e-6 * np.arange(10000))))))
    for start, tol in ((1e-7, 1e-8), (1e-5, 1e-8), (1e-6, 1e-6)):
        row("decay-from-%g-tol-%g" % (start, tol), D, [("k", 1e-9, 5, 0.05, start, 0.3)], args="--tol %g" % tol)
    for cond in ("k < sqrt(-1);", "k < log(0);", "k < sqrt(k-1);"):
        row("decay-condition-" + re.sub(r"[^a-z0-9]+", "-", cond).strip("-"), D, k, conditions=cond + "\n",
            kind="failure", exit_=6, says="not a finite number")
    row("decay-nan-below-1", decay_fit("V[1] = k*A*sqrt(k-1);\nF[1] = -V[1];\nF[2] = V[1];\n",
                                       lambda p, t: np.exp(-p["k"] * np.sqrt(p["k"] - 1) * t)),
        [("k", 0.01, 5, 0.05, 1.5)], truth=[[1.07]])
    row("decay-nan-below-1-from-0.99", decay_fit("V[1] = k*A*sqrt(k-1);\nF[1] = -V[1];\nF[2] = V[1];\n",
                                                 lambda p, t: np.exp(-p["k"] * np.sqrt(p["k"] - 1) * t)),
        [("k", 0.01, 5, 0.05, 0.99)], truth=[[1.07]], strict=True)
    row("decay-condition-unknown-name", D, k, conditions="k < zz;\n", kind="failure", exit_=6,
        says='names "zz", which the model does not have')
    row("decay-failing-condition-after-comment", D, k, conditions="k > 0;\n/* k < 2; */\nk < sqrt(-1);\n",
        kind="failure", exit_=6, says='"k < sqrt(-1);"')
    row("decay-failing-condition-after-loop", D, k,
        conditions="B = 0;\nwhile (B < 1) {B = B + 1;}\nk < sqrt(-1);\nk > 0;\n", kind="failure", exit_=6,
        says='"k < sqrt(-1);"')
    row("decay-optimum-beyond-upper-bound", D, [("k", 0.01, 0.25, 0.05, 0.1)],
        says="Parameter seemed to reach its maximum limit!")
    row("decay-zero-width-box", D, [("k", 0.5, 0.5, 0.05, 0.5)], methods=("hj",),
        reference=lambda r: ({"k": 0.5}, D.rss({"k": 0.5})))
    row("decay-start-outside-box", D, [("k", 0.01, 5, 0.05, 6)], kind="failure", exit_=6,
        says="the start value of k lies outside its bounds")
    row("decay-inverted-box", D, [("k", 5, 0.01, 0.05, 0.5)], kind="failure", exit_=6,
        says="the bounds of k are inverted")
    for w in (1e160, 1e300, 1e304, 1e308, 1.7e308):
        # the minimum meets the weighed point (t = 0.5) to rounding: k = -ln(y) / t
        Dw = D.with_weights([w] + [1.0] * 9)
        k1 = -math.log(D.ys[0]) / D.xs[0]
        row("decay-weight-%g" % w, Dw, k, kind="either", reference=lambda r, Dw=Dw, k1=k1: ({"k": k1}, Dw.rss({"k": k1})))
    row("decay-weights-all-negative", D.with_weights([-1.0] * 10), k, kind="failure", exit_=6, says="weight")
    row("decay-1e308-k-below-1", D, k, conditions="1e308*k < 1;\n", kind="either",
        reference=lambda r: ({"k": 0.01}, D.rss({"k": 0.01}) + 1e308 * 0.01 - 1))
    # A' = -k S A on the example's data at the edges of a double's range
    # Levenberg-Marquardt steps in each parameter's own unit: its sensitivities' squares leave the
    # doubles, not its steps.
    row("decay-S-1e-300-from-5e299", scaled_decay_fit(1e-300), [("k", 0, 1e308, 0.05, 5e299, 3e299)], strict=True)
    row("decay-S-1e-300-from-5e299-minimum-desired-0", scaled_decay_fit(1e-300),
        [("k", 0, 1e308, 0.05, 5e299, 3e299)], methods=("lm",), args="--control Edit72=0", strict=True)
    for S in (1e300, 1e160, 1e100):
        row("decay-S-%g-box-0-1" % S, scaled_decay_fit(S), [("k", 0, 1, 0.05, 0.5 / S, 0.3 / S)],
            kinds={"hj": "either"}, strict=True)
    row("decay-S-1e-160-from-5e159", scaled_decay_fit(1e-160), [("k", 1e158, 5e160, 0.05, 5e159, 3e159)])

    for R, S, start, lo, hi in ((1.0, 1e-100, 5e99, 1e98, 5e100), (1.0, 1e100, 5e-101, 1e-102, 5e-100)):
        row("scaled-decay-S-%g" % S, scaled_decay(R, S), [("k", lo, hi, 0.05, start, 0.3 / S)])
    for S, methods in ((1e-300, ("hj", "lm")), (1e160, ("hj",))):
        row("scaled-decay-S-%g-from-its-minimum" % S, scaled_decay(1.0, S),
            [("k", 0.01 / S, 5 / S, 0.05, 0.298736741711 / S)], methods=methods)
    # k from 1 in [0.1, 1] with every point at t >= 1000: the model is below 1e-40 wherever k is
    # in the box, and no value of k changes the objective.
    row("scaled-decay-flat-in-its-box-from-upper-bound", scaled_decay(1e-3, 1.0), [("k", 0.1, 1, 0.05, 1)],
        kind="failure", exit_=9, says="no parameter changes the objective")
    # In [0, 1] the same start is a plateau: k of 1e-2 and below lowers the objective. Both methods
    # go on from that lower point (Hooke-Jeeves by handing over to Levenberg-Marquardt).
    row("scaled-decay-flat-from-upper-bound", scaled_decay(1e-3, 1.0), [("k", 0, 1, 0.05, 1, 3e-4)],
        truth=[[3e-4]], strict=True)
    for R, lo, hi, start, step, md in ((1e-9, 1e-11, 5e-9, 5e-10, 5e-11, 1e-6),
                                       (1e-9, 2.857e-10, 2.857e-9, 1.5e-9, 1.5e-10, 1e-6),
                                       (1e-12, 1.5e-13, 6e-13, 6e-13, 6e-14, 1e-10),
                                       (1e-12, 0.0, 3e-11, 0.0, 3e-14, 1e-10)):
        row("scaled-decay-%g-box-%g-%g-minimum-desired-%g" % (R, lo, hi, md), scaled_decay(R, 1.0),
            [("k", lo, hi, step, start, 0.3 * R)], args="--control Edit72=%g" % md)
    for hi, start in ((5.0, float.fromhex("0x1.47ae147ae147ap-7")), (0.2, float.fromhex("0x1.999999999999bp-3"))):
        row("scaled-decay-start-a-rounding-step-outside-%g" % hi, scaled_decay(1.0, 1.0),
            [("k", 0.01, hi, 0.05, start, 0.3)])
    row("scaled-decay-1e-9-box-0-100", scaled_decay(1e-9, 1.0), [("k", 0, 100, 5e-11, 5e-10, 3e-10)])
    row("nan-band-edge", nan_band(), [("k", 0.01, 10, 0.05, 3)], methods=("lm",), kind="failure", exit_=9,
        says="not a number")

    row("substrate-from-0", substrate(1e6),
        [("Vm", 0, 10, 0.05, 0.5, 1), ("Ks", 0, 1e8, 0.05, 0, 1e6), ("Ki", 0, 3e9, 0.05, 0, 3e7)],
        truth=[[1.0, 1e6, 3e7]], evaluations={"lm": 2000})
    row("substrate-1e-12-tight-from-upper-corner", substrate(1e-12),
        [("Vm", 0, 10, 0.05, 0.5, 1), ("Ks", 5e-13, 2e-12, 1e-13, 2e-12), ("Ki", 1.5e-11, 6e-11, 3e-12, 6e-11)],
        truth=[[1.0, 1e-12, 3e-11]], args="--control Edit72=1e-10")
    row("substrate-1e-12-from-1e4-times", substrate(1e-12),
        [("Vm", 0, 10, 0.05, 0.5, 1), ("Ks", 0, 1e-6, 1e-9, 1e-8, 1e-12), ("Ki", 0, 1e-6, 3e-8, 3e-7, 3e-11)],
        truth=[[1.0, 1e-12, 3e-11]])

    RV = reversible()
    row("reversible-kr-from-1.45e-9", RV, [("kf", 0, 1e8, 1e5, 1e6), ("kr", 0, 1e8, 0.05, 1.45e-9, 5e5)],
        truth=[[1e6, 5e5]])
    row("reversible-kr-from-50", RV, [("kf", 0, 1e8, 1e5, 1e6), ("kr", 0, 1e8, 0.05, 50, 5e5)], truth=[[1e6, 5e5]])
    row("reversible-tight-upper-corner", RV, [("kf", 5e5, 2e6, 2e5, 2e6), ("kr", 2.5e5, 1e6, 1e5, 1e6)],
        truth=[[1e6, 5e5]], evaluations={"hj": 5000})

    for c0, tol in ((0.0, 1e-8), (1e-9, 1e-8), (1e-3, 1e-4), (50.0, 1e-8)):
        box = 100.0 if c0 > 1 else 1.0
        row("decay-inflow-c-from-%g-tol-%g" % (c0, tol), decay_inflow(0.05, tol),
            [("k", 0.001, 5, 0.05, 0.1, 0.38), ("c", -box, box, 5.0 if c0 > 1 else 0.01, c0, 0.05)],
            truth=[[0.38, 0.05]])
    row("decay-inflow-data-without-inflow", decay_inflow(0.0, 1e-12),
        [("k", 0.001, 5, 0.05, 0.1, 0.38), ("c", -1, 1, 0.01, 0.0, 1e-3)], truth=[[0.38, 0.0]])
    for K, hi, start in ((1.0, 100.0, 100.0), (1e3, 1e6, 1e6)):
        row("delayed-input-%g-box-0-%g-from-%g" % (K, hi, start), delayed_input(K),
            [("k", 0, hi, max(start, K) / 10, start, K)], truth=[[K]])

    for noise, boxes, starts in ((0.0, (100.0, 1e-6), (1e-8,)), (0.01, (100.0, 1e6), (0.0, 1e-9, 1e-8))):
        for hi in boxes:
            for s in starts:
                row("michaelis-1e-9-noise-%g-box-0-%g-from-%g" % (noise, hi, s), michaelis(noise),
                    [("Km", 0, hi, 1e-9, s, 1e-9), ("Vmax", 0, 10, 0.05, 0.5, 1)], truth=[[1e-9, 1.0]])
    # From the upper bound of a box a million wide the plateau's probe that lowers the objective is
    # Km = 0, the lower bound, which the linear model there cannot tell from the optimum 1e-9 beside
    # it: no end there is a minimum.
    row("michaelis-1e-9-noise-0.01-box-0-1e+06-from-1e+06", michaelis(0.01),
        [("Km", 0, 1e6, 1e5, 1e6, 1e-9), ("Vmax", 0, 10, 0.05, 0.5, 1)], methods=("lm",), truth=[[1e-9, 1.0]],
        kind="either")
    row("fitted-initial-value", fitted_initial(), [("k", 0, 1, 1e-5, 1e-4, 2e-4), ("A", 0, 10, 0.05, 0.5, 1)],
        truth=[[2e-4, 1.0]])

    P9 = power_law(1e-9)
    b = ("b", 0, 5, 0.1, 1, 1.5)
    row("power-1e-9-tight-from-upper-bound", P9, [("a", 5e-10, 2e-9, 1e-10, 2e-9, 1e-9), b], truth=[[1e-9, 1.5]])
    row("power-1e-9-box-0-1e-7-from-1e-12", P9, [("a", 0, 1e-7, 1e-10, 1e-12, 1e-9), b], truth=[[1e-9, 1.5]])
    row("power-1e-9-box-0-1e6-from-1e-6", P9, [("a", 0, 1e6, 1e-7, 1e-6, 1e-9), b], truth=[[1e-9, 1.5]])
    row("power-9e-4-from-0", power_law(9e-4), [("a", 0, 0.1, 1e-4, 0, 9e-4), b], truth=[[9e-4, 1.5]])
    row("power-1-from-0", power_law(1.0), [("a", 0, 100, 0.1, 0, 1), b], truth=[[1, 1.5]])
    H9 = hill(1e-9)
    row("hill-1e-9-from-1e-12", H9, [("V", 0, 10, 0.05, 0.5, 1), ("K", 0, 1e-6, 1e-10, 1e-12, 1e-9),
                                     ("c", -1, 1, 0.01, 0, 0.1)], truth=[[1, 1e-9, 0.1]])
    row("hill-1-from-0", hill(1.0), [("V", 0, 10, 0.05, 0.5, 1), ("K", 0, 100, 0.1, 0, 1), ("c", -1, 1, 0.01, 0, 0.1)],
        truth=[[1, 1, 0.1]])
    row("exp-offset-1e-6-from-1e4-times", exp_offset(1e-6),
        [("a", 0, 10, 0.05, 0.5, 1), ("b", 0, 1, 1e-3, 1e-2, 1e-6), ("c", -10, 10, 0.01, 0, 0.1)],
        truth=[[1, 1e-6, 0.1]])
    row("exp-offset-1e-12-spanning-0-from-lower-bound", exp_offset(1e-12),
        [("a", 0, 10, 0.05, 0.5, 1), ("b", -1e-10, 1e-10, 1e-13, -1e-10, 1e-12), ("c", -10, 10, 0.01, 0, 0.1)],
        truth=[[1, 1e-12, 0.1]])
    row("exp-offset-1-from-minus-100-times", exp_offset(1.0),
        [("a", 0, 10, 0.05, 0.5, 1), ("b", -100, 100, 0.1, -100, 1), ("c", -10, 10, 0.01, 0, 0.1)],
        truth=[[1, 1, 0.1]], kind="either")
    row("product-inhibition-1e-9-from-upper-bound", product_inhibition(1e-9), [("Vm", 5e-10, 2e-9, 1e-10, 2e-9, 1e-9)],
        truth=[[1e-9]])
    # From r = 0 Levenberg-Marquardt's path meets a second stationary point (K near 11.65, r near
    # 0.0617, sum 1.0916) that SciPy's path from there passes by: an end there is a minimum too.
    row("gompertz-from-0", gompertz(), [("K", 0, 100, 0.1, 1, 2), ("r", 0, 10, 0.05, 0, 0.5)], truth=[[2, 0.5]],
        stationary=[11.65, 0.0617])
    row("damped-cosine-from-lower-bounds", damped_cosine(),
        [("a", -10, 10, 0.05, 0.5, 1), ("b", -100, 100, 0.1, -100, 0.5), ("c", -400, 400, 0.1, -400, 2)],
        truth=[[1, 0.5, 2]], kind="either")
    Q = quadratic()
    abc = [("a", -10, 10, 0.1, 0, 1), ("b", -10, 10, 0.1, 0, 1), ("c", -10, 10, 0.1, 3, 1)]
    row("quadratic", Q, abc, truth=[[1, 1, 1]])
    row("quadratic-in-a-ball", Q, abc, conditions="1000*(a*a + b*b + c*c) < 6000;\n",
        constraints=[lambda p: 6 - p["a"] ** 2 - p["b"] ** 2 - p["c"] ** 2],
        penalty=lambda p: 1000 * pos(p["a"] ** 2 + p["b"] ** 2 + p["c"] ** 2 - 6), truth=[[1, 1, 1]],
        relative={"hj": ("quadratic-hj", 2), "lm": ("quadratic-lm", 2)})
    W = quadratic_wide()
    row("quadratic-0-10", W, abc, truth=[[0, 1, 2.2]])
    row("quadratic-0-10-in-a-ball", W, abc, conditions="1000*(a*a + b*b + c*c) < 6000;\n",
        constraints=[lambda p: 6 - p["a"] ** 2 - p["b"] ** 2 - p["c"] ** 2],
        penalty=lambda p: 1000 * pos(p["a"] ** 2 + p["b"] ** 2 + p["c"] ** 2 - 6), truth=[[0, 1, 2.2]],
        relative={"hj": ("quadratic-0-10-hj", 2)})  # Levenberg-Marquardt: 114 against 56, just over 2 x

    # From the upper bound of a box of a million widths the data see no width at all (every point
    # a + 0.1): a plateau, where no end is a minimum while a narrower width lowers the objective.
    # Hooke-Jeeves with a "Minimum Step" of 1e-3 ends its search at a width of 284130 there.
    row("gaussian-width-from-1e6", gaussian(), [("s", 0, 1e6, 1e5, 1e6, 1), ("a", 0, 10, 0.05, 0.5, 1)],
        truth=[[1, 1]], kind="either", args="--control Edit73=1e-3")
    # From a width of 28413 the data see a width 1e-13 as much as the height: the damped step takes the
    # width's whole value (to 0, where the model is not a number), which the damping's measure calls
    # small beside the height's.
    row("gaussian-width-from-28413", gaussian(), [("s", 0, 1e6, 1e5, 28413, 1), ("a", 0, 10, 0.05, 0.5, 1)],
        methods=("lm",), truth=[[1, 1]], strict=True)

    M = nist("MGH09")
    certified = [1.9280693458E-01, 1.9128232873E-01, 1.2305650693E-01, 1.3606233068E-01]
    row("nist-mgh09-start-1-box-4e7", M, [("b%d" % (j + 1), -4e7, 4e7, 0.1 * s, s, c) for j, (s, c) in
                                          enumerate(zip([25, 39, 41.5, 39], certified))],
        truth=[certified], args="--control Edit72=1e-15 --control Edit73=1e-3", strict=True)
    B = nist("Bennett5")
    b5 = [-2.5235058043E+03, 4.6736564644E+01, 9.3218483193E-01]
    s1, s2 = [-2000, 50, 0.8], [-1500, 45, 0.85]
    nist_args = "--control Edit72=1e-15 --control Edit73=1e-3"
    row("nist-bennett5-start-1-tight-box", B,
        [("b%d" % (j + 1), min(s, c) - 1e-5 * abs(min(s, c)), max(s, c) + 1e-5 * abs(max(s, c)), 0.1 * abs(s), s, c)
         for j, (s, c) in enumerate(zip(s1, b5))], methods=("lm",), truth=[b5], args=nist_args)
    row("nist-bennett5-start-1-wide-box", B,
        [("b%d" % (j + 1), -1e4 * max(abs(s), abs(c)), 1e4 * max(abs(s), abs(c)), 0.1 * abs(s), s, c)
         for j, (s, c) in enumerate(zip(s1, b5))], truth=[b5], args=nist_args, evaluations={"hj": 10000})
    cut = [("b1", -2318.805, 1e4 * 2523.5058043, 150, -1500, 2318.805)] + \
          [("b%d" % (j + 2), -1e4 * max(abs(s), abs(c)), 1e4 * max(abs(s), abs(c)), 0.1 * abs(s), s, c)
           for j, (s, c) in enumerate(zip(s2[1:], b5[1:]))]
    row("nist-bennett5-start-2-b1-cut", B, cut, truth=[[-2318.805, 45.84, 0.947]], args=nist_args,
        evaluations={"hj": 20000})


# ---------------------------------------------------------------- output
def esc(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n")


BEFORE = {}


def main():
    if len(sys.argv) > 1:
        for line in open(sys.argv[1]):
            f = line.split()
            if len(f) == 2:
                BEFORE[f[0]] = int(f[1])
    define()
    out = sys.stdout
    out.write("# Written by: /usr/bin/python3 bench/fit/fit_cases.py bench/fit/fit_cases_evaluations.txt > "
              "tests/engine/fit/fit_cases.txt\n")
    out.write("# One block per row, read by tests/engine/fit/fit_cases_test.cpp; texts with \\n for new lines.\n")
    cache = {}
    for r in ROWS:
        key = (id(r["shape"]), tuple(map(tuple, r["params"])), r["conditions"], r["id"].rsplit("-", 1)[0])
        kind = r["kind"]
        out.write("case %s\nmethod %s\n" % (r["id"], r["method"]))
        starts = {p[0]: repr(float(p[4])) for p in r["params"]}
        out.write("ini %s\nrhs %s\n" % (esc(r["shape"].ini.format(**starts)), esc(r["shape"].rhs)))
        if r["conditions"]:
            out.write("conditions %s\n" % esc(r["conditions"]))
            if r["repeat"] > 1:
                out.write("repeat %d\n" % r["repeat"])
        s = r["shape"]
        out.write("experiment %d %s %s\n" % (s.type, s.var, s.obs))
        for x, y, w in zip(s.xs, s.ys, s.ws):
            out.write("point %r %r %r\n" % (float(x), float(y), float(w)))
        for p in r["params"]:
            out.write("parameter %s %r %r %r\n" % (p[0], float(p[1]), float(p[2]), float(p[3])))
        args = r["args"]
        if kind != "failure":
            if key not in cache:
                cache[key] = minimum_of(r)
                if kind == "minimum" and not r["strict"]:
                    same = from_start(r)
                    if same is not None and not (abs(same[1] - cache[key][1]) <= 1e-6 * cache[key][1]):
                        cache[key] = cache[key] + ("unreached",)
            best = cache[key]
            if len(best) > 2 and kind == "minimum":
                kind = "either"
            if r["stationary"]:
                kind = "either"
                out.write("local %.10g\n" % lsq(r["shape"], r["params"], r["stationary"], scaled(r["params"]))[1])
            elif kind == "either" and r["reference"] is None and not r["constraints"]:
                same = from_start(r)
                if same[0] is not None and same[1] > best[1] * (1 + 1e-6):
                    out.write("local %.10g\n" % same[1])
            # the search must not stop on "Minimum Desired" above the minimum
            if "Edit72" not in args and 0 < best[1] < 1e-6:
                args = (args + " --control Edit72=%.3g" % (1e-6 * best[1])).strip()
            for n, v in best[0].items():
                out.write("value %s %.10g\n" % (n, v))
            out.write("objective %.10g\n" % best[1])
        else:
            out.write("exit %d\n" % r["exit"])
        if args:
            out.write("args %s\n" % args)
        out.write("expect %s\n" % kind)
        if r["says"]:
            out.write("says %s\n" % r["says"])
        most = [n for n in (r["evaluations"], 2 * BEFORE.get(r["id"], 0)) if n]
        if most:
            out.write("evaluations %d\n" % min(most))
        if r["relative"]:
            out.write("relative %s %g\n" % r["relative"])
        out.write("end\n")
        out.flush()
        sys.stderr.write("%s %s\n" % (r["id"], kind))


if __name__ == "__main__":
    main()
