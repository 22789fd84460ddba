#!/usr/bin/python3
"""Cross-checks of the outline geometry against outside implementations.

Reads what runtime_tests wrote into the build folder (argument 1):
  point_in_area.csv  polygons and point-in-area answers   -> shapely
  arcs.csv           arc directions and sweep angles      -> hp2xx (HP-GL renderer)
  splines.csv        chord-length spline samples          -> scipy CubicSpline (natural ends)
Exits non-zero on the first kind of mismatch it finds, listing up to 20 of them.
"""
import csv
import math
import os
import subprocess
import sys
import tempfile

failures = []


def fail(msg):
    failures.append(msg)


def check_point_in_area(path):
    from shapely.algorithms.cga import signed_area
    from shapely.geometry import LinearRing, Point, Polygon

    polys = {}
    rows = 0
    with open(path) as f:
        for row in csv.reader(f):
            if row[0] == "P":
                name, cw, area = row[1], int(row[2]), float(row[3])
                xy = [float(v) for v in row[4:]]
                coords = list(zip(xy[0::2], xy[1::2]))
                poly = Polygon(coords)
                if not poly.is_valid:
                    fail(f"{name}: fixture polygon is not valid")
                polys[name] = poly
                sa = signed_area(LinearRing(coords))
                if abs(sa - area) > 1e-6:
                    fail(f"{name}: Surface {area} but shapely's signed area {sa}")
                want_cw = 1 if sa < 0 else (0 if sa > 0 else -1)
                if cw != want_cw:
                    fail(f"{name}: ClockWise {cw}, shapely orientation says {want_cw}")
            else:
                name, x, y, got = row[1], float(row[2]), float(row[3]), int(row[4])
                poly, pt = polys[name], Point(x, y)
                want = 1 if (poly.boundary.intersects(pt) or poly.contains(pt)) else 0
                if got != want:
                    fail(f"{name}: IsPointInArea({x}, {y}) = {got}, shapely: {want}")
                rows += 1
    if rows < 10000:
        fail(f"point_in_area.csv holds only {rows} tests")


def read_gpt(path):
    pts = []
    pen_down = False
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("#"):
                pen_down = line == "#PD"
                continue
            if line and pen_down:
                x, y = line.split()[:2]
                pts.append((float(x), float(y)))
    return pts


def seg_dist(p, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - ay) * dy) / ll))
    return math.hypot(p[0] - ax - t * dx, p[1] - ay - t * dy)


def check_arcs(path):
    # The cutting library sends an arc as HP-GL AA with the sweep of Uhel2DDegree, negative
    # when ArcDirect2D gives 1 (clockwise). Rendered by hp2xx, the arc must pass through the
    # arc's middle point.
    arcs = 0
    with open(path) as f, tempfile.TemporaryDirectory() as tmp:
        for i, row in enumerate(csv.reader(f)):
            arcs += 1
            sx, sy, cx, cy, ex, ey, mx, my = (float(v) for v in row[:8])
            cw, sweep = int(row[8]), float(row[9])
            angle = -sweep if cw == 1 else sweep
            hpgl = os.path.join(tmp, f"arc{i}.hpgl")
            gpt = os.path.join(tmp, f"arc{i}.gpt")
            with open(hpgl, "w") as h:
                h.write(f"IN;SP1;PU{round(sx)},{round(sy)};PD;AA{round(cx)},{round(cy)},{angle:.4f};PU;\n")
            subprocess.run(["hp2xx", "-q", "-m", "gpt", "-f", gpt, hpgl], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            pts = read_gpt(gpt)
            if len(pts) < 3:
                fail(f"arc {i}: hp2xx drew {len(pts)} points")
                continue
            # Map plotter units to hp2xx's page by the arc's start and the circle's size.
            r = math.hypot(sx - cx, sy - cy)
            s0 = pts[0]
            # Scale from the farthest rendered point pair versus the same chord in plotter units.
            e1 = pts[-1]
            chord = math.hypot(e1[0] - s0[0], e1[1] - s0[1])
            chord_units = 2 * r * math.sin(math.radians(sweep) / 2)
            scale = chord / chord_units
            c_page = (s0[0] + scale * (cx - sx), s0[1] + scale * (cy - sy))
            radii = [math.hypot(p[0] - c_page[0], p[1] - c_page[1]) / scale for p in pts]
            if max(abs(q - r) for q in radii) > 0.01 * r:
                fail(f"arc {i}: rendered points are not on the circle (mapping or direction wrong)")
                continue
            m_page = (s0[0] + scale * (mx - sx), s0[1] + scale * (my - sy))
            d = min(seg_dist(m_page, a, b) for a, b in zip(pts, pts[1:])) / scale
            if d > 0.01 * r:
                fail(f"arc {i}: the rendered arc misses its middle point by {d:.1f} units "
                     f"(ArcDirect2D {cw}, sweep {angle:.2f})")
    if arcs == 0:
        fail("arcs.csv holds no arcs")


def check_splines(path):
    import numpy as np
    from scipy.interpolate import CubicSpline

    cases = 0
    with open(path) as f:
        lines = [row for row in csv.reader(f)]
    i = 0
    while i < len(lines):
        head = lines[i]
        n, m = int(head[1]), int(head[2])
        inp = np.array([[float(v) for v in r[:2]] for r in lines[i + 1:i + 1 + n]])
        out = np.array([[float(v) for v in r[:2]] for r in lines[i + 1 + n:i + 1 + n + m]])
        i += 1 + n + m
        cases += 1
        if m != 2 * n - 1:
            fail(f"{head[0]}: {m} points for {n}, not 2n-1")
            continue
        d = np.hypot(*np.diff(inp, axis=0).T)
        t = np.concatenate([[0.0], np.cumsum(d)])
        spline = CubicSpline(t, inp, bc_type="natural")
        want = spline(t[:-1] + d / 2)
        got = out[1::2]
        tol = 1e-3 * max(1.0, float(np.abs(inp).max()))
        err = float(np.abs(got - want).max())
        if err > tol:
            fail(f"{head[0]}: midpoints differ from scipy by {err}")
        if float(np.abs(out[0::2] - inp).max()) > 1e-4:
            fail(f"{head[0]}: the input points are not kept")
    if cases == 0:
        fail("splines.csv holds no cases")


def main():
    build = sys.argv[1]
    checks = [("point_in_area.csv", check_point_in_area), ("arcs.csv", check_arcs),
              ("splines.csv", check_splines)]
    for name, check in checks:
        path = os.path.join(build, name)
        if not os.path.exists(path):
            fail(f"{name} missing: did runtime_tests run?")
            continue
        check(path)
        print(f"{name}: checked")
    for msg in failures[:20]:
        print("FAIL", msg)
    if failures:
        print(f"{len(failures)} mismatches")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
