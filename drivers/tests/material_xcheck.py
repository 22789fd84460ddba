#!/usr/bin/python3
"""Checks the point-in-boundary answers the drivers tests wrote against shapely: for each ring
(the hide boundary, then its offset copy) every test point away from the outline must be inside
exactly when shapely says so."""
import sys

from shapely.geometry import Point, Polygon


def main():
    ring = None
    checked = bad = 0
    with open(sys.argv[1]) as f:
        for line in f:
            v = line.split()
            if not v:
                continue
            if v[0] == "ring":
                c = [float(t) for t in v[2:]]
                ring = Polygon(list(zip(c[0::2], c[1::2])))
                if not ring.is_valid:
                    print("ring crosses itself")
                    return 1
                continue
            x, y, got = float(v[1]), float(v[2]), int(v[3])
            p = Point(x, y)
            if ring.exterior.distance(p) < 0.01:
                continue  # too close to tell in single precision
            checked += 1
            if int(ring.contains(p)) != got:
                bad += 1
                print("point %g %g: answered %d" % (x, y, got))
    print("%d points checked, %d wrong" % (checked, bad))
    return 1 if bad or checked < 1000 else 0


if __name__ == "__main__":
    sys.exit(main())
