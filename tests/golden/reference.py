#!/usr/bin/env python3
"""Independent reference for the golden cases' numbers.

Reads a flat state space (.arm, .var, .pvtype) and recomputes, in plain
double-precision arithmetic in the documented order, what the solver's
numbers must be: the sweep count and last largest change, the normalised
steady-state vector, each steady-state variable's mean and variance, and the
points of its distribution, built from its distinct values in ascending
order, each one's probability summed over its states in state order. It
writes the state-occupancy file, the CSV blocks and the plot files into an
output directory, so that they can be compared with the committed expected
files:

    tests/golden/reference.py SSG_DIR EXPERIMENT OUT_DIR [--jacobi] \
        [--project P --study S --solver-dir DIR]

It shares no code with the program.
"""
import argparse
import math
import os


def read_chain(base):
    with open(base + ".arm") as f:
        words = f.read().split()
    n = int(words[1])
    pos = 2
    entries = []  # (row, col, rate), 0-based, in file (row) order
    while pos < len(words):
        row = int(words[pos]) - 1
        pos += 1
        while True:
            col = int(words[pos])
            pos += 1
            if col == 0:
                break
            entries.append((row, col - 1, float(words[pos])))
            pos += 1
    return n, entries


def read_pvs(base, n):
    with open(base + ".var") as f:
        lines = f.read().split("\n")
    names = lines[0].split()
    values = [[0.0] * n for _ in names]
    for line in lines[1:]:
        w = line.split()
        if not w:
            continue
        s = int(w[0]) - 1
        for k in range(len(names)):
            values[k][s] = float(w[1 + 2 * k]) + float(w[2 + 2 * k])
    types = []
    with open(base + ".pvtype") as f:
        for line in f:
            if line.startswith("Type:"):
                types.append(int(line[5:]))
    return names, values, types


def solve(n, entries, jacobi, weight=1.0, accuracy=1e-9, maxiter=300000):
    # Columns list their entries in ascending row order.
    columns = [[] for _ in range(n)]
    for (r, c, q) in sorted(entries, key=lambda e: (e[1], e[0])):
        if r != c:
            columns[c].append((r, q))
    diag = [0.0] * n
    for c in range(n):
        for (r, q) in columns[c]:
            diag[r] -= q
    d = [1.0 / v for v in diag]
    x = [1.0 / n] * n
    one_minus_w = 1.0 - weight
    iterations = 0
    while True:
        max_diff = 0.0
        source = list(x) if jacobi else x
        for i in range(n):
            s = 0.0
            for (r, q) in columns[i]:
                s = q * source[r] + s
            old = x[i]
            x[i] = (-weight * s) * d[i] + one_minus_w * old
            change = abs(x[i] - old)
            if change > max_diff:
                max_diff = change
        iterations += 1
        if not (max_diff > accuracy and iterations < maxiter):
            break
    total = 0.0
    for v in x:
        total += v
    scale = 1.0 / total
    return iterations, max_diff, [v * scale for v in x]


def distinct_values(values, pi):
    """Each distinct value with its states' probabilities summed in state
    order, by ascending value: one entry per point of the plots."""
    sums = {}
    for s in range(len(values)):
        v = values[s] + 0.0  # -0.0 joins 0.0 and prints as 0
        if v in sums:
            sums[v] = sums[v] + pi[s]
        else:
            sums[v] = pi[s]
    keys = sorted(sums)
    return keys, [sums[v] for v in keys]


def cumulative_points(v, p):
    q = p[0]
    pts = []
    for i in range(1, len(v)):
        if v[i] != v[i - 1]:
            pts.append((v[i - 1], q))
        q += p[i]
    pts.append((v[-1], q))
    return pts


def probability_points(v, p):
    s = 0.0
    for i in range(len(v)):
        if v[i] != 0:
            s += p[i]
    q = p[0]
    pts = []
    for i in range(1, len(v)):
        if v[i] != v[i - 1]:
            pts.append((v[i - 1], q) if v[i - 1] != 0 else (0.0, 1 - s))
            q = p[i]
        else:
            q += p[i]
    pts.append((v[-1], q))
    return pts


def g(x):
    return "%1.15g" % x


def interval(xmax):
    limit = int(xmax / 10 + 0.5)
    if limit in (0, 1):
        return 1
    value, step = 1, 0
    while value < limit:
        value = [value * 5, value * 2, value // 2 * 5, value // 5 * 2][step % 4] & 0xFFFFFFFF
        step += 1
    return value


def splot(title, name, time, mean, variance, pts, project, study, experiment):
    xmax, xmin = pts[-1][0], pts[0][0]
    t = ";%s  pdf\n;at time %s\nNew Graph\nSize 5 by 5\n\nGraph Font HELVETICA15\n\n" % (name, g(time))
    t += "Graph Title %s\nNew Text %f, %f\nVariable name: %s\n" % (title, 0.05 * xmax, 1.8, name)
    if time >= 0:
        t += "Time: %f\n" % time
    t += "Mean: %f\nVariance: %f\n\nText Font HELVETICA11\n\n" % (mean, variance)
    t += "New Text %f, %f\nProject name: %s\nStudy name: %s\nExperiment name: %s\n\n" % (
        0.05 * xmax, 1.65, project, study, experiment)
    t += "Text Font HELVETICA11\n\nNew Text %f, %f\n\nText Font HELVETICA11\n\n" % (0.05 * xmax, 1.5)
    t += ("New Curve\ncurve symbol diamond size 3\ncurve type solid\ncurve gray 0.8\n"
          "curve interpolation yhistogram\n\nNew Points\n")
    for (x, y) in pts:
        t += "%s, %s\n" % (g(x), g(y))
    t += "\nX Label %s - x\nX Font Helvetica12BI\nX Maximum %s\nX Minimum %s\nX Interval %d\n" % (
        name, g(1.04 * xmax), g(xmin), interval(xmax))
    t += ("Y Label Probability - P(X = x)\nY Font Helvetica12BI\nY Maximum 1.05\nY Minimum 0.00\n"
          "Y Interval 0.1\nY numberstyle floating 2\n\n")
    return t


def main():
    a = argparse.ArgumentParser()
    a.add_argument("ssg")
    a.add_argument("experiment")
    a.add_argument("out")
    a.add_argument("--jacobi", action="store_true")
    a.add_argument("--project", default="Proj")
    a.add_argument("--study", default="Study")
    a.add_argument("--solver-dir", default="solver")
    args = a.parse_args()
    base = os.path.join(args.ssg, args.experiment)
    n, entries = read_chain(base)
    iterations, max_diff, pi = solve(n, entries, args.jacobi)
    method = "jacobi" if args.jacobi else "sor"
    print("Solution converged in %d iterations.\nMaximum difference: %e" % (iterations, max_diff))
    solver_dir = os.path.join(args.out, args.solver_dir)
    os.makedirs(solver_dir, exist_ok=True)
    with open(os.path.join(args.out, "occupancy.txt"), "w") as f:
        f.write("## State Occupancy Probability Vector\n"
                "Output is in (state number, state probability) pairs\n"
                "Number of States: %d\n" % n)
        for i, p in enumerate(pi):
            f.write("%d, %f\n" % (i, p))
    names, values, types = read_pvs(base, n)
    csv = ""
    for k, name in enumerate(names):
        if types[k] != 3:
            continue
        mean = second = 0.0
        for s in range(n):
            v = values[k][s]
            mean += pi[s] * v
            second += v * (pi[s] * v)
        variance = second - mean * mean
        print("%s: mean %e variance %e" % (name, mean, variance))
        v, p = distinct_values(values[k], pi)
        stem = os.path.join(solver_dir, "%s.%s.%s." % (args.experiment, method, name))
        with open(stem + "cdf.splot", "w") as f:
            f.write(splot("Probability Distribution Function (CDF)", name, -1.0, mean, variance,
                          cumulative_points(v, p), args.project, args.study, args.experiment))
        pts = probability_points(v, p)
        with open(stem + "pdf.splot", "w") as f:
            f.write(splot("Probability Density Function (pdf)", name, -1.0, mean, variance, pts,
                          args.project, args.study, args.experiment))
        csv += "## Exp Num, PV Num, PV Name, Start Time, Stop Time, Type, Mean, Variance,NumDistPts\n"
        csv += "0,%d,%s,%f,%f,Results,%f,%f,%d\n" % (k, name, -1.0, -1.0, mean, variance, len(pts))
        csv += "## Dist,x, P(X=x), P(X<=x)\n"
        running = 0.0
        for (x, y) in pts:
            running += y
            csv += "Dist,%f,%f,%f\n" % (x, y, running)
        csv += "\n"
    with open(os.path.join(args.out, "results.csv"), "w") as f:
        f.write(csv)


if __name__ == "__main__":
    main()
