# Writes the 16-pixel icons of the nesting options sheet and its pages into the current folder:
# a coloured badge per page, with a small white mark of its own.
import math
from icofile import ico

def badge(colour, mark):
    def paint(u, v):
        cx, cy = u - 0.5, v - 0.5
        if max(abs(cx), abs(cy)) > 0.47:
            return (0, 0, 0, 0)
        if mark(cx, cy):
            return (255, 255, 255, 255)
        return colour + (255,)
    return paint

cross = lambda x, y: abs(x) < 0.06 or abs(y) < 0.06
ring = lambda x, y: abs(math.hypot(x, y) - 0.25) < 0.06
bar = lambda x, y: abs(y) < 0.08 and abs(x) < 0.3
box = lambda x, y: max(abs(x), abs(y)) < 0.2
diag = lambda x, y: abs(x - y) < 0.08
dots = lambda x, y: math.hypot(abs(x) - 0.18, abs(y) - 0.18) < 0.08
tri = lambda x, y: y > -0.2 and abs(x) < (y + 0.2) * 0.7 and y < 0.25
stripes = lambda x, y: abs(y) < 0.3 and (int((y + 0.3) * 10) % 2 == 0) and abs(x) < 0.3

icons = {
    'PROPERTY': ((90, 90, 90), box),
    'MISC': ((40, 110, 200), dots),
    'BUMP': ((200, 110, 30), tri),
    'VIEW': ((30, 150, 80), ring),
    'COLOR': ((200, 40, 120), box),
    'PROPDIR': ((150, 120, 40), diag),
    'DEVICE': ((60, 60, 160), bar),
    'SYSTEM': ((110, 110, 130), cross),
    'NESTOMAT': ((30, 140, 150), dots),
    'HEAD': ((180, 40, 40), cross),
    'LABELS': ((120, 60, 170), stripes),
    'CALIBRATE': ((40, 120, 60), cross),
    'SEQUENCE': ((170, 140, 20), diag),
}
for name, (colour, mark) in icons.items():
    ico(name + '.ico', 16, badge(colour, mark))
