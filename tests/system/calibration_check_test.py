#!/usr/bin/python3
"""calibration_check.py against a calibration made here as the station makes one: the sound one
passes, and each planted fault (a node not saved, the node saved on the other side's layer,
another node moved, a mark off by 0.2 mm, the whole plot shifted, a byte lost on the port) fails
it with its own reason."""
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "nesting", "tests", "calib"))
import calibration_check  # noqa: E402
from calib_format import HEADER, record  # noqa: E402

MILS = calibration_check.MILS_PER_MM
ROWS, COLUMNS, SIZE = 5, 7, (62992.0, 39370.0)
NODE, DRAG = (2, 3), (20.06, 15.05)  # the dragged node and its drag in millimetres


def calibration(folder, saved_drag=DRAG, saved_layer=1, other=None, plot_drag=DRAG, mark_off=None,
                shift=(0.0, 0.0), lose_byte=False):
    """Writes what the calibration test leaves: the set with the node saved moved by saved_drag
    on saved_layer (and `other`, a (node, drag) pair, moved too), the plot drawn with the node
    moved by plot_drag (one vertex moved by mark_off, every one by shift) and its port copy."""
    layers = [[(0.0, 0.0)] * (ROWS * COLUMNS) for _ in range(2)]
    for node, drag in [(NODE, saved_drag)] + ([other] if other else []):
        layers[saved_layer][node[0] * COLUMNS + node[1]] = (drag[0] * MILS, drag[1] * MILS)
    with open(os.path.join(folder, "calibration.bin"), "wb") as f:
        f.write(HEADER + record("default", "demo table, not measured yet", SIZE[0], SIZE[1], ROWS, COLUMNS,
                                layers[0], layers[1]))
    with open(os.path.join(folder, "calibration.expect"), "w") as f:
        f.write("scheme default\nlayer 1\nmoved %d %d %g %g 2.5\n" % (NODE[0], NODE[1], DRAG[0], DRAG[1]))

    def at(r, c):
        x, y = c * SIZE[0] / (COLUMNS - 1) / MILS, r * SIZE[1] / (ROWS - 1) / MILS
        if (r, c) == NODE:
            x, y = x + plot_drag[0], y + plot_drag[1]
        if mark_off and (r, c) == mark_off[0]:
            x, y = x + mark_off[1][0], y + mark_off[1][1]
        return round((x + shift[0]) * 40), round((y + shift[1]) * 40)
    lines = ([[at(r, c) for r in range(ROWS)] for c in range(COLUMNS)] +
             [[at(r, c) for c in range(COLUMNS)] for r in range(ROWS)])
    hpgl = ["PU;SP2;"]
    for line in lines:
        hpgl.append("PU%d,%d;" % line[0])
        hpgl += ["PD%d,%d;" % p for p in line[1:]]
    hpgl += ["PU;SP0;", "PU0,0;", "NR;", ""]
    plot = "\n".join(hpgl).encode("ascii")
    with open(os.path.join(folder, "calibration_file.plt"), "wb") as f:
        f.write(plot)
    with open(os.path.join(folder, "calibration_port.plt"), "wb") as f:
        f.write(plot[:200] + plot[201:] if lose_byte else plot)


class PlantedFaults(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="calibration_check_")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_the_sound_calibration_passes(self):
        calibration(self.folder)
        self.assertEqual([], calibration_check.check(self.folder))

    def test_each_planted_fault_fails_the_check(self):
        cases = [
            ("a node not saved", dict(saved_drag=(0.0, 0.0)), "node 2,3 was not saved"),
            ("the node saved on the other side's layer", dict(saved_layer=0), "node 2,3 of layer 0 moved"),
            ("the node saved moved by another drag", dict(saved_drag=(5.0, 15.05), plot_drag=(5.0, 15.05)),
             "the drag gave 20.06,15.05"),
            ("another node moved too", dict(other=((1, 1), (3.0, 0.0))), "node 1,1 of layer 1 moved by 3.00,0.00"),
            ("the plot not made from the saved set", dict(plot_drag=(0.0, 0.0)), "the plot: line 3 point 2"),
            ("a mark off by 0.2 mm", dict(mark_off=((4, 6), (0.0, -0.2))), "(0.20 mm off)"),
            ("the whole plot shifted by 0.5 mm", dict(shift=(0.5, 0.0)), "the plot: line 0 point 0"),
            ("a byte lost on the port", dict(lose_byte=True), "the port and the file differ from byte 200"),
        ]
        for what, fault, reason in cases:
            with self.subTest(what):
                calibration(self.folder, **fault)
                errors = calibration_check.check(self.folder)
                self.assertTrue(any(reason in e for e in errors), "%s: %s" % (what, errors))

    def test_hp2xx_reads_the_picture_from_its_lower_left_corner(self):
        # A shift of the whole picture is the HP-GL's fault alone: hp2xx's reading agrees.
        calibration(self.folder, shift=(0.5, 0.0))
        errors = calibration_check.check(self.folder)
        self.assertEqual(1, len(errors), errors)
        self.assertTrue(errors[0].startswith("the plot:"), errors)


if __name__ == "__main__":
    unittest.main(verbosity=2)
