#!/usr/bin/python3
"""Checks the calibration plot of the whole-program calibration against the set it was plotted from.

    calibration_check.py FOLDER

FOLDER holds what the calibration test left: calibration.bin (the calibration file the
registry's options named after the save), calibration_file.plt (the plot as the demo device
wrote it to its file), calibration_port.plt (the same plot as the serial rig on COM7 received it)
and calibration.expect:
    scheme NAME                 the set the options name
    layer L                     the table side's layer the station worked on
    moved ROW COLUMN DX DY TOL  the node the operator dragged and the drag in millimetres

The set is there; the dragged node's correction is the drag's within TOL and no other node of
either layer moved. The plot is the grid through the nodes where the set puts them (nominal
place plus correction): each column bottom to top, then each row left to right, every vertex
within 0.1 mm, both as the HP-GL says it and as hp2xx reads the picture (hp2xx puts the
picture's lower left corner at its origin). The port carries the file's bytes.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "nesting", "tests", "calib"))
from calib_format import read  # noqa: E402
from road_cut_check import hpgl_chains  # noqa: E402

MILS_PER_MM = 39.37008
STEPS = 40.0  # HP-GL plotter units per millimetre
TOL = 0.1


def read_expect(path):
    e = {}
    with open(path, encoding="cp1252") as f:
        for line in f:
            words = line.split()
            if words:
                e[words[0]] = words[1:]
    return dict(scheme=" ".join(e["scheme"]), layer=int(e["layer"][0]),
                moved=(int(e["moved"][0]), int(e["moved"][1])),
                drag=(float(e["moved"][2]), float(e["moved"][3])), drag_tol=float(e["moved"][4]))


def nodes(s, layer):
    """The nodes of a set's layer where it puts them, in millimetres, by (row, column)."""
    rows, columns = s["rows"], s["columns"]
    sx, sy = s["size"]
    grid = s["layer0"] if layer == 0 else s["layer1"]
    out = {}
    for r in range(rows):
        for c in range(columns):
            dx, dy = grid[r * columns + c]
            out[(r, c)] = ((c * sx / (columns - 1) + dx) / MILS_PER_MM, (r * sy / (rows - 1) + dy) / MILS_PER_MM)
    return out


def grid_lines(s, layer):
    """The polylines of the grid plot: each column bottom to top, then each row left to right."""
    at = nodes(s, layer)
    rows, columns = s["rows"], s["columns"]
    return ([[at[(r, c)] for r in range(rows)] for c in range(columns)] +
            [[at[(r, c)] for c in range(columns)] for r in range(rows)])


def hp2xx_lines(path):
    """The polylines of the picture as hp2xx reads it (millimetres from its lower left corner)."""
    r = subprocess.run(["hp2xx", "-t", "-q", "-m", "hpgl", "-f", "-", path], capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("hp2xx failed: %s" % r.stderr.strip())
    return [c["pts"] for c in hpgl_chains(r.stdout.encode("latin-1"))]


def compare(what, got, want, errors):
    if len(got) != len(want):
        errors.append("%s: %d lines, the set makes %d" % (what, len(got), len(want)))
        return
    for i, (g, w) in enumerate(zip(got, want)):
        if len(g) != len(w):
            errors.append("%s: line %d has %d points, the set makes %d" % (what, i, len(g), len(w)))
            return
        for k, (p, q) in enumerate(zip(g, w)):
            d = max(abs(p[0] - q[0]), abs(p[1] - q[1]))
            if d > TOL:
                errors.append("%s: line %d point %d at %.2f,%.2f mm, the set's node at %.2f,%.2f (%.2f mm off)"
                              % (what, i, k, p[0], p[1], q[0], q[1], d))
                return


def check(folder):
    """The faults found; an empty list when the plot and the set agree."""
    errors = []
    expect = read_expect(os.path.join(folder, "calibration.expect"))
    with open(os.path.join(folder, "calibration.bin"), "rb") as f:
        sets = [s for s in read(f.read()) if s["present"] and s["name"] == expect["scheme"]]
    if len(sets) != 1:
        return ["%d sets named '%s' in the file the options name" % (len(sets), expect["scheme"])]
    s = sets[0]
    # The node, saved; nothing else moved.
    columns = s["columns"]
    for layer in (0, 1):
        grid = s["layer0"] if layer == 0 else s["layer1"]
        for k, (dx, dy) in enumerate(grid):
            r, c = divmod(k, columns)
            mm = (dx / MILS_PER_MM, dy / MILS_PER_MM)
            if layer == expect["layer"] and (r, c) == expect["moved"]:
                want = expect["drag"]
                if mm == (0.0, 0.0):
                    errors.append("node %d,%d was not saved: no correction in the file" % (r, c))
                elif max(abs(mm[0] - want[0]), abs(mm[1] - want[1])) > expect["drag_tol"]:
                    errors.append("node %d,%d saved moved by %.2f,%.2f mm, the drag gave %.2f,%.2f"
                                  % (r, c, mm[0], mm[1], want[0], want[1]))
            elif mm != (0.0, 0.0):
                errors.append("node %d,%d of layer %d moved by %.2f,%.2f mm" % (r, c, layer, mm[0], mm[1]))
    # The marks where the set's nodes are.
    want = grid_lines(s, expect["layer"])
    plot_path = os.path.join(folder, "calibration_file.plt")
    with open(plot_path, "rb") as f:
        plot = f.read()
    compare("the plot", [c["pts"] for c in hpgl_chains(plot)], want, errors)
    low = (min(p[0] for ln in want for p in ln), min(p[1] for ln in want for p in ln))
    try:
        compare("hp2xx", hp2xx_lines(plot_path), [[(x - low[0], y - low[1]) for x, y in ln] for ln in want], errors)
    except RuntimeError as e:
        errors.append(str(e))
    # The port's bytes.
    with open(os.path.join(folder, "calibration_port.plt"), "rb") as f:
        port = f.read()
    if port != plot:
        at = next((i for i, (a, b) in enumerate(zip(port, plot)) if a != b), min(len(port), len(plot)))
        errors.append("the port and the file differ from byte %d (port %d bytes, file %d)" % (at, len(port), len(plot)))
    return errors


def main(argv):
    errors = check(argv[1])
    for e in errors:
        print("FAIL:", e)
    if not errors:
        print("the plot draws the saved set's nodes; the port got the file's bytes")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
