#!/usr/bin/python3
"""Checks the bumps nesting_tests wrote with shapely: a piece that found a place overlaps no
obstacle, keeps the gap to each (less a tolerance for the bevelled corners of its offset outline)
and stays with its offset outline inside the frame; and it touches: 2 more units of travel along
the direction would make its offset outline meet an obstacle or leave the frame, unless it
travelled the whole window."""
import sys
from shapely.affinity import translate
from shapely.geometry import Polygon

SHRINK = 0.1       # units: a touching outline may cross its partner by float rounding
STEP = 2.0


def ring(tokens):
    n = int(tokens[1])
    v = [float(t) for t in tokens[2:2 + 2 * n]]
    return Polygon([(v[i], v[i + 1]) for i in range(0, len(v), 2)]).buffer(0)


def main(path):
    cases = failures = placed = 0
    with open(path) as f:
        lines = [l.split() for l in f if l.strip()]
    i = 0
    while i < len(lines):
        head = lines[i]
        assert head[0] == 'case', head
        name, found, gap, tol = head[1], int(head[2]), float(head[3]), float(head[4])
        dx, dy, full = float(head[5]), float(head[6]), int(head[7])
        obstacles, frame, bare, moving = [], None, [], []
        i += 1
        while lines[i][0] != 'end':
            kind = lines[i][0]
            if kind == 'obstacle':
                obstacles.append(ring(lines[i]))
            elif kind == 'frame':
                frame = ring(lines[i])
            elif kind == 'bare':
                bare.append(ring(lines[i]))
            elif kind == 'moving':
                moving.append(ring(lines[i]))
            i += 1
        i += 1
        cases += 1
        if not found:
            continue
        placed += 1
        errors = []
        for b, m in zip(bare, moving):
            for k, o in enumerate(obstacles):
                if b.buffer(-SHRINK).intersection(o).area > 0.01:
                    errors.append('piece overlaps obstacle %d' % k)
                elif b.distance(o) < max(gap, 6.0) - tol:
                    errors.append('gap to obstacle %d is %.2f' % (k, b.distance(o)))
            outside = m.buffer(-SHRINK).difference(frame).area
            if outside > 0.01:
                errors.append('outside the frame by %.2f' % outside)
        if not full:
            touches = False
            for m in moving:
                moved = translate(m, dx * STEP, dy * STEP)
                if moved.difference(frame).area > 1e-3 or any(moved.intersection(o).area > 1e-3 for o in obstacles):
                    touches = True
            if not touches:
                errors.append('does not touch: 2 more units of travel meet nothing')
        if errors:
            failures += 1
            print('%s: %s' % (name, '; '.join(errors)))
    print('%d bumps, %d placed, %d failures' % (cases, placed, failures))
    if cases < 50 or placed < 10:
        print('too few cases')
        return 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
