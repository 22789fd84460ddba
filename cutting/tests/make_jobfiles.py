#!/usr/bin/env python3
"""Writes the job file fixtures from the file layout (header, 24-byte entry heads, payloads),
independently of the C++ reader and writer. Run from this folder:
    python3 make_jobfiles.py
    python3 make_jobfiles.py check-written FILE   (reads back a file our code wrote)
Each job's payload starts with its key and carries its name at offset 29 (31 in the 303/304
layout), so a reader's result can be traced back here. OWNER is the model code of the tests
(HP General, 0x1000)."""
import struct

OWNER = 0x1000
SIG = b'JobFile (c)Velmont,1998\0'


def header(version):
    h = bytearray(250)
    h[0:3] = b'\x66\x10\x05'
    struct.pack_into('<i', h, 3, version)
    h[7:7 + len(SIG)] = SIG
    return bytes(h)


def job306(key, name):
    p = bytearray(4509)
    struct.pack_into('<i', p, 0, key)
    struct.pack_into('<b', p, 4, -1)
    n = name.encode()
    p[29:29 + len(n)] = n
    for t in range(32):  # each tool: DeviceTool t+1, OffsetX 100*t
        struct.pack_into('<h', p, 93 + 130 * t + 44, t + 1)
        struct.pack_into('<i', p, 93 + 130 * t + 59, 100 * t)
    return bytes(p)


def mjob(key, name):
    p = bytearray(2362)
    struct.pack_into('<i', p, 0, key)
    n = name.encode()
    p[4:4 + len(n)] = n
    for i in range(30):
        struct.pack_into('<i', p, 1988 + 4 * i, -1)
    struct.pack_into('<i', p, 2108, -1)
    return bytes(p)


def job304(key, name, tools):
    """Version 303/304 layout: tool count at 29, name at 31, 16 tools of 75 bytes at 95."""
    p = bytearray(4509)
    struct.pack_into('<i', p, 0, key)
    struct.pack_into('<h', p, 29, tools)
    n = name.encode()
    p[31:31 + len(n)] = n
    for t in range(16):
        struct.pack_into('<f', p, 95 + 75 * t, float(t + 1))       # PenSpeed = record number + 1
        struct.pack_into('<h', p, 95 + 75 * t + 44, t + 1)          # DeviceTool
        struct.pack_into('<i', p, 95 + 75 * t + 59, 1000 + t)       # OffsetX
    struct.pack_into('<8i', p, 1295, *[10 * (k + 1) for k in range(8)])
    p[1327] = 1
    return bytes(p)


def job305(key, name):
    """Version 305 layout: name at 29, 32 tools of 75 bytes at 93, page sizes at 2493."""
    p = bytearray(4509)
    struct.pack_into('<i', p, 0, key)
    n = name.encode()
    p[29:29 + len(n)] = n
    for t in range(32):
        struct.pack_into('<f', p, 93 + 75 * t, float(t + 1))
        struct.pack_into('<i', p, 93 + 75 * t + 59, 1000 + t)
    struct.pack_into('<8i', p, 2493, *[10 * (k + 1) for k in range(8)])
    p[2525] = 2
    return bytes(p)


def chain(entries, start=250):
    """entries: (owner, key, kind, payload); links each owner's entries in file order."""
    offsets = []
    pos = start
    for e in entries:
        offsets.append(pos)
        pos += 24 + len(e[3])
    out = bytearray()
    for i, (owner, key, kind, payload) in enumerate(entries):
        same = [j for j, f in enumerate(entries) if f[0] == owner]
        k = same.index(i)
        prev = offsets[same[k - 1]] if k > 0 else -1
        nxt = offsets[same[k + 1]] if k + 1 < len(same) else -1
        out += struct.pack('<IiIiii', owner, key, len(payload), kind, prev, nxt) + payload
    return bytes(out)


def write(name, data):
    open('data/jobfiles/' + name, 'wb').write(data)


def make():
    # The lost-job sequence: keys 1, 3, 4 (deleted) and 5, and a deleted multiple job 6.
    write('keys_1_3_4del_5.job', header(306) + chain([
        (OWNER, 1, 0, job306(1, 'one')), (OWNER, 3, 0, job306(3, 'three')),
        (0x2001, 1, 0, job306(1, 'other owner')),
        (OWNER, 4, -1, job306(4, 'four')), (OWNER, 5, 0, job306(5, 'five')),
        (OWNER, 6, -2, mjob(6, 'deleted multiple')),
    ]))
    # Chains out of key order (as reused places leave them) still find every key.
    write('out_of_order.job', header(306) + chain([
        (OWNER, 5, 0, job306(5, 'five')), (OWNER, 2, 0, job306(2, 'two')), (OWNER, 9, 1, mjob(9, 'multi')),
    ]))
    # Damaged files.
    good = chain([(OWNER, 1, 0, job306(1, 'one')), (OWNER, 2, 0, job306(2, 'two'))])
    small = bytearray(good)
    struct.pack_into('<I', small, 8, 10)
    write('damaged_size10.job', header(306) + bytes(small))
    huge = bytearray(good)
    struct.pack_into('<I', huge, 8, 2 ** 31)
    write('damaged_size2g.job', header(306) + bytes(huge))
    cycle = bytearray(good)
    struct.pack_into('<i', cycle, 24 + 4509 + 20, 250)  # the second entry's Next leads back to the first
    write('damaged_cycle.job', header(306) + bytes(cycle))
    write('damaged_truncated.job', header(306) + good[:-100])
    # Older versions.
    write('v305.job', header(305) + chain([(OWNER, 1, 0, job305(1, 'old305')), (OWNER, 2, 1, mjob(2, 'm305')),
                                           (OWNER, 3, -1, job305(3, 'gone'))]))
    write('v304_tools3.job', header(304) + chain([(OWNER, 1, 0, job304(1, 'old304', 3))]))
    write('v303_tools40.job', header(303) + chain([(OWNER, 1, 0, job304(1, 'many', 40))]))
    oldest = bytearray()
    for key in (1, 2):
        head = struct.pack('<IiiII', OWNER, key, 0, 0, 0)
        oldest += head + job304(0, 'oldest %d' % key, 2)
    write('headerless.job', bytes(oldest))



def read_entries(path):
    """Reads back a file our code wrote: (owner, key, kind, name) of every entry."""
    data = open(path, 'rb').read()
    assert data[0:3] == b'\x66\x10\x05' and struct.unpack_from('<i', data, 3)[0] == 306
    assert data[7:31] == SIG
    out, pos = [], 250
    while pos < len(data):
        owner, key, size, kind, prev, nxt = struct.unpack_from('<IiIiii', data, pos)
        payload = data[pos + 24:pos + 24 + size]
        name_at = 4 if kind in (1, -2) else 29
        out.append((owner, key, kind, payload[name_at:name_at + 64].split(b'\0')[0].decode()))
        pos += 24 + size
    return out


WRITTEN = [(OWNER, 1, -1, 'alpha'), (OWNER, 2, 0, 'beta')]

if __name__ == '__main__':
    import sys
    if sys.argv[1:2] == ['check-written']:
        # The file CuttingJobFile.OurWritesReadByTheLayoutScript wrote.
        got = read_entries(sys.argv[2])
        print(got)
        sys.exit(0 if got == WRITTEN else 1)
    make()
