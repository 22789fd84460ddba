#!/usr/bin/python3
"""Writes the files the checksum tests read, with their CRC-32 (zlib) and MD5 (md5sum) as the
expected values, so the library is checked against outside implementations."""
import os
import random
import subprocess
import sys
import zlib

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
rng = random.Random(14)
files = {
    "empty.bin": b"",
    "digits.txt": b"123456789",
    "block_edge.bin": bytes(rng.getrandbits(8) for _ in range(4096 * 3 + 1)),
    # Longer than one 10 MiB view of the mapped variant.
    "big.bin": rng.randbytes(0xA00000 + 12345),
}
lines = []
for name, data in files.items():
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    md5 = subprocess.run(["md5sum", path], check=True, capture_output=True, text=True).stdout.split()[0]
    lines.append("%s %08x %s\n" % (name, zlib.crc32(data) & 0xFFFFFFFF, md5))
with open(os.path.join(folder, "expected.txt"), "w") as f:
    f.writelines(lines)
