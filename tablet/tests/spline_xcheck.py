"""Checks the smoothing spline's coefficients against scipy's natural cubic spline on the same
chord-length knots. Argument: the file the tablet tests wrote."""
import sys

import numpy as np
from scipy.interpolate import CubicSpline


def main(path):
    lines = open(path).read().split("\n")
    i = 0
    runs = 0
    worst = 0.0
    while i < len(lines):
        if not lines[i].startswith("run "):
            i += 1
            continue
        n = int(lines[i].split()[1])
        pts = np.array([[float(v) for v in lines[i + 1 + k].split()] for k in range(n)])
        ours = np.array([[float(v) for v in lines[i + 1 + n + k].split()] for k in range(n - 1)])
        i += 1 + n + (n - 1)
        h = np.sqrt(((pts[1:] - pts[:-1]) ** 2).sum(axis=1))
        t = np.concatenate([[0.0], np.cumsum(h)])
        for axis in range(2):
            cs = CubicSpline(t, pts[:, axis], bc_type="natural")
            # scipy keeps the highest power first: c[0] t^3 + c[1] t^2 + c[2] t + c[3].
            theirs = np.stack([cs.c[3], cs.c[2], cs.c[1], cs.c[0]], axis=1)
            mine = ours[:, 4 * axis:4 * axis + 4]
            for power in range(4):
                scale = np.max(np.abs(theirs[:, power])) + 1e-300
                err = np.max(np.abs(mine[:, power] - theirs[:, power])) / scale
                worst = max(worst, err)
                if err > 1e-7:
                    print(f"run {runs}: axis {axis} power {power}: relative error {err:g}")
                    return 1
        runs += 1
    if runs == 0:
        print("no runs in", path)
        return 1
    print(f"{runs} runs agree with scipy, worst relative error {worst:.3g}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
