#!/usr/bin/env python3
"""Reads the HP-GL streams that CuttingHPGL wrote back with hp2xx and checks them: hp2xx must
report no unexpected event and no ignored command beyond the ones named (the HP 7475's AP), and
the cut's pen-down ends, arc end points and label positions must be vertices of hp2xx's
normalised HP-GL within one step. Wrong arc signs, short arcs, missing terminators and stray
bytes all move or lose those vertices.

    hp2xx_check.py FOLDER
"""
import math
import os
import re
import subprocess
import sys

A89 = math.radians(89.9)
EXPECT = {
    'hpgl_general.plt': {
        'ignored': 0,
        'points': [
            (0, 0), (2000, 0), (2000, 1000), (494, -80),   # the line with its mid-line tool change
            (4000, 6000),                                  # quarter circle counter-clockwise: +90
            (4000 + 2000 * math.cos(math.radians(-45)), 4000 + 2000 * math.sin(math.radians(-45))),  # only -270 runs there
            (8000 + 2000 * math.cos(A89), 4000 + 2000 * math.sin(A89)),  # 89.9 degrees, not 89
        ],
    },
    'hpgl_7475.plt': {
        'ignored': 1,  # AP (automatic pen) of the init sequence
        'points': [
            (0, 0), (2000, 0), (2000, 1000), (494, -80),
            (4000, 6000),                                  # the expanded arcs end on the chords' last point
            (800, 2400),                                   # where the label starts
        ],
    },
}


def vertices(text, dx, dy):
    out = []
    for m in re.finditer(r'P[UD](-?[0-9.]+),(-?[0-9.]+)', text):
        out.append((float(m.group(1)) + dx, float(m.group(2)) + dy))
    return out


def check(folder, name, want):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return ['%s: not written' % name]
    r = subprocess.run(['hp2xx', '-t', '-m', 'hpgl', '-f', '-', path], capture_output=True, text=True)
    errors = []
    log = r.stderr
    if r.returncode != 0:
        errors.append('%s: hp2xx exit %d' % (name, r.returncode))
    m = re.search(r'HPGL command\(s\) ignored:\s*(\d+)', log)
    if not m or int(m.group(1)) != want['ignored']:
        errors.append('%s: ignored commands %s' % (name, m.group(1) if m else '?'))
    m = re.search(r'Unexpected event\(s\):\s*(\d+)', log)
    if not m or int(m.group(1)) != 0:
        errors.append('%s: unexpected events %s' % (name, m.group(1) if m else '?'))
    m = re.search(r'Coordinate range: \((-?[0-9.]+), (-?[0-9.]+)\)', log)
    if not m:
        return errors + ['%s: no coordinate range' % name]
    vs = vertices(r.stdout, float(m.group(1)), float(m.group(2)))
    for (x, y) in want['points']:
        if not any(abs(x - vx) <= 1.0 and abs(y - vy) <= 1.0 for vx, vy in vs):
            errors.append('%s: no vertex at (%.2f, %.2f)' % (name, x, y))
    return errors


def main():
    folder = sys.argv[1]
    errors = []
    for name, want in EXPECT.items():
        errors += check(folder, name, want)
    for e in errors:
        print(e)
    print('hp2xx check: %d streams, %d problems' % (len(EXPECT), len(errors)))
    sys.exit(1 if errors else 0)


if __name__ == '__main__':
    main()
