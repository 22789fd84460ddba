#!/usr/bin/env python3
"""Reads the HP-GL stream of the nesting station's cutting run back with hp2xx and checks it
against the page: every point of the page (plotter units, pen state, in cutting order, as the
test wrote them into the .txt beside the stream) must be the next vertex of hp2xx's normalised
HP-GL within one unit, with the same pen.

    hpgl_xcheck.py STREAM.plt POINTS.txt
"""
import re
import subprocess
import sys


def vertices(path):
    r = subprocess.run(['hp2xx', '-t', '-q', '-m', 'hpgl', '-f', '-', path], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit('hp2xx failed: %s' % r.stderr)
    out = []
    for cmd, args in re.findall(r'(PU|PD)([-0-9.,]*);', r.stdout):
        nums = [float(v) for v in args.split(',') if v]
        for i in range(0, len(nums) - 1, 2):
            out.append((nums[i], nums[i + 1], 1 if cmd == 'PD' else 0))
    return out


def main():
    stream, points = sys.argv[1], sys.argv[2]
    want = [tuple(float(v) for v in line.split()) for line in open(points) if line.strip()]
    got = vertices(stream)
    if len(got) != len(want):
        sys.exit('%d vertices from hp2xx, %d points on the page' % (len(got), len(want)))
    for i, (w, g) in enumerate(zip(want, got)):
        if abs(w[0] - g[0]) > 1 or abs(w[1] - g[1]) > 1 or int(w[2]) != g[2]:
            sys.exit('point %d: page %s, hp2xx %s' % (i, w, g))
    print('%d points as the page has them' % len(want))


if __name__ == '__main__':
    main()
