#!/usr/bin/env python3
"""Watches the program's greeting on the X display (DISPLAY from the
environment) from one process, so that a test waits as long as the program
takes and no longer, and its pictures are taken the moment each state is
reached, however slowly the machine runs.

Usage: x_watch.py TITLE OUTDIR TIMEOUT_SECONDS

0. Prints "ready" once it has the display.
1. Waits for the top-level window named exactly TITLE; prints "window ID".
2. Waits until the greeting is up: the greeting shades the canvas down to
   near black at its lower right corner (mean grey of a small rectangle
   there below 0.3) while the menu bar above is drawn (light; a window not
   painted yet is black all over). Saves the window's picture as
   OUTDIR/greeting-window.png.
3. Waits until the greeting is gone: the data window that follows is light
   there (mean grey above 0.6). Saves OUTDIR/window.png and prints
   "greeting MS", the time from step 2 to step 3.

Pictures are written under a temporary name and renamed, so a reader never
sees half a file. Exit code 0 when all steps were reached, 1 on timeout (the
step and the last mean grey are printed), 2 on bad arguments or no display."""
import ctypes
import ctypes.util
import os
import struct
import sys
import time
import zlib

ALL_PLANES = 0xFFFFFFFFFFFFFFFF
Z_PIXMAP = 2
# The rectangle looked at, from the window's right and bottom edges: inside
# the canvas, below the greeting's last line and clear of the status bar.
PROBE = (-60, -60, 40, 25)
# A strip of the menu bar at its right end (a first start's notes cover the
# window's top left corner).
MENU_BAR = (-60, 2, 40, 10)


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the ones read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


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
# A window that is not (yet) viewable, or gone, makes a request fail; the
# default handler would end the process, this one lets the next poll retry.
ignore_errors = ERROR_HANDLER(lambda display, event: 0)


def load_x11():
    # The library by its usual name first: looking it up starts other
    # programs, which takes seconds on a busy machine.
    try:
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    except OSError:
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so")
    p, ul, i = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
    x11.XOpenDisplay.restype = p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    x11.XSetErrorHandler.restype = p
    x11.XDefaultRootWindow.restype = ul
    x11.XDefaultRootWindow.argtypes = [p]
    x11.XQueryTree.argtypes = [p, ul, ctypes.POINTER(ul), ctypes.POINTER(ul),
                               ctypes.POINTER(ctypes.POINTER(ul)), ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [p, ul, ctypes.POINTER(ctypes.c_char_p)]
    x11.XFree.argtypes = [p]
    x11.XGetWindowAttributes.argtypes = [p, ul, ctypes.POINTER(XWindowAttributes)]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [p, ul, i, i, ctypes.c_uint, ctypes.c_uint, ul, i]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    x11.XSync.argtypes = [p, i]
    return x11


class Display:
    def __init__(self):
        self.x11 = load_x11()
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise OSError("cannot open the display")
        self.x11.XSetErrorHandler(ignore_errors)

    def find(self, title):
        """The top-level window named title, or None."""
        x11, root = self.x11, self.x11.XDefaultRootWindow(self.display)
        root_out, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x11.XQueryTree(self.display, root, ctypes.byref(root_out), ctypes.byref(parent),
                              ctypes.byref(children), ctypes.byref(count)):
            return None
        found = None
        for child in range(count.value):
            name = ctypes.c_char_p()
            if x11.XFetchName(self.display, children[child], ctypes.byref(name)) and name.value:
                if name.value.decode("utf-8", "replace") == title:
                    found = children[child]
                x11.XFree(name)
            if found:
                break
        if children:
            x11.XFree(children)
        return found

    def rgb(self, window, x=0, y=0, width=None, height=None):
        """(width, height, RGB rows) of a rectangle of the window (negative x,
        y count from its right and bottom edges; no size: the whole window),
        or None while it cannot be read."""
        x11 = self.x11
        attributes = XWindowAttributes()
        if not x11.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return None
        if attributes.map_state != 2:  # not viewable
            return None
        width = attributes.width if width is None else width
        height = attributes.height if height is None else height
        left = x if x >= 0 else attributes.width + x
        top = y if y >= 0 else attributes.height + y
        if left < 0 or top < 0 or left + width > attributes.width or \
                top + height > attributes.height:
            return None
        image = x11.XGetImage(self.display, window, left, top, width, height, ALL_PLANES,
                              Z_PIXMAP)
        x11.XSync(self.display, 0)
        if not image:
            return None
        im = image.contents
        if im.bits_per_pixel != 32 or im.byte_order != 0:
            x11.XDestroyImage(image)
            raise OSError("only 32-bit little-endian pixels are read (%d bits)"
                          % im.bits_per_pixel)
        raw = ctypes.string_at(im.data, im.bytes_per_line * height)
        rows = []
        for r in range(height):
            line = raw[r * im.bytes_per_line:r * im.bytes_per_line + 4 * width]
            out = bytearray(3 * width)
            out[0::3], out[1::3], out[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(bytes(out))
        x11.XDestroyImage(image)
        return width, height, rows


def mean_grey(picture):
    width, height, rows = picture
    total = 0.0
    for row in rows:
        total += 0.299 * sum(row[0::3]) + 0.587 * sum(row[1::3]) + 0.114 * sum(row[2::3])
    return total / (255.0 * width * height)


def save_png(picture, path):
    width, height, rows = picture

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    pixels = zlib.compress(b"".join(b"\0" + row for row in rows), 1)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", pixels) + chunk(b"IEND", b""))
    with open(path + ".part", "wb") as f:
        f.write(png)
    os.replace(path + ".part", path)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    title, outdir = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + float(sys.argv[3])
    try:
        display = Display()
    except OSError as error:
        print("x_watch.py: %s" % error, file=sys.stderr)
        return 2
    print("ready", flush=True)

    window = None
    while window is None:
        window = display.find(title)
        if window is None:
            if time.monotonic() >= deadline:
                print("x_watch.py: no window titled '%s' appeared" % title)
                return 1
            time.sleep(0.05)
    print("window %d" % window, flush=True)

    def menu_bar_drawn():
        strip = display.rgb(window, *MENU_BAR)
        return strip is not None and mean_grey(strip) > 0.6

    greeted = None
    for state, picture_name in (("dark", "greeting-window.png"), ("light", "window.png")):
        grey = None
        while True:
            probe = display.rgb(window, *PROBE)
            grey = None if probe is None else mean_grey(probe)
            if grey is not None and (grey < 0.3 and menu_bar_drawn() if state == "dark" else
                                     grey > 0.6):
                whole = display.rgb(window)
                if whole is not None:
                    save_png(whole, os.path.join(outdir, picture_name))
                    break
            if time.monotonic() >= deadline:
                print("x_watch.py: the window is still not %s at its lower right corner "
                      "(mean grey %s)" % (state, "unreadable" if grey is None else "%.3f" % grey))
                return 1
            time.sleep(0.05)
        if greeted is None:
            greeted = time.monotonic()
    print("greeting %d" % round(1000 * (time.monotonic() - greeted)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
