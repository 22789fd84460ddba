#!/usr/bin/python3
"""The HPGL plots the import tests left in the folder given, rendered with hp2xx (as HPGL
strokes) and checked against what the tests say they draw."""
import os
import subprocess
import sys


def strokes(path):
    out = subprocess.run(["hp2xx", "-t", "-m", "hpgl", "-f", "-", path],
                         capture_output=True, check=True).stdout.decode("latin-1")
    lines, current = [], None
    for cmd in out.split(";"):
        op, args = cmd[:2], cmd[2:]
        if op not in ("PU", "PD") or not args:
            continue
        x, y = (float(v) for v in args.split(",")[:2])
        if op == "PU":
            current = [(x, y)]
            lines.append(current)
        elif current is not None:
            current.append((x, y))
    return [s for s in lines if len(s) > 1]


def bbox(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def check_two_pieces(path):
    found = strokes(path)
    closed = [bbox(s) for s in found if len(s) == 5 and s[0] == s[-1]]
    sizes = sorted((round(x1 - x0), round(y1 - y0)) for x0, y0, x1, y1 in closed)
    errors = []
    # The two pieces' outlines, each drawn from its own start: a 1000 square and a 1000 by 500
    # rectangle (the plotter starts each piece ended by NR afresh).
    for size in ((1000, 500), (1000, 1000)):
        if size not in sizes:
            errors.append("outline %d x %d not drawn" % size)
    # Each piece's labels are drawn from 100,100 inside its outline.
    starts = [s[0] for s in found if len(s) != 5 or s[0] != s[-1]]
    if sum(1 for x, y in starts if abs(x - 100) < 1 and abs(y - 100) < 1) < 2:
        errors.append("labels of both pieces not drawn at 100,100")
    return errors


def main(folder):
    checks = {"TWO.HPG": check_two_pieces}
    failed = False
    for name, check in checks.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            print("%s: not left by the tests" % name)
            failed = True
            continue
        for e in check(path):
            print("%s: %s" % (name, e))
            failed = True
    print("hpgl plots: %s" % ("FAILED" if failed else "ok"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
