"""Writes the expected calibration files of the tests from the format table (calib_format.py),
without the station's code: run it again when the fixtures change."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from calib_format import HEADER, record  # noqa: E402

ROWS, COLUMNS = 3, 4  # a 3000 x 2000 grid: steps of 1000 in both directions


def corrections(scale0, scale1):
    n = ROWS * COLUMNS
    # + 0.0: the corrections are measured minus nominal positions, never a negative zero.
    return ([(k * scale0 + 0.0, -k * scale0 / 2 + 0.0) for k in range(n)],
            [(k * scale1 + 0.0, k * scale1 * 2 + 0.0) for k in range(n)])


def main(folder):
    one = HEADER + record("Alpha", "First set", 3000.0, 2000.0, ROWS, COLUMNS, *corrections(0.5, 0.25))
    rewrite = HEADER + record("Alpha", "Second", 3000.0, 2000.0, ROWS, COLUMNS, *corrections(0.75, -1.0))
    deleted = bytearray(rewrite)
    deleted[16] = ord("!")
    files = {"golden_one.bin": one, "golden_rewrite.bin": rewrite, "golden_deleted.bin": bytes(deleted)}
    # Damaged and foreign files, named after what they break.
    files["bad_header.bin"] = b"MirrCal" + b"2.00" + b"\x00" + one[12:]
    files["record_cut_short.bin"] = one[:-5]
    rows1 = bytearray(one)
    struct.pack_into("<i", rows1, 16 + 209, 1)
    files["rows_one.bin"] = bytes(rows1)
    huge = bytearray(one)
    struct.pack_into("<i", huge, 16 + 209, 1 << 30)
    files["rows_huge.bin"] = bytes(huge)
    files["unknown_tag.bin"] = one + b"?" + one[17:]
    files["empty.bin"] = b""
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
