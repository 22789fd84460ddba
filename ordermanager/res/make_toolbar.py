#!/usr/bin/python3
"""Draws the main toolbar's pictures into Toolbar.bmp: 31 pictures of 16 x 16 pixels side by side
(24-bit), each from the pixel grids below. Silver is the button face (the toolbar maps it), so
it stands for "no paint". A module's properties and calibration carry its own picture with a
gear or a cross-hair in the corner, so that no two buttons look alike.

    make_toolbar.py [OUT.bmp]     (default: Toolbar.bmp beside this script)
"""
import os
import struct
import sys

PALETTE = {
    '.': (192, 192, 192),  # button face
    'k': (0, 0, 0),
    'w': (255, 255, 255),
    'g': (128, 128, 128),
    'y': (255, 255, 0),
    'f': (224, 168, 48),   # folder
    'b': (0, 0, 192),
    'l': (64, 128, 255),   # light blue
    'r': (200, 0, 0),
    'n': (0, 128, 0),
    'o': (150, 90, 40),    # leather
    'h': (210, 150, 90),   # light leather
    'c': (0, 160, 176),
}

PAGE = [
    "..kkkkkkkkk.....",
    "..kwwwwwwwkk....",
    "..kwwwwwwwkwk...",
    "..kwwwwwwwkkkk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kkkkkkkkkkkk..",
    "................",
]


def on_page(marks):
    """The page with marks drawn over it: (row, column, text) with one character a pixel ('.' leaves
    the page as it is)."""
    grid = [list(r) for r in PAGE]
    for y, x, text in marks:
        for i, ch in enumerate(text):
            if ch != '.':
                grid[y][x + i] = ch
    return ["".join(r) for r in grid]


DIGIT_1 = [(4, 6, "..bb"), (5, 6, ".bbb"), (6, 6, "..bb"), (7, 6, "..bb"), (8, 6, "..bb"),
           (9, 6, "..bb"), (10, 6, "..bb"), (11, 6, ".bbbb")]
DIGIT_2 = [(4, 5, ".bbbb"), (5, 5, "bb..bb"), (6, 5, "....bb"), (7, 5, "...bb"), (8, 5, "..bb"),
           (9, 5, ".bb"), (10, 5, "bb"), (11, 5, "bbbbbb")]

PICTURES = {
    # Order 1 and order 2: a page with its number.
    20: on_page(DIGIT_1),
    21: on_page(DIGIT_2),
    # Open: a folder opening.
    3: [
        "................",
        "................",
        ".kkkk...........",
        "kffffk..........",
        "kffffkkkkkkk....",
        "kffffffffffk....",
        "kfffkkkkkkkkkkk.",
        "kffkyyyyyyyyyyk.",
        "kffkyyyyyyyyyk..",
        "kfkyyyyyyyyyyk..",
        "kfkyyyyyyyyyk...",
        "kkyyyyyyyyyyk...",
        "kkkkkkkkkkkk....",
        "................",
        "................",
        "................",
    ],
    # Save: a diskette.
    4: [
        "................",
        ".kkkkkkkkkkkkk..",
        ".kbkwwwwwwwkbk..",
        ".kbkwwwwwwwkbk..",
        ".kbkwwwwwwwkbk..",
        ".kbkwwwwwwwkbk..",
        ".kbbkkkkkkkbbk..",
        ".kbbbbbbbbbbbk..",
        ".kbbkkkkkkkbbk..",
        ".kbbkggkwwkbbk..",
        ".kbbkggkwwkbbk..",
        ".kbbkggkwwkbbk..",
        "..kkkkkkkkkkkk..",
        "................",
        "................",
        "................",
    ],
    # New order: an empty page with a star.
    16: on_page([(0, 10, "y...y"), (1, 11, "yky"), (2, 10, "ykkky"), (3, 11, "yky"), (4, 10, "y...y")]),
    # Imports: an arrow into a page.
    12: on_page([(6, 0, "nnn"), (5, 3, "n"), (6, 3, "nnnnn"), (7, 0, "nnnnnnnnnn"), (8, 3, "nnnnn"),
                 (9, 3, "n"), (8, 0, "nnn"), (5, 4, "n"), (9, 4, "n"), (4, 4, "")]),
    # Order properties: a page of lines with a check.
    10: on_page([(4, 4, "gggggggg"), (6, 4, "gggggggg"), (8, 4, "gggg"), (8, 11, "n"), (9, 10, "nn"),
                 (10, 4, "n....nn"), (11, 5, "n..nn"), (12, 6, "nnn"), (11, 6, "n.n")]),
    # Piece menu: a box of pieces in cells.
    23: [
        "kkkkkkkkkkkkkkkk",
        "kwwwwwwkwwwwwwwk",
        "kwhhhwwkwwoooowk",
        "kwhhhhwkwooooowk",
        "kwhhhhwkwooooowk",
        "kwwhhwwkwwwooowk",
        "kwwwwwwkwwwwwwwk",
        "kkkkkkkkkkkkkkkk",
        "kwwwwwwkwwwwwwwk",
        "kwoooowkwwhhwwwk",
        "kwoooowkwhhhhwwk",
        "kwwooowkwhhhhhwk",
        "kwwwoowkwwhhhwwk",
        "kwwwwwwkwwwwwwwk",
        "kkkkkkkkkkkkkkkk",
        "................",
    ],
    # Select all pieces: two pieces inside a dashed frame.
    27: [
        "k.k.k.k.k.k.k.k.",
        "................",
        "k..............k",
        "..hhhh....oooo..",
        "k.hhhhh..ooooo.k",
        "..hhhhh..ooooo..",
        "k.hhhh....oooo.k",
        "................",
        "k..oooo..hhhh..k",
        "..ooooo..hhhhh..",
        "k.ooooo..hhhhh.k",
        "...oooo...hhhh..",
        "k..............k",
        "................",
        "k.k.k.k.k.k.k.k.",
        "................",
    ],
    # Unselect pieces: a piece struck out.
    28: [
        "................",
        "................",
        "...hhhhhhhh.....",
        "..hhhhhhhhhh....",
        "..hhhhhhhhhhh...",
        "..hhhhhhhhhhh...",
        "..hhhhhhhhhh....",
        "...hhhhhhhh.....",
        "................",
        "........rr...rr.",
        ".........rr.rr..",
        "..........rrr...",
        ".........rr.rr..",
        "........rr...rr.",
        "................",
        "................",
    ],
    # Tablet digitizing: the puck with its cross-hair lens.
    30: [
        "................",
        "......kkkk......",
        "....kkggggkk....",
        "...kggggggggk...",
        "..kggkkkkkkggk..",
        "..kgkw.k..wkgk..",
        ".kggk..k...kggk.",
        ".kggkkkkkkkkggk.",
        ".kggk..k...kggk.",
        ".kggkw.k..wkggk.",
        ".kgggkkkkkkgggk.",
        ".kgbbggrrggbbgk.",
        ".kgggggggggggggk",
        "..kkkkkkkkkkkkk.",
        "................",
        "................",
    ],
}

HIDE = [
    "................",
    "....oooooo......",
    "..oooooooooo....",
    ".oooowwwoooooo..",
    ".ooowwwwwooooo..",
    "ooooowwwooowwoo.",
    "oooooooooowwwwo.",
    "oowwoooooowwwwo.",
    "owwwwoooooowwoo.",
    "owwwwooooooooo..",
    ".owwooowwwoooo..",
    ".ooooowwwwwooo..",
    "..ooooowwwooo...",
    "...oooooooo.....",
    ".....oooo.......",
    "................",
]

TABLET = [
    "................",
    "...........kk...",
    "..........kyyk..",
    ".........kyyk...",
    "kkkkkkkkkyykkkk.",
    "kgggggggyykgggk.",
    "kglllllkkklllgk.",
    "kgllllkklllllgk.",
    "kglllllllllllgk.",
    "kglllllllllllgk.",
    "kglllllllllllgk.",
    "kglllllllllllgk.",
    "kgggggggggggggk.",
    "kgbgbgbgbgbgbgk.",
    "kkkkkkkkkkkkkkk.",
    "................",
]

EDITOR = [
    "............kk..",
    "...........krrk.",
    "..........kyykk.",
    ".........kyyyk..",
    "..hhhhh.kyyyk...",
    ".hhhhhhkyyyk....",
    ".hhhhhkyyyk.....",
    ".hhhhkyyykh.....",
    ".hhhhkyykhhh....",
    ".hhhkwwkhhhhh...",
    ".hhhkwkhhhhhh...",
    ".hhhkkhhhhhhh...",
    "..hhhhhhhhhhh...",
    "...hhhhhhhhh....",
    ".....hhhhh......",
    "................",
]

GEAR = [
    "..k.k..",
    ".kkgkk.",
    "kkgggkk",
    ".gg.gg.",
    "kkgggkk",
    ".kkgkk.",
    "..k.k..",
]

CROSS = [
    "...r...",
    "..rrr..",
    ".r.r.r.",
    "rrrrrrr",
    ".r.r.r.",
    "..rrr..",
    "...r...",
]


def badge(base, mark):
    """The base picture with a mark in its bottom right corner on a white field."""
    grid = [list(r) for r in base]
    for y in range(8, 16):
        for x in range(8, 16):
            grid[y][x] = 'w' if y < 15 and x < 15 else 'k'
    for y, row in enumerate(mark):
        for x, ch in enumerate(row):
            if ch != '.':
                grid[8 + y][8 + x] = ch
    return ["".join(r) for r in grid]


PICTURES.update({
    22: HIDE,                 # nesting
    24: badge(HIDE, GEAR),    # nesting properties
    25: badge(HIDE, CROSS),   # nesting calibration
    29: TABLET,               # digitizing
    5: badge(TABLET, GEAR),   # digitizing properties
    6: badge(TABLET, CROSS),  # digitizing calibration
    2: EDITOR,                # piece editor
    7: badge(EDITOR, GEAR),   # piece editor properties
})

COUNT = 31


def bmp(pictures):
    width, height = 16 * COUNT, 16
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray()
        for i in range(COUNT):
            grid = pictures.get(i)
            for x in range(16):
                ch = grid[y][x] if grid else '.'
                r, g, b = PALETTE[ch]
                row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def main():
    for i, grid in PICTURES.items():
        assert len(grid) == 16 and all(len(r) == 16 for r in grid), "picture %d is not 16 x 16" % i
    seen = {}
    for i, grid in PICTURES.items():
        key = "".join(grid)
        assert key not in seen, "pictures %d and %d are the same" % (seen[key], i)
        seen[key] = i
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "Toolbar.bmp")
    with open(out, "wb") as f:
        f.write(bmp(PICTURES))


if __name__ == "__main__":
    main()
