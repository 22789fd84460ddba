#!/usr/bin/python3
"""Builds the small DXF fixtures of the reader tests with ezdxf (run by hand; the files are kept
under data/dxf). Each one holds what a reader gets wrong easily: bulges, splines with given knots
and weights, blocks inserted with scale and rotation, BYLAYER colours, texts outside ASCII."""
import os
import sys

import ezdxf

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "dxf")


def layers(doc):
    doc.layers.add("CUT", color=1)
    doc.layers.add("Pen", color=3)
    doc.layers.add("text", color=5)


def bulges():
    doc = ezdxf.new("R2000")
    layers(doc)
    msp = doc.modelspace()
    # A square with one half-circle side (bulge 1) and one shallow arc (bulge -0.5).
    msp.add_lwpolyline([(0, 0, 0, 0, 1.0), (10, 0, 0, 0, 0), (10, 10, 0, 0, -0.5), (0, 10)],
                       format="xyseb", close=True, dxfattribs={"layer": "CUT", "color": 256})
    p = msp.add_polyline2d([(0, 20), (10, 20), (10, 30)], dxfattribs={"layer": "Pen", "color": 2})
    p.vertices[0].dxf.bulge = 0.5
    p.close(True)
    msp.add_line((0, 0), (5, 5), dxfattribs={"layer": "NotInTable", "color": 4})
    doc.saveas(os.path.join(OUT, "bulges_r2000.dxf"))


def spline():
    doc = ezdxf.new("R2000")
    layers(doc)
    msp = doc.modelspace()
    s = msp.add_spline(dxfattribs={"layer": "CUT"})
    s.dxf.degree = 3
    s.control_points = [(0, 0), (10, 20), (30, 20), (40, 0), (50, -10)]
    s.knots = [0, 0, 0, 0, 0.4, 1, 1, 1, 1]
    s.weights = [1, 2, 1, 1, 1]
    s2 = msp.add_open_spline([(0, 0), (5, 5), (10, 0), (15, 5)], degree=3)
    s2.dxf.layer = "Pen"
    doc.saveas(os.path.join(OUT, "spline_r2000.dxf"))


def blocks():
    doc = ezdxf.new("R2000")
    layers(doc)
    b = doc.blocks.new("PIECE_1", base_point=(1, 2))
    b.add_lwpolyline([(0, 0), (20, 0), (20, 10), (0, 10)], close=True, dxfattribs={"layer": "CUT"})
    b.add_circle((5, 5), 2, dxfattribs={"layer": "Pen"})
    b.add_arc((10, 5), 3, 30, 150, dxfattribs={"layer": "Pen"})
    b.add_point((15, 5), dxfattribs={"layer": "Pen"})
    b.add_text("Piece Name: TOE", dxfattribs={"layer": "text", "height": 2.5, "rotation": 89.6,
                                              "insert": (2, 2)})
    b.add_attdef("SIZE", (2, 6), dxfattribs={"layer": "text", "height": 2, "prompt": "Size?"})
    b.add_ellipse((10, 5), major_axis=(4, 0), ratio=0.5, dxfattribs={"layer": "Pen"})
    b2 = doc.blocks.new("PIECE_2")
    b2.add_line((0, 0), (10, 0), dxfattribs={"layer": "CUT"})
    msp = doc.modelspace()
    ins = msp.add_blockref("PIECE_1", (100, 50), dxfattribs={"xscale": 2, "yscale": 0.5,
                                                             "rotation": 30})
    ins.add_attrib("SIZE", "42", (102, 56))
    msp.add_blockref("PIECE_2", (0, 0))
    doc.saveas(os.path.join(OUT, "blocks_r2000.dxf"))


def r12():
    doc = ezdxf.new("R12")
    layers(doc)
    b = doc.blocks.new("P12")
    b.add_polyline2d([(0, 0), (10, 0), (10, 10)], close=True, dxfattribs={"layer": "CUT"})
    msp = doc.modelspace()
    p = msp.add_polyline2d([(0, 0), (4, 0), (4, 4), (0, 4)], close=True, dxfattribs={"layer": "CUT"})
    p.vertices[1].dxf.bulge = -1.0
    msp.add_blockref("P12", (5, 5), dxfattribs={"rotation": 90})
    msp.add_text("R12", dxfattribs={"layer": "text", "height": 1})
    doc.saveas(os.path.join(OUT, "polyline_r12.dxf"))


def texts():
    # Non-ASCII texts in a code page file and in a UTF-8 file; the omega has no place in the
    # ANSI code page of a western system.
    for ver, name in (("R2000", "text_ansi_r2000.dxf"), ("R2018", "text_utf8_r2018.dxf")):
        doc = ezdxf.new(ver)
        layers(doc)
        msp = doc.modelspace()
        msp.add_text("Gr\u00f6\u00dfe", dxfattribs={"layer": "text"})
        msp.add_text("\u03a9mega", dxfattribs={"layer": "text"})
        doc.saveas(os.path.join(OUT, name))


# Normals of entities drawn in a plane of their own: the mirrored plane of CNC programs and a
# tilted one.
NORMALS = ((0, 0, -1), (0.3, -0.4, 0.866))


def extrusion():
    """Entities in their own planes, each alone on a numbered layer (the simple reading's pen),
    and an arc-bounded rectangle whose arcs carry (0, 0, -1)."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    n = 1
    for normal in NORMALS:
        def attrs():
            nonlocal n
            a = {"layer": str(n), "extrusion": normal}
            n += 1
            return a
        msp.add_arc((10, 5, 2), 4, 20, 135, dxfattribs=attrs())
        msp.add_circle((-6, 8, 1), 3, dxfattribs=attrs())
        a = attrs()
        a["elevation"] = 1.5
        msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0, 0, 0, 0), (10, 6, 0, 0, -1.0), (0, 6)],
                           format="xyseb", close=True, dxfattribs=a)
        msp.add_ellipse((3, -4, 0), major_axis=(5, 1, 0) if normal[2] == -1 else (4, 3, 0),
                        ratio=0.4, start_param=0.3, end_param=4.0, dxfattribs=attrs())
        a = attrs()
        a["elevation"] = (0, 0, 2)
        p = msp.add_polyline2d([(0, 0), (5, 1), (6, 7)], close=True, dxfattribs=a)
        p.vertices[1].dxf.bulge = 0.7
    doc.saveas(os.path.join(OUT, "extrusion_r2000.dxf"))

    # A rectangle of lines closed at both ends by half-circles drawn in the mirrored plane: in
    # world coordinates the arc at x = 0 bulges to the left, the one at x = 40 to the right.
    doc = ezdxf.new("R2000")
    doc.layers.add("CUT", color=1)
    b = doc.blocks.new("SLOT", base_point=(0, 0))
    b.add_line((0, -5), (40, -5), dxfattribs={"layer": "CUT"})
    b.add_arc((-40, 0), 5, 270, 90, dxfattribs={"layer": "CUT", "extrusion": (0, 0, -1)})
    b.add_line((40, 5), (0, 5), dxfattribs={"layer": "CUT"})
    b.add_arc((0, 0), 5, 270, 90, dxfattribs={"layer": "CUT", "extrusion": (0, 0, -1)})
    b.add_line((20, -2), (20, 2), dxfattribs={"layer": "CUT"})
    # The same slot, its block placed by inserts in the mirrored and in a tilted plane.
    msp = doc.modelspace()
    msp.add_blockref("SLOT", (0, 0))
    doc.saveas(os.path.join(OUT, "arc_slot_r2000.dxf"))

    doc = ezdxf.new("R2000")
    doc.layers.add("CUT", color=1)
    for name, normal in (("MIRROR", (0, 0, -1)), ("TILT", (0.3, -0.4, 0.866))):
        b = doc.blocks.new(name, base_point=(0, 0))
        b.add_lwpolyline([(-10, -6), (10, -6), (10, 6), (-10, 6)], close=True, dxfattribs={"layer": "CUT"})
        b.add_arc((0, 0), 4, 0, 120, dxfattribs={"layer": "CUT", "extrusion": (0, 0, -1)})
        doc.modelspace().add_blockref(name, (30, 12, 3), dxfattribs={"extrusion": normal})
    doc.saveas(os.path.join(OUT, "insert_planes_r2000.dxf"))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for f in (bulges, spline, blocks, r12, texts, extrusion):
        f()
    sys.exit(0)
