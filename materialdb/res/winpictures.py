# Plain Windows picture files for the resource scripts: a 24-bit bitmap and a 32-bit icon.
import struct

def bmp(path, w, h, painter):
    rowlen = (w * 3 + 3) & ~3
    data = b''
    for y in range(h - 1, -1, -1):
        row = b''
        for x in range(w):
            r, g, b = painter(x, y)
            row += bytes((b, g, r))
        data += row + bytes(rowlen - len(row))
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(path, 'wb').write(b'BM' + struct.pack('<IHHI', 14 + 40 + len(data), 0, 0, 54) + header + data)

def ico(path, sizes, painter):
    images = []
    for n in sizes:
        rows = []
        for y in range(n - 1, -1, -1):
            row = b''
            for x in range(n):
                r, g, b, a = painter(x / (n - 1), y / (n - 1))
                row += bytes((b, g, r, a))
            rows.append(row)
        xor = b''.join(rows)
        andmask = bytes(((n + 31) // 32) * 4 * n)
        header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
        images.append((n, header + xor + andmask))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in images:
        out += struct.pack('<BBBBHHII', n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for n, data in images:
        out += data
    open(path, 'wb').write(out)

