#!/usr/bin/env python3
"""An independent reader of order files (header and tagged records 180-189), written from the
format description alone, run on the golden files: it parses them and checks the fields the
C++ tests wrote, so a change of layout on either side shows."""
import struct
import sys

SIGS = (b"Order 2000  File\0", b"QLT Order95 File\0")
SIZES = {180: 178, 181: 120, 182: 280, 183: 211, 185: 0, 186: 4343, 187: 169, 189: 0}


def text(b):
    return b.split(b"\0", 1)[0].decode("cp1252")


def read(path):
    data = open(path, "rb").read()
    assert len(data) >= 27 and data[0] == 0 and data[1] == 25, "header"
    assert data[2:19] in SIGS, "signature"
    version, start = struct.unpack_from("<fi", data, 19)
    out = {"version": version, "start": start, "records": []}
    if version != 1.0:
        return out
    pos = start
    while pos + 3 <= len(data):
        tag, length = struct.unpack_from("<BH", data, pos)
        body = data[pos + 3:pos + 3 + length]
        assert len(body) == length, "payload past the end"
        assert tag not in SIZES or length >= SIZES[tag], "short record %d" % tag
        rec = {"tag": tag, "pos": pos}
        if tag == 180:
            rec.update(date=text(body[48:64]), prototype=struct.unpack_from("<i", body, 114)[0],
                       material=text(body[142:150]), leather=text(body[150:156]),
                       text=text(body[156:174]))
        elif tag == 181:
            rec.update(path=text(body[0:64]), style=text(body[64:98]),
                       position=struct.unpack_from("<i", body, 112)[0],
                       size=struct.unpack_from("<i", body, 116)[0])
        elif tag == 183:
            (fpos, src, ptype, ocount, fcount, orig, flip, pairs) = struct.unpack_from("<ibbiiiii", body, 101)
            (dbval,) = struct.unpack_from("<i", body, 155)
            (mat, die, cuto, cutf) = struct.unpack_from("<biii", body, 168)
            rec.update(name=text(body[0:34]), filepos=fpos, source=src, type=ptype, ocount=ocount,
                       fcount=fcount, originals=orig, flipped=flip, pairs=pairs,
                       size=text(body[127:135]), width=text(body[135:141]), cell=dbval,
                       material=mat, diebreak=die, cutoriginals=cuto, cutflipped=cutf)
            assert body[181:211] == bytes(30)
        elif tag == 182:
            rec.update(material=text(body[33:66]), code=text(body[66:83]),
                       arrea=struct.unpack_from("<f", body, 196)[0],
                       dbfcode=struct.unpack_from("<i", body, 204)[0],
                       index=struct.unpack_from("<i", body, 228)[0])
        elif tag == 186:
            rec.update(side=body[0], area=struct.unpack_from("<4i", body, 1),
                       width=struct.unpack_from("<i", body, 17)[0],
                       height=struct.unpack_from("<i", body, 21)[0],
                       cursor=struct.unpack_from("<f", body, 25)[0],
                       count=struct.unpack_from("<i", body, 29)[0],
                       calib=text(body[33:2033]), set=text(body[2033:2283]),
                       matfile=text(body[2283:4283]))
        elif tag == 187:
            rec.update(angle=struct.unpack_from("<f", body, 0)[0],
                       value=struct.unpack_from("<f", body, 4)[0],
                       flags=struct.unpack_from("<H", body, 8)[0],
                       box=struct.unpack_from("<4f", body, 10), name=text(body[26:60]),
                       style=text(body[60:94]), size=text(body[94:102]), width=text(body[102:108]),
                       material=struct.unpack_from("<b", body, 108)[0])
        out["records"].append(rec)
        pos += 3 + length
        if tag == 185:
            break
    out["tail"] = len(data) - pos
    return out


def check(cond, what):
    if not cond:
        print("FAIL:", what)
        check.failed += 1
    else:
        check.passed += 1


check.failed = check.passed = 0


def main(folder):
    empty = read(folder + "/empty.ord")
    check(empty["version"] == 1.0 and empty["start"] == 27 and not empty["records"], "empty file")
    two = read(folder + "/two_pieces.ord")
    recs = two["records"]
    tags = [r["tag"] for r in recs]
    check(tags == [180, 181, 183, 183, 182, 183, 182, 186, 187, 187, 189, 185], "record order %s" % tags)
    check(two["tail"] == 0, "nothing after the end record")
    h = recs[0]
    check((h["date"], h["prototype"], h["material"], h["leather"], h["text"]) ==
          ("17/12/26", 1, "LEATHER", "CALF", "black box calf"), "order header %s" % h)
    f = recs[1]
    check(f["path"] == "STYLE.CUT" and f["style"] == "ABC" and f["position"] == 27 and
          f["position"] + f["size"] == two["start"], "stored file %s" % f)
    v = [r for r in recs if r["tag"] == 183]
    check([(r["name"], r["size"], r["width"]) for r in v] ==
          [("VAMP", "8", "F"), ("VAMP", "7,5", "F"), ("QUARTER", "8", "F")], "variants")
    check((v[0]["originals"], v[0]["flipped"], v[0]["pairs"], v[0]["cutoriginals"], v[0]["cutflipped"]) ==
          (3, 4, 5, 1, 2), "quantities %s" % v[0])
    check(v[2]["type"] == 4 and v[2]["ocount"] == 3 and v[2]["fcount"] == 0 and v[2]["material"] == 2,
          "user-defined piece %s" % v[2])
    check(all(r["source"] == 0 and r["diebreak"] == 1 and r["cell"] == 1 and r["filepos"] > 0 for r in v),
          "sources and die breaks")
    i = [r for r in recs if r["tag"] == 182]
    check([r["index"] for r in i] == [0, 1] and i[0]["material"] == "Nappa" and i[0]["code"] == "N-1" and
          i[0]["arrea"] == 3.0 and i[0]["dbfcode"] == 42 and i[1]["dbfcode"] == -1, "material blocks")
    n = recs[7]
    check((n["side"], n["area"], n["width"], n["height"], n["cursor"], n["count"]) ==
          (1, (-10, 2000, 3000, 5), 1500, 2500, 1.25, 2), "nest header %s" % n)
    check((n["calib"], n["set"], n["matfile"]) == ("C:\\calib\\SV_Calib.bin", "Set A", "C:\\hides\\DefaultL"),
          "nest texts")
    p = recs[9]
    check((p["angle"], p["value"], p["flags"], p["name"], p["style"], p["size"], p["width"], p["material"]) ==
          (90.0, 0.5, 0x0809, "QUARTER", "ABC", "8", "F", -1), "nested piece %s" % p)
    check(p["box"] == (2.0, 100.0, 50.0, 2.0), "nested box")
    # The stored copy is a cut file: its job record comes first.
    data = open(folder + "/two_pieces.ord", "rb").read()
    check(data[27] == 0 and data[28] == 54, "stored copy starts with a job record")
    print("%d passed, %d failed" % (check.passed, check.failed))
    return 1 if check.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
