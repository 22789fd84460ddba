#!/usr/bin/env python3
"""Reads the HP-GL streams that the model tests wrote back with hp2xx and checks them: hp2xx must
report no unexpected event and no ignored command beyond the ones named (the HP 7475's AP), and
the cut's pen-down ends, arc end points and label positions must be vertices of hp2xx's
normalised HP-GL within one step. Wrong arc signs, short arcs, missing terminators and stray
bytes all move or lose those vertices.

Streams of the HP-GL dialects first go through a whitelist filter (dialects.py) that keeps the
public HP-GL commands and sets the makers' parameter commands aside; for those streams the drawn
strokes must equal the cut's segments, within one step, both ways (a label's strokes may lie
only in its box).

    hp2xx_check.py FOLDER
"""
import math
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dialects  # noqa: E402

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


def square(unit, turn=None):
    """The cut of the tests' SquarePage: 40 x 20 mm from (10 mm, 20 mm), in device steps."""
    mm = [(10, 20), (50, 20), (50, 40), (10, 40), (10, 20)]
    pts = [(x * unit, y * unit) for x, y in mm]
    if turn:
        pts = [turn(x, y) for x, y in pts]
    return [(pts[i], pts[i + 1]) for i in range(len(pts) - 1)]


def label_box(unit):
    """Where the strokes of the tests' label "AB" at (20 mm, 25 mm) may lie."""
    return (20 * unit, 24.5 * unit, 25 * unit, 28 * unit)


def exchanged(x, y, h=130000):
    """The X<->Y models: X = y, Y = H - x (steps)."""
    return (y, h - x)


for name, want in {
    'zund_1200.plt': {'dialect': 'zund', 'segments': square(100), 'labels': [(2000, 2500, 2500, 2700)]},
    'zund_m800.plt': {'dialect': 'zund', 'segments': square(100, exchanged)},
    'zund_lc2400.plt': {'dialect': 'zund', 'segments': square(100)},
    'wild_ta100.plt': {'dialect': 'wild', 'segments': square(100), 'labels': [label_box(100)]},
    'wild_ta30.plt': {'dialect': 'wild', 'segments': square(200), 'labels': [label_box(200)]},
    'wild_ta10.plt': {'dialect': 'ta10', 'segments': square(50)},
    'wild_ta2.plt': {'dialect': 'ta10', 'segments': square(50), 'labels': [label_box(50)]},
    'graphtec_2200.gpgl': {'dialect': 'gpgl', 'segments': square(40), 'labels': [label_box(40)]},
    'roland_1610.plt': {'ignored': 2, 'segments': square(40), 'labels': [label_box(40)]},  # !ST, !FS
    'comelz.plt': {'ignored': 1, 'segments': square(40), 'labels': [label_box(40)]},  # AP
    # The calibration figure at 40 steps a millimetre: the two axes, the 4000-step square at
    # (2000, 2000), and the letters Y and X drawn at the axes' ends.
    'hpgl_calibration.plt': {'segments': [((0, 6800), (0, 0)), ((0, 0), (8000, 0))] + [
        (a, b) for a, b in zip([(2000, 2000), (2000, 6000), (6000, 6000), (6000, 2000)],
                               [(2000, 6000), (6000, 6000), (6000, 2000), (2000, 2000)])],
        'labels': [(200, 6200, 600, 6800), (7400, 200, 8000, 800)]},
    # A label whose text held ETX, CR and LF: its strokes stay on the label's line.
    'hpgl_7475_labels.plt': {'ignored': 1, 'segments': square(40), 'labels': [(800, 940, 2800, 1100)]},
}.items():
    EXPECT[name] = want


def segments(text, dx, dy):
    """The pen-down strokes of hp2xx's normalised HP-GL, from where the pen stood."""
    out = []
    at = None
    for m in re.finditer(r'P([UD])(-?[0-9.]+),(-?[0-9.]+)', text):
        p = (float(m.group(2)) + dx, float(m.group(3)) + dy)
        if m.group(1) == 'D' and at is not None and p != at:
            out.append((at, p))
        at = p
    return out


def same(a, b):
    def near(p, q):
        return abs(p[0] - q[0]) <= 1.0 and abs(p[1] - q[1]) <= 1.0
    return (near(a[0], b[0]) and near(a[1], b[1])) or (near(a[0], b[1]) and near(a[1], b[0]))


def inside(seg, boxes):
    return any(all(x0 <= p[0] <= x1 and y0 <= p[1] <= y1 for p in seg) for (x0, y0, x1, y1) in boxes)


def vertices(text, dx, dy):
    out = []
    for m in re.finditer(r'P[UD](-?[0-9.]+),(-?[0-9.]+)', text):
        out.append((float(m.group(1)) + dx, float(m.group(2)) + dy))
    return out


def check(folder, name, want):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return ['%s: not written' % name]
    dialect = want.get('dialect')
    if dialect:
        with open(path, 'rb') as f:
            raw = f.read()
        path = os.path.join(folder, name + '.hpgl')
        with open(path, 'wb') as f:
            f.write(dialects.TO_HPGL[dialect](raw))
    r = subprocess.run(['hp2xx', '-t', '-m', 'hpgl', '-f', '-', path], capture_output=True, text=True)
    errors = []
    log = r.stderr
    if r.returncode != 0:
        errors.append('%s: hp2xx exit %d' % (name, r.returncode))
    m = re.search(r'HPGL command\(s\) ignored:\s*(\d+)', log)
    if not m or int(m.group(1)) != want.get('ignored', 0):
        errors.append('%s: ignored commands %s' % (name, m.group(1) if m else '?'))
    m = re.search(r'Unexpected event\(s\):\s*(\d+)', log)
    if not m or int(m.group(1)) != 0:
        errors.append('%s: unexpected events %s' % (name, m.group(1) if m else '?'))
    m = re.search(r'Coordinate range: \((-?[0-9.]+), (-?[0-9.]+)\)', log)
    if not m:
        return errors + ['%s: no coordinate range' % name]
    dx, dy = float(m.group(1)), float(m.group(2))
    if 'segments' in want:
        drawn = segments(r.stdout, dx, dy)
        boxes = want.get('labels', [])
        for seg in want['segments']:
            if not any(same(seg, d) for d in drawn):
                errors.append('%s: segment %s not drawn' % (name, seg))
        for d in drawn:
            if not any(same(seg, d) for seg in want['segments']) and not inside(d, boxes):
                errors.append('%s: stray stroke %s' % (name, d))
        for box in boxes:
            if not any(inside(d, [box]) for d in drawn):
                errors.append('%s: no label strokes in %s' % (name, box))
        return errors
    vs = vertices(r.stdout, dx, dy)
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
