#!/usr/bin/env python3
"""An independent description of the nest-information file (".HNS"): "make OUT" writes the
fixture two_pieces.hns from the description, "check FILE" parses a file and compares it with
what the fixture holds."""
import struct, sys

SIGNATURE = b"HandNest File ver \0"

# The fixture: header values, two pieces, the trailer.
EXPECTED = {
    "version": b"1.02\0",
    "order": b"C:\\orders\\SHOE.ORD",
    "calib_file": b"CAL.TXT",
    "calib_set": b"SET1",
    "view": (10, 20, 30, 40),
    "material_file": b"",
    "material_width": 1500,
    "material_length": 2500,
    "cursor": 0.5,
    "side": 1,
    "layout_count": 3,
    "pieces": [
        {"box": (0.0, 100.0, 200.0, 0.0), "angle": 90.0, "value": 0.25, "flags": 0x01000000, "material": 7,
         "name": b"A1", "style": b"STYLE", "size": b"36", "width": b"", "boundary": 3,
         "points": [(0.0, 0.0, 8, 1, 0), (200.0, 0.0, 8, 1, 1), (200.0, 100.0, 8, 1, 1)]},
        {"box": (-5.0, 5.0, 5.0, -5.0), "angle": 0.0, "value": 0.0, "flags": 0, "material": -1,
         "name": b"", "style": b"S", "size": b"", "width": b"W", "boundary": 0, "points": []},
    ],
    "mark1": (1.0, 2.0, 7, 1, 1),
    "mark2": (3.0, 4.0, 0, 0, 0),
    "trailer": (0.0, 0.0, 1.0, 1.0),
}


def text(b):
    return struct.pack("<i", len(b)) + b


def point(p):
    x, y, pen, typ, flags = p
    return struct.pack("<ffHBH", x, y, pen, typ, flags)


def make(path):
    e = EXPECTED
    out = SIGNATURE + e["version"] + text(e["order"]) + text(e["calib_file"]) + text(e["calib_set"])
    out += struct.pack("<4i", *e["view"]) + text(e["material_file"])
    out += struct.pack("<iifii", e["material_width"], e["material_length"], e["cursor"], e["side"], len(e["pieces"]))
    out += struct.pack("<i", e["layout_count"]) + bytes(100)
    for p in e["pieces"]:
        out += struct.pack("<4fffIi", *p["box"], p["angle"], p["value"], p["flags"], p["material"])
        out += text(p["name"]) + text(p["style"]) + text(p["size"]) + text(p["width"])
        out += struct.pack("<ii", len(p["points"]), p["boundary"]) + b"".join(point(q) for q in p["points"])
    out += point(e["mark1"]) + point(e["mark2"]) + struct.pack("<4f", *e["trailer"])
    open(path, "wb").write(out)


class Cursor:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ValueError("file ends inside a field at %d" % self.pos)
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))

    def text(self):
        (n,) = self.unpack("<i")
        return self.take(n)

    def point(self):
        return self.unpack("<ffHBH")


def check(path):
    c = Cursor(open(path, "rb").read())
    e = EXPECTED
    got = {}
    assert c.take(19) == SIGNATURE, "signature"
    got["version"] = c.take(5)
    got["order"], got["calib_file"], got["calib_set"] = c.text(), c.text(), c.text()
    got["view"] = c.unpack("<4i")
    got["material_file"] = c.text()
    got["material_width"], got["material_length"], got["cursor"], got["side"], count = c.unpack("<iifii")
    (got["layout_count"],) = c.unpack("<i")
    assert c.take(100) == bytes(100), "reserved bytes"
    got["pieces"] = []
    for _ in range(count):
        box = c.unpack("<4f")
        angle, value, flags, material = c.unpack("<ffIi")
        name, style, size, width = c.text(), c.text(), c.text(), c.text()
        n, boundary = c.unpack("<ii")
        points = [c.point() for _ in range(n)]
        got["pieces"].append({"box": box, "angle": angle, "value": value, "flags": flags, "material": material,
                              "name": name, "style": style, "size": size, "width": width, "boundary": boundary,
                              "points": [tuple(p) for p in points]})
    got["mark1"], got["mark2"] = tuple(c.point()), tuple(c.point())
    got["trailer"] = c.unpack("<4f")
    assert c.pos == len(c.data), "bytes after the trailer"
    bad = [k for k in e if got.get(k) != e[k]]
    if bad:
        for k in bad:
            print("%s: got %r, want %r" % (k, got.get(k), e[k]))
        return 1
    print("nest file: %d pieces, as described" % count)
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
        sys.exit(0)
    sys.exit(check(sys.argv[2] if len(sys.argv) > 2 else sys.argv[1]))
