# Writes the material database's pictures (plain Windows formats) into the current folder: the
# toolbar strip 22000, the tree icons, the main icon, the About box's logo and animation.
import math, os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from winpictures import bmp, ico

# Toolbar: 10 images of 16 x 16 (class add, delete, reorganise; material add, delete, edit,
# copy; two spare; return).
GREY = (192, 192, 192)
def glyph(i, x, y):
    inside = 2 <= x <= 13 and 2 <= y <= 13
    if i in (0, 1, 2):          # a folder
        if 2 <= x <= 13 and 4 <= y <= 12:
            base = (230, 190, 60)
        else:
            base = GREY
    elif i in (3, 4, 5, 6):     # a hide
        base = (150, 100, 60) if math.hypot(x - 7.5, y - 7.5) < 5.5 else GREY
    elif i == 8:                # the return arrow
        base = (0, 120, 0) if (y == 8 and 3 <= x <= 12) or abs(x - 12) + abs(y - 8) <= 3 and x <= 12 else GREY
    else:
        base = GREY
    mark = None
    if i in (0, 3) and ((x == 12 and 9 <= y <= 15) or (y == 12 and 9 <= x <= 15)):
        mark = (0, 128, 0)
    if i in (1, 4) and y == 12 and 9 <= x <= 15:
        mark = (200, 0, 0)
    if i == 2 and x == 12 and 8 <= y <= 15:
        mark = (0, 0, 160)
    if i == 5 and x + y == 18 and 7 <= x <= 14:
        mark = (0, 0, 160)
    if i == 6 and (x in (10, 14) and 9 <= y <= 15 or y in (9, 15) and 10 <= x <= 14):
        mark = (0, 0, 0)
    return mark or base
bmp('Toolbar22000.bmp', 160, 16, lambda x, y: glyph(x // 16, x % 16, y))

def folder(open_):
    def p(u, v):
        if 0.08 < u < 0.92 and 0.25 < v < 0.85:
            c = (250, 215, 90) if open_ else (230, 190, 60)
            return c + (255,)
        if 0.08 < u < 0.45 and 0.15 < v <= 0.25:
            return (230, 190, 60, 255)
        return (0, 0, 0, 0)
    return p
def hide(sel):
    def p(u, v):
        a = math.atan2(v - 0.5, u - 0.5)
        if math.hypot(u - 0.5, v - 0.5) < 0.38 + 0.06 * math.sin(5 * a):
            return ((190, 130, 80) if sel else (150, 100, 60)) + (255,)
        return (0, 0, 0, 0)
    return p
ico('Class1404.ico', [16, 32], folder(False))
ico('Class1409.ico', [16, 32], folder(True))
ico('Type1405.ico', [16, 32], hide(False))
ico('Type1406.ico', [16, 32], hide(True))
ico('Hidebook.ico', [32, 16], hide(False))
ico('About.ico', [32], hide(True))
for k in range(5):
    def anim(u, v, k=k):
        a = math.atan2(v - 0.5, u - 0.5) + k * 2 * math.pi / 5
        r = math.hypot(u - 0.5, v - 0.5)
        if r < 0.45 and (a % (2 * math.pi / 5)) < 0.6:
            return (40, 60 + 40 * k, 200, 255)
        return (0, 0, 0, 0)
    ico('Anim%d.ico' % (k + 1), [32], anim)
