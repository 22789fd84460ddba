#!/usr/bin/python3
"""Checks the boundary offsets ("ring" cases) against shapely's mitred buffer of the same
outline: every point within 1 unit of its boundary, the areas apart by under 0.5 %. Checks the polyline offsets pieceeditor_tests wrote with shapely: every output point lies
no nearer to the input line than the joins allow (0.85 d) and no farther than the mitre limit
(2.5 d), and the middle of every input segment's offset copy (shapely's offset_curve, on the
asked side) lies on the output line: away from the joins the output runs at distance d."""
import sys
from shapely.geometry import LineString, Point, Polygon


def pairs(values):
    return [(values[i], values[i + 1]) for i in range(0, len(values), 2)]


def main(path):
    failures = cases = 0
    with open(path) as f:
        rows = [l.split() for l in f if l.strip()]
    for i in range(0, len(rows), 3):
        name, d, side = rows[i][1], float(rows[i][2]), int(rows[i][3])
        pin = pairs([float(v) for v in rows[i + 1][1:]])
        pout = pairs([float(v) for v in rows[i + 2][1:]])
        cases += 1
        errors = []
        if rows[i][0] == "ring":
            want = Polygon(pin).buffer(d, join_style=2)
            got = Polygon(pout)
            far = max(want.exterior.distance(Point(p)) for p in pout)
            if far > 1.0:
                errors.append("a point %.3f off the buffer's boundary" % far)
            diff = got.symmetric_difference(want).area
            if diff > 0.005 * want.area:
                errors.append("area differs by %.1f (buffer %.1f)" % (diff, want.area))
            print("%-14s d=%-6g ring  %3d -> %3d  %s" % (name, d, len(pin), len(pout), "; ".join(errors) or "ok"))
            failures += bool(errors)
            continue
        line_in, line_out = LineString(pin), LineString(pout)
        for p in pout:
            dist = line_in.distance(Point(p))
            if dist < 0.85 * d - 1e-3 or dist > 2.5 * d + 1e-3:
                errors.append("point %s at %.3f" % (p, dist))
        for a, b in zip(pin, pin[1:]):
            seg = LineString([a, b])
            if seg.length < 2 * d:
                continue
            copy = seg.parallel_offset(d, "right" if side == 1 else "left")
            mid = copy.interpolate(0.5, normalized=True)
            gap = line_out.distance(mid)
            if gap > 0.02 * d + 1e-3:
                errors.append("segment %s-%s: offset middle %.3f off the output" % (a, b, gap))
        print("%-14s d=%-6g side %+d  %3d -> %3d  %s" % (name, d, side, len(pin), len(pout),
                                                        "; ".join(errors) or "ok"))
        failures += bool(errors)
    print("%d cases, %d failed" % (cases, failures))
    return 1 if failures or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
