#!/usr/bin/env python3
"""Reads the Comelz G-code stream that CuttingPlotters wrote with rs274, the standalone G-code
interpreter of Debian's linuxcnc-uspace, and checks that every line is read and that the
canonical motions are the cut's points in millimetres, in order.

The Comelz dialect is first put into RS274/NGC by this table:
    G01, G05 or G06 with X and Y (a move, the word naming the tool)  ->  G0 X Y
    X and Y without a G word (a cut)                                 ->  G1 X Y
    N09, N49 or N30 with X and Y (a drill on tool 0, 1 or 2)         ->  G0 X Y (drill Nnn)
    T01 ... (a device label)                                         ->  set aside
Any other line is an error. The program starts with G21 G90 G17 F1000 and ends with M2.

rs274 comes from rs274_rig (on PATH, or fetched into the build folder once).

    rs274_comelz_check.py TEST_FOLDER BUILD_FOLDER
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rs274_rig  # noqa: E402

EXPECT = [
    # the square of SquarePage: a move to its corner, then four cuts
    ('T', 10.0, 20.0), ('F', 50.0, 20.0), ('F', 50.0, 40.0), ('F', 10.0, 40.0), ('F', 10.0, 20.0),
    # two drills; the third point has no pen-down and is not drilled
    ('T', 15.0, 25.0), ('T', 45.0, 35.0),
]


XY = r'X(-?[0-9.]+) Y(-?[0-9.]+)'


def translate(text):
    out = ['G21 G90 G17 F1000']
    for n, line in enumerate(text.split('\r\n'), 1):
        if not line:
            continue
        m = re.fullmatch(r'G0([156]) ' + XY, line)
        if m:
            out.append('G0 X%s Y%s' % (m.group(2), m.group(3)))
            continue
        m = re.fullmatch(XY, line)
        if m:
            out.append('G1 X%s Y%s' % (m.group(1), m.group(2)))
            continue
        m = re.fullmatch(r'N(09|49|30) ' + XY, line)
        if m:
            out.append('G0 X%s Y%s (drill N%s)' % (m.group(2), m.group(3), m.group(1)))
            continue
        if line.startswith('T01 '):
            continue
        raise ValueError('line %d is not of the dialect: %r' % (n, line))
    out.append('M2')
    return '\n'.join(out) + '\n'


def main():
    folder, build = sys.argv[1], sys.argv[2]
    with open(os.path.join(folder, 'comelz.gcode'), 'rb') as f:
        text = f.read().decode('ascii')
    errors = []
    if '\n' in text.replace('\r\n', ''):
        errors.append('a line ends without CR LF')
    motions = []
    with tempfile.TemporaryDirectory() as work:
        try:
            for _block, name, v in rs274_rig.interpret(build, translate(text), work):
                if name in ('STRAIGHT_TRAVERSE', 'STRAIGHT_FEED'):
                    motions.append(('T' if name == 'STRAIGHT_TRAVERSE' else 'F', v[0], v[1]))
        except ValueError as e:
            errors.append(str(e))
    if len(motions) != len(EXPECT) or any(
            a[0] != b[0] or abs(a[1] - b[1]) > 0.005 or abs(a[2] - b[2]) > 0.005 for a, b in zip(motions, EXPECT)):
        errors.append('motions %s, expected %s' % (motions, EXPECT))
    for e in errors:
        print(e)
    print('rs274 check: %d motions, %d problems' % (len(motions), len(errors)))
    sys.exit(1 if errors else 0)


if __name__ == '__main__':
    main()
