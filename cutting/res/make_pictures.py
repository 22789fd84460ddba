"""Draws the simple pictures of the cutting library's dialogs: one picture per maker family for
the device choice (1000 to 7000 and OTHER, 120 x 40), the buttons' bitmaps 1777 to 1779
(24 x 24) and the page icon (16 x 16 and 32 x 32). Run it to write the files beside it."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# 5 x 7 digits and letters, enough for the family labels.
FONT = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    " ": ["00000"] * 7,
}


def bmp(width, height, pixel):
    """A 24-bit bottom-up BMP; pixel(x, y) gives (r, g, b) with y from the top."""
    row = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def text_pixels(text, scale):
    """The set of (x, y) covered by text at the scale, and its width and height."""
    cells = set()
    for i, ch in enumerate(text):
        glyph = FONT[ch]
        for gy, bits in enumerate(glyph):
            for gx, bit in enumerate(bits):
                if bit == "1":
                    for sx in range(scale):
                        for sy in range(scale):
                            cells.add(((i * 6 + gx) * scale + sx, gy * scale + sy))
    return cells, (len(text) * 6 - 1) * scale, 7 * scale


def family(label, colour):
    w, h = 120, 40
    cells, tw, th = text_pixels(label, 3)
    ox, oy = (w - tw) // 2, (h - th) // 2

    def pixel(x, y):
        if x in (0, w - 1) or y in (0, h - 1):
            return (64, 64, 64)
        if (x - ox, y - oy) in cells:
            return (255, 255, 255)
        return colour
    return bmp(w, h, pixel)


def button(kind):
    def pixel(x, y):
        if kind == 1777:  # cross hair
            return (0, 0, 0) if x == 12 or y == 12 else (255, 255, 255)
        if kind == 1778:  # calibration: a square with its diagonal
            on = x in (3, 20) and 3 <= y <= 20 or y in (3, 20) and 3 <= x <= 20 or (x == y and 3 <= x <= 20)
            return (0, 0, 160) if on else (192, 192, 192)
        return (160, 0, 0) if abs(x - 12) + abs(y - 12) < 9 else (192, 192, 192)  # 1779: a diamond
    return bmp(24, 24, pixel)


def icon():
    """A two-size icon: a blade over a sheet."""
    images = []
    for size in (16, 32):
        xor = bytearray()
        for y in range(size - 1, -1, -1):
            for x in range(size):
                edge = x in (1, size - 2) or y in (1, size - 2)
                blade = abs((size - 1 - y) - x) <= max(1, size // 16)
                if blade:
                    xor += bytes((0, 0, 200, 255))
                elif edge:
                    xor += bytes((60, 60, 60, 255))
                elif 1 < x < size - 2 and 1 < y < size - 2:
                    xor += bytes((230, 230, 230, 255))
                else:
                    xor += bytes((0, 0, 0, 0))
        mask_row = (size + 31) // 32 * 4
        mask = b"\0" * (mask_row * size)
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((size, header + bytes(xor) + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


def main():
    colours = {1000: (0, 90, 160), 2000: (0, 130, 60), 3000: (160, 40, 40), 4000: (120, 60, 150),
               5000: (170, 110, 0), 6000: (0, 120, 130), 7000: (20, 60, 120)}
    for code, colour in colours.items():
        with open(os.path.join(HERE, "family%d.bmp" % code), "wb") as f:
            f.write(family(str(code), colour))
    with open(os.path.join(HERE, "familyOTHER.bmp"), "wb") as f:
        f.write(family("OTHER", (90, 90, 90)))
    for kind in (1777, 1778, 1779):
        with open(os.path.join(HERE, "button%d.bmp" % kind), "wb") as f:
            f.write(button(kind))
    with open(os.path.join(HERE, "page.ico"), "wb") as f:
        f.write(icon())


if __name__ == "__main__":
    main()
