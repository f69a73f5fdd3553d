#!/usr/bin/python3
"""The fit grid over scales: optima 1e-9, 1e-4, 1 and 1e3 of five model families, in a tight box,
a box 100 times the optimum, [0, 1e6] and (for signed parameters) a box spanning 0, from 0, the
optimum / 1e3, the optimum x 1e3 and the upper bound (each where the box holds it).

  /usr/bin/python3 bench/fit/fit_scale_grid.py table
      prints SciPy's figures for tests/engine/fit/fit_scale_grid_test.cpp: least_squares (trust
      region reflective, the same bounds, the same start) on the closed forms, with the data as the
      test makes them (relative noise 0.01 sin(1.7 k^2 + 0.3), k = 0, 1, ...) and the data file
      keeps them (seven digits).
  /usr/bin/python3 bench/fit/fit_scale_grid.py run OUT_DIR VLMRUN [VLMRUN...]
      writes every row as a model and data file (from examples/Examples/decay_fit.vmr) into OUT_DIR,
      fits each with each vlmrun by both methods, and counts the rows each one fits: the value to
      1e-3 and the objective to 1e-6 relative of SciPy's on the data as the file keeps them, or an
      exit that is not 0 where SciPy does not get there either.
"""
import math
import os
import re
import subprocess
import sys

import numpy as np
from scipy.optimize import least_squares

SCALES = [1e-9, 1e-4, 1.0, 1e3]
NOISE = 0.01


def noise(n):
    k = np.arange(n, dtype=float)
    return NOISE * np.sin(1.7 * k * k + 0.3)


# Each family: the fitted parameter's name, whether it may be negative, the points for optimum K,
# the closed form, the model texts (initial values, right-hand sides), the experiment's type and
# variable, and the parameters fitted beside it (name, start, lower, upper, optimum).
def family(name, K):
    fam = family_of(name, K)
    fam["name"] = name
    return fam


def family_of(name, K):
    if name == "decay":
        x = 0.3 * np.arange(1, 11) / K
        return dict(p="k", signed=False, x=x, f=lambda v, x: np.exp(-v[0] * x), tmax=x[-1],
                    ini="A = 1;\nB = 0;\nk = %s;\n", rhs="F[1] = -k*A;\nF[2] = 0;\n", type=1, var="X[0]",
                    obs="A", others=[])
    if name == "inflow":
        x = 0.5 * np.arange(1, 11)
        # The inflow in units of the optimum, so that A is of order 1 at every scale.
        return dict(p="c", signed=True, x=x, f=lambda v, x: 2 * v[0] / K * (1 - np.exp(-0.5 * x)),
                    tmax=x[-1], ini="A = 0;\nB = 0;\nc = %s;\n",
                    rhs="F[1] = c/%s - 0.5*A;\nF[2] = 0;\n" % repr(K), type=1, var="X[0]", obs="A", others=[])
    if name == "growth":
        x = 0.2 * np.arange(1, 11) / K
        return dict(p="k", signed=False, x=x, f=lambda v, x: np.exp(v[0] * x), tmax=x[-1],
                    ini="A = 1;\nB = 0;\nk = %s;\n", rhs="F[1] = k*A;\nF[2] = 0;\n", type=1, var="X[0]",
                    obs="A", others=[])
    if name == "michaelis":
        x = K * np.logspace(-2, 3, 15)
        return dict(p="Km", signed=False, x=x, f=lambda v, x: v[1] * x / (v[0] + x), tmax=1,
                    ini="A = 0;\nB = 0;\nS = 1;\nv = 0;\nKm = %s;\nVmax = 0.5;\n",
                    rhs="v = Vmax*S/(Km + S);\nF[1] = 0;\nF[2] = 0;\n", type=0, var="S", obs="v",
                    others=[("Vmax", 0.5, 0.0, 10.0, 1.0)])
    if name == "initial":
        x = 0.5 * np.arange(1, 11)
        return dict(p="A", signed=True, x=x, f=lambda v, x: v[0] * np.exp(-0.5 * x), tmax=x[-1],
                    ini="A = %s;\nB = 0;\n", rhs="F[1] = -0.5*A;\nF[2] = 0;\n", type=1, var="X[0]",
                    obs="A", others=[])
    raise ValueError(name)


FAMILIES = ["decay", "inflow", "growth", "michaelis", "initial"]


def boxes(K, signed):
    out = [("tight", K / 2, 2 * K), ("wide", 0.0, 100 * K), ("huge", 0.0, 1e6)]
    if signed:
        out.append(("span", -100 * K, 100 * K))
    return out


def starts(K, lo, hi):
    out = []
    for s in (0.0, K / 1e3, K * 1e3, hi):
        if lo <= s <= hi and s not in out:
            out.append(s)
    return out


def tolerance(name, K):
    return 1e-10 * min(1.0, K) if name == "initial" else 1e-10


def rows():
    for name in FAMILIES:
        # A fitted initial value is a compound of the optimum's size, which the integrator resolves
        # to its tolerance: 1e-10 and 1e-10 K below 1, so no smaller than 1e-4.
        for K in SCALES if name != "initial" else SCALES[1:]:
            fam = family(name, K)
            for box, lo, hi in boxes(K, fam["signed"]):
                for s in starts(K, lo, hi):
                    # A growth rate whose curve overflows a double at the last point has no
                    # objective to start from.
                    if name == "growth" and s * fam["x"][-1] > 700:
                        continue
                    yield name, K, box, lo, hi, s


def data(fam, K, digits=None):
    truth = [K] + [o[4] for o in fam["others"]]
    y = fam["f"](truth, fam["x"]) * (1 + noise(len(fam["x"])))
    if digits:
        y = rounded(y)
    return y


def rounded(values):
    return np.array([float("%.6e" % v) for v in values])


def scipy_fit(fam, K, lo, hi, s, y):
    # The data file keeps the points' coordinates to seven digits too.
    xs = rounded(fam["x"])
    # The fitted parameter in units of the optimum and the residuals relative to the data's scale:
    # the same problem, with tolerances and difference steps that mean the same at every scale.
    scale = float(np.max(np.abs(y)))
    x0 = [s / K] + [o[1] for o in fam["others"]]
    lb = [lo / K] + [o[2] for o in fam["others"]]
    ub = [hi / K] + [o[3] for o in fam["others"]]

    def residuals(u):
        v = [u[0] * K] + list(u[1:])
        with np.errstate(all="ignore"):
            model = fam["f"](v, xs)
            # The integrator resolves a time course to its absolute tolerance: below it the model
            # sees no parameter.
            if fam["type"] == 1:
                quantum = tolerance(fam["name"], K)
                model = np.round(model / quantum) * quantum
            r = (model - y) / scale
        return np.where(np.isfinite(r), r, 1e150)

    def solve(start):
        return least_squares(residuals, start, bounds=(lb, ub), method="trf", jac="3-point", xtol=1e-15,
                             ftol=1e-15, gtol=1e-15, max_nfev=20000)

    fit = solve(x0)
    best = solve([1.0] + [o[4] for o in fam["others"]])
    objective = float(np.sum(fit.fun ** 2)) * scale * scale
    best_objective = float(np.sum(best.fun ** 2)) * scale * scale
    reached = abs(objective - best_objective) <= 1e-6 * best_objective and \
        abs(fit.x[0] - best.x[0]) <= 1e-3 * abs(best.x[0])
    return best.x[0] * K, best_objective, reached


def table():
    for name, K, box, lo, hi, s in rows():
        fam = family(name, K)
        value, objective, reached = scipy_fit(fam, K, lo, hi, s, data(fam, K, digits=6))
        print('    {"%s", %g, %.17g, %.17g, %.17g, %.10g, %.10g, %s},' %
              (name, K, lo, hi, s, value, objective, "true" if reached else "false"))


def fmt(v):
    return "%.6e" % v


def write_row(template, folder, index, name, K, lo, hi, s):
    fam = family(name, K)
    y = data(fam, K, digits=6)
    stem = "row%03d" % index
    ini = fam["ini"] % repr(float(s))
    params = [(fam["p"], lo, hi, max(abs(s), K) / 10)] + [(o[0], o[2], o[3], 0.05) for o in fam["others"]]
    text = template
    old_rhs = ("// First-order decay A -> B; the data were measured with k = 0.3\n"
               "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n")
    old_ini = ("<?NB?><?Initial concentration?>\nA = 1;\nB = 0;\n<?NE?><?Initial concentration?>\n"
               "<?NB?><?Kinetic parameters?>\nk = 0.5;\n<?NE?><?Kinetic parameters?>\n")
    assert old_rhs in text and old_ini in text
    text = text.replace(old_rhs, fam["rhs"]).replace(old_ini, ini)
    n = len(params)
    text = text.replace("Maximum Value of the Selected Variable #5.000000e+00",
                        "Maximum Value of the Selected Variable #" + fmt(fam["tmax"]))
    text = text.replace("Method Accuracy #1.000000e-08", "Method Accuracy #" + fmt(tolerance(name, K)))
    text = text.replace("Initial Step #1.000000e-02", "Initial Step #" + fmt(fam["x"][0] / 10))
    text = text.replace("Number of fitting parameters (Old Income Flux Constant Number) \n#1",
                        "Number of fitting parameters (Old Income Flux Constant Number) \n#%d" % n)
    text = text.replace("The Number of Active P[i] for fitting \n#1 ",
                        "The Number of Active P[i] for fitting \n#%d " % n)
    text = text.replace("Tolerance for fitting \n#1.000000e-06 ", "Tolerance for fitting \n#1.000000e-09 ")
    text = text.replace("Indexes of P[i] for fitting \n#1 ",
                        "Indexes of P[i] for fitting \n#" + " ".join(str(i + 1) for i in range(n)) + " ")
    text = text.replace("Minimum for fitting \n#1.000000e-02 ",
                        "Minimum for fitting \n#" + " ".join(fmt(p[1]) for p in params) + " ")
    text = text.replace("Maximum for fitting \n#5.000000e+00 ",
                        "Maximum for fitting \n#" + " ".join(fmt(p[2]) for p in params) + " ")
    text = text.replace("Step for fitting \n#5.000000e-02 ",
                        "Step for fitting \n#" + " ".join(fmt(p[3]) for p in params) + " ")
    names = "\n".join("#" + p[0] for p in params)
    text = text.replace(">Parameters for Fitting\n#k", ">Parameters for Fitting\n" + names)
    text = text.replace(">Parameters for Bifurcation\n#P[1]", ">Parameters for Bifurcation\n" + names)
    text = text.replace(">Parameters for Implicit\n#\n", ">Parameters for Implicit\n" + "#\n" * n)
    text = text.replace(">Parameters for Explicit\n#\n", ">Parameters for Explicit\n" + "#\n" * n)
    text = text.replace(">Parameters for Sensitivity\n#k", ">Parameters for Sensitivity\n" + names)
    for field in ("NetworkID", "ProcessID", "RateLawID", "ParameterID"):
        text = text.replace("<%s \n#0 " % field, "<%s \n#" % field + "0 " * n)
    text = text.replace("#decay_fit.dat", "#" + stem + ".dat")
    with open(os.path.join(folder, stem + ".vmr"), "w") as f:
        f.write(text)
    lines = ["%", "", "#"]
    for xv, yv in zip(fam["x"], y):
        lines.append("@ %s  %s %s  %s" % (fmt(xv), fmt(yv), fmt(1.0), fmt(0.0)))
    lines.append("$")
    lines.append("#1 %d %s" % (fam["type"], fam["var"]))
    lines.append("#" + fam["obs"])
    lines += ["#0.000000e+00 tmp"] * 52
    with open(os.path.join(folder, stem + ".dat"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return stem, fam, y


def run(folder, binaries):
    os.makedirs(folder, exist_ok=True)
    home = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    template = open(os.path.join(home, "examples", "Examples", "decay_fit.vmr")).read()
    counts = {b: 0 for b in binaries}
    total = 0
    per_row = []
    for index, (name, K, box, lo, hi, s) in enumerate(rows()):
        stem, fam, y = write_row(template, folder, index, name, K, lo, hi, s)
        value, objective, reached = scipy_fit(fam, K, lo, hi, s, y)
        for method in ("lm", "hj"):
            total += 1
            marks = []
            for b in binaries:
                try:
                    p = subprocess.run([b, os.path.join(folder, stem + ".vmr"), "--task", "fit", "--method",
                                        method], capture_output=True, text=True, timeout=30)
                    out, code = p.stdout, p.returncode
                except subprocess.TimeoutExpired:
                    out, code = "", -1
                m = re.search(r"fit: %s = ([^ ]+)" % re.escape(fam["p"]), out)
                o = re.search(r"fit: objective = ([^\s]+)", out)
                got = float(m.group(1)) if m else math.nan
                gobj = float(o.group(1)) if o else math.nan
                right = abs(got - value) <= 1e-3 * abs(value) and abs(gobj - objective) <= 1e-6 * objective
                ok = (code == 0 and right) if reached else (right or code != 0)
                counts[b] += ok
                marks.append("ok " if ok else "BAD(%d %.6g %.6g)" % (code, got, gobj))
            per_row.append("%s %-9s %-6g %-5s start %-8g %s  scipy %.6g %.6g%s  %s" %
                           (stem, name, K, box, s, method, value, objective, "" if reached else " (unreached)",
                            " | ".join(marks)))
            print(per_row[-1], flush=True)
    for b in binaries:
        print("%s: %d of %d rows right" % (b, counts[b], total))


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "table":
        table()
    elif len(sys.argv) >= 4 and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3:])
    else:
        print(__doc__)
        sys.exit(2)
