#!/usr/bin/env python3
"""Reads the HP-GL that the road's cuts left on the serial rig back with hp2xx and checks it.

The cut through the cutting interface (road_cut.plt) against the outlines it was given
(road_cut.expect, one line per piece, millimetres): every edge of every piece drawn once within
0.1 mm, no other stroke, and no two cut outlines overlapping.

The cut from the nesting station (road_station.plt) against the pieces that were placed
(road_station.expect: "piece TURN x,y ..." with the outline in the piece's own millimetres and
the turn it was given on the table, then "line x,y ..." for each of its inner lines): each piece
cut once as a closed outline with the same edges (lengths within 0.1 mm) at its turn (the
longest edge's direction within half a degree), each inner line once inside its piece, nothing
else drawn, and no two outlines overlapping.

    road_cut_check.py FOLDER
"""
import math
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


def read_plt(plt):
    r = subprocess.run(['hp2xx', '-t', '-m', 'hpgl', '-f', '-', plt], capture_output=True, text=True)
    if r.returncode != 0:
        return None, 'hp2xx exit %d' % r.returncode
    m = re.search(r'Coordinate range: \((-?[0-9.]+), (-?[0-9.]+)\)', r.stderr)
    if not m:
        return None, 'no coordinate range: %s' % r.stderr
    return strokes(r.stdout, float(m.group(1)), float(m.group(2))), None


def length(seg):
    return math.hypot(seg[1][0] - seg[0][0], seg[1][1] - seg[0][1])


def edges(pts):
    return [(pts[i], pts[i + 1]) for i in range(len(pts) - 1) if not near(pts[i], pts[i + 1])]


def direction(segs):
    """The direction of the longest edge in degrees, 0 to 180."""
    a, b = max(segs, key=length)
    return math.degrees(math.atan2(b[1] - a[1], b[0] - a[0])) % 180.0


def same_edges(a, b):
    la, lb = sorted(map(length, a)), sorted(map(length, b))
    return len(la) == len(lb) and all(abs(x - y) <= TOL for x, y in zip(la, lb))


def closed(chain):
    return near(chain[0][0], chain[-1][1])


def check_station(folder):
    plt = os.path.join(folder, 'road_station.plt')
    exp = os.path.join(folder, 'road_station.expect')
    if not os.path.exists(plt) or not os.path.exists(exp):
        print('road_cut_check: no cut from the station recorded (the road stopped before it)')
        return [] if not os.path.exists(exp) else ['road_station.expect without its cut']
    pieces = []
    for line in open(exp):
        words = line.split()
        pts = [tuple(map(float, t.split(','))) for t in words[2 if words[0] == 'piece' else 1:]]
        if words[0] == 'piece':
            pieces.append({'turn': float(words[1]), 'outline': edges(pts), 'lines': []})
        elif edges(pts):  # a lone point leaves no stroke
            pieces[-1]['lines'].append(edges(pts))
    chains, error = read_plt(plt)
    if error:
        return [error]
    errors = []
    outlines = [c for c in chains if closed(c)]
    inner = [c for c in chains if not closed(c)]
    used = set()
    for k, p in enumerate(pieces):
        found = [i for i, c in enumerate(outlines) if i not in used and same_edges(c, p['outline'])]
        if not found:
            errors.append('piece %d: no outline with its edges was cut' % k)
            continue
        i = found[0]
        used.add(i)
        turn = (direction(outlines[i]) - direction(p['outline']) - p['turn']) % 180.0
        if min(turn, 180.0 - turn) > 0.5:
            errors.append('piece %d: cut at %.2f degrees from its turn' % (k, min(turn, 180.0 - turn)))
        for line in p['lines']:
            match = [c for c in inner if same_edges(c, line) and inside(c[0][0], outlines[i])]
            if len(match) != 1:
                errors.append('piece %d: inner line cut %d times inside it' % (k, len(match)))
            else:
                inner.remove(match[0])
    if len(outlines) != len(pieces):
        errors.append('%d outlines cut, %d pieces placed' % (len(outlines), len(pieces)))
    for c in inner:
        errors.append('stray stroke %s' % (c,))
    for i in range(len(outlines)):
        for j in range(i + 1, len(outlines)):
            if any(cross(a, b) for a in outlines[i] for b in outlines[j]) or \
               inside(outlines[i][0][0], outlines[j]) or inside(outlines[j][0][0], outlines[i]):
                errors.append('outlines %d and %d overlap' % (i, j))
    if not errors:
        print('road_cut_check: %d pieces cut from the station at their turns' % len(pieces))
    return errors


def main(folder):
    station = check_station(folder)
    if station:
        print('\n'.join(station))
        return 1
    return check_interface(folder)


def check_interface(folder):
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
