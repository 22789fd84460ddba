#!/usr/bin/env python3
"""Reads back the label streams of the cutting tests (label_MODEL_SIZE.out: a square of 100 x 40
mm from (10 mm, 20 mm) and the label "P1-42L" inside it) and holds each model's label box against
the HP 7475's, whose label is the plotter's own text: width and height within 5 % at every size.

The HP-GL dialects go through dialects.py to plain HP-GL and are drawn by hp2xx, the Comelz
G-code too (its device label becomes an HP-GL label of the same height and width); the waterjet's
program is read for its moves. The square's strokes give the scale and the orientation (the
models that exchange X and Y draw it upright); the label's strokes are the drawn strokes that
do not lie on the square.

    label_size_check.py FOLDER
"""
import glob
import math
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dialects  # noqa: E402
import rs274_waterjet_check  # noqa: E402

DIALECT = {
    'hp7475': None, 'hpgeneral': None,
    'ta100': 'wild', 'ta100bl': 'wild', 'ta100bxl': 'wild', 'ta30': 'wild',
    'ta2': 'ta10', 'ta2bl': 'ta10', 'ta10': 'ta10', 'ta10bl': 'ta10', 'ta10bxl': 'ta10',
    'zund1200': 'zund', 'zund700': 'zund', 'zundlc1800': 'zund', 'zundlc2400': 'zund', 'zundmline': 'zund',
    'zundlline': 'zund', 'zundxlline': 'zund', 'zundlc1400': 'zund', 'zundm800': 'zund', 'zundm1200': 'zund',
    'zundxl1200': 'zund',
    'graphtec2200': 'gpgl', 'graphtec5000': 'gpgl', 'graphtec2200_90': 'gpgl', 'graphtec2200_200': 'gpgl',
    'rolandpnc1610': 'wild', 'rolandpnc1910': 'wild', 'comelz': 'wild',
    'comelzgcode': 'comelz_gcode',
    'waterjet': 'waterjet',
}
SIZES = (5, 10, 30)
TOLERANCE = 0.05


def device_si(data):
    """HP-GL whose label size (SI, in centimetres) is drawn at the stream's own step: hp2xx draws
    a centimetre as 400 of its units, while a device whose step is not 0.025 mm (the TA100's
    0.01 mm) has other counts a centimetre. The step is the square's: its pen-down moves span
    100 mm."""
    coords = []
    for m in re.finditer(rb'PD([-0-9.,]*);', data):
        values = [float(v) for v in m.group(1).split(b',') if v]
        coords += list(zip(values[0::2], values[1::2]))
    if not coords:
        return data
    span = max(max(c[0] for c in coords) - min(c[0] for c in coords),
               max(c[1] for c in coords) - min(c[1] for c in coords))
    factor = span / 100.0 / 40.0
    if abs(factor - 1.0) < 0.01:
        return data
    return re.sub(rb'SI(-?[0-9.]+),(-?[0-9.]+);',
                  lambda m: b'SI%f,%f;' % (float(m.group(1)) * factor, float(m.group(2)) * factor), data)


def hpgl_strokes(path, data):
    """Pen-down strokes of hp2xx's drawing of the HP-GL."""
    data = device_si(data)
    plain = path + '.hpgl'
    with open(plain, 'wb') as f:
        f.write(data)
    r = subprocess.run(['hp2xx', '-t', '-m', 'hpgl', '-f', '-', plain], capture_output=True, text=True)
    if r.returncode != 0:
        raise ValueError('hp2xx exit %d' % r.returncode)
    out, at = [], None
    for m in re.finditer(r'P([UD])(-?[0-9.]+),(-?[0-9.]+)', r.stdout):
        p = (float(m.group(2)), float(m.group(3)))
        if m.group(1) == 'D' and at is not None and p != at:
            out.append((at, p))
        at = p
    return out


def waterjet_strokes(data):
    """Feed moves of the waterjet's program (millimetres)."""
    _, moves = rs274_waterjet_check.translate(data.decode('ascii'))
    out, at = [], None
    for m in moves:
        if m[0] == 'DWELL':
            continue
        p = (m[1], m[2])
        if m[0] == 'STRAIGHT_FEED' and at is not None and p != at:
            out.append((at, p))
        at = p
    return out


GCODE_XY = r'X(-?[0-9.]+) Y(-?[0-9.]+)'


def comelz_gcode_to_hpgl(data):
    """The Comelz G-code dialect (one line a point, millimetres): "G01", "G05" or "G06" with X and Y
    moves with the pen up, X and Y alone cut, "N09", "N49" or "N30" with X and Y drill (set aside);
    "T01 X Y H R A text" is a device label of height H mm, width R x H, angle A in radians, drawn
    here as an HP-GL label of that size. Plotter units of 0.025 mm."""
    out = [b'IN;PA;']
    for n, line in enumerate(data.decode('ascii').split('\r\n'), 1):
        if not line:
            continue
        m = re.fullmatch(r'G0[156] ' + GCODE_XY, line)
        if m:
            out.append(b'PU%d,%d;' % (round(float(m.group(1)) * 40), round(float(m.group(2)) * 40)))
            continue
        m = re.fullmatch(GCODE_XY, line)
        if m:
            out.append(b'PD%d,%d;' % (round(float(m.group(1)) * 40), round(float(m.group(2)) * 40)))
            continue
        if re.fullmatch(r'N(09|49|30) ' + GCODE_XY, line):
            continue
        m = re.fullmatch(r'T01 ' + GCODE_XY + r' H([0-9.]+) R([0-9.]+) A(-?[0-9.]+) (.*)', line)
        if m:
            x, y, h, r, a = (float(g) for g in m.groups()[:5])
            out.append(b'PU%d,%d;DI%f,%f;SI%f,%f;LB%s\x03' % (round(x * 40), round(y * 40), math.cos(a), math.sin(a),
                                                             r * h / 10.0, h / 10.0, m.group(6).encode('ascii')))
            continue
        raise ValueError('line %d is not of the Comelz G-code dialect: %r' % (n, line))
    return b''.join(out) + b'\n'


def label_box(strokes):
    """(width, height) of the label in millimetres, the square's long side along x."""
    xs = [c for s in strokes for p in s for c in (p[0],)]
    ys = [c for s in strokes for p in s for c in (p[1],)]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    upright = (y1 - y0) > (x1 - x0)
    scale = ((y1 - y0) if upright else (x1 - x0)) / 100.0
    edge = 0.2 * scale  # a stroke within 0.2 mm of the square's sides belongs to the square

    def on_square(s):
        return all(abs(p[0] - x0) < edge or abs(p[0] - x1) < edge or abs(p[1] - y0) < edge or abs(p[1] - y1) < edge
                   for p in s)
    label = [s for s in strokes if not on_square(s)]
    if not label:
        raise ValueError('no label strokes')
    lx = [p[0] for s in label for p in s]
    ly = [p[1] for s in label for p in s]
    w, h = (max(lx) - min(lx)) / scale, (max(ly) - min(ly)) / scale
    return (h, w) if upright else (w, h)


def read(folder, model, size):
    path = os.path.join(folder, 'label_%s_%d.out' % (model, size))
    with open(path, 'rb') as f:
        data = f.read()
    dialect = DIALECT[model]
    if dialect == 'waterjet':
        return label_box(waterjet_strokes(data))
    if dialect == 'comelz_gcode':
        data = comelz_gcode_to_hpgl(data)
    elif dialect:
        data = dialects.TO_HPGL[dialect](data)
    return label_box(hpgl_strokes(path, data))


def main():
    folder = sys.argv[1]
    problems, rows = [], 0
    for size in SIZES:
        try:
            ref = read(folder, 'hp7475', size)
        except (OSError, ValueError) as e:
            problems.append('hp7475 size %d: %s' % (size, e))
            continue
        print('size %2d: hp7475 %.2f x %.2f mm' % (size, ref[0], ref[1]))
        for model in DIALECT:
            if model == 'hp7475':
                continue
            rows += 1
            try:
                w, h = read(folder, model, size)
            except (OSError, ValueError) as e:
                problems.append('%s size %d: %s' % (model, size, e))
                continue
            off = max(abs(w / ref[0] - 1.0), abs(h / ref[1] - 1.0))
            line = '  %-13s %.2f x %.2f mm (%+.1f %%)' % (model, w, h, 100.0 * off)
            print(line)
            if off > TOLERANCE:
                problems.append('%s size %d: %.2f x %.2f mm against %.2f x %.2f mm' % (model, size, w, h, ref[0],
                                                                                     ref[1]))
    for p in problems:
        print(p)
    print('label size check: %d models x sizes, %d problems' % (rows, len(problems)))
    sys.exit(1 if problems or not rows else 0)


if __name__ == '__main__':
    main()
