#!/usr/bin/python3
"""The DXF drawings of the road, made with ezdxf into the folder given: ROAD.DXF with two pieces
(a tongue in sizes 8 and 9: outlines with a rounded end, a notch and a drill) and DAMAGED.DXF,
the same drawing broken off in its entities with a stray group code."""
import os
import sys

import ezdxf


def tongue(block, length):
    # A 60 mm wide tongue with a rounded toe end (a bulge of the polyline), a notch line from
    # inside toward the heel edge on pen 4 and a drill on pen 13.
    block.add_lwpolyline([(0, 0, 0, 0, 0), (60, 0, 0, 0, 0), (60, length, 0, 0, 1.0), (0, length, 0, 0, 0)],
                         format="xyseb", close=True, dxfattribs={"layer": "1"})
    block.add_line((30, 3), (30, -0.5), dxfattribs={"layer": "4"})
    block.add_point((30, length / 2), dxfattribs={"layer": "13"})


def main(out):
    os.makedirs(out, exist_ok=True)
    doc = ezdxf.new("R2000")
    for name in ("1", "4", "13"):
        doc.layers.add(name)
    msp = doc.modelspace()
    for i, (name, length) in enumerate((("TONGUE8", 90), ("TONGUE9", 96))):
        tongue(doc.blocks.new(name), length)
        msp.add_blockref(name, (i * 120, 0))
    path = os.path.join(out, "ROAD.DXF")
    doc.saveas(path)
    text = open(path, encoding="ascii", errors="replace").read()
    cut = text.find("ENTITIES")
    cut = text.find("LWPOLYLINE", cut if cut >= 0 else 0)
    with open(os.path.join(out, "DAMAGED.DXF"), "w", encoding="ascii", newline="\r\n") as f:
        f.write(text[: cut + 40] if cut >= 0 else text[: len(text) // 2])
        f.write("\n999999\nbroken\n")


if __name__ == "__main__":
    main(sys.argv[1])
