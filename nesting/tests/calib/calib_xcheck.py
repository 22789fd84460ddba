"""Reads back every calibration file the tests wrote with our writer (folder given) by the
format table alone, and compares the sets with what the test said it saved (<file>.expect:
one line per record: present flag, name, comment, rows, columns, sum of all corrections)."""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from calib_format import read  # noqa: E402


def main(folder):
    files = sorted(glob.glob(os.path.join(folder, "*.bin")))
    if not files:
        print("no files written in", folder)
        return 1
    bad = 0
    for path in files:
        with open(path, "rb") as f:
            sets = read(f.read())
        expect_path = path + ".expect"
        if not os.path.exists(expect_path):
            continue
        want = [line.rstrip("\n").split("|") for line in open(expect_path, encoding="cp1252") if line.strip()]
        got = [[str(int(s["present"])), s["name"], s["comment"], str(s["rows"]), str(s["columns"]),
                "%.3f" % sum(dx + dy for dx, dy in s["layer0"] + s["layer1"])] for s in sets]
        if got != want:
            print("MISMATCH", path, "\n got ", got, "\n want", want)
            bad += 1
        else:
            print("ok", os.path.basename(path), len(sets), "sets")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
