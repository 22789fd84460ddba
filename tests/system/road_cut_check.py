#!/usr/bin/python3
"""Checks the cut of the road against the drawing it came from and the nest it was cut from.

    road_cut_check.py FOLDER

FOLDER holds what the road left: dxf/ROAD.DXF (road_dxf.py), road_station.expect (the nest as
the station kept it while it cut: the hide, its bad areas, the nest gap and every placed piece
with its points on the table), road_file.plt (the cut the device wrote to its file) and
road_station.plt (the same cut as the serial rig on COM7 received it).

Per piece: every HP-GL chain of it has the area and the minimum rotated rectangle of its ezdxf
polyline within 0.1 mm, lies where the station placed it within 0.1 mm, lies inside the hide
and at least the nest gap off every bad area; no two pieces overlap; every inner line lies
inside its piece under its own pen, not the outline's; with labels on, every piece carries label
strokes under the label's pen, inside the piece; nothing else is cut; and the file and the port
carry the same bytes.

SV_ROAD_PENDING (environment) naming "inner-pen": the inner lines still reach the cutter under the
outline's pen; that one expectation is reported and not counted until the mend of the cut's pens
lands.

The expect file, one record a line:
    gap G                        the nest gap in millimetres
    hide x,y x,y ...             the hide's outline on the table (mm)
    bad x,y x,y ...              a bad area
    labels PEN                   labels on, drawn under the device pen PEN
    piece NAME SIZE ANGLE N      a placed piece: its DXF piece, its turn, its outline's point count
    points x,y,pen,flags ...     its points on the table (mm): the outline, then the inner lines
"""
import math
import os
import re
import sys

import ezdxf
from ezdxf import path as dxfpath
from shapely.geometry import LineString, Point, Polygon

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_dxf  # noqa: E402

STEPS = 40.0  # HP-GL plotter units per millimetre
TOL = 0.1
# A label's stroke chain stays inside one character cell (the stroke font's cell at the largest
# label size the options page offers the road, 10 mm).
LABEL_CELL = 10.0
FL_PEN, FL_DRILL = 1, 16


def hpgl_chains(data):
    """The pen-down chains of an HP-GL program: [{'pen': n, 'pts': [(x, y) mm]}], in order."""
    chains, pen, at, chain = [], 0, None, None
    text = data.decode("latin-1")
    for cmd in text.split(";"):
        cmd = cmd.strip()
        op, args = cmd[:2].upper(), cmd[2:]
        nums = [float(v) for v in re.findall(r"-?[0-9]+(?:\.[0-9]*)?", args)]
        pts = [(nums[i] / STEPS, nums[i + 1] / STEPS) for i in range(0, len(nums) - 1, 2)]
        if op == "SP":
            pen = int(nums[0]) if nums else 0
            chain = None
        elif op == "PU":
            chain = None
            if pts:
                at = pts[-1]
        elif op == "PD":
            if chain is None:
                chain = {"pen": pen, "pts": [at] if at is not None else []}
                chains.append(chain)
            chain["pts"].extend(pts)
            if pts:
                at = pts[-1]
        elif op == "AA" and len(nums) >= 3 and at is not None:
            # An arc about a centre through a sweep in degrees (counter-clockwise positive),
            # drawn when the pen is down: taken in steps of half a degree.
            cx, cy, sweep = nums[0] / STEPS, nums[1] / STEPS, nums[2]
            r, a0 = math.dist(at, (cx, cy)), math.atan2(at[1] - cy, at[0] - cx)
            n = max(1, int(abs(sweep) * 2))
            arc = [(cx + r * math.cos(a0 + math.radians(sweep) * k / n), cy + r * math.sin(a0 + math.radians(sweep) * k / n))
                   for k in range(1, n + 1)]
            if chain is not None:
                chain["pts"].extend(arc)
            at = arc[-1]
    return [c for c in chains if c["pts"]]


def pts_text(words):
    return [tuple(float(v) for v in w.split(",")) for w in words]


def read_expect(path):
    nest = {"gap": 0.0, "hide": None, "bad": [], "pieces": [], "labels": None}
    with open(path) as f:
        text = f.read()
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "gap":
            nest["gap"] = float(words[1])
        elif words[0] == "hide":
            nest["hide"] = Polygon([p[:2] for p in pts_text(words[1:])])
        elif words[0] == "bad":
            nest["bad"].append(Polygon([p[:2] for p in pts_text(words[1:])]))
        elif words[0] == "labels":
            nest["labels"] = int(words[1])
        elif words[0] == "piece":
            nest["pieces"].append({"name": words[1], "size": words[2], "angle": float(words[3]),
                                   "outer": int(words[4]), "points": []})
        elif words[0] == "points":
            nest["pieces"][-1]["points"] = pts_text(words[1:])
    for p in nest["pieces"]:
        pts = p["points"]
        p["outline"] = [q[:2] for q in pts[:p["outer"]]]
        p["lines"], p["drills"] = [], []
        line = []
        for q in pts[p["outer"]:]:
            flags = int(q[3])
            if flags & FL_DRILL:
                p["drills"].append(q[:2])
            if not flags & FL_PEN:
                if len(line) > 1:
                    p["lines"].append(line)
                line = []
            line.append(q[:2])
        if len(line) > 1:
            p["lines"].append(line)
        p["lines"] = [ln for ln in p["lines"] if LineString(ln).length > TOL]
        p["outline_pen"] = int(pts[0][2]) if pts else 0
    return nest


def read_dxf(path):
    """(piece, size) -> its outline Polygon and its inner lines (LineStrings), in block mm."""
    doc = ezdxf.readfile(path)
    pieces = {}
    for block, (piece, size, _) in road_dxf.PIECES.items():
        outline, lines = None, []
        for e in doc.blocks.get(block):
            layer = e.dxf.layer
            if e.dxftype() not in ("POLYLINE", "LWPOLYLINE", "LINE"):
                continue
            flat = [(v.x, v.y) for v in dxfpath.make_path(e).flattening(0.005)]
            if layer == road_dxf.OUTLINE and e.dxftype() != "LINE" and e.is_closed:
                outline = Polygon(flat)
            elif layer == road_dxf.INTERNAL:
                lines.append(LineString(flat))
        pieces[(piece, size)] = {"outline": outline, "lines": lines}
    return pieces


def rect_sides(geom):
    """The two sides of the minimum rotated rectangle, shorter first (a line: its length, 0)."""
    r = geom.minimum_rotated_rectangle
    if r.geom_type != "Polygon":
        return (0.0, r.length) if r.geom_type == "LineString" else (0.0, 0.0)
    c = list(r.exterior.coords)
    a, b = math.dist(c[0], c[1]), math.dist(c[1], c[2])
    return tuple(sorted((a, b)))


def same_shape(geom, ref, band):
    """Area within a band of 0.1 mm along the reference's outline, rectangle sides within 0.1 mm."""
    if abs(geom.area - ref.area) > band:
        return "area %.2f, drawn %.2f" % (ref.area, geom.area)
    got, want = rect_sides(geom), rect_sides(ref)
    if any(abs(g - w) > TOL for g, w in zip(got, want)):
        return "rectangle %.2f x %.2f, drawn %.2f x %.2f" % (want + got)
    return None


def where(geom, placed):
    """How far a drawn chain lies from where the station put it (both ways, mm)."""
    return geom.hausdorff_distance(placed)


def check(folder, inner_pen_pending=False):
    errors, notes = [], []
    port_path, file_path = os.path.join(folder, "road_station.plt"), os.path.join(folder, "road_file.plt")
    exp_path = os.path.join(folder, "road_station.expect")
    for p in (exp_path, port_path, file_path):
        if not os.path.exists(p):
            return ["%s missing (the road stopped before its cut)" % os.path.basename(p)], notes
    with open(port_path, "rb") as f:
        port = f.read()
    with open(file_path, "rb") as f:
        cut_file = f.read()
    if port != cut_file:
        at = next((i for i, (a, b) in enumerate(zip(port, cut_file)) if a != b), min(len(port), len(cut_file)))
        errors.append("the port and the file differ from byte %d (port %d bytes, file %d)" % (at, len(port), len(cut_file)))
    nest = read_expect(exp_path)
    dxf = read_dxf(os.path.join(folder, "dxf", "ROAD.DXF"))
    chains = hpgl_chains(cut_file)
    used = set()
    cut_outlines = []
    for k, p in enumerate(nest["pieces"]):
        label = "piece %d (%s %s)" % (k, p["name"], p["size"])
        ref = dxf.get((p["name"], p["size"]))
        if not ref or ref["outline"] is None:
            errors.append("%s: not in the drawing" % label)
            continue
        placed = Polygon(p["outline"])
        band = TOL * ref["outline"].length
        # The drawn closed chain nearest to where the station placed the piece.
        best, far = None, None
        for i, c in enumerate(chains):
            if i in used or len(c["pts"]) < 4 or math.dist(c["pts"][0], c["pts"][-1]) > TOL:
                continue
            d = where(Polygon(c["pts"]), placed)
            if far is None or d < far:
                best, far = i, d
        if best is None:
            errors.append("%s: no outline cut" % label)
            continue
        used.add(best)
        drawn = Polygon(chains[best]["pts"])
        cut_outlines.append((label, drawn))
        wrong = same_shape(drawn, ref["outline"], band)
        if wrong:
            errors.append("%s: outline unlike the drawing's: %s" % (label, wrong))
        wrong = same_shape(placed, ref["outline"], band)
        if wrong:
            errors.append("%s: the station's outline unlike the drawing's: %s" % (label, wrong))
        if far > TOL:
            errors.append("%s: cut %.2f mm from where it was placed" % (label, far))
        if nest["hide"] is not None and not nest["hide"].buffer(TOL).contains(drawn):
            errors.append("%s: not inside the hide" % label)
        for b in nest["bad"]:
            if drawn.distance(b) < nest["gap"] - TOL:
                errors.append("%s: %.2f mm off a bad area, the gap is %.2f" % (label, drawn.distance(b), nest["gap"]))
        outline_pen = chains[best]["pen"]
        # Inner lines: each of the drawing's once, where the station put it, inside its piece.
        for j, line in enumerate(p["lines"]):
            target = LineString(line)
            match = [i for i, c in enumerate(chains) if i not in used and len(c["pts"]) > 1 and
                     where(LineString(c["pts"]), target) <= TOL]
            if not match:
                errors.append("%s: inner line %d not cut where it was placed" % (label, j))
                continue
            i = match[0]
            used.add(i)
            drawn_line = LineString(chains[i]["pts"])
            if not any(same_shape(drawn_line, r, TOL) is None for r in ref["lines"]):
                errors.append("%s: inner line %d unlike the drawing's" % (label, j))
            if not drawn.buffer(TOL).contains(drawn_line):
                errors.append("%s: inner line %d not inside its piece" % (label, j))
            if chains[i]["pen"] == outline_pen:
                text = "%s: inner line %d cut under the outline's pen SP%d" % (label, j, outline_pen)
                (notes if inner_pen_pending else errors).append(text)
        if len(p["lines"]) != len(ref["lines"]):
            errors.append("%s: %d inner lines placed, the drawing has %d" % (label, len(p["lines"]), len(ref["lines"])))
    # Whatever else was cut must be a mark of a piece (a notch or a drill) inside it, or with
    # labels on a stroke of a label, drawn under the label's pen inside its piece.
    labelled = set()
    for i, c in enumerate(chains):
        if i in used:
            continue
        g = LineString(c["pts"]) if len(c["pts"]) > 1 else None
        g = g if g is not None and g.length > 0 else Point(c["pts"][0])  # a drill
        if nest["labels"] is not None and c["pen"] == nest["labels"]:
            x0, y0, x1, y1 = g.bounds
            inside = [k for k, (_, d) in enumerate(cut_outlines) if d.buffer(TOL).contains(g)]
            if inside and max(x1 - x0, y1 - y0) <= LABEL_CELL:
                labelled.add(inside[0])
                continue
        if g.length > 5.0 or not any(d.buffer(1.0).contains(g) for _, d in cut_outlines):
            errors.append("stray stroke under SP%d from %.2f,%.2f" % (c["pen"], c["pts"][0][0], c["pts"][0][1]))
    if nest["labels"] is not None:
        for k, (label, _) in enumerate(cut_outlines):
            if k not in labelled:
                errors.append("%s: no label drawn under SP%d" % (label, nest["labels"]))
    for a in range(len(cut_outlines)):
        for b in range(a + 1, len(cut_outlines)):
            if cut_outlines[a][1].intersection(cut_outlines[b][1]).area > 0.01:
                errors.append("%s and %s overlap" % (cut_outlines[a][0], cut_outlines[b][0]))
    if len(nest["pieces"]) < 2:
        errors.append("%d pieces placed, the road places 2" % len(nest["pieces"]))
    return errors, notes


def main(argv):
    folder = argv[1]
    errors, notes = check(folder, "inner-pen" in os.environ.get("SV_ROAD_PENDING", ""))
    for n in notes:
        print("road_cut_check: pending (the cut's pens): " + n)
    print("\n".join(errors) if errors else "road_cut_check: the pieces are cut as drawn, where they were placed")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
