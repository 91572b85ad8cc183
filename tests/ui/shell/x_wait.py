#!/usr/bin/env python3
"""Waits until a rectangle of a window looks dark or light on the X display
(DISPLAY from the environment), reading its pixels in this one process, so
that a test waits as long as the program takes and no longer.

Usage: x_wait.py WINDOW X Y WIDTH HEIGHT dark|light TIMEOUT_SECONDS
X and Y are relative to the window; a negative one counts from its right or
bottom edge. "dark": the mean grey of the rectangle below 0.3; "light":
above 0.6. Exit code 0 when the state is reached, 1 on timeout (the last
mean grey is printed), 2 on bad arguments or no display."""
import ctypes
import ctypes.util
import sys
import time

ALL_PLANES = 0xFFFFFFFFFFFFFFFF
Z_PIXMAP = 2


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# A window that is not (yet) viewable makes XGetImage fail; the default
# handler would end the process, this one lets the next poll try again.
ignore_errors = ERROR_HANDLER(lambda display, event: 0)


def load_x11():
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    x11.XSetErrorHandler.restype = ctypes.c_void_p
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                         ctypes.POINTER(XWindowAttributes)]
    x11.XGetImage.restype = ctypes.c_void_p
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XGetPixel.restype = ctypes.c_ulong
    x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    return x11


def mean_grey(x11, display, window, x, y, width, height):
    """Mean grey (0..1) of the rectangle, or None while it cannot be read."""
    attributes = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return None
    left = x if x >= 0 else attributes.width + x
    top = y if y >= 0 else attributes.height + y
    if left < 0 or top < 0 or left + width > attributes.width or top + height > attributes.height:
        return None
    image = x11.XGetImage(display, window, left, top, width, height, ALL_PLANES, Z_PIXMAP)
    x11.XSync(display, 0)
    if not image:
        return None
    total = 0.0
    for row in range(height):
        for column in range(width):
            pixel = x11.XGetPixel(image, column, row)
            red, green, blue = (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF
            total += (0.299 * red + 0.587 * green + 0.114 * blue) / 255.0
    x11.XDestroyImage(image)
    return total / (width * height)


def main():
    if len(sys.argv) != 8 or sys.argv[6] not in ("dark", "light"):
        print(__doc__, file=sys.stderr)
        return 2
    window = int(sys.argv[1], 0)
    x, y, width, height = (int(a) for a in sys.argv[2:6])
    want_dark = sys.argv[6] == "dark"
    deadline = time.monotonic() + float(sys.argv[7])
    if width <= 0 or height <= 0:
        print("x_wait.py: the rectangle is empty", file=sys.stderr)
        return 2
    x11 = load_x11()
    display = x11.XOpenDisplay(None)
    if not display:
        print("x_wait.py: cannot open the display", file=sys.stderr)
        return 2
    x11.XSetErrorHandler(ignore_errors)
    grey = None
    while True:
        grey = mean_grey(x11, display, window, x, y, width, height)
        if grey is not None and (grey < 0.3 if want_dark else grey > 0.6):
            return 0
        if time.monotonic() >= deadline:
            print("x_wait.py: still not %s after %s s (mean grey %s)"
                  % (sys.argv[6], sys.argv[7], "unreadable" if grey is None else "%.3f" % grey))
            return 1
        time.sleep(0.05)


if __name__ == "__main__":
    sys.exit(main())
