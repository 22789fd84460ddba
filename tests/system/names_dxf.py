#!/usr/bin/python3
"""The road's drawing as a pattern-design program's export arrives from outside: in a folder and
under a file name with letters beyond ASCII and spaces, written on the Linux side (UTF-8 names on
the disk): FOLDER/Röcke mit Leerzeichen ä/Rock ü.dxf."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_dxf  # noqa: E402

FOLDER = "Röcke mit Leerzeichen ä"
NAME = "Rock ü.dxf"


def main(out):
    with tempfile.TemporaryDirectory() as scratch:
        road_dxf.main(scratch)
        folder = os.path.join(os.fsencode(out), FOLDER.encode("utf-8"))
        if os.path.isdir(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
        shutil.copyfile(os.path.join(scratch, "ROAD.DXF"), os.path.join(folder, NAME.encode("utf-8")))


if __name__ == "__main__":
    main(sys.argv[1])
