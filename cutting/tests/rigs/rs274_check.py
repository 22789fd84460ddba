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

rs274 is taken from PATH, or else from the packages linuxcnc-uspace and libboost-python1.74.0,
fetched with apt-get download and unpacked with dpkg -x into FOLDER/rs274root once.

    rs274_check.py FOLDER
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

EXPECT = [
    # the square of SquarePage: a move to its corner, then four cuts
    ('T', 10.0, 20.0), ('F', 50.0, 20.0), ('F', 50.0, 40.0), ('F', 10.0, 40.0), ('F', 10.0, 20.0),
    # two drills; the third point has no pen-down and is not drilled
    ('T', 15.0, 25.0), ('T', 45.0, 35.0),
]


def rs274(folder):
    exe = shutil.which('rs274')
    if exe:
        return [exe], dict(os.environ)
    root = os.path.join(folder, 'rs274root')
    exe = os.path.join(root, 'usr', 'bin', 'rs274')
    if not os.path.exists(exe):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run(['apt-get', 'download', 'linuxcnc-uspace', 'libboost-python1.74.0'], cwd=tmp,
                           check=True, capture_output=True)
            for deb in os.listdir(tmp):
                if deb.endswith('.deb'):
                    subprocess.run(['dpkg', '-x', os.path.join(tmp, deb), root], check=True)
    env = dict(os.environ)
    env['LD_LIBRARY_PATH'] = os.pathsep.join(
        [os.path.join(root, 'usr', 'lib'), os.path.join(root, 'usr', 'lib', 'x86_64-linux-gnu')])
    return [exe], env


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
    folder = sys.argv[1]
    path = os.path.join(folder, 'comelz.gcode')
    with open(path, 'rb') as f:
        text = f.read().decode('ascii')
    errors = []
    if '\n' in text.replace('\r\n', ''):
        errors.append('a line ends without CR LF')
    ngc = os.path.join(folder, 'comelz.ngc')
    with open(ngc, 'w') as f:
        f.write(translate(text))
    cmd, env = rs274(folder)
    with tempfile.TemporaryDirectory() as tmp:
        tools = os.path.join(tmp, 'tool.tbl')
        with open(tools, 'w') as f:
            f.write('T1 P1 D0 Z0 ;\n')
        params = os.path.join(tmp, 'rs274.var')
        open(params, 'w').close()
        r = subprocess.run(cmd + ['-t', tools, '-v', params, ngc], input='1\n', capture_output=True, text=True,
                           env=env, timeout=60)
    motions = []
    for line in r.stdout.splitlines():
        m = re.match(r'\s*\d+ N\.\.\.\.\. ([A-Z_0-9]+)\((.*)\)$', line)
        if not m:
            errors.append('rs274: %s' % line)
            continue
        if m.group(1) in ('STRAIGHT_TRAVERSE', 'STRAIGHT_FEED'):
            v = [float(x) for x in m.group(2).split(',')]
            motions.append(('T' if m.group(1) == 'STRAIGHT_TRAVERSE' else 'F', v[0], v[1]))
    if r.returncode != 0:
        errors.append('rs274 exit %d: %s' % (r.returncode, r.stderr.strip()[-300:]))
    if len(motions) != len(EXPECT) or any(
            a[0] != b[0] or abs(a[1] - b[1]) > 0.005 or abs(a[2] - b[2]) > 0.005 for a, b in zip(motions, EXPECT)):
        errors.append('motions %s, expected %s' % (motions, EXPECT))
    for e in errors:
        print(e)
    print('rs274 check: %d motions, %d problems' % (len(motions), len(errors)))
    sys.exit(1 if errors else 0)


if __name__ == '__main__':
    main()
