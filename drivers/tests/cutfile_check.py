#!/usr/bin/python3
"""Checks cut files against the record layout of the format, independently of the C++ driver.

Usage: cutfile_check.py PATH...   (files, or folders whose *.cut files are checked; a folder
without any is an error, so a test that stopped writing files does not pass silently)

Every record is a type byte, a length byte and `length` payload bytes, little-endian. A file
starts with its job record, holds pieces that each begin with a piece-start record, and ends with
a job-end record followed by a file-end record.
"""
import glob
import os
import struct
import sys

FIXED_LENGTH = {0: 54, 1: 0, 2: 10, 4: 0, 5: 0, 6: 0, 10: 2, 13: 24, 17: 0, 18: 0, 23: 62}
LABELS = (3, 7, 8, 9)


def text_field(raw, what, errors):
    """A zero-terminated text in a fixed field: the bytes after the terminator must be zero."""
    end = raw.find(b"\0")
    if end < 0:
        errors.append(f"{what}: no terminator")
        return raw.decode("latin-1")
    if any(raw[end:]):
        errors.append(f"{what}: bytes after the terminator are not zero")
    return raw[:end].decode("latin-1")


def records(data, errors):
    at = 0
    while at < len(data):
        if at + 2 > len(data):
            errors.append(f"@{at}: truncated record header")
            return
        rtype, length = data[at], data[at + 1]
        payload = data[at + 2:at + 2 + length]
        if len(payload) != length:
            errors.append(f"@{at}: record of type {rtype} truncated ({len(payload)} of {length})")
            return
        yield at, rtype, payload
        at += 2 + length


def check(path):
    errors = []
    with open(path, "rb") as f:
        data = f.read()
    recs = list(records(data, errors))
    if not recs or recs[0][0] != 0 or recs[0][1] != 0:
        errors.append("the file does not start with a job record")
        return errors, {}

    pieces = 0
    labels = 0
    previous = None
    ends = []
    for at, rtype, p in recs:
        where = f"@{at} type {rtype}"
        if rtype in FIXED_LENGTH and len(p) != FIXED_LENGTH[rtype]:
            errors.append(f"{where}: length {len(p)}, expected {FIXED_LENGTH[rtype]}")
            previous = (rtype, p)
            continue
        if rtype == 0:
            kind, value = struct.unpack_from("<hH", p, 0)
            text_field(p[4:19], f"{where} style file", errors)
            text_field(p[19:52], f"{where} style name", errors)
            (count,) = struct.unpack_from("<h", p, 52)
            if at != 0:
                errors.append(f"{where}: a second job record")
            if value != 5:
                errors.append(f"{where}: second value {value}, expected 5")
            if kind not in (25, -25):
                errors.append(f"{where}: file-kind code {kind}")
            job_count = count
        elif rtype == 1:
            pieces += 1
        elif rtype == 2:
            (flags,) = struct.unpack_from("<H", p, 0)
            if flags & 0xFE00:
                errors.append(f"{where}: point flag bits 9-15 set ({flags:#06x})")
        elif rtype in LABELS:
            labels += 1
            if not 6 <= len(p) <= 254:
                errors.append(f"{where}: label length {len(p)}")
            (word,) = struct.unpack_from("<H", p, 0)
            if word & 0x7F00:
                errors.append(f"{where}: label word bits 8-14 set ({word:#06x})")
            if b"\0" in p[6:]:
                errors.append(f"{where}: label text holds a zero byte")
            # A label stands at the position of the point record before it: a pen-up point.
            if previous is None or previous[0] != 2 or struct.unpack_from("<H", previous[1])[0] & 1:
                errors.append(f"{where}: label not preceded by a pen-up point")
        elif rtype == 10:
            (tool,) = struct.unpack_from("<H", p, 0)
            if tool & ~31:
                errors.append(f"{where}: tool word {tool:#06x} uses bits 5-15")
        elif rtype == 23:
            text_field(p[0:34], f"{where} piece name", errors)
            text_field(p[34:46], f"{where} size and width", errors)
        elif rtype in (4, 5):
            ends.append((at, rtype))
        elif rtype not in FIXED_LENGTH:
            errors.append(f"{where}: a record type no writer produces")
        previous = (rtype, p)

    if [t for _, t in ends] != [4, 5] or ends[-1][0] != len(data) - 2:
        errors.append(f"the file does not end with exactly one job end and one file end: {ends}")
    elif ends[0][0] != len(data) - 4:
        errors.append("records follow the job end")
    if job_count != pieces:
        errors.append(f"job record counts {job_count} pieces, the file holds {pieces}")
    return errors, {"pieces": pieces, "labels": labels, "records": len(recs)}


def main(args):
    files = []
    for a in args:
        if os.path.isdir(a):
            found = sorted(glob.glob(os.path.join(a, "*.cut")))
            if not found:
                print(f"{a}: no cut files")
                return 1
            files += found
        else:
            files.append(a)
    if not files:
        print("no files given")
        return 1
    failed = 0
    for path in files:
        errors, summary = check(path)
        if errors:
            failed += 1
            print(f"FAIL {path}")
            for e in errors:
                print(f"  {e}")
        else:
            print(f"ok   {path}: {summary}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
