"""Checks LabelBox::IsInside and the placed labels against shapely: the tests wrote each outline
("poly" x y x y ...), points with the answer of IsInside ("pt" x y 0|1) and the stroke points of
labels placed on it ("stroke" x y)."""
import sys

from shapely.geometry import Point, Polygon


def main(path):
    bad = checked = 0
    poly = None
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] == "poly":
            xy = list(map(float, f[1:]))
            poly = Polygon(list(zip(xy[0::2], xy[1::2])))
        elif f[0] == "pt":
            p = Point(float(f[1]), float(f[2]))
            if poly.exterior.distance(p) < 1e-3:
                continue  # on the boundary either answer is sound
            checked += 1
            want = 1 if poly.contains(p) else 0
            if want != int(f[3]):
                bad += 1
                print("MISMATCH", f[1], f[2], "ours", f[3], "shapely", want)
        elif f[0] == "stroke":
            checked += 1
            if not poly.buffer(1e-3).contains(Point(float(f[1]), float(f[2]))):
                bad += 1
                print("STROKE OUTSIDE", f[1], f[2])
    print("checked", checked, "bad", bad)
    return 1 if bad or not checked else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
