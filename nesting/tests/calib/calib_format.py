"""The calibration file as its format table gives it: a 16-byte header, then set records
(tag, 50-byte name, 150-byte comment, size X and Y as float32, rows and columns as int32, then
rows x columns (dx, dy) float32 pairs for layer 0 and again for layer 1), all little-endian."""
import struct

HEADER = b"MirrCal" + b"1.00" + b"\x00" + b"\x40" * 4


def field(text, size):
    raw = text.encode("cp1252")[: size - 1]
    return raw + b"\x00" + b"\x40" * (size - len(raw) - 1)


def record(name, comment, size_x, size_y, rows, columns, layer0, layer1, tag=b"#"):
    """layer0, layer1: lists of rows * columns (dx, dy) pairs, row by row."""
    assert len(layer0) == rows * columns and len(layer1) == rows * columns
    out = tag + field(name, 50) + field(comment, 150)
    out += struct.pack("<ffii", size_x, size_y, rows, columns)
    for dx, dy in list(layer0) + list(layer1):
        out += struct.pack("<ff", dx, dy)
    return out


def read(data):
    """The sets of a file: a list of dicts; raises ValueError on any fault of the layout."""
    if data[:12] != HEADER[:12] or len(data) < 16:
        raise ValueError("bad header")
    sets, at = [], 16
    while at < len(data):
        tag = data[at:at + 1]
        if tag not in (b"#", b"!"):
            raise ValueError("bad tag %r at %d" % (tag, at))
        if at + 217 > len(data):
            raise ValueError("short record head at %d" % at)
        name = data[at + 1:at + 51].split(b"\x00", 1)[0].decode("cp1252")
        comment = data[at + 51:at + 201].split(b"\x00", 1)[0].decode("cp1252")
        sx, sy, rows, columns = struct.unpack_from("<ffii", data, at + 201)
        n = rows * columns
        end = at + 217 + 16 * n
        if rows < 2 or columns < 2 or end > len(data):
            raise ValueError("bad counts or short record at %d" % at)
        pairs = [struct.unpack_from("<ff", data, at + 217 + 8 * k) for k in range(2 * n)]
        sets.append(dict(present=tag == b"#", name=name, comment=comment, size=(sx, sy), rows=rows,
                         columns=columns, layer0=pairs[:n], layer1=pairs[n:]))
        at = end
    return sets
