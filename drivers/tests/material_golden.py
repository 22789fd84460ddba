#!/usr/bin/python3
"""Writes the material file that the drivers tests expect from PutMaterial for their small hide
(a 200 x 100 boundary and one bad triangle), built here from the file format alone:
    material_golden.py OUT.mth"""
import struct
import sys

import numpy as np

f32 = np.float32
K = f32(25.400309)
TAG = 0x18006610

BOUNDARY = [(0, 0), (0, 100), (200, 100), (200, 0), (0, 0)]
BAD = [(50, 20), (50, 60), (90, 60), (50, 20)]


def stored(points):
    return [(f32(x) * K, f32(y) * K) for x, y in points]


def area(pts):
    s = 0.0
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        s += float(f32((y0 + y1) * (x1 - x0))) / 2
    return abs(s)


def rect(pts):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return (min(xs), max(ys), max(xs), min(ys))


def line_record(kind, pts, r):
    rec = struct.pack("<IHH4fiId", TAG, kind, 0, *[float(v) for v in r], len(pts), 0, area(pts))
    rec += bytes(103 - len(rec))
    return rec + b"".join(struct.pack("<ffI", float(x), float(y), 0) for x, y in pts)


def main():
    b = stored(BOUNDARY)
    bad = stored(BAD)
    xs = [f32(x) for x, _ in BOUNDARY]
    ys = [f32(y) for _, y in BOUNDARY]
    brect = (min(xs) * K, max(ys) * K, max(xs) * K, min(ys) * K)
    half_w = (max(xs) - min(xs)) / f32(2) * K
    half_h = (max(ys) - min(ys)) / f32(2) * K
    header = b"YR661005MT2\0"
    header += b"HIDE1".ljust(50, b"\0") + b"Digitised hide".ljust(100, b"\0")
    header += struct.pack("<ffdff4ffiI", 0.0, 0.0, area(b) - area(bad), float(half_w),
                          float(half_h), *[float(v) for v in brect], 0.0, 2, 0)
    header += bytes(265 - len(header))
    data = header + line_record(1, b, brect) + line_record(3, bad, rect(bad))
    assert len(data) == 265 + 103 + 60 + 103 + 48
    with open(sys.argv[1], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
