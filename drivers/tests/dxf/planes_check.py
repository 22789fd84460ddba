#!/usr/bin/python3
"""Checks the outline points that drivers_tests read from the fixtures of entities in planes of
their own (dxf_planes.txt: "file key x y" in millimetres) against ezdxf's world coordinates:
every point lies on its entity's curve in the drawing's plane, and every entity's ends are
among the points, within 0.001 mm. The key is the layer of a drawing entity (simple reading)
or the name of an inserted block (block import, compared with ezdxf's exploded insert)."""
import math
import os
import sys
from collections import defaultdict

import ezdxf

TOL = 0.001
HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "data", "dxf")


SAMPLES = 4000  # per curve: chords within a few millionths of a millimetre of it


def curve(e):
    """Points of one line, arc, circle or ellipse in world coordinates, exactly on the curve
    (ezdxf's own paths approximate arcs by Bezier curves, off by up to 0.0003 of the radius)."""
    t = e.dxftype()
    if t == "LINE":
        return [e.dxf.start, e.dxf.end]
    if t in ("ARC", "CIRCLE"):
        ocs = e.ocs()
        c, r = e.dxf.center, e.dxf.radius
        a0, a1 = (e.dxf.start_angle, e.dxf.end_angle) if t == "ARC" else (0.0, 360.0)
        while a1 <= a0:
            a1 += 360.0
        pts = []
        for i in range(SAMPLES + 1):
            a = math.radians(a0 + (a1 - a0) * i / SAMPLES)
            pts.append(ocs.to_wcs((c.x + r * math.cos(a), c.y + r * math.sin(a), c.z)))
        return pts
    if t == "ELLIPSE":
        tool = e.construction_tool()
        p0, p1 = e.dxf.start_param, e.dxf.end_param
        while p1 <= p0:
            p1 += 2 * math.pi
        return list(tool.vertices([p0 + (p1 - p0) * i / SAMPLES for i in range(SAMPLES + 1)]))
    raise ValueError("no reference for " + t)


def flatten(entities):
    """Polylines in the drawing's plane (z dropped) of the entities; polylines are exploded into
    their lines and arcs first."""
    lines = []
    for e in entities:
        if e.dxftype() in ("LWPOLYLINE", "POLYLINE"):
            lines += flatten(e.virtual_entities())
            continue
        pts = [(v[0], v[1]) for v in curve(e)]
        if pts:
            lines.append(pts)
    return lines


def distance(pt, lines):
    best = math.inf
    x, y = pt
    for pts in lines:
        if len(pts) == 1:
            best = min(best, math.hypot(x - pts[0][0], y - pts[0][1]))
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            dx, dy = bx - ax, by - ay
            ll = dx * dx + dy * dy
            t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
    return best


def reference(file, key):
    doc = ezdxf.readfile(os.path.join(FIXTURES, file))
    msp = doc.modelspace()
    if file.startswith("insert"):
        for ins in msp.query("INSERT"):
            if ins.dxf.name == key:
                return flatten(ins.virtual_entities())
        return None
    return flatten(e for e in msp if e.dxf.layer == key)


def main(argv):
    table = argv[1]
    groups = defaultdict(list)
    with open(table) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 4:
                groups[(parts[0], parts[1])].append((float(parts[2]), float(parts[3])))
    if not groups:
        print("planes_check: no points in %s" % table)
        return 1
    errors = 0
    for (file, key), pts in sorted(groups.items()):
        lines = reference(file, key)
        if not lines:
            print("%s %s: ezdxf finds no such entity" % (file, key))
            errors += 1
            continue
        worst = max(distance(p, lines) for p in pts)
        ends = [l[0] for l in lines] + [l[-1] for l in lines]
        missed = [e for e in ends if min(math.hypot(e[0] - p[0], e[1] - p[1]) for p in pts) > TOL]
        ok = worst <= TOL and not missed
        print("%s %s: %d points, farthest %.6f mm from ezdxf's curve, %d ends missed%s" %
              (file, key, len(pts), worst, len(missed), "" if ok else "  <-- FAILED"))
        errors += 0 if ok else 1
    print("%d passed, %d failed" % (len(groups) - errors, errors))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
