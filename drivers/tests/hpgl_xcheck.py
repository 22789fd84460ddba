#!/usr/bin/python3
"""Renders the HPGL file that drivers_tests wrote with hp2xx, an independent HP-GL interpreter,
and checks that it draws every stroke our reader found in that file, at the same place, and
nothing else beyond the text of the labels."""
import os
import subprocess
import sys
import tempfile

def segments_of_dump(path):
    points, labels = [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if w[0] == 'L':
                labels.append((float(w[1]), float(w[2])))
            else:
                points.append((float(w[0]), float(w[1]), w[2] == 'd'))
    segs = set()
    for (a, b) in zip(points, points[1:]):
        if b[2]:
            segs.add(key(a[:2], b[:2]))
    return segs, labels, points

def key(a, b):
    r = lambda p: (round(p[0], 1), round(p[1], 1))
    return tuple(sorted((r(a), r(b))))

def segments_of_hp2xx(plot):
    # A window of 0..10000 plotter units on 250 mm keeps hp2xx's output in plotter units.
    # Our plots select no pen (the cutter's own setting applies); an HP-GL interpreter draws
    # nothing after a label without one, so the rendered copy starts by selecting pen 1. NR
    # (our end of piece) pauses a plotter, and hp2xx takes it for a new page: left out here.
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'out.hpgl')
        src = os.path.join(tmp, 'in.plt')
        with open(src, 'wb') as f:
            f.write(b'IN;SP1;' + open(plot, 'rb').read().replace(b'NR;', b''))
        subprocess.run(['hp2xx', '-q', '-m', 'hpgl', '-x', '0', '-X', '10000', '-y', '0', '-Y', '10000',
                        '-w', '250', '-h', '250', '-f', out, src], check=True)
        text = open(out).read()
    segs, pos = set(), None
    for ins in text.split(';'):
        ins = ins.strip()
        if ins[:2] in ('PU', 'PD') and len(ins) > 2:
            x, y = (float(v) for v in ins[2:].split(','))
            if ins[:2] == 'PD' and pos is not None and (x, y) != pos:
                segs.add(key(pos, (x, y)))
            pos = (x, y)
    return segs

def near_label(seg, labels):
    return any(all(lx - 50 <= x <= lx + 2000 and ly - 400 <= y <= ly + 400 for (x, y) in seg)
               for (lx, ly) in labels)

def main():
    d = sys.argv[1]
    ours, labels, points = segments_of_dump(os.path.join(d, 'pieces.txt'))
    theirs = segments_of_hp2xx(os.path.join(d, 'pieces.plt'))
    missing = ours - theirs
    extra = [s for s in theirs - ours if not near_label(s, labels)]
    print('%d points, %d strokes of ours, %d strokes drawn by hp2xx, %d labels'
          % (len(points), len(ours), len(theirs), len(labels)))
    if len(ours) < 60 or len(labels) != 15:
        print('unexpected fixture'); return 1
    if missing:
        print('hp2xx does not draw:', sorted(missing)[:10]); return 1
    if extra:
        print('hp2xx draws strokes we did not read:', extra[:10]); return 1
    return 0

sys.exit(main())
