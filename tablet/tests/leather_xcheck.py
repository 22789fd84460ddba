"""Reads the leather files the tablet tests wrote with an independent description of the layout
(88-byte header, 6-byte points) and checks the counts, the closing point and the area."""
import os
import struct
import sys

HEADER = struct.Struct("<20s50shhihhhi")
POINT = struct.Struct("<hhh")


def check(path):
    data = open(path, "rb").read()
    name, leather, r1, r2, area, hw, hh, n, r3 = HEADER.unpack_from(data, 0)
    assert HEADER.size == 88
    if len(data) != 88 + 6 * n:
        return f"{path}: {len(data)} bytes for {n} points"
    pts = [POINT.unpack_from(data, 88 + 6 * i) for i in range(n)]
    if pts[0][1:] != pts[-1][1:]:
        return f"{path}: not closed"
    s = 0
    for i in range(1, n):
        if pts[i][0] >= 65:
            break
        term = (pts[i][1] - pts[i - 1][1]) * (pts[i - 1][2] + pts[i][2])
        s += int(term / 2)  # integer division toward zero per term, as the writer does
    if abs(s) != area:
        return f"{path}: area {area}, recomputed {abs(s)}"
    xs = [p[1] for p in pts]
    if max(xs) - min(xs) > 2 * hw + 2:
        return f"{path}: half width {hw} for extent {max(xs) - min(xs)}"
    if r1 or r2 or r3:
        return f"{path}: reserved fields not 0"
    return None


def main(folder):
    names = ["square.lth", "open.lth", "scale5.lth", "scale20.lth", "large.lth"]
    for n in names:
        err = check(os.path.join(folder, n))
        if err:
            print(err)
            return 1
    print(f"{len(names)} leather files read back")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
