# Writes the editor frame's icon, its five mode cursors and the toolbar strip (plain Windows
# formats) into the current folder.
import struct, math

def ico(path, n, painter):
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
    data = header + xor + andmask
    out = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), 22) + data
    open(path, 'wb').write(out)

def editor(u, v):
    # a piece outline with its points
    cx, cy = u - 0.5, v - 0.5
    r = math.hypot(cx, cy)
    edge = 0.36 + 0.06 * math.sin(3 * math.atan2(cy, cx))
    if abs(r - edge) < 0.04:
        return (0, 0, 160, 255)
    if r < edge:
        return (235, 225, 190, 255)
    return (0, 0, 0, 0)

ico('Editor.ico', 32, editor)

def cursor(path, strokes, hot):
    n = 32
    xor = bytearray(4 * n)
    andm = bytearray(b'\xff' * (4 * n))
    def black(x, y):
        if 0 <= x < n and 0 <= y < n:
            row = n - 1 - y
            andm[row * 4 + x // 8] &= ~(0x80 >> (x % 8)) & 0xff
    for (x0, y0, x1, y1) in strokes:
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for s in range(steps + 1):
            black(round(x0 + (x1 - x0) * s / steps), round(y0 + (y1 - y0) * s / steps))
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    data = header + palette + bytes(xor) + bytes(andm)
    cur = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', n, n, 2, 0, hot[0], hot[1], len(data), 22) + data
    open(path, 'wb').write(cur)

def circle(cx, cy, r):
    pts = [(cx + r * math.cos(a * math.pi / 12), cy + r * math.sin(a * math.pi / 12)) for a in range(25)]
    return [(round(pts[i][0]), round(pts[i][1]), round(pts[i + 1][0]), round(pts[i + 1][1])) for i in range(24)]

cross = [(0, 8, 16, 8), (8, 0, 8, 16)]
cursor('Find.cur', cross + circle(18, 18, 7) + [(23, 23, 30, 30)], (8, 8))
cursor('Zoom.cur', circle(12, 12, 9) + [(8, 12, 16, 12), (12, 8, 12, 16), (19, 19, 30, 30)], (12, 12))
cursor('SelectL.cur', cross + [(14, 28, 30, 14), (14, 27, 29, 14)], (8, 8))
cursor('SelectP.cur', cross + [(18, 18, 26, 18), (26, 18, 26, 26), (26, 26, 18, 26), (18, 26, 18, 18)], (8, 8))
cursor('Move.cur', [(2, 16, 30, 16), (16, 2, 16, 30), (2, 16, 6, 12), (2, 16, 6, 20), (30, 16, 26, 12),
                    (30, 16, 26, 20), (16, 2, 12, 6), (16, 2, 20, 6), (16, 30, 12, 26), (16, 30, 20, 26)], (16, 16))

# Toolbar strip: 15 images of 16 x 16, 24-bit, the button face grey (192) as background.
W, H, N = 16, 16, 15
pix = [[(192, 192, 192)] * (W * N) for _ in range(H)]
def put(i, x, y, c):
    if 0 <= x < W and 0 <= y < H:
        pix[y][i * W + x] = c
def line(i, x0, y0, x1, y1, c):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for s in range(steps + 1):
        put(i, round(x0 + (x1 - x0) * s / steps), round(y0 + (y1 - y0) * s / steps), c)
def box(i, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(i, x, y, c)
K, R, G, B, Y = (0, 0, 0), (200, 0, 0), (0, 140, 0), (0, 0, 200), (230, 200, 0)
line(0, 3, 3, 12, 12, R); line(0, 12, 3, 3, 12, R)                     # close
box(1, 3, 3, 12, 12, B); box(1, 5, 3, 10, 7, (255, 255, 255)); line(1, 4, 13, 11, 13, K)  # save
for (x, y) in ((3, 3), (10, 5), (5, 11), (12, 12)): box(2, x, y, x + 1, y + 1, B)          # points
box(3, 4, 4, 11, 11, R); line(3, 3, 3, 12, 12, K)                      # delete points
line(4, 2, 13, 13, 2, B); line(4, 2, 12, 12, 2, B)                     # line
line(5, 2, 12, 8, 4, G); line(5, 8, 4, 13, 12, G); box(5, 7, 3, 9, 5, K)  # characteristic
for k in (0, 1): line(6, 7 + k, 3, 7 + k, 12, K)
line(6, 3, 7, 12, 7, K); line(6, 3, 8, 12, 8, K)                      # zoom in
line(7, 3, 7, 12, 7, K); line(7, 3, 8, 12, 8, K)                      # zoom out
box(8, 2, 2, 13, 13, (255, 255, 255)); line(8, 2, 2, 13, 2, K); line(8, 2, 13, 13, 13, K)
line(8, 2, 2, 2, 13, K); line(8, 13, 2, 13, 13, K)                   # whole piece
for x in range(2, 14, 2): put(9, x, 2, K); put(9, x, 13, K); put(9, 2, x, K); put(9, 13, x, K)  # zoom drag
for (x, y) in ((3, 3), (8, 8), (12, 4), (4, 12)): line(10, x - 1, y, x + 1, y, K); line(10, x, y - 1, x, y + 1, K)
line(11, 2, 5, 13, 5, B); line(11, 13, 5, 10, 2, B); line(11, 2, 10, 13, 10, R); line(11, 2, 10, 5, 13, R)  # reorder
box(12, 2, 2, 13, 13, (255, 255, 255)); line(12, 4, 4, 11, 11, K)    # unselect
for x in range(2, 14): put(13, x, 8 + round(4 * math.sin((x - 2) / 11 * math.pi * 2)), B)  # spline 1
for x in range(2, 14): put(14, x, 8 + round(4 * math.sin((x - 2) / 11 * math.pi)), G)      # spline 2
row = (W * N * 3 + 3) // 4 * 4
data = b''
for y in range(H - 1, -1, -1):
    r = b''.join(bytes((c[2], c[1], c[0])) for c in pix[y])
    data += r + bytes(row - len(r))
bmp = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54) + \
      struct.pack('<IiiHHIIiiII', 40, W * N, H, 1, 24, 0, len(data), 2835, 2835, 0, 0) + data
open('Toolbar10101.bmp', 'wb').write(bmp)
