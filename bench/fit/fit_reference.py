#!/usr/bin/python3
"""Reference least-squares figures for the fitter's tests, made with SciPy's least_squares
(method "lm", MINPACK) on the same data as tests/engine/fit/fitter_test.cpp:
noise_k = size * sin(1.7 k^2 + 0.3), k = 0, 1, ...; standard errors sqrt(s^2 diag((J^T J)^-1))
with s^2 = RSS / (points - parameters).

Run: /usr/bin/python3 bench/fit/fit_reference.py   (Debian: apt-get install python3-scipy)
"""
import numpy as np
from scipy.optimize import least_squares


def noise(n, size):
    k = np.arange(n, dtype=float)
    return size * np.sin(1.7 * k * k + 0.3)


def report(name, model, p0, x, y):
    fit = least_squares(lambda p: model(p, x) - y, p0, method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)
    rss = float(np.sum(fit.fun ** 2))
    dof = len(x) - len(p0)
    cov = np.linalg.inv(fit.jac.T @ fit.jac) * rss / dof
    print(name)
    for value, error in zip(fit.x, np.sqrt(np.diag(cov))):
        print("  %.17g +/- %.17g" % (value, error))
    print("  objective %.17g" % rss)


# Exponential decay A = exp(-k t), t = 0.5 .. 5, true k = 0.3, noise 0.01.
t = 0.5 + 0.5 * np.arange(10)
report("decay", lambda p, t: np.exp(-p[0] * t), [1.0], t, np.exp(-0.3 * t) + noise(10, 0.01))

# Algebraic Michaelis-Menten v = Vmax S / (Km + S), S = 0.5 .. 8, true (2, 1), noise 0.01.
s = 0.5 + 0.5 * np.arange(16)
report("algebraic", lambda p, s: p[0] * s / (p[1] + s), [1.0, 3.0], s, 2.0 * s / (1.0 + s) + noise(16, 0.01))
