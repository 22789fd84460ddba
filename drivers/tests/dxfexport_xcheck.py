#!/usr/bin/python3
"""Reads the piece drawing that drivers_tests exported back with ezdxf and GDAL: the audit finds
no error, every piece is one block with one insert, positions and units are as written."""
import subprocess
import sys

import ezdxf

path = sys.argv[1] + "/dxfexport_pieces.dxf"
doc = ezdxf.readfile(path)
auditor = doc.audit()
errors = [str(e.message) for e in auditor.errors]
assert not errors, errors

blocks = [b.name for b in doc.blocks if not b.name.lower().startswith(("*model_space", "*paper_space", "$model_space", "$paper_space"))]
assert sorted(blocks) == ["NONAME---W", "VAMP-7-M", "VAMP-7-M~2"], blocks
msp = doc.modelspace()
inserts = msp.query("INSERT")
assert sorted(i.dxf.name for i in inserts) == sorted(blocks)
want = {"VAMP-7-M": (63.5, 50.8), "VAMP-7-M~2": (76.2, 25.4), "NONAME---W": (190.5, 12.7)}
for i in inserts:
    x, y = want[i.dxf.name]
    assert abs(i.dxf.insert.x - x) < 1e-3 and abs(i.dxf.insert.y - y) < 1e-3, (i.dxf.name, i.dxf.insert)
for name in blocks:
    tags = sorted(a.dxf.tag for a in doc.blocks[name].query("ATTDEF"))
    assert tags == ["PIECE-NAME", "SIZE/WIDTH"], (name, tags)
assert doc.header.get("$INSUNITS") == 4 and doc.header.get("$MEASUREMENT") == 1
texts = sorted(t.dxf.text for t in msp.query("TEXT"))
assert texts == ["STYLE FILE:  JOB1.CUT", "STYLE NAME:  Style A", "UNITS:  MM"], texts

# The first block's outline, placed by its insert, lies where the piece was (in mm).
vamp = doc.blocks["VAMP-7-M"]
base = vamp.block.dxf.base_point
poly = vamp.query("POLYLINE")[0]
pts = [(v.dxf.location.x - base.x + 63.5, v.dxf.location.y - base.y + 50.8) for v in poly.vertices]
assert abs(pts[2][0] - 101.6) < 1e-3 and abs(pts[3][1] - 76.2) < 1e-3, pts

out = subprocess.run(["ogrinfo", "-ro", "-al", "-so", path], capture_output=True, text=True)
assert out.returncode == 0, out.stderr
assert "Feature Count:" in out.stdout, out.stdout
print("dxf export cross-check ok:", len(blocks), "blocks")

# The cut-file conversion: two blocks, the half circle as an ARC, the closed run as a CIRCLE.
doc = ezdxf.readfile(sys.argv[1] + "/cut2dxf.dxf")
errors = [str(e.message) for e in doc.audit().errors]
assert not errors, errors
square = doc.blocks["SQUARE-7-M"]
arcs = square.query("ARC")
circles = square.query("CIRCLE")
assert len(arcs) == 1 and len(circles) == 1, (len(arcs), len(circles))
assert abs(arcs[0].dxf.radius - 12.7) < 0.01 and abs(circles[0].dxf.radius - 5.08) < 0.01
c = arcs[0].dxf.center
assert abs(c.x - 25.4) < 0.01 and abs(c.y - 25.4) < 0.01, c
assert abs(arcs[0].dxf.start_angle - 180) < 0.1 and abs(arcs[0].dxf.end_angle - 360) < 0.1 or \
    abs(arcs[0].dxf.end_angle) < 0.1, (arcs[0].dxf.start_angle, arcs[0].dxf.end_angle)
ins = {i.dxf.name: i.dxf.insert for i in doc.modelspace().query("INSERT")}
assert set(ins) == {"SQUARE-7-M", "SQUARE-7-M~2"}, ins
assert abs(ins["SQUARE-7-M~2"].x - (50.8 + 12.7)) < 0.01, ins  # page 2 right of page 1
print("cut to dxf cross-check ok")

# Stitch data of the conversion: the annotation texts on their layers, the stitch lines, the
# slew, the stitches and the pallet outlines.
doc = ezdxf.readfile(sys.argv[1] + "/cut2dxf_stitch.dxf")
block = [b for b in doc.blocks if not b.name.startswith("*")][0]
texts = {t.dxf.text: t.dxf.layer for t in block.query("TEXT")}
want = {"BS": "STITCH-DIRECTION", "ES": "STITCH-DIRECTION", "SL,2.54": "STITCH-LENGTH", "SP,1200": "SPEED",
        "TK,1.5": "THICKNESS", "TD,40": "THREAD", "CP": "CORNERPT", "ORIGIN": "PIECE"}
assert texts == want, texts
layers = {l.dxf.name for l in doc.layers}
assert set(want.values()) <= layers and {"STITCH", "SLEW", "PALLET2"} <= layers, layers
stitch = block.query('POLYLINE[layer=="STITCH"]')
assert len(stitch) == 2, len(stitch)
first = [tuple(round(c, 3) for c in v.dxf.location)[:2] for v in stitch[0].vertices]
assert first == [(12.7, 12.7), (38.1, 12.7), (38.1, 38.1)], first
assert len(block.query('LINE[layer=="SLEW"]')) == 1
stitches = block.query('POINT[layer=="STITCH"]')
assert len(stitches) == 27, len(stitches)
gaps = sorted(round(abs(a.dxf.location - b.dxf.location), 3) for a, b in zip(stitches, stitches[1:])
              if abs(a.dxf.location.y - b.dxf.location.y) < 1e-6 and a.dxf.location.y < 13)
assert gaps and all(abs(g - 2.54) < 1e-3 for g in gaps), gaps
assert len(block.query('POLYLINE[layer=="PALLET2"]')) == 1
assert len(block.query('POLYLINE[layer=="PAL_7"]')) == 1
print("cut to dxf stitch data cross-check ok:", len(stitches), "stitches")

# Names with control characters, both exports: each file read whole, every value on one line.
import glob
import os

named = sorted(glob.glob(os.path.join(sys.argv[1], "dxfnames_*.dxf")))
assert len(named) == 8, named
for path in named:
    doc = ezdxf.readfile(path)
    errors = [str(e.message) for e in doc.audit().errors]
    assert not errors, (path, errors)
    blocks = [b for b in doc.blocks if not b.name.startswith("*")]
    assert len(blocks) == 1, (path, [b.name for b in blocks])
    values = [a.dxf.text for a in blocks[0].query("ATTDEF")] + [t.dxf.text for t in doc.modelspace().query("TEXT")]
    assert values and all(v.isprintable() for v in values), (path, values)
print("control characters cross-check ok:", len(named), "drawings")

# Joints of outline runs: POINTs only for the drills, in both exports.
for path in glob.glob(os.path.join(sys.argv[1], "dxfjoint_*.dxf")):
    doc = ezdxf.readfile(path)
    points = {b.name.split("-")[0]: len(b.query("POINT")) for b in doc.blocks if not b.name.startswith("*")}
    assert points == {"FRONT": 2, "HALF": 0}, (path, points)
print("joints cross-check ok")
