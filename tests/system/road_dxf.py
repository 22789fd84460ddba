#!/usr/bin/python3
"""The DXF drawings of the road, made with ezdxf into the folder given: ROAD.DXF with two pieces
of a pattern in AAMA layers (a tongue in sizes 8 and 9: the outline on layer 1 with its rounded
toe as a bulge, internal lines on layer 8, a notch on layer 4, a drill on layer 13, the piece's
name and size as texts on layer 1) and DAMAGED.DXF, the same drawing broken off in its entities
with a stray group code.

road_cut_check.py reads ROAD.DXF back with the same module: PIECES names each block's piece and
size, and the layers say what each entity is."""
import os
import sys

import ezdxf

# Block name: (piece, size, length in millimetres).
PIECES = {"TONGUE8": ("TONGUE", "8", 90.0), "TONGUE9": ("TONGUE", "9", 96.0)}
OUTLINE, NOTCH, INTERNAL, DRILL = "1", "4", "8", "13"


def tongue(block, piece, size, length):
    # A 60 mm wide tongue whose toe end is a half round (one bulge of the polyline); the heel
    # edge has a vertex in its middle for the notch.
    block.add_polyline2d([(0, 0, 0), (30, 0, 0), (60, 0, 0), (60, length, 1.0), (0, length, 0)], format="xyb",
                         close=True, dxfattribs={"layer": OUTLINE})
    # A notch at the heel's middle, a drill in the middle of the piece.
    block.add_point((30, 0), dxfattribs={"layer": NOTCH})
    block.add_point((30, length / 2), dxfattribs={"layer": DRILL})
    # Internal lines: a stitch line along the heel and a mark across the overlap of the vamp.
    block.add_polyline2d([(8, 12), (30, 16), (52, 12)], dxfattribs={"layer": INTERNAL})
    block.add_line((15, length - 20), (45, length - 20), dxfattribs={"layer": INTERNAL})
    block.add_text("Piece Name: %s" % piece, dxfattribs={"layer": OUTLINE, "height": 3, "insert": (10, 30)})
    block.add_text("Size: %s" % size, dxfattribs={"layer": OUTLINE, "height": 3, "insert": (10, 25)})


def main(out):
    os.makedirs(out, exist_ok=True)
    doc = ezdxf.new("R12")
    for name in (OUTLINE, NOTCH, INTERNAL, DRILL):
        doc.layers.add(name)
    msp = doc.modelspace()
    for i, (name, (piece, size, length)) in enumerate(PIECES.items()):
        tongue(doc.blocks.new(name), piece, size, length)
        msp.add_blockref(name, (i * 120, 0))
    msp.add_text("UNITS: METRIC", dxfattribs={"layer": OUTLINE, "height": 3, "insert": (0, -20)})
    path = os.path.join(out, "ROAD.DXF")
    doc.saveas(path)
    with open(path, encoding="ascii", errors="replace") as f:
        text = f.read()
    cut = text.find("ENTITIES")
    cut = text.find("POLYLINE", cut if cut >= 0 else 0)
    with open(os.path.join(out, "DAMAGED.DXF"), "w", encoding="ascii", newline="\r\n") as f:
        f.write(text[: cut + 40] if cut >= 0 else text[: len(text) // 2])
        f.write("\n999999\nbroken\n")


if __name__ == "__main__":
    main(sys.argv[1])
