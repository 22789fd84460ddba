"""Reads the waterjet programs the tests kept (waterjet_*.mcf in the test folder) with rs274
after a fixed translation of the machine's words into G-code:
  N.. S<n>      -> N.. M3        (jet on)
  N.. S-<n>     -> N.. M5        (jet off)
  N.. G04 F<ms> -> N.. G4 P<s>   (wait, milliseconds to seconds)
  N.. E16       -> dropped       (the machine's own word after a high-pressure switch-off)
rs274 must read every line, and its moves and waits must come in the program's order with the
program's coordinates."""
import glob
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rs274_rig  # noqa: E402

LINE = re.compile(r"^N(\d+) (.*)$")
MOVE = re.compile(r"^G(00|01) X(-?\d+\.\d+) Y(-?\d+\.\d+)(?: F(\d+))?$")


def translate(program):
    out, expected = ["G21 G17 G90"], []
    for raw in program.split("\r\n"):
        if not raw:
            continue
        m = LINE.match(raw)
        if not m:
            raise ValueError("not a numbered line: %r" % raw)
        n, word = m.group(1), m.group(2)
        mv = MOVE.match(word)
        if mv:
            out.append("N%s %s" % (n, word))
            expected.append(("STRAIGHT_TRAVERSE" if mv.group(1) == "00" else "STRAIGHT_FEED",
                             float(mv.group(2)), float(mv.group(3))))
        elif re.match(r"^G00 X0\.0 Y0\.0 F\d+$", word):
            out.append("N%s %s" % (n, word))
            expected.append(("STRAIGHT_TRAVERSE", 0.0, 0.0))
        elif re.match(r"^S-\d+$", word):
            out.append("N%s M5" % n)
        elif re.match(r"^S\d+$", word):
            out.append("N%s M3" % n)
        elif re.match(r"^G04 F\d+$", word):
            ms = int(word.split("F")[1])
            out.append("N%s G4 P%.3f" % (n, ms / 1000.0))
            expected.append(("DWELL", ms / 1000.0))
        elif word == "E16":
            continue
        else:
            raise ValueError("no translation for %r" % raw)
    out.append("M2")
    return "\n".join(out) + "\n", expected


def main():
    test_dir, build_dir = sys.argv[1], sys.argv[2]
    files = sorted(glob.glob(os.path.join(test_dir, "waterjet_*.mcf")))
    if not files:
        print("no waterjet programs in " + test_dir)
        return 1
    failed = 0
    for path in files:
        with open(path, "rb") as f:
            program = f.read().decode("ascii")
        text, expected = translate(program)
        with tempfile.TemporaryDirectory() as work:
            try:
                calls = rs274_rig.interpret(build_dir, text, work)
            except ValueError as e:
                print("%s: %s" % (os.path.basename(path), e))
                failed += 1
                continue
        seen = []
        for block, name, numbers in calls:
            if name in ("STRAIGHT_TRAVERSE", "STRAIGHT_FEED") and block != ".....":
                seen.append((name, numbers[0], numbers[1]))
            elif name == "DWELL":
                seen.append((name, numbers[0]))
        ok = len(seen) == len(expected) and all(
            s[0] == e[0] and all(abs(a - b) < 1e-6 for a, b in zip(s[1:], e[1:])) for s, e in zip(seen, expected))
        print("%s: %d moves and waits %s" % (os.path.basename(path), len(expected), "ok" if ok else "DIFFER"))
        if not ok:
            failed += 1
            for s, e in zip(seen, expected):
                if s != e:
                    print("  first difference: rs274 %r, program %r" % (s, e))
                    break
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
