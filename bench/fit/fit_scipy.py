#!/usr/bin/python3
"""The fit of bench_fit done by SciPy: least_squares (method "lm", MINPACK) on the data file that
bench_fit writes, with the same ten-species chain integrated by solve_ivp (LSODA, rtol = atol = 1e-10,
the tolerance of the bench's ODE runs), from the same start (k1, k2, k3) = (0.5, 1, 0.5). Prints wall
time, objective evaluations (calls of the residual function, the finite-difference Jacobian's
included; each integrates the five experiments once), right-hand-side evaluations and the minimum,
for the side-by-side figures.

Run: build/bin/bench_fit /tmp/fit_bench_data.csv && /usr/bin/python3 bench/fit/fit_scipy.py /tmp/fit_bench_data.csv
(Debian: apt-get install python3-scipy)
"""
import csv
import sys
import time

import numpy as np
from scipy.integrate import solve_ivp
from scipy.optimize import least_squares

TOLERANCE = 1e-10


def rhs(t, x, k1, k2, k3):
    v = np.empty(10)
    v[0] = k1 * x[0]
    v[1:9] = k2 * x[1:9] / (1 + x[1:9])
    v[9] = k3 * x[9]
    f = np.empty(10)
    f[0] = -v[0]
    f[1:] = v[:-1] - v[1:]
    return f


def main(path):
    with open(path) as file:
        rows = list(csv.DictReader(file))
    experiments = sorted({int(r["experiment"]) for r in rows})
    data = {e: [(float(r["t"]), float(r["y"]), int(r["observed"]), float(r["x1"]))
                for r in rows if int(r["experiment"]) == e] for e in experiments}
    counts = {"evaluations": 0, "rhs": 0}

    def residuals(p):
        counts["evaluations"] += 1
        out = []
        for e in experiments:
            points = data[e]
            x0 = np.zeros(10)
            x0[0] = points[0][3]
            ts = [t for t, _, _, _ in points]
            sol = solve_ivp(rhs, (0, ts[-1]), x0, method="LSODA", t_eval=ts, rtol=TOLERANCE, atol=TOLERANCE,
                            args=tuple(p))
            counts["rhs"] += sol.nfev
            observed = points[0][2] - 1
            out.extend(sol.y[observed] - np.array([y for _, y, _, _ in points]))
        return np.array(out)

    started = time.perf_counter()
    fit = least_squares(residuals, [0.5, 1.0, 0.5], method="lm")
    seconds = time.perf_counter() - started
    print("SciPy least_squares (lm) with solve_ivp (LSODA, tolerance %g): %s" % (TOLERANCE, fit.message))
    print("  wall time %.3f s  objective evaluations %d (least_squares nfev %d)  rhs evaluations %d"
          % (seconds, counts["evaluations"], fit.nfev, counts["rhs"]))
    print("  objective %.17g" % float(np.sum(fit.fun ** 2)))
    print("  k1 %.17g  k2 %.17g  k3 %.17g" % tuple(fit.x))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "fit_bench_data.csv")
