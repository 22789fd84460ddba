#!/usr/bin/python3
"""Checks what the Windows DXF tests left in the build folder against ezdxf:
- dxf_counts.txt: for every file our reader parsed, its layer, block and entity counts must be
  those ezdxf finds in the same file;
- dxf_written.dxf: a drawing our group-code writer made must pass ezdxf's audit with no error,
  hold the blocks, attribute definitions, inserts and coordinates written, and read in GDAL."""
import os
import subprocess
import sys

import ezdxf
from ezdxf.lldxf.tagger import ascii_tags_loader

KINDS = {"POINT", "LINE", "CIRCLE", "ARC", "ELLIPSE", "POLYLINE", "LWPOLYLINE", "SPLINE", "TEXT",
         "ATTRIB", "ATTDEF", "INSERT"}
SPACES = ("*model_space", "*paper_space", "$model_space", "$paper_space")


def linux_path(p):
    if len(p) > 2 and p[1] == ":":
        p = p[2:]
    return p.replace("\\", "/")


def kept(entities):
    """Entities our reader keeps, counted as it counts them: attributes of an insert follow it
    as entities of their own."""
    n = 0
    for e in entities:
        t = e.dxftype()
        if t in KINDS:
            n += 1
        if t == "INSERT":
            n += len(e.attribs)
    return n


def used_layers(entities, into):
    for e in entities:
        if e.dxftype() not in KINDS:
            continue
        into.add(e.dxf.get("layer", "0").lower())
        if e.dxftype() == "INSERT":
            for a in e.attribs:
                into.add(a.dxf.get("layer", "0").lower())
        if e.dxftype() == "POLYLINE":
            for v in e.vertices:
                into.add(v.dxf.get("layer", "0").lower())


def file_tables(path):
    """Layer table entries and BLOCK entries as the file holds them, through ezdxf's tag reader
    (its document adds default layers and layout blocks that the file may not have)."""
    names = []
    blocks = 0
    section = table = None
    expect = None
    with open(path, encoding="cp1252", errors="replace") as f:
        for tag in ascii_tags_loader(f):
            code, value = tag.code, tag.value
            if code == 0:
                expect = None
                if value == "LAYER" and section == "TABLES" and table == "LAYER":
                    names.append(None)
                    expect = "layer"
                elif value == "BLOCK" and section == "BLOCKS":
                    blocks += 1
                elif value == "ENDSEC":
                    section = None
                elif value == "SECTION":
                    expect = "section"
                elif value == "TABLE":
                    expect = "table"
                elif value == "ENDTAB":
                    table = None
            elif code == 2:
                if expect == "section":
                    section = value
                elif expect == "table":
                    table = value
                elif expect == "layer" and names and names[-1] is None:
                    names[-1] = value
                expect = None if expect in ("section", "table") else expect
    return [n.lower() for n in names if n is not None], blocks


def expected(path):
    doc = ezdxf.readfile(path)
    table, blocks = file_tables(path)
    layers = set(table)
    used = set()
    block_entities = 0
    for b in doc.blocks:
        if b.name.lower().startswith(SPACES):
            continue
        block_entities += kept(b)
        used_layers(b, used)
    msp = doc.modelspace()
    entities = kept(msp)
    used_layers(msp, used)
    return len(table) + len(used - layers), blocks, entities, block_entities


def check_counts(folder):
    path = os.path.join(folder, "dxf_counts.txt")
    bad = 0
    with open(path, encoding="latin-1") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    if len(rows) < 6:
        print("too few files read: %d" % len(rows))
        return 1
    for row in rows:
        name = linux_path(row[0])
        ours = tuple(int(v) for v in row[3:7])
        theirs = expected(name)
        if ours != theirs:
            bad += 1
            print("MISMATCH %s: ours (layers, blocks, entities, block entities) %s, ezdxf %s"
                  % (name, ours, theirs))
    print("counts: %d files, %d mismatches" % (len(rows), bad))
    return bad


def check_written(folder):
    path = os.path.join(folder, "dxf_written.dxf")
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    errors = len(auditor.errors)
    for e in auditor.errors:
        print("audit error:", e.message)
    bad = errors
    block = doc.blocks.get("TOE_42")
    if block is None:
        print("block TOE_42 missing")
        return bad + 1
    kinds = [e.dxftype() for e in block]
    want = ["ATTDEF", "POLYLINE", "CIRCLE", "ARC", "LINE", "POINT", "TEXT"]
    if kinds != want:
        print("block holds", kinds)
        bad += 1
    attdef = block.query("ATTDEF")[0]
    if (attdef.dxf.tag, attdef.dxf.prompt, attdef.dxf.text) != ("NAME", "Piece name", "TOE"):
        print("attdef", attdef.dxf.tag, attdef.dxf.prompt, attdef.dxf.text)
        bad += 1
    poly = block.query("POLYLINE")[0]
    pts = [tuple(p)[:2] for p in poly.points()]
    if pts != [(0, 0), (100, 0), (100, 50), (0, 50)] or not poly.is_closed:
        print("polyline", pts, poly.is_closed)
        bad += 1
    arc = block.query("ARC")[0]
    if (arc.dxf.start_angle, arc.dxf.end_angle) != (180.0, 0.0):
        print("arc", arc.dxf.start_angle, arc.dxf.end_angle)
        bad += 1
    inserts = doc.modelspace().query("INSERT")
    got = [(i.dxf.name, tuple(i.dxf.insert)[:2], i.dxf.xscale, i.dxf.rotation) for i in inserts]
    if got != [("TOE_42", (200, 100), 1, 0), ("TOE_42", (400, 100), -1, 30)]:
        print("inserts", got)
        bad += 1
    if [l.dxf.name for l in doc.layers if l.dxf.name in ("1", "2", "14")] != ["1", "2", "14"]:
        print("layers", [l.dxf.name for l in doc.layers])
        bad += 1
    print("written drawing: %d audit errors, %d other faults" % (errors, bad - errors))
    return bad


def check_gdal(folder):
    """GDAL's DXF driver reads the written drawing with its blocks put in place: two inserted
    pieces, each with its text."""
    out = subprocess.run(["ogrinfo", "-ro", "-al", os.path.join(folder, "dxf_written.dxf")],
                         capture_output=True, text=True)
    bad = 0
    if out.returncode != 0:
        print("ogrinfo failed:", out.stderr)
        return 1
    if "Feature Count: 4" not in out.stdout:
        print("ogrinfo feature count:", [l for l in out.stdout.splitlines() if "Feature Count" in l])
        bad += 1
    if out.stdout.count("GEOMETRYCOLLECTION") != 2 or out.stdout.count("Text (String) = TOE 42") != 2:
        print("ogrinfo features:", out.stdout[:2000])
        bad += 1
    # The first insert is not moved or scaled: its outline is the written one shifted by 200, 100.
    if "LINESTRING (200 100,300 100,300 150,200 150,200 100)" not in out.stdout:
        print("ogrinfo outline of the first insert not found")
        bad += 1
    print("ogrinfo: %d faults" % bad)
    return bad


def check_converted(folder):
    """The conversion of the two-pieces cut file (a text inside a line's run) opens, and its audit
    finds nothing."""
    path = os.path.join(folder, "cut2dxf_two_pieces.dxf")
    try:
        doc = ezdxf.readfile(path)
    except Exception as e:  # noqa: BLE001 - any refusal is the fault
        print("converted drawing not read:", e)
        return 1
    errors = doc.audit().errors
    for e in errors:
        print("audit error:", e.message)
    print("converted drawing: %d audit errors" % len(errors))
    return len(errors)


if __name__ == "__main__":
    folder = sys.argv[1]
    sys.exit(1 if check_counts(folder) + check_written(folder) + check_gdal(folder) + check_converted(folder) else 0)
