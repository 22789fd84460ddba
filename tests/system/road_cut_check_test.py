#!/usr/bin/python3
"""road_cut_check.py against a cut made here from the road's own drawing: the sound cut passes,
with labels and without, and each planted fault (a label cut with the knife, a label outside its
piece, labels on and none drawn, a piece moved by 1 mm, an inner line under the outline's pen, a
piece on the bad area, a byte lost on the port) fails it with its own reason."""
import math
import os
import shutil
import sys
import tempfile
import unittest

from ezdxf import path as dxfpath
import ezdxf
from shapely.geometry import Polygon

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_cut_check  # noqa: E402
import road_dxf  # noqa: E402

HIDE = [(20, 20), (1380, 20), (1380, 980), (20, 980), (20, 20)]
BAD = [(900, 250), (980, 250), (980, 320), (900, 320), (900, 250)]
GAP = 2.0
# Block, turn (degrees), where its origin goes: the size 8 moved 5 mm beside the bad area, the
# size 9 turned a quarter round.
PLACED = [("TONGUE8", 0.0, (835.0, 240.0)), ("TONGUE9", 90.0, (500.0, 400.0))]


def place(pts, turn, at):
    c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))
    return [(at[0] + x * c - y * s, at[1] + x * s + y * c) for x, y in pts]


# A label's character as the stroke font draws a "P" 3.6 mm high: one chain of 12 mm.
GLYPH = [(0.0, 0.0), (0.5, 3.6), (2.6, 3.6), (3.1, 2.9), (2.9, 2.1), (2.4, 1.8), (0.3, 1.8)]


def nest(folder, shift=(0.0, 0.0), nest_shift=(0.0, 0.0), inner_pen=2, lose_byte=False, labels=None,
         label_pen=2, label_shift=(0.0, 0.0), drawn_labels=True):
    """Writes the road's files for the two pieces: the nest as the station kept it (moved by
    nest_shift) and its cut (moved by shift, the inner lines under inner_pen). With labels (the
    device pen the expect file names for them), each piece's label is a character drawn under
    label_pen inside the piece (moved by label_shift), unless drawn_labels is false."""
    doc = ezdxf.readfile(os.path.join(folder, "dxf", "ROAD.DXF"))
    expect = ["gap %g" % GAP, "hide " + " ".join("%g,%g" % p for p in HIDE), "bad " + " ".join("%g,%g" % p for p in BAD)]
    if labels is not None:
        expect.append("labels %d" % labels)
    hpgl = ["IN", "PA"]
    for block, turn, at in PLACED:
        piece, size, _ = road_dxf.PIECES[block]
        where = (at[0] + nest_shift[0], at[1] + nest_shift[1])
        cut_at = (where[0] + shift[0], where[1] + shift[1])
        outline, lines, drills = None, [], []
        for e in doc.blocks.get(block):
            if e.dxftype() == "POINT" and e.dxf.layer == road_dxf.DRILL:
                drills.append([(e.dxf.location.x, e.dxf.location.y)])
            elif e.dxftype() in ("POLYLINE", "LINE"):
                flat = [(v.x, v.y) for v in dxfpath.make_path(e).flattening(0.005)]
                if e.dxf.layer == road_dxf.OUTLINE:
                    outline = flat
                elif e.dxf.layer == road_dxf.INTERNAL:
                    lines.append(flat)
        points = [(x, y, 1, 0 if i == 0 else 1) for i, (x, y) in enumerate(place(outline, turn, where))]
        for ln in lines:
            points += [(x, y, 2, 0 if i == 0 else 1) for i, (x, y) in enumerate(place(ln, turn, where))]
        for d in drills:
            points += [(x, y, 13, 16) for x, y in place(d, turn, where)]
        expect.append("piece %s %s %g %d" % (piece, size, turn, len(outline)))
        expect.append("points " + " ".join("%.4f,%.4f,%d,%d" % p for p in points))

        def stroke(pen, pts):
            steps = ["%d,%d" % (round(x * 40), round(y * 40)) for x, y in pts]
            hpgl.extend(["SP%d" % pen, "PU" + steps[0], "PD" + ",".join(steps[1:] or steps[:1])])
        stroke(1, place(outline, turn, cut_at))
        for ln in lines:
            stroke(inner_pen, place(ln, turn, cut_at))
        for d in drills:
            stroke(1, place(d, turn, cut_at))
        if labels is not None and drawn_labels:
            inside = Polygon(place(outline, turn, cut_at)).representative_point()
            at = (inside.x + label_shift[0], inside.y + label_shift[1])
            stroke(label_pen, [(at[0] + x, at[1] + y) for x, y in GLYPH])
    hpgl += ["PU0,0", "SP0", "NR", ""]
    program = ";".join(hpgl).encode("ascii")
    with open(os.path.join(folder, "road_station.expect"), "w") as f:
        f.write("\n".join(expect) + "\n")
    with open(os.path.join(folder, "road_file.plt"), "wb") as f:
        f.write(program)
    with open(os.path.join(folder, "road_station.plt"), "wb") as f:
        f.write(program[:100] + program[101:] if lose_byte else program)


class ReadBack(unittest.TestCase):
    def test_chains_pens_and_arcs(self):
        # A half round by AA from the pen's place (0,0) about (0,400): it ends at (0,800), 20 mm up.
        cases = [
            ("SP1;PU0,0;PD400,0,400,400;", [(1, (0, 0), (10, 10), 3)]),
            ("SP2;PU0,0;PD;AA0,400,-180;", [(2, (0, 0), (0, 20), 361)]),
            ("SP1;PU0,0;PD40,0;PU80,0;SP2;PD80,40;", [(1, (0, 0), (1, 0), 2), (2, (2, 0), (2, 1), 2)]),
            ("PU40,40;PD40,40;", [(0, (1, 1), (1, 1), 2)]),  # a drill: one place, the pen down
        ]
        for program, want in cases:
            with self.subTest(program):
                got = road_cut_check.hpgl_chains(program.encode("ascii"))
                self.assertEqual(len(want), len(got))
                for (pen, first, last, n), c in zip(want, got):
                    self.assertEqual(pen, c["pen"])
                    self.assertEqual(n, len(c["pts"]))
                    for p, q in ((first, c["pts"][0]), (last, c["pts"][-1])):
                        self.assertAlmostEqual(p[0], q[0], places=6)
                        self.assertAlmostEqual(p[1], q[1], places=6)


class PlantedFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.environ.pop("SV_ROAD_PENDING", None)
        cls.folder = tempfile.mkdtemp(prefix="road_cut_check_")
        road_dxf.main(os.path.join(cls.folder, "dxf"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_the_sound_cut_passes(self):
        nest(self.folder)
        errors, notes = road_cut_check.check(self.folder)
        self.assertEqual([], errors)
        self.assertEqual([], notes)

    def test_the_sound_cut_with_labels_passes(self):
        nest(self.folder, labels=2)
        errors, notes = road_cut_check.check(self.folder)
        self.assertEqual([], errors)
        self.assertEqual([], notes)

    def test_each_planted_fault_fails_the_check(self):
        cases = [
            ("a label cut with the knife", dict(labels=2, label_pen=1), "stray stroke under SP1"),
            ("a label outside its piece", dict(labels=2, label_shift=(0.0, 150.0)), "stray stroke under SP2"),
            ("labels on and none drawn", dict(labels=2, drawn_labels=False), "no label drawn under SP2"),
            ("a piece moved by 1 mm in the cut", dict(shift=(1.0, 0.0)), "mm from where it was placed"),
            ("an inner line under the outline's pen", dict(inner_pen=1), "under the outline's pen SP1"),
            ("a piece on the bad area", dict(nest_shift=(40.0, 0.0)), "off a bad area"),
            ("a byte lost on the port", dict(lose_byte=True), "the port and the file differ from byte 100"),
        ]
        for what, fault, reason in cases:
            with self.subTest(what):
                nest(self.folder, **fault)
                errors, _ = road_cut_check.check(self.folder)
                self.assertTrue(any(reason in e for e in errors), "%s: %s" % (what, errors))

    def test_a_pending_pen_is_reported_not_counted(self):
        nest(self.folder, inner_pen=1)
        errors, notes = road_cut_check.check(self.folder, inner_pen_pending=True)
        self.assertEqual([], errors)
        self.assertEqual(4, len(notes))  # two inner lines of each piece


if __name__ == "__main__":
    unittest.main(verbosity=2)
