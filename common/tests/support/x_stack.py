#!/usr/bin/env python3
"""The X server's stacking order of the root window's children, as the display shows them.

  x_stack.py OUT

Writes one line per child of the root window, the front first: its id in hexadecimal, 1 when
it is viewable (mapped with every ancestor mapped) else 0, and its rectangle on the screen
(left top right bottom). OUT is written whole or not at all (a temporary file renamed), so that
the Windows side that waits for it never reads half a list.
"""
import ctypes
import ctypes.util
import os
import sys


class XWindowAttributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int),
                ('height', ctypes.c_int), ('border_width', ctypes.c_int), ('depth', ctypes.c_int),
                ('visual', ctypes.c_void_p), ('root', ctypes.c_ulong), ('c_class', ctypes.c_int),
                ('bit_gravity', ctypes.c_int), ('win_gravity', ctypes.c_int),
                ('backing_store', ctypes.c_int), ('backing_planes', ctypes.c_ulong),
                ('backing_pixel', ctypes.c_ulong), ('save_under', ctypes.c_int),
                ('colormap', ctypes.c_ulong), ('map_installed', ctypes.c_int),
                ('map_state', ctypes.c_int), ('all_event_masks', ctypes.c_long),
                ('your_event_mask', ctypes.c_long), ('do_not_propagate_mask', ctypes.c_long),
                ('override_redirect', ctypes.c_int), ('screen', ctypes.c_void_p)]


IS_VIEWABLE = 2


def load_x11():
    """The X library with the argument types of the calls the display's helpers make."""
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11') or 'libX11.so.6')
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                       ctypes.POINTER(XWindowAttributes)]
    x.XFree.argtypes = [ctypes.c_void_p]
    return x


def read_stack(x, display, root):
    """The root window's children as lines, the front first."""
    lines = []
    r, p = ctypes.c_ulong(), ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    n = ctypes.c_uint()
    if x.XQueryTree(display, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(children),
                    ctypes.byref(n)):
        for i in reversed(range(n.value)):  # the tree lists them bottom to top
            a = XWindowAttributes()
            if not x.XGetWindowAttributes(display, children[i], ctypes.byref(a)):
                continue
            lines.append('%x %d %d %d %d %d' % (children[i], a.map_state == IS_VIEWABLE,
                                               a.x, a.y, a.x + a.width, a.y + a.height))
        if children:
            x.XFree(children)
    return lines


def main():
    out = sys.argv[1]
    x = load_x11()
    display = x.XOpenDisplay(None)
    lines = read_stack(x, display, x.XDefaultRootWindow(display)) if display else []
    tmp = out + '.part'
    with open(tmp, 'w') as f:
        f.write('display\n' if display else 'no display\n')
        f.write(''.join(line + '\n' for line in lines))
    os.replace(tmp, out)


if __name__ == '__main__':
    main()
