#!/usr/bin/python3
"""DXF drawings of the import tests, made with ezdxf into the folder given (make), and the
notched boundaries the tests left there checked with shapely (check)."""
import math
import os
import sys


def make(out):
    import ezdxf
    os.makedirs(out, exist_ok=True)
    doc = ezdxf.new("R2000")
    for name in ("1", "4", "8", "13", "15"):
        doc.layers.add(name)
    msp = doc.modelspace()

    def square(block, x0, y0, side, layer="1"):
        block.add_lwpolyline([(x0, y0), (x0 + side, y0), (x0 + side, y0 + side), (x0, y0 + side)],
                             close=True, dxfattribs={"layer": layer})

    # Pieces named as the name completion reads them, each a 100 mm square (with a rounded
    # corner for VAMP7_5: an LWPOLYLINE arc).
    names = ["VAMP7_5", "VAMP-XL", "VAMP-LONGER", "VAMP-38", "123"]
    for i, name in enumerate(names):
        b = doc.blocks.new(name)
        if name == "VAMP7_5":
            b.add_lwpolyline([(0, 0, 0, 0, 0), (100, 0, 0, 0, 0.4), (100, 100), (0, 100)],
                             format="xyseb", close=True, dxfattribs={"layer": "1"})
        else:
            square(b, 0, 0, 100)
        # A notch line on pen 4 drawn from inside toward the bottom edge, a drill on 13 and 15.
        b.add_line((50, 3), (50, -0.5), dxfattribs={"layer": "4"})
        b.add_point((30, 30), dxfattribs={"layer": "13"})
        b.add_point((70, 70), dxfattribs={"layer": "15"})
        msp.add_blockref(name, (i * 150, 0))
    # A block with nothing that closes: no boundary.
    b = doc.blocks.new("LOOSE")
    b.add_line((0, 0), (10, 0), dxfattribs={"layer": "8"})
    msp.add_blockref("LOOSE", (0, 300))
    doc.saveas(os.path.join(out, "PIECES.DXF"))

    # A drawing without blocks that close (the simple reading takes it).
    doc = ezdxf.new("R12")
    doc.layers.add("8")
    doc.modelspace().add_line((0, 0), (10, 10), dxfattribs={"layer": "8"})
    doc.modelspace().add_line((10, 10), (20, 0), dxfattribs={"layer": "8"})
    doc.saveas(os.path.join(out, "SHOE.DXF"))

    # One unit square block whose corner lies at 1.0, for the unit table.
    doc = ezdxf.new("R2000")
    doc.layers.add("1")
    b = doc.blocks.new("UNIT")
    b.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True, dxfattribs={"layer": "1"})
    doc.modelspace().add_blockref("UNIT", (0, 0))
    doc.saveas(os.path.join(out, "UNIT.DXF"))

    # AAMA: one piece on layer 1 with its texts, the units text "METRIC" (and one with blanks
    # around "MM", and one with none but $INSUNITS millimetres).
    for name, units, insunits in (("AAMA_METRIC.DXF", "UNITS: METRIC", 1),
                                  ("AAMA_BLANKS.DXF", "UNITS:  MM  ", 1),
                                  ("AAMA_HEADER.DXF", None, 4)):
        doc = ezdxf.new("R12" if units else "R2000")
        doc.header["$INSUNITS"] = insunits
        doc.layers.add("1")
        b = doc.blocks.new("P1")
        b.add_polyline2d([(0, 0), (1, 0), (1, 1), (0, 1), (0, 0)], dxfattribs={"layer": "1"})
        b.add_text("PIECE NAME:TOE", dxfattribs={"layer": "1"})
        b.add_text("SIZE:40", dxfattribs={"layer": "1"})
        doc.modelspace().add_blockref("P1", (0, 0), dxfattribs={"layer": "1"})
        if units:
            doc.modelspace().add_text(units, dxfattribs={"layer": "1"})
        doc.saveas(os.path.join(out, name))


    # A piece reaching 1.25 km from its first vertex beside a plain one (millimetres), and the
    # far one alone; an AAMA piece with an inner line on layer 8.
    for name, blocks in (("FAR.DXF", ("NEAR", "FAR")), ("FARONLY.DXF", ("FAR",))):
        doc = ezdxf.new("R2000")
        doc.layers.add("1")
        for i, block in enumerate(blocks):
            b = doc.blocks.new(block)
            if block == "FAR":
                b.add_lwpolyline([(0, 0), (100, 0), (1250000, 100), (0, 100)], close=True,
                                 dxfattribs={"layer": "1"})
            else:
                square(b, 0, 0, 100)
            doc.modelspace().add_blockref(block, (i * 150, 0))
        doc.saveas(os.path.join(out, name))
    doc = ezdxf.new("R12")
    doc.header["$INSUNITS"] = 4
    for name in ("1", "8"):
        doc.layers.add(name)
    b = doc.blocks.new("P1")
    b.add_polyline2d([(0, 0), (100, 0), (100, 60), (0, 60), (0, 0)], dxfattribs={"layer": "1"})
    b.add_line((20, 30), (80, 30), dxfattribs={"layer": "8"})
    b.add_text("PIECE NAME:STRAP", dxfattribs={"layer": "1"})
    b.add_text("SIZE:40", dxfattribs={"layer": "1"})
    doc.modelspace().add_blockref("P1", (0, 0), dxfattribs={"layer": "1"})
    doc.modelspace().add_text("UNITS: METRIC", dxfattribs={"layer": "1"})
    doc.saveas(os.path.join(out, "AAMA_INNER.DXF"))

    # The far piece in AAMA form (no name text: the block names it), beside a plain one.
    doc = ezdxf.new("R12")
    doc.layers.add("1")
    for i, block in enumerate(("NEAR", "FAR")):
        b = doc.blocks.new(block)
        far = 1250000 if block == "FAR" else 100
        b.add_polyline2d([(0, 0), (100, 0), (far, 100), (0, 100), (0, 0)], dxfattribs={"layer": "1"})
        doc.modelspace().add_blockref(block, (i * 150, 0), dxfattribs={"layer": "1"})
    doc.modelspace().add_text("UNITS: METRIC", dxfattribs={"layer": "1"})
    doc.saveas(os.path.join(out, "FAR_AAMA.DXF"))

    # One drawing read in both modes: a plain piece; a piece of 79 x 72 mm drawn 1,251 m from
    # the origin and inserted where it is drawn; a piece 600 m wide drawn from the origin and
    # inserted at its middle; one 1,200 m wide; two blocks of one name.
    doc = ezdxf.new("R12")
    doc.layers.add("1")
    blocks = (("NEAR", 0, 0, 100, 100, (0, 0)),
              ("SMALL", 1251000, 0, 79, 72, (1251039.5, 36)),
              ("WIDE", 0, 0, 600000, 100, (0, 50)),
              ("HUGE", 0, 0, 1200000, 100, (0, 50)),
              ("TWIN", 0, 0, 120, 120, (0, 0)),
              ("TWIQ", 0, 0, 140, 140, (0, 0)))
    for block, x0, y0, w, h, at in blocks:
        b = doc.blocks.new(block)
        ring = [(x0, y0), (x0 + w, y0), (x0 + w, y0 + h), (x0, y0 + h)]
        b.add_polyline2d(ring + [(x0, y0)], dxfattribs={"layer": "1"})
        doc.modelspace().add_blockref(block, at, dxfattribs={"layer": "1"})
    doc.modelspace().add_text("UNITS: METRIC", dxfattribs={"layer": "1"})
    save_with_twins(doc, os.path.join(out, "REACH.DXF"))

    # Two blocks of one name (ezdxf keeps names unique: the second is renamed in the text),
    # and a block whose outline stays open.
    doc = ezdxf.new("R2000")
    doc.layers.add("1")
    for i, block in enumerate(("TWIN", "TWIQ", "OPEN")):
        b = doc.blocks.new(block)
        if block == "OPEN":
            b.add_lwpolyline([(0, 0), (100, 0), (100, 100), (0, 100)], close=False,
                             dxfattribs={"layer": "1"})
        else:
            square(b, 0, 0, 100 + 20 * i)
        doc.modelspace().add_blockref(block, (i * 200, 0))
    save_with_twins(doc, os.path.join(out, "TWINS.DXF"))
    make_pattern_table(out)
    make_drawing_table(out)


def make_drawing_table(out):
    """The drawings of the second import table: flat knife and laser drawings (outlines in the
    ENTITIES section, some of several lines), pattern exports that draw each outline twice,
    lines on the outline's layer, far annotation, outlines that close on nothing, light-weight
    outlines in AAMA form, notches drawn as lines, damaged ellipses, and one of 200 notes."""
    import ezdxf

    def ring(x0, y0, w, h):
        return [(x0, y0), (x0 + w, y0), (x0 + w, y0 + h), (x0, y0 + h)]

    def as_lines(space, pts, layer="0"):
        for a, b in zip(pts, pts[1:] + pts[:1]):
            space.add_line(a, b, dxfattribs={"layer": layer})

    def flat(name, outlines, version="R2000"):
        doc = ezdxf.new(version)
        msp = doc.modelspace()
        for k, (x, y, w, h) in enumerate(outlines):
            pts = ring(x, y, w, h)
            if k % 2:
                as_lines(msp, pts)
            elif version == "R12":
                msp.add_polyline2d(pts, close=True)
            else:
                msp.add_lwpolyline(pts, close=True)
            # A stitch line inside each piece and a drill.
            msp.add_line((x + w / 4, y + h / 2), (x + 3 * w / 4, y + h / 2), dxfattribs={"layer": "2"})
            msp.add_point((x + w / 2, y + h / 4))
        doc.saveas(os.path.join(out, name))

    flat("F_ONE.DXF", [(0, 0, 80, 70)])
    flat("F_TWO.DXF", [(0, 0, 80, 70), (200, 0, 80, 70)])
    flat("F_NESTED.DXF", [(0, 0, 200, 150), (50, 40, 80, 70)])
    flat("F_EIGHT.DXF", [((k % 4) * 120, (k // 4) * 100, 80, 70) for k in range(8)], "R12")
    flat("F_CROSS.DXF", [(0, 0, 80, 70), (40, 35, 80, 70)])
    # Two pieces apart and one piece, each with a label inside, a title and a text 600 m away.
    for name, outlines in (("F_TEXTS_TWO.DXF", [(0, 0), (200, 0)]), ("F_TEXTS_ONE.DXF", [(0, 0)])):
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        for x, y in outlines:
            msp.add_lwpolyline(ring(x, y, 80, 70), close=True)
            msp.add_text("LABEL", dxfattribs={"insert": (x + 20, y + 30)})
        msp.add_text("TITLE", dxfattribs={"insert": (0, -20)})
        msp.add_text("FAR", dxfattribs={"insert": (600000, 0)})
        doc.saveas(os.path.join(out, name))
    # A belt of LINEs with 342 stitch holes of 60 LINEs each (more points than a cut file reads a
    # piece with, but for the joints drawn twice), and an outline of 41,000 points.
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    as_lines(msp, ring(0, 0, 1000, 40))
    for k in range(342):
        cx, cy = 6 + (k % 171) * 5.8, 12 if k < 171 else 28
        hole = [(cx + 1.5 * math.cos(2 * math.pi * i / 60), cy + 1.5 * math.sin(2 * math.pi * i / 60)) for i in range(60)]
        as_lines(msp, hole)
    doc.saveas(os.path.join(out, "F_BELT.DXF"))
    doc = ezdxf.new("R2000")
    wave = [(i * 0.002, 3 * math.sin(i / 50.0)) for i in range(41000)]
    doc.modelspace().add_lwpolyline(wave + [(82, 70), (0, 70)], close=True)
    doc.saveas(os.path.join(out, "F_MANYPOINTS.DXF"))
    # Three outlines in a drawing whose name is longer than a piece's name.
    flat("KNIFE_DRAWING_OF_THE_SPRING_COLLECTION_2024_FINAL_VERSION_02.DXF",
         [(0, 0, 80, 70), (200, 0, 80, 70), (400, 0, 80, 70)])
    # One outline with a point 1,200 m away and a line 600 m away; two apart with a line
    # beside both.
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_point((1200000, 0))
    msp.add_lwpolyline(ring(0, 0, 80, 70), close=True)
    msp.add_line((20, 35), (60, 35), dxfattribs={"layer": "2"})
    msp.add_line((600000, 0), (600050, 0), dxfattribs={"layer": "2"})
    doc.saveas(os.path.join(out, "F_ONE_FAR.DXF"))
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for x in (0, 200):
        msp.add_lwpolyline(ring(x, 0, 80, 70), close=True)
    msp.add_line((100, -50), (180, -50), dxfattribs={"layer": "2"})
    doc.saveas(os.path.join(out, "F_TWO_BESIDE.DXF"))
    # The two outlines of the older table, 2,000 m apart.
    doc = ezdxf.new("R12")
    for x in (0, 2000000):
        doc.modelspace().add_polyline2d(ring(x, 0, 80, 70), close=True, dxfattribs={"layer": "1"})
    doc.saveas(os.path.join(out, "F_FAR_TWO.DXF"))

    def new(version="R12"):
        doc = ezdxf.new(version)
        for name in ("1", "2", "4", "8", "13", "84"):
            doc.layers.add(name)
        return doc

    def piece(doc, name, size="M", at=(0, 0)):
        b = doc.blocks.new(name + "_" + size)
        b.add_text("Piece Name: " + name, dxfattribs={"layer": "1", "insert": (10, 10)})
        b.add_text("Size: " + size, dxfattribs={"layer": "1", "insert": (10, 20)})
        doc.modelspace().add_blockref(name + "_" + size, at, dxfattribs={"layer": "1"})
        return b

    def save(doc, name):
        doc.modelspace().add_text("Style Name: BAG 7", dxfattribs={"layer": "1"})
        doc.modelspace().add_text("Units: METRIC", dxfattribs={"layer": "1"})
        doc.saveas(os.path.join(out, name))

    # Every outline in two polylines on layer 1, each drawn again on layer 84 right after it
    # (before it, in size L) (graded M and L).
    doc = new()
    for size, w, layers in (("M", 100, ("1", "84")), ("L", 110, ("84", "1"))):
        b = piece(doc, "FLAP", size)
        halves = ([(0, 0), (w, 0), (w, 60)], [(w, 60), (0, 60), (0, 0)])
        for half in halves:
            for layer in layers:
                b.add_polyline2d(half, dxfattribs={"layer": layer})
        b.add_point((w, 60), dxfattribs={"layer": "2"})
    save(doc, "T_TWICE.DXF")

    # A triangle as a closed polyline of three points, and a 70 x 80 mm piece whose closed inner
    # contour on layer 8 is larger than its outline.
    doc = new()
    piece(doc, "TRI").add_polyline2d([(0, 0), (60, 0), (30, 40)], close=True, dxfattribs={"layer": "1"})
    save(doc, "T_TRIANGLE.DXF")
    doc = new()
    b = piece(doc, "SMALL")
    b.add_polyline2d(ring(0, 0, 70, 80), close=True, dxfattribs={"layer": "1"})
    b.add_polyline2d(ring(-50, -50, 170, 180), close=True, dxfattribs={"layer": "8"})
    save(doc, "T_LARGER8.DXF")

    # A 100 x 60 mm outline with two lines: a slit from the edge and a free line inside, on the
    # outline's layer; notches drawn as short lines on layer 4.
    for name, block, layer, lines in (("T_SLIT.DXF", "SLIT", "1", (((50, 0), (50, 20)), ((20, 40), (80, 40)))),
                                      ("T_NOTCHLINES.DXF", "NOTCHED", "4", (((50, 0), (50, 3)), ((0, 30), (3, 30))))):
        doc = new()
        b = piece(doc, block)
        b.add_polyline2d(ring(0, 0, 100, 60) + [(0, 0)], dxfattribs={"layer": "1"})
        for start, end in lines:
            b.add_line(start, end, dxfattribs={"layer": layer})
        save(doc, name)

    # An 80 x 70 mm piece at the origin with something far away in its block.
    for name, add in (("T_FAR_TEXT600.DXF", lambda b: b.add_text("NOTE", dxfattribs={"layer": "8", "insert": (600000, 0)})),
                      ("T_FAR_TEXT1200.DXF", lambda b: b.add_text("NOTE", dxfattribs={"layer": "8", "insert": (1200000, 0)})),
                      ("T_FAR_POINT.DXF", lambda b: b.add_point((1200000, 0), dxfattribs={"layer": "0"})),
                      ("T_FAR_DRILL.DXF", lambda b: b.add_point((300000, 0), dxfattribs={"layer": "13"})),
                      ("T_FAR_FIRST.DXF", lambda b: b.add_point((1200000, 0), dxfattribs={"layer": "0"}))):
        doc = new()
        b = piece(doc, "FARNOTE")
        if name == "T_FAR_FIRST.DXF":
            add(b)  # drawn before the outline
        b.add_polyline2d(ring(0, 0, 80, 70) + [(0, 0)], dxfattribs={"layer": "1"})
        b.add_point((40, 35), dxfattribs={"layer": "13"})
        if name != "T_FAR_FIRST.DXF":
            add(b)
        save(doc, name)

    # Outlines that close on nothing: A-B-B, A-B-A-B, three points on one line.
    doc = new()
    for name, pts in (("ABB", [(0, 0), (100, 0), (100, 0)]),
                      ("ABAB", [(0, 0), (100, 0), (0, 0), (100, 0)]),
                      ("LINE3", [(0, 0), (50, 0), (100, 0)])):
        b = piece(doc, name)
        b.add_polyline2d(pts, close=True, dxfattribs={"layer": "1"})
    save(doc, "T_DEGENERATE.DXF")

    # AAMA outlines as light-weight polylines (an R2000 export), graded.
    doc = new("R2000")
    for size in ("S", "M"):
        b = piece(doc, "POCKET", size)
        b.add_lwpolyline(ring(0, 0, 90, 50), close=True, dxfattribs={"layer": "1"})
        b.add_lwpolyline([(10, 25), (80, 25)], dxfattribs={"layer": "8"})
    save(doc, "T_LWAAMA.DXF")

    # An ellipse inside the outline whose start parameter is damaged.
    for tag, value in (("16", 1e16), ("17", 1e17), ("300", 1e300), ("M308", -1e308), ("NAN", float("nan"))):
        doc = new("R2000")
        b = piece(doc, "OVAL")
        b.add_polyline2d(ring(0, 0, 100, 60) + [(0, 0)], dxfattribs={"layer": "1"})
        b.add_ellipse((50, 30), major_axis=(20, 0), ratio=0.5, start_param=0, end_param=math.pi,
                      dxfattribs={"layer": "8"})
        path = os.path.join(out, "T_ELLIPSE_%s.DXF" % tag)
        save(doc, path)
        with open(path) as h:
            text = h.read()
        # ezdxf refuses such a number: it is written into the text.
        text = text.replace("\n 41\n0.0\n", "\n 41\n%r\n" % value, 1)
        with open(path, "w") as h:
            h.write(text)

    # 200 pieces each with its fold on the outline: 200 notes.
    doc = new()
    doc.layers.add("6")
    for k in range(200):
        b = piece(doc, "HALF%03d" % k, at=(k * 100, 0))
        b.add_polyline2d(ring(0, 0, 50, 60) + [(0, 0)], dxfattribs={"layer": "1"})
        b.add_line((0, 0), (0, 60), dxfattribs={"layer": "6"})
    save(doc, "T_NOTES200.DXF")


def make_pattern_table(out):
    """The drawings of the import table, each shaped as a pattern-CAD export draws a piece (in
    millimetres): a block per piece with its outline on layer 1 (often as several polylines),
    its name and size texts, points on the layers of turns (2), inner lines (8) and the fold
    (6); the style and unit texts and the inserts in the ENTITIES section."""
    import ezdxf

    def new():
        doc = ezdxf.new("R12")
        for name in ("1", "2", "6", "8"):
            doc.layers.add(name)
        return doc

    def piece(doc, name, size="M", at=(0, 0), rotation=0.0, texts=True, y0=0):
        b = doc.blocks.new(name)
        if texts:
            b.add_text("Piece Name: " + name, dxfattribs={"layer": "1", "insert": (10, y0 + 10)})
            b.add_text("Size: " + size, dxfattribs={"layer": "1", "insert": (10, y0 + 20)})
        doc.modelspace().add_blockref(name, at, dxfattribs={"layer": "1", "rotation": rotation})
        return b

    def save(doc, name, style=True):
        msp = doc.modelspace()
        if style:
            msp.add_text("Style Name: SS17_M POLO REG", dxfattribs={"layer": "1"})
        msp.add_text("Units: METRIC", dxfattribs={"layer": "1"})
        doc.saveas(os.path.join(out, name))

    def ring(x0, y0, w, h):
        return [(x0, y0), (x0 + w, y0), (x0 + w, y0 + h), (x0, y0 + h)]

    # An 80 x 70 mm polyline in ENTITIES, no block, at y 1,250 m; and two of them 2,000 m apart.
    doc = new()
    doc.modelspace().add_polyline2d(ring(100, 1250000, 80, 70), close=True, dxfattribs={"layer": "1"})
    doc.saveas(os.path.join(out, "T_PLAIN_FAR.DXF"))
    doc = new()
    for x in (0, 2000000):
        doc.modelspace().add_polyline2d(ring(x, 0, 80, 70), close=True, dxfattribs={"layer": "1"})
    doc.saveas(os.path.join(out, "T_PLAIN_TWO.DXF"))

    # A drawing whose only block is open.
    doc = new()
    b = piece(doc, "OPENPIECE")
    b.add_polyline2d(ring(0, 0, 100, 60), close=False, dxfattribs={"layer": "1"})
    save(doc, "T_OPEN_ONLY.DXF")

    # A closed outline and an open line on its layer.
    doc = new()
    b = piece(doc, "STRAP")
    b.add_polyline2d(ring(0, 0, 100, 60), close=True, dxfattribs={"layer": "1"})
    b.add_polyline2d([(20, 15), (60, 15), (60, 45)], dxfattribs={"layer": "1"})
    save(doc, "T_CLOSED_OPEN.DXF")

    # An 80 x 70 mm piece drawn at y 1,250 m and inserted where it is drawn.
    doc = new()
    b = piece(doc, "FARPIECE", at=(40, 1250035), y0=1250000)
    b.add_polyline2d(ring(0, 1250000, 80, 70), close=True, dxfattribs={"layer": "1"})
    save(doc, "T_FAR_EXACT.DXF")

    # Inserts turned by more than a float holds.
    doc = new()
    for name, turn in (("TURNA", 3.5e38), ("TURNB", 1e39), ("TURNC", 1e300)):
        b = piece(doc, name, at=(0, 0), rotation=turn)
        b.add_polyline2d(ring(0, 0, 80, 70), close=True, dxfattribs={"layer": "1"})
    save(doc, "T_TURNED.DXF")

    # An outline of two polylines with a turn point between them, and an inner line of 0.16 mm,
    # or one of 25 mm drawn out and back; or only the point at the joint.
    for name, inner in (("T_POINT_SHORT.DXF", [(50, 30), (50.16, 30)]),
                        ("T_POINT_BACK.DXF", [(20, 30), (45, 30), (20, 30.01)]),
                        ("T_JOINT.DXF", None)):
        doc = new()
        b = piece(doc, "BACK")
        b.add_polyline2d([(0, 0), (100, 0), (100, 60)], dxfattribs={"layer": "1"})
        b.add_point((100, 60), dxfattribs={"layer": "2"})
        b.add_polyline2d([(100, 60), (0, 60), (0, 0)], dxfattribs={"layer": "1"})
        if inner:
            b.add_polyline2d(inner, dxfattribs={"layer": "8"})
        save(doc, name)

    # A half piece with its fold line on the left edge of the outline.
    doc = new()
    b = piece(doc, "HALF")
    b.add_polyline2d(ring(0, 0, 50, 60), close=True, dxfattribs={"layer": "1"})
    b.add_line((0, 0), (0, 60), dxfattribs={"layer": "6"})
    save(doc, "T_FOLD.DXF")

    # Markers followed by blanks (the usual export).
    doc = new()
    b = piece(doc, "DEEP ARMHOLE RACE FR", texts=False)
    b.add_text("Piece Name:  DEEP ARMHOLE RACE FR", dxfattribs={"layer": "1", "insert": (10, 10)})
    b.add_text("Size: M", dxfattribs={"layer": "1", "insert": (10, 20)})
    b.add_polyline2d(ring(0, 0, 100, 60), close=True, dxfattribs={"layer": "1"})
    save(doc, "T_BLANKS.DXF")


def save_with_twins(doc, path):
    """Saves the drawing with its block TWIQ renamed TWIN in the text (ezdxf keeps block names
    unique), so that two blocks share a name."""
    doc.saveas(path)
    with open(path) as h:
        text = h.read()
    with open(path, "w") as h:
        h.write(text.replace("\nTWIQ\n", "\nTWIN\n"))


def make_bench(path):
    """The benchmark's drawing: 500 pieces of about 300 points (arcs, a notch, two drills each);
    ezdxf's own reading time of it goes into a text file beside it."""
    import time
    import ezdxf
    doc = ezdxf.new("R2000")
    for name in ("1", "4", "13", "15"):
        doc.layers.add(name)
    msp = doc.modelspace()
    for i in range(500):
        b = doc.blocks.new("PIECE%03dA" % i)
        pts = []
        for k in range(290):
            a = 2 * math.pi * k / 290
            pts.append((100 * math.cos(a), 60 * math.sin(a), 0, 0, 0.2 if k % 50 == 0 else 0))
        b.add_lwpolyline(pts, format="xyseb", close=True, dxfattribs={"layer": "1"})
        b.add_line((0, -58), (0, -61), dxfattribs={"layer": "4"})
        b.add_point((10, 10), dxfattribs={"layer": "13"})
        b.add_point((-10, 10), dxfattribs={"layer": "15"})
        msp.add_blockref("PIECE%03dA" % i, ((i % 25) * 250, (i // 25) * 150))
    doc.saveas(path)
    t0 = time.perf_counter()
    ezdxf.readfile(path)
    with open(path + ".txt", "w") as h:
        h.write("%.0f\n" % ((time.perf_counter() - t0) * 1000))


def check(folder):
    """Each file notched_*.txt holds a boundary notched in the square 0..1000 (x y per line)
    and, on its first line, the tip, whether it must lie inside the square (1) or outside (0)
    and the notch type. The notched boundary must be a simple polygon (an I notch, a slit,
    once its spike is taken out) and it must reach the tip."""
    from shapely.geometry import Point, Polygon
    square = Polygon([(0, 0), (1000, 0), (1000, 1000), (0, 1000)])
    bad = 0
    files = sorted(f for f in os.listdir(folder) if f.startswith("notched_"))
    for f in files:
        with open(os.path.join(folder, f)) as h:
            head = h.readline().split()
            pts = [tuple(map(float, line.split())) for line in h if line.strip()]
        tip = (float(head[0]), float(head[1]))
        inside = head[2] == "1"
        kind = int(head[3])
        reaches = any(math.hypot(x - tip[0], y - tip[1]) < 0.01 for x, y in pts)
        if kind == 1:
            pts = [q for q in pts if math.hypot(q[0] - tip[0], q[1] - tip[1]) >= 0.01]
        ring = []
        for q in pts:
            if not ring or math.hypot(q[0] - ring[-1][0], q[1] - ring[-1][1]) >= 0.01:
                ring.append(q)
        poly = Polygon(ring)
        simple = poly.is_valid and poly.exterior.is_simple
        side = square.contains(Point(tip)) == inside
        if not (simple and side and reaches):
            bad += 1
            print("%s: simple %s, tip on the %s side %s, reached %s" % (f, simple, "inner" if inside else "outer", side, reaches))
    if not files:
        print("no notched boundaries")
        return 1
    print("%d notched boundaries, %d bad" % (len(files), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "make-bench":
        make_bench(sys.argv[2])
    else:
        sys.exit(check(sys.argv[2]))
