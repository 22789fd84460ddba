#!/usr/bin/python3
"""Writes small tables with python3-dbf (dBASE III and FoxPro kinds) for the engine's tests to
open, and the values they must read from them (expected.txt). One more table is written byte by
byte with a character field wider than 255 (the high byte of its width in the decimals byte);
its values are the ones python3-dbfread reads from it."""
import os
import struct
import sys

import dbf
from dbfread import DBF

ROWS = [("Leather", "Nappa black", 12.5, 1), ("Lining", "Pig skin", 0.0, 2),
        ("Sole", "", 3.25, 3), ("Leather", "Suede", 99.999, 4)]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = []
    for kind, name in (("db3", "FOREIGN3.DBF"), ("clp", "FOREIGNC.DBF"), ("vfp", "FOREIGNV.DBF")):
        path = os.path.join(out, name)
        for p in (path, path[:-4] + ".FPT", path[:-4] + ".fpt"):
            if os.path.exists(p):
                os.remove(p)
        t = dbf.Table(path, "GROUP C(12); NAME C(16); PRICE N(8,3); CODE N(5,0)", dbf_type=kind)
        t.open(mode=dbf.READ_WRITE)
        for r in ROWS:
            t.append(r)
        dbf.delete(t[2])
        t.close()
        lines.append(name)
        for i, r in enumerate(ROWS):
            vals = ["GROUP=" + r[0], "NAME=" + r[1], "PRICE=%.3f" % r[2], "CODE=%d" % r[3]]
            lines.append("%d %d %s" % (i + 1, 1 if i == 2 else 0, "\t".join(vals)))
        lines.append("end")
    lines += wide_table(out)
    with open(os.path.join(out, "expected.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


def wide_table(out):
    fields = [(b"NOTE", b"C", 300 % 256, 300 // 256), (b"CODE", b"N", 5, 0)]
    note = "".join(chr(ord("a") + i % 26) for i in range(300))
    records = [note + "   42", "wide".ljust(300) + "    7"]
    name = "FOREIGNW.DBF"
    head = struct.pack("<BBBBIHH20x", 0x03, 124, 1, 1, len(records), 32 + 32 * len(fields) + 1, 306)
    for n, t, w, d in fields:
        head += n.ljust(11, b"\0") + t + b"\0" * 4 + bytes([w, d]) + b"\0" * 14
    body = b"".join(b" " + r.encode("ascii") for r in records)
    with open(os.path.join(out, name), "wb") as f:
        f.write(head + b"\r" + body + b"\x1a")
    lines = [name]
    for i, r in enumerate(DBF(os.path.join(out, name), load=True)):
        lines.append("%d 0 %s" % (i + 1, "\t".join("%s=%s" % (k, v) for k, v in r.items())))
    lines.append("end")
    return lines


if __name__ == "__main__":
    sys.exit(main())
