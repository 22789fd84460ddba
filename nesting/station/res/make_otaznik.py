# Writes the question icon "OTAZNIK" of the cutting questions (a white question mark on a blue
# disc) into the current folder.
import math
from icofile import ico

def question(u, v):
    cx, cy = u - 0.5, v - 0.5
    if math.hypot(cx, cy) > 0.47:
        return (0, 0, 0, 0)
    # the hook: an arc over the top, a stem down the middle, a dot below
    r = math.hypot(cx, cy + 0.12)
    a = math.degrees(math.atan2(-(cy + 0.12), cx))
    hook = abs(r - 0.17) < 0.05 and (a < 20 or a > 200 or a < -90)
    stem = abs(cx) < 0.05 and -0.02 < cy < 0.1
    dot = math.hypot(cx, cy - 0.25) < 0.06
    if hook or stem or dot:
        return (255, 255, 255, 255)
    return (32, 80, 200, 255)

ico('OTAZNIK.ico', 32, question)
