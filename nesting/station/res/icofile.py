# Writes a one-image icon file of n x n 32-bit pixels; painter gives (r, g, b, a) for the
# point (u, v) of the unit square, top row first.
import struct

def ico(path, n, painter):
    rows = []
    for y in range(n - 1, -1, -1):
        row = b''
        for x in range(n):
            r, g, b, a = painter((x + 0.5) / n, (y + 0.5) / n)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b''.join(rows)
    andmask = bytes(((n + 31) // 32) * 4 * n)
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    data = header + xor + andmask
    out = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), 22)
    open(path, 'wb').write(out + data)
