#!/usr/bin/python3
"""Checks the offset outlines the drivers tests wrote against an independent implementation:
each result must be a simple ring (notch spikes aside), oriented as the engine promises, and lie
where the mitred buffer of the input lies."""
import sys
from shapely.geometry import LineString, Point, Polygon

MITRE_LIMIT = 5.0


def pairs(values):
    return [(values[i], values[i + 1]) for i in range(0, len(values), 2)]


def read_cases(path):
    cases = []
    with open(path) as f:
        lines = [l.split() for l in f if l.strip()]
    for i in range(0, len(lines), 3):
        name, d = lines[i][1], float(lines[i][2])
        ring_in = pairs([float(v) for v in lines[i + 1][2:]])
        ring_out = pairs([float(v) for v in lines[i + 2][2:]])
        cases.append((name, d, ring_in, ring_out))
    return cases


def strip_spikes(ring):
    """Removes every spike (a point whose neighbours coincide); returns the ring and the spikes
    as (foot, tip) pairs."""
    ring = list(ring)
    spikes = []
    found = True
    while found:
        found = False
        for i in range(1, len(ring) - 1):
            if ring[i - 1] == ring[i + 1]:
                spikes.append((ring[i - 1], ring[i]))
                del ring[i:i + 2]
                found = True
                break
    return ring, spikes


def check(name, d, ring_in, ring_out):
    errors = []
    if ring_out[0] != ring_out[-1]:
        errors.append("result not closed")
    body, spikes = strip_spikes(ring_out)
    body_in, spikes_in = strip_spikes(ring_in)
    if len(spikes) != len(spikes_in):
        errors.append("%d spikes in, %d out" % (len(spikes_in), len(spikes)))
    got = Polygon(body)
    if not got.is_valid:
        errors.append("result crosses itself")
        return errors
    # The engine's orientation: its signed sum is not negative (clockwise, y up).
    if got.exterior.is_ccw:
        errors.append("result runs counter-clockwise")
    ref = Polygon(body_in).buffer(-d, join_style=2, mitre_limit=MITRE_LIMIT)
    if ref.geom_type != "Polygon":
        ref = max(ref.geoms, key=lambda g: g.area)
    ref = Polygon(ref.exterior)
    dist = got.hausdorff_distance(ref)
    tol = 0.002 * abs(d) + 0.05
    if dist > tol:
        errors.append("Hausdorff distance %.3f to the buffer (tolerance %.3f)" % (dist, tol))
    for foot, tip in spikes:
        if LineString([foot, tip]).length < 1:
            errors.append("empty spike at %s" % (foot,))
        if ref.exterior.distance(Point(foot)) > tol:
            errors.append("spike foot %s off the new outline" % (foot,))
    return errors


def main():
    cases = read_cases(sys.argv[1])
    if len(cases) < 10:
        print("too few cases in", sys.argv[1])
        return 1
    bad = 0
    for name, d, ring_in, ring_out in cases:
        errors = check(name, d, ring_in, ring_out)
        if errors:
            bad += 1
            print("%s (d=%g): %s" % (name, d, "; ".join(errors)))
    print("%d cases, %d failed" % (len(cases), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
