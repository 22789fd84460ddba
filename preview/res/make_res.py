# Writes the preview's pictures (plain Windows formats) into the current folder: the toolbar
# strip 121 (30 images of 16 x 16) and the icons "PREVIEW" and "COLORS".
import math, os, sys
# The writers of the material database's pictures.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'materialdb', 'res'))
from winpictures import bmp, ico

GREY = (192, 192, 192)
# Tiny 3 x 5 digits and letters drawn on the buttons.
FONT = {
    '0': ['111', '101', '101', '101', '111'], '1': ['010', '110', '010', '010', '111'],
    '+': ['000', '010', '111', '010', '000'], '-': ['000', '000', '111', '000', '000'],
    'P': ['110', '101', '110', '100', '100'], 'S': ['111', '100', '111', '001', '111'],
    'F': ['111', '100', '110', '100', '100'], 'L': ['100', '100', '100', '100', '111'],
    'X': ['101', '101', '010', '101', '101'], 'R': ['110', '101', '110', '101', '101'],
    'I': ['111', '010', '010', '010', '111'], 'G': ['111', '100', '101', '101', '111'],
}
def label(text, x, y):
    for k, ch in enumerate(text):
        g = FONT.get(ch)
        if not g:
            continue
        gx, gy = x - (3 + 4 * k), y - 5
        if 0 <= gx < 3 and 0 <= gy < 5 and g[gy][gx] == '1':
            return True
    return False

def arrow(x, y, direction, bar):
    # a triangle pointing left (-1) or right (+1), with a bar at its tip when asked
    cx = 8
    dx = (x - cx) * direction
    if abs(y - 8) <= 4 - abs(dx) // 2 and -3 <= dx <= 3 and abs(y - 8) <= (3 - dx) // 1:
        return True
    return bar and (x == (12 if direction > 0 else 3)) and 4 <= y <= 12

def image(i, x, y):
    lens = lambda: abs(math.hypot(x - 6.5, y - 6.5) - 4) < 1 or (x - y == 0 and 10 <= x <= 14)
    if i in (0, 1, 2, 3, 4, 5, 6):       # zoom rectangle, %, previous, in, out, whole, real
        if lens():
            return (0, 0, 128)
        marks = {0: '', 1: 'P', 2: 'R', 3: '+', 4: '-', 5: 'X', 6: '1'}[i]
        if marks and label(marks, x + 1, y - 2):
            return (160, 0, 0)
        return GREY
    if i in (8, 9, 10, 11):               # first, last, next, previous page
        d = {8: -1, 9: 1, 10: 1, 11: -1}[i]
        return (0, 0, 0) if arrow(x, y, d, i in (8, 9)) else GREY
    if i == 12:                           # a given page
        return (0, 0, 0) if label('G', x - 4, y - 4) or (2 <= x <= 13 and y in (2, 14)) else GREY
    if i == 13:                           # redraw
        return (0, 110, 0) if abs(math.hypot(x - 7.5, y - 7.5) - 5) < 1 and not (x > 8 and y < 7) else GREY
    if i == 17:                           # page boundary
        return (192, 0, 0) if (x in (2, 13) or y in (2, 13)) and (x + y) % 2 == 0 else GREY
    if i == 18:                           # all pieces
        return (0, 0, 200) if 4 <= x <= 11 and 4 <= y <= 11 else GREY
    if i == 19:                           # all page
        return (0, 0, 200) if 1 <= x <= 14 and 3 <= y <= 12 and (x in (1, 14) or y in (3, 12)) else GREY
    if i == 20:                           # close
        return (200, 0, 0) if abs(x - y) <= 1 and 2 <= x <= 13 or abs(x + y - 15) <= 1 and 2 <= x <= 13 else GREY
    if i in (21, 22):                     # slower, faster
        return (0, 0, 0) if label('L' if i == 21 else 'F', x - 5, y - 4) else GREY
    if i == 23:                           # step mode
        return (0, 0, 0) if label('S', x - 5, y - 4) else GREY
    if i == 24:                           # one step
        return (0, 120, 0) if arrow(x, y, 1, True) else GREY
    if i == 25:                           # points
        return (0, 0, 0) if (x % 5 == 2 and y % 5 == 2) or (x % 5 in (1, 3) and y % 5 == 2) or (x % 5 == 2 and y % 5 in (1, 3)) else GREY
    if i == 26:                           # properties
        return (80, 80, 80) if label('P', x - 5, y - 4) or (2 <= x <= 13 and y == 13) else GREY
    if i == 27:                           # instructions
        return (0, 0, 0) if label('I', x - 5, y - 4) or (y in (2, 13) and 3 <= x <= 12) else GREY
    return GREY

bmp('Toolbar121.bmp', 480, 16, lambda x, y: image(x // 16, x % 16, y))

def page(u, v):
    if 0.15 < u < 0.85 and 0.08 < v < 0.92:
        if abs(v - 0.5 - 0.25 * math.sin(u * 9)) < 0.05:
            return (0, 0, 200, 255)
        return (250, 250, 250, 255)
    return (0, 0, 0, 0)
def colours(u, v):
    if 0.08 < u < 0.92 and 0.08 < v < 0.92:
        k = int(u * 3) + 3 * int(v * 3)
        pal = [(0, 0, 0), (0, 0, 255), (0, 255, 0), (255, 0, 0), (0, 255, 255), (0, 128, 0), (255, 128, 0),
               (255, 0, 255), (127, 127, 127)]
        return pal[k % 9] + (255,)
    return (0, 0, 0, 0)
ico('Preview.ico', [32, 16], page)
ico('Colors.ico', [32, 16], colours)
