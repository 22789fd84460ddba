#!/usr/bin/python3
"""Compares the outline offsets nesting_tests wrote with shapely's buffer of the same outlines:
the result must be a simple ring, lie within 2 units of the buffer's boundary (Hausdorff) and
enclose the same area within 0.5 %."""
import sys
from shapely.geometry import LineString, Point, Polygon

# Within 2 units of the round buffer; a sharp corner's bevel of two chords lies up to
# d (1 - cos(turn / 4)) inside the round join, 0.17 d at the notches' turns of the shoe.
HAUSDORFF = 2.0
BEVEL = 0.18
AREA = 0.005


def pairs(values):
    return [(values[i], values[i + 1]) for i in range(0, len(values), 2)]


def densify(ring, step=1.0):
    out = []
    for (x0, y0), (x1, y1) in zip(ring, ring[1:]):
        n = max(1, int(((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5 / step))
        out += [(x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n) for k in range(n)]
    return out


def hausdorff(a, b):
    """The largest distance from a point of either outline to the other outline."""
    la, lb = LineString(a), LineString(b)
    return max(max(lb.distance(Point(p)) for p in densify(a)),
               max(la.distance(Point(p)) for p in densify(b)))


def main(path):
    failures = 0
    cases = 0
    with open(path) as f:
        lines = [l.split() for l in f if l.strip()]
    for i in range(0, len(lines), 3):
        name, d = lines[i][1], float(lines[i][2])
        ring_in = pairs([float(v) for v in lines[i + 1][1:]])
        ring_out = pairs([float(v) for v in lines[i + 2][1:]])
        cases += 1
        got = Polygon(ring_out)
        want = Polygon(ring_in).buffer(d, resolution=32)
        errors = []
        if ring_out[0] != ring_out[-1]:
            errors.append("not closed")
        if not got.is_valid:
            errors.append("crosses itself")
        h = hausdorff(ring_out, list(want.exterior.coords))
        if h > max(HAUSDORFF, BEVEL * d):
            errors.append("Hausdorff %.3f" % h)
        a = abs(got.area - want.area) / want.area
        if a > AREA:
            errors.append("area off by %.3f %%" % (a * 100))
        print("%-12s d=%-5g points %4d -> %4d  hausdorff %.3f  area %+.4f %%  %s" % (
            name, d, len(ring_in), len(ring_out), h, (got.area - want.area) / want.area * 100,
            "; ".join(errors) or "ok"))
        failures += bool(errors)
    if cases == 0:
        print("no cases")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
