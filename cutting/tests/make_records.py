#!/usr/bin/env python3
"""Writes the golden job and multiple-job records from the layout tables of the job file
(offsets and types as stored), independently of the C++ structures. Run from this folder:
    python3 make_records.py
The values are the ones Records_test.cpp fills in."""
import struct

def tool(i):
    t = bytearray(130)
    struct.pack_into('<8f', t, 0, i + 0.5, i + 1.5, i + 2.5, 45.0, 0.25 * i, 100.0 * i, 3.0, 250.0 + i)
    struct.pack_into('<7h', t, 32, 1, 2, 3, 4, 100 + i, 50 + i, i + 1)
    struct.pack_into('<i', t, 46, i % 8)           # LineStyle
    struct.pack_into('<B', t, 50, i % 2)           # FixedPattern
    struct.pack_into('<I', t, 51, 0x00112233 + i)  # Color
    struct.pack_into('<B', t, 55, 2)               # PathOffset
    struct.pack_into('<b', t, 56, -3)              # BladeOffset
    struct.pack_into('<B', t, 57, 1 if i == 5 else 0)  # ToolUp
    struct.pack_into('<4i', t, 59, 1000 + i, -2000 - i, 300, -300)  # OffsetX, OffsetY, ZDown, ZUp
    note = ('note %d' % i).encode()
    t[75:75 + len(note)] = note
    struct.pack_into('<B', t, 105, 1 if i == 7 else 0)  # ToolOff
    struct.pack_into('<I', t, 106, 10 * i)             # ToolWait
    return bytes(t)

job = bytearray(4509)
struct.pack_into('<i', job, 0, 7)
struct.pack_into('<b', job, 4, -1)
struct.pack_into('<f', job, 5, 1234.5)
struct.pack_into('<10h', job, 9, -1, 0, 1, 2, 3, 4, 5, 31, 32, 9)
name = b'Golden job'
job[29:29 + len(name)] = name
for i in range(32):
    job[93 + i * 130:93 + (i + 1) * 130] = tool(i)
struct.pack_into('<8i', job, 4253, *[1000 * (k + 1) for k in range(8)])
struct.pack_into('<B', job, 4285, 2)
open('data/job_golden.bin', 'wb').write(job)

mjob = bytearray(2362)
struct.pack_into('<i', mjob, 0, 3)
name = b'Golden multiple'
mjob[4:4 + len(name)] = name
for i in range(30):
    s = ('slot %d' % i).encode()
    mjob[68 + 64 * i:68 + 64 * i + len(s)] = s
    struct.pack_into('<i', mjob, 1988 + 4 * i, 3 * i - 1)
struct.pack_into('<i', mjob, 2108, 4)
open('data/mjob_golden.bin', 'wb').write(mjob)
