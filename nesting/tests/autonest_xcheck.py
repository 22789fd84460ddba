#!/usr/bin/python3
"""Checks the automatic placements nesting_tests wrote with shapely: no two placed outlines
overlap, each keeps the gap to the others (less a tolerance for rounding), lies inside the work
rectangle and inside the hide when there is one, and meets no bad area."""
import sys
from shapely.geometry import box

from bump_xcheck import ring

SHRINK = 0.1   # units: outlines laid edge to edge may cross by float rounding
TOL = 3.0      # units of gap lost to the bevelled corners of the offset outline


def check(name, gap, area, hides, bads, pieces):
    errors = []
    for i, p in enumerate(pieces):
        inner = p.buffer(-SHRINK)
        if not area.contains(inner):
            errors.append('piece %d leaves the work area' % i)
        for h in hides:
            if not h.contains(inner):
                errors.append('piece %d leaves the hide' % i)
        for b in bads:
            if inner.intersection(b).area > 0.01:
                errors.append('piece %d lies over a bad area' % i)
    bounds = [p.bounds for p in pieces]
    for i, p in enumerate(pieces):
        for j in range(i + 1, len(pieces)):
            a, b = bounds[i], bounds[j]
            if a[0] > b[2] + gap or b[0] > a[2] + gap or a[1] > b[3] + gap or b[1] > a[3] + gap:
                continue
            q = pieces[j]
            if p.buffer(-SHRINK).intersection(q).area > 0.01:
                errors.append('pieces %d and %d overlap' % (i, j))
            elif p.distance(q) < gap - TOL:
                errors.append('pieces %d and %d are %.2f apart' % (i, j, p.distance(q)))
    for e in errors[:20]:
        print('%s: %s' % (name, e))
    return len(errors)


def cases(path):
    """Each case as its head and its records, grouped by kind."""
    head, records = None, {}
    with open(path) as f:
        for tokens in (l.split() for l in f if l.strip()):
            if tokens[0] == 'case':
                head, records = tokens, {'area': [], 'hide': [], 'bad': [], 'piece': []}
            elif tokens[0] == 'end':
                yield head, records
            else:
                records[tokens[0]].append(tokens)


def main(path):
    count = failures = pieces_seen = 0
    for head, r in cases(path):
        l, b, rt, t = (float(x) for x in r['area'][0][1:5])
        pieces = [ring(p) for p in r['piece']]
        count += 1
        pieces_seen += len(pieces)
        if check(head[1], float(head[2]), box(l, b, rt, t), [ring(h) for h in r['hide']],
                 [ring(x) for x in r['bad']], pieces):
            failures += 1
    print('%d placements, %d pieces, %d failures' % (count, pieces_seen, failures))
    if count == 0:
        print('nothing written')
        return 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
