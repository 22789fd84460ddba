# Writes the nesting station's icons and the frame's cursor (plain Windows formats) into the
# current folder. The splash bitmap was made with ImageMagick:
#   convert -size 400x260 gradient:'#2a3440'-'#10161c' -fill '#e8e8e8' -font DejaVu-Sans-Bold \
#     -pointsize 34 -annotate +36+110 'Sarvel Nesting' -fill '#a8b8c8' -font DejaVu-Sans \
#     -pointsize 15 -annotate +38+145 'Manual nesting on the cutting table' -colors 64 \
#     -type Palette BMP3:Splash.bmp
import struct, math

def ico(path, sizes, painter):
    images = []
    for n in sizes:
        rows = []
        for y in range(n - 1, -1, -1):          # bottom-up
            row = b''
            for x in range(n):
                r, g, b, a = painter(x / (n - 1), y / (n - 1))
                row += bytes((b, g, r, a))
            rows.append(row)
        xor = b''.join(rows)
        androw = ((n + 31) // 32) * 4
        andmask = bytes(androw * n)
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

def hide(u, v):
    # a hide outline on a dark table with two pieces on it
    cx, cy = u - 0.5, v - 0.5
    a = math.atan2(cy, cx)
    r = math.hypot(cx, cy)
    edge = 0.42 + 0.05 * math.sin(5 * a)
    if r > edge:
        return (0, 0, 0, 0)
    if 0.22 < u < 0.46 and 0.25 < v < 0.55:
        return (200, 40, 40, 255)
    if 0.52 < u < 0.78 and 0.45 < v < 0.72:
        return (40, 170, 60, 255)
    if r > edge - 0.06:
        return (250, 250, 250, 255)
    return (150, 110, 70, 255)

def tools(u, v):
    # a window with a row of buttons
    if u < 0.06 or u > 0.94 or v < 0.1 or v > 0.9:
        return (0, 0, 0, 0)
    if v > 0.72:
        return (0, 60, 170, 255)
    if 0.2 < v < 0.5 and int(u * 5) % 2 == 0:
        return (90, 90, 90, 255)
    return (210, 210, 210, 255)

def calib(u, v):
    # a grid of nodes
    fx, fy = (u * 4) % 1, (v * 4) % 1
    near = min(fx, 1 - fx) < 0.12 or min(fy, 1 - fy) < 0.12
    if 0.1 < u < 0.9 and 0.1 < v < 0.9 and near:
        return (230, 0, 230, 255)
    if 0.05 < u < 0.95 and 0.05 < v < 0.95:
        return (20, 20, 40, 255)
    return (0, 0, 0, 0)

ico('HNEST.ico', [32, 16], hide)
ico('TWCZ.ico', [32], tools)
ico('TWCSMZ.ico', [16], tools)
ico('CMI_NEST.ico', [32, 16], calib)

# The frame's cross cursor: 32 x 32 monochrome, hot spot in the middle.
n = 32
xor = bytearray(4 * n)
andm = bytearray(b'\xff' * (4 * n))
def setpix(x, y):
    row = n - 1 - y
    andm[row * 4 + x // 8] &= ~(0x80 >> (x % 8)) & 0xff
# Black strokes (and-mask 0, xor 0) with a gap round the hot spot.
for i in range(2, 30):
    if abs(i - 16) > 2:
        setpix(i, 16)
        setpix(16, i)
for k in range(len(xor)):
    xor[k] = 0
header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
data = header + palette + bytes(xor) + bytes(andm)
cur = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', n, n, 2, 0, 16, 16, len(data), 22) + data
open('CROSS.cur', 'wb').write(cur)
