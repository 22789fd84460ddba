#!/usr/bin/python3
"""Reads every table the engine's tests left in the cross-check folder with outside readers:
python3-dbfread for the table (header, field descriptors, every record and its deletion mark)
and index_dump of libdbd-xbase-perl for each tag of its compound index (keys and record
numbers in order), against what the engine itself said it wrote (<NAME>.expect.json)."""
import csv
import glob
import json
import os
import subprocess
import sys

from dbfread import DBF


def values_equal(want, got):
    if isinstance(want, float) or isinstance(got, float):
        return got is not None and want is not None and abs(float(want) - float(got)) < 1e-9
    return want == got


def check_table(folder, exp):
    errors = []
    path = os.path.join(folder, exp["table"])
    t = DBF(path, load=True, char_decode_errors="strict")
    h = t.header
    fields = exp["fields"]
    if h.dbversion != 0x03:
        errors.append("version %#x" % h.dbversion)
    if h.headerlen != 32 + 32 * len(fields) + 1:
        errors.append("header length %d" % h.headerlen)
    if h.recordlen != 1 + sum(f[2] for f in fields):
        errors.append("record length %d" % h.recordlen)
    if h.numrecords != len(exp["records"]):
        errors.append("record count %d, expected %d" % (h.numrecords, len(exp["records"])))
    got_fields = [[f.name, f.type, f.length, f.decimal_count] for f in t.fields]
    if got_fields != fields:
        errors.append("fields %s" % got_fields)
    live = [r for r in exp["records"] if not r["deleted"]]
    dead = [r for r in exp["records"] if r["deleted"]]
    for kind, want, got in (("live", live, t.records), ("deleted", dead, t.deleted)):
        if len(want) != len(got):
            errors.append("%d %s records, expected %d" % (len(got), kind, len(want)))
            continue
        for i, (w, g) in enumerate(zip(want, got)):
            for name, value in w["values"].items():
                if not values_equal(value, g[name]):
                    errors.append("%s record %d field %s: %r, expected %r"
                                  % (kind, i, name, g[name], value))
    return errors


def check_index(folder, exp):
    errors = []
    tags = exp["tags"]
    if not tags:
        return errors
    cdx = os.path.join(folder, exp["table"][:-4] + ".CDX")
    listing = subprocess.run(["index_dump", "--type=char", cdx], capture_output=True, text=True)
    names = listing.stdout.split()
    if listing.returncode != 0 or sorted(names) != sorted(tags):
        errors.append("tag list %r (%s)" % (names, listing.stderr.strip()))
    for tag, keys in tags.items():
        r = subprocess.run(["index_dump", "--type=char", cdx, tag], capture_output=True, text=True)
        if r.returncode != 0:
            errors.append("index_dump %s: %s" % (tag, r.stderr.strip()))
            continue
        got = []
        for line in r.stdout.split("\n"):
            if not line:
                continue
            key, _, rec = line.rpartition(" ")
            got.append([key.rstrip(" "), int(rec)])
        if got != keys:
            first = next((i for i, (a, b) in enumerate(zip(got, keys)) if a != b),
                         min(len(got), len(keys)))
            errors.append("tag %s: %d keys, expected %d; first difference at %d: %r / %r"
                          % (tag, len(got), len(keys), first,
                             got[first] if first < len(got) else None,
                             keys[first] if first < len(keys) else None))
    return errors


def check_csv(folder, exp):
    """An exported CSV file read by Python's csv module to exactly the texts expected."""
    with open(os.path.join(folder, exp["csv"]), newline="", encoding="cp1252") as f:
        rows = list(csv.reader(f, delimiter=exp["delimiter"]))
    while rows and rows[-1] == []:
        rows.pop()
    if rows != exp["rows"]:
        return ["rows %r" % rows]
    return []


def main():
    folder = sys.argv[1]
    expectations = sorted(glob.glob(os.path.join(folder, "*.expect.json")))
    if not expectations:
        print("no tables to check in", folder)
        return 1
    failed = passed = 0
    for e in expectations:
        with open(e) as f:
            exp = json.load(f)
        if "csv" in exp:
            errors = check_csv(folder, exp)
            exp["table"], exp["records"], exp["tags"] = exp["csv"], exp["rows"], {}
        else:
            errors = check_table(folder, exp) + check_index(folder, exp)
        if errors:
            failed += 1
            print("FAIL", exp["table"])
            for line in errors[:20]:
                print("   ", line)
        else:
            passed += 1
            print("ok  ", exp["table"], len(exp["records"]), "records,", len(exp["tags"]), "tags")
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
