#!/usr/bin/env python3
"""Input through the X server, as a real mouse and keyboard give it (the XTest extension).

  x_input.py DONE click X Y
  x_input.py DONE key KEYSYM

click: the pointer moved to the screen point X Y, and the first button pressed there and let go.
key: the key of KEYSYM (a number, as X names keys) pressed and let go. A button or key is held
as a finger holds it (HOLD_MS), the press handed to the server before the hold. The server has
taken every event (a round trip) before the file DONE is written: a line "done", or
"no display" / "no xtest" / "no key" when nothing was sent.
"""
import ctypes
import ctypes.util
import os
import sys
import time

from x_stack import load_x11

HOLD_MS = 90


def load_xtst():
    t = ctypes.cdll.LoadLibrary(ctypes.util.find_library('Xtst') or 'libXtst.so.6')
    t.XTestQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 4
    t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_ulong]
    t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return t


def send(x, t, display, what):
    """The events of `what` (the command line after DONE); the word for DONE."""
    n = [ctypes.c_int() for _ in range(4)]
    if not t.XTestQueryExtension(display, *[ctypes.byref(i) for i in n]):
        return 'no xtest'
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

    def hold():
        x.XSync(display, 0)
        time.sleep(HOLD_MS / 1000.0)

    if what[0] == 'click':
        t.XTestFakeMotionEvent(display, -1, int(what[1]), int(what[2]), 0)
        t.XTestFakeButtonEvent(display, 1, 1, 0)
        hold()
        t.XTestFakeButtonEvent(display, 1, 0, 0)
    else:
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        code = x.XKeysymToKeycode(display, int(what[1], 0))
        if not code:
            return 'no key'
        t.XTestFakeKeyEvent(display, code, 1, 0)
        hold()
        t.XTestFakeKeyEvent(display, code, 0, 0)
    x.XSync(display, 0)
    return 'done'


def main():
    done, what = sys.argv[1], sys.argv[2:]
    x = load_x11()
    display = x.XOpenDisplay(None)
    said = send(x, load_xtst(), display, what) if display else 'no display'
    with open(done + '.part', 'w') as f:
        f.write(said + '\n')
    os.replace(done + '.part', done)


if __name__ == '__main__':
    main()
