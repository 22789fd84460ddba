#!/usr/bin/env python3
"""Every change of the X server's stacking order of the root window's children, timed.

  x_stack_watch.py OUT STOP

Listens to the root window's structure events (maps, unmaps, restacks, moves) and after each
batch of them reads the stacking order again; a list that differs from the last one is kept
with the time it was seen. Ends when the file STOP exists, then writes OUT whole (a temporary
file renamed): a line "display", then for each list a line "at MS" (milliseconds since the
watch began) and the list as x_stack.py writes it, the front first:
id in hexadecimal, 1 when viewable else 0, left top right bottom. A line "ready" in the file
OUT.ready tells that the watch listens.
"""
import ctypes
import os
import select
import sys
import time

from x_stack import load_x11, read_stack

SUBSTRUCTURE_NOTIFY = 1 << 19


def main():
    out, stop = sys.argv[1], sys.argv[2]
    x = load_x11()
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    # A window that goes between the tree and its attributes is no error of the watch.
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    ignore = handler_type(lambda d, e: 0)
    x.XSetErrorHandler(ctypes.cast(ignore, ctypes.c_void_p))
    display = x.XOpenDisplay(None)
    if not display:
        with open(out + '.part', 'w') as f:
            f.write('no display\n')
        os.replace(out + '.part', out)
        return
    root = x.XDefaultRootWindow(display)
    x.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY)
    x.XFlush(display)
    fd = x.XConnectionNumber(display)
    event = ctypes.create_string_buffer(256)
    start = time.monotonic()

    def stack():
        return read_stack(x, display, root)

    seen = []
    last = None

    def look():
        nonlocal last
        now = stack()
        if now != last:
            seen.append((int((time.monotonic() - start) * 1000), now))
            last = now

    look()
    with open(out + '.ready', 'w') as f:
        f.write('ready\n')
    while not os.path.exists(stop):
        if x.XPending(display) == 0:
            select.select([fd], [], [], 0.05)
        if x.XPending(display) > 0:
            while x.XPending(display) > 0:
                x.XNextEvent(display, event)
            look()
    look()
    with open(out + '.part', 'w') as f:
        f.write('display\n')
        for at, lines in seen:
            f.write('at %d\n' % at)
            f.write(''.join(line + '\n' for line in lines))
    os.replace(out + '.part', out)


if __name__ == '__main__':
    main()
