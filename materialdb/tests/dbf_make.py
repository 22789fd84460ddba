#!/usr/bin/python3
"""Writes small tables with python3-dbf (dBASE III and FoxPro kinds) for the engine's tests to
open, and the values they must read from them (expected.txt)."""
import os
import sys

import dbf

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
    with open(os.path.join(out, "expected.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
