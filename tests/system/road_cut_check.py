#!/usr/bin/env python3
"""Reads the HP-GL that the road's cut left on the serial rig back with hp2xx and checks it
against the outlines the cut was given (road_cut.expect, one line per piece, millimetres): every
edge of every piece drawn once within 0.1 mm, no other stroke, and no two cut outlines
overlapping.

    road_cut_check.py FOLDER
"""
import os
import re
import subprocess
import sys

STEPS = 40.0  # HP-GL plotter units per millimetre
TOL = 0.1


def strokes(text, dx, dy):
    """hp2xx's pen-down strokes grouped into chains, in millimetres."""
    chains, chain, at = [], [], None
    for m in re.finditer(r'P([UD])(-?[0-9.]+),(-?[0-9.]+)', text):
        p = ((float(m.group(2)) + dx) / STEPS, (float(m.group(3)) + dy) / STEPS)
        if m.group(1) == 'D' and at is not None:
            if p != at:
                chain.append((at, p))
        elif chain and at is not None and near(p, at):
            pass  # hp2xx parts long lines with a pen-up where the pen stands: one outline still
        elif chain:
            chains.append(chain)
            chain = []
        at = p
    if chain:
        chains.append(chain)
    return chains


def near(p, q):
    return abs(p[0] - q[0]) <= TOL and abs(p[1] - q[1]) <= TOL


def same(a, b):
    return (near(a[0], b[0]) and near(a[1], b[1])) or (near(a[0], b[1]) and near(a[1], b[0]))


def cross(a, b):
    """Whether two segments cross properly (touching ends do not count)."""
    def orient(p, q, r):
        v = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
        return 0 if abs(v) < 1e-9 else (1 if v > 0 else -1)
    o1, o2 = orient(a[0], a[1], b[0]), orient(a[0], a[1], b[1])
    o3, o4 = orient(b[0], b[1], a[0]), orient(b[0], b[1], a[1])
    return o1 * o2 < 0 and o3 * o4 < 0


def inside(p, poly):
    c = False
    for (x0, y0), (x1, y1) in poly:
        if (y0 > p[1]) != (y1 > p[1]) and p[0] < (x1 - x0) * (p[1] - y0) / (y1 - y0) + x0:
            c = not c
    return c


def main(folder):
    plt = os.path.join(folder, 'road_cut.plt')
    exp = os.path.join(folder, 'road_cut.expect')
    if not os.path.exists(plt) or not os.path.exists(exp):
        print('road_cut_check: no cut recorded (the road stopped before its cut)')
        return 0 if not os.path.exists(exp) else 1
    pieces = []
    for line in open(exp):
        pts = [tuple(map(float, t.split(','))) for t in line.split()[1:]]
        # A repeated point is no edge: the cutter has nothing to cut there.
        pieces.append([(pts[i], pts[i + 1]) for i in range(len(pts) - 1) if not near(pts[i], pts[i + 1])])
    r = subprocess.run(['hp2xx', '-t', '-m', 'hpgl', '-f', '-', plt], capture_output=True, text=True)
    errors = []
    if r.returncode != 0:
        errors.append('hp2xx exit %d' % r.returncode)
    m = re.search(r'Coordinate range: \((-?[0-9.]+), (-?[0-9.]+)\)', r.stderr)
    if not m:
        errors.append('no coordinate range: %s' % r.stderr)
        print('\n'.join(errors))
        return 1
    chains = strokes(r.stdout, float(m.group(1)), float(m.group(2)))
    drawn = [s for c in chains for s in c]
    for k, piece in enumerate(pieces):
        for seg in piece:
            n = sum(1 for d in drawn if same(seg, d))
            if n != 1:
                errors.append('piece %d: edge %s drawn %d times' % (k, seg, n))
    wanted = [s for p in pieces for s in p]
    for d in drawn:
        if not any(same(d, s) for s in wanted):
            errors.append('stray stroke %s' % (d,))
    # The outlines as hp2xx drew them: no edge of one crosses another's, none lies inside another.
    for i in range(len(chains)):
        for j in range(i + 1, len(chains)):
            if any(cross(a, b) for a in chains[i] for b in chains[j]) or \
               inside(chains[i][0][0], chains[j]) or inside(chains[j][0][0], chains[i]):
                errors.append('outlines %d and %d overlap' % (i, j))
    if len(chains) != len(pieces):
        errors.append('%d outlines drawn, %d cut' % (len(chains), len(pieces)))
    print('\n'.join(errors) if errors else 'road_cut_check: %d pieces, %d edges as cut' % (len(pieces), len(wanted)))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
