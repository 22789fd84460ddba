#!/usr/bin/env python3
"""Compares the label that the real preview drew with hp2xx's rendering of the same job written
to a file. The preview test keeps, per device, the HP-GL of the job (preview_label_NAME.plt) and
the box of the label's strokes as the preview's pointer read-out measured it in millimetres
(preview_label_NAME.box: left bottom right top). hp2xx reads the HP-GL; the box of its pen-down
strokes inside the vamp's square, away from the square's sides, is the cutter's label. Both boxes
must agree within a quarter of a millimetre on the left, bottom and top, within half a character
cell on the right (the two fonts draw their last letter each its own width), and the heights
within 0.1 mm.

    preview_label_check.py FOLDER
"""
import glob
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dialects  # noqa: E402

STEPS = {'7475': 40, 'graphtec': 40}
# Streams of another language than HP-GL, and the reader that makes HP-GL of them.
DIALECT = {'graphtec': 'gpgl'}
# Inside the square of 10..50 x 20..40 mm, away from its sides.
INSIDE = (12.0, 22.0, 48.0, 38.0)


def hp2xx_label(path, steps, dialect=None):
    if dialect:
        with open(path, 'rb') as f:
            plain = dialects.TO_HPGL[dialect](f.read())
        path = path + '.hpgl'
        with open(path, 'wb') as f:
            f.write(plain)
    r = subprocess.run(['hp2xx', '-t', '-m', 'hpgl', '-f', '-', path], capture_output=True, text=True)
    if r.returncode != 0:
        return None, 'hp2xx exit %d' % r.returncode
    m = re.search(r'Coordinate range: \((-?[0-9.]+), (-?[0-9.]+)\)', r.stderr)
    if not m:
        return None, 'no coordinate range'
    dx, dy = float(m.group(1)), float(m.group(2))
    at = None
    xs, ys = [], []
    for p in re.finditer(r'P([UD])(-?[0-9.]+),(-?[0-9.]+)', r.stdout):
        q = ((float(p.group(2)) + dx) / steps, (float(p.group(3)) + dy) / steps)
        if p.group(1) == 'D' and at is not None:
            for x, y in (at, q):
                if INSIDE[0] < x < INSIDE[2] and INSIDE[1] < y < INSIDE[3]:
                    xs.append(x)
                    ys.append(y)
        at = q
    if not xs:
        return None, 'no label strokes'
    return (min(xs), min(ys), max(xs), max(ys)), None


def main():
    folder = sys.argv[1]
    problems = []
    boxes = sorted(glob.glob(os.path.join(folder, 'preview_label_*.box')))
    if not boxes:
        problems.append('no preview label box kept')
    for box_path in boxes:
        name = os.path.basename(box_path)[len('preview_label_'):-len('.box')]
        with open(box_path) as f:
            shown = tuple(float(v) for v in f.read().split())
        cut, error = hp2xx_label(os.path.join(folder, 'preview_label_%s.plt' % name), STEPS.get(name, 40),
                                 DIALECT.get(name))
        if error:
            problems.append('%s: %s' % (name, error))
            continue
        print('%s: preview %.2f %.2f %.2f %.2f mm, hp2xx %.2f %.2f %.2f %.2f mm' % ((name,) + shown + cut))
        # The right side ends on the last letter, whose width the fonts draw each their own way:
        # there half a character cell.
        height = cut[3] - cut[1]
        for side, a, b, within in zip(('left', 'bottom', 'right', 'top'), shown, cut,
                                      (0.25, 0.25, 0.5 * 0.76 * height, 0.25)):
            if abs(a - b) > within:
                problems.append('%s: the label\'s %s is at %.2f mm in the preview, %.2f mm by hp2xx' % (name, side, a, b))
        if abs((shown[3] - shown[1]) - (cut[3] - cut[1])) > 0.1:
            problems.append('%s: the label is %.2f mm high in the preview, %.2f mm by hp2xx' %
                            (name, shown[3] - shown[1], cut[3] - cut[1]))
    for p in problems:
        print(p)
    print('preview label check: %d boxes, %d problems' % (len(boxes), len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    main()
