#!/usr/bin/python3
"""Checks offset outlines written by the engine against an independent implementation: each
result must be a simple ring (notch spikes aside), oriented as the engine promises, and lie
within max(1 % of the distance, 0.05 mm) of the mitred buffer of the input after the engine's
own 5-unit point compaction. A refused offset ("out 0") must be one whose buffer leaves no
outline. Usage: offset_xcheck.py CASES [--min-cases N]"""
import math
import sys
from shapely.geometry import LineString, Point, Polygon

MITRE_LIMIT = 5.0
# 0.05 mm in the outline's units (1/1000 inch).
FLOOR = 0.05 / 0.0254
# Buffers smaller than this leave no outline.
MIN_AREA = 25.0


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
    out = []
    spikes = []
    for p in ring:
        out.append(p)
        while len(out) >= 3 and out[-1] == out[-3]:
            spikes.append((out[-3], out[-2]))
            del out[-2:]
    return out, spikes


def compact(ring):
    """The engine's compaction of a pen-down outline: a point within 5 units of the last kept
    one is dropped, and the closing point takes the first one's place."""
    kept = [ring[0]]
    for p in ring[1:]:
        if (kept[-1][0] - p[0]) ** 2 + (kept[-1][1] - p[1]) ** 2 > 25.0:
            kept.append(p)
    if len(kept) >= 2:
        kept[-1] = kept[0]
    return kept


def reference(body_in, d):
    ref = Polygon(compact(body_in)).buffer(-d, join_style=2, mitre_limit=MITRE_LIMIT)
    if ref.is_empty:
        return None
    if ref.geom_type != "Polygon":
        ref = max(ref.geoms, key=lambda g: g.area)
    if ref.area < MIN_AREA:
        return None
    return Polygon(ref.exterior)


def check(name, d, ring_in, ring_out):
    errors = []
    body_in, spikes_in = strip_spikes(ring_in)
    ref = reference(body_in, d)
    tol = max(0.01 * abs(d), FLOOR)
    if not ring_out:
        if ref is not None and ref.area > 4 * tol * ref.length:
            errors.append("refused, but the buffer leaves an outline of area %.0f" % ref.area)
        return errors
    if ref is None:
        errors.append("an outline of %d points where the buffer leaves none" % len(ring_out))
        return errors
    if ring_out[0] != ring_out[-1]:
        errors.append("result not closed")
    body, spikes = strip_spikes(ring_out)
    if len(spikes) > len(spikes_in):
        errors.append("%d spikes in, %d out" % (len(spikes_in), len(spikes)))
    if len(body) < 4:
        errors.append("only %d points" % len(body))
        return errors
    got = Polygon(body)
    if not got.is_valid:
        errors.append("result crosses itself")
        return errors
    # The engine's orientation: its signed sum is positive (clockwise, y up).
    if got.exterior.is_ccw:
        errors.append("result runs counter-clockwise")
    # Between the boundaries as lines (a ring's own distance is not reliable in every version).
    dist = LineString(got.exterior.coords).hausdorff_distance(LineString(ref.exterior.coords))
    if dist > tol:
        errors.append("Hausdorff distance %.3f to the buffer (tolerance %.3f)" % (dist, tol))
    for foot, tip in spikes:
        if LineString([foot, tip]).length < 1:
            errors.append("empty spike at %s" % (foot,))
        if ref.exterior.distance(Point(foot)) > tol:
            errors.append("spike foot %s off the new outline" % (foot,))
    return errors


def main():
    args = sys.argv[1:]
    min_cases = 10
    if "--min-cases" in args:
        i = args.index("--min-cases")
        min_cases = int(args[i + 1])
        del args[i:i + 2]
    cases = read_cases(args[0])
    if len(cases) < min_cases:
        print("too few cases in", args[0])
        return 1
    bad = 0
    refused = 0
    for name, d, ring_in, ring_out in cases:
        errors = check(name, d, ring_in, ring_out)
        refused += not ring_out
        if errors:
            bad += 1
            print("%s (d=%g, %d points): %s" % (name, d, len(ring_in), "; ".join(errors)))
    print("%d cases (%d refused as leaving no outline), %d failed" % (len(cases), refused, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
