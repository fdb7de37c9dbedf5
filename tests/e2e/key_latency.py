#!/usr/bin/env python3
"""Times real key presses to the screen: after each quiet spell it presses a
key through XTEST on the outer display (Xephyr hands it to the nested display
as device input) and polls a region of the nested display's screen until its
pixels change. Used by latency.sh.
Usage: key_latency.py OUTER NESTED X Y W H SAMPLES QUIET_SECONDS"""
import ctypes
import statistics
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XRootWindow.restype = ctypes.c_ulong
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2


def main():
    outer_name, nested_name = sys.argv[1].encode(), sys.argv[2].encode()
    x, y, w, h, samples = (int(v) for v in sys.argv[3:8])
    quiet = float(sys.argv[8])
    outer = x11.XOpenDisplay(outer_name)
    nested = x11.XOpenDisplay(nested_name)
    if not outer or not nested:
        sys.exit("cannot open the displays")
    root = x11.XRootWindow(nested, x11.XDefaultScreen(nested))
    key = x11.XKeysymToKeycode(outer, x11.XStringToKeysym(b"a"))

    def region():
        img = x11.XGetImage(nested, root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
        if not img:
            return b""
        data = ctypes.string_at(img.contents.data, img.contents.bytes_per_line * h)
        x11.XFree(img.contents.data)
        x11.XFree(img)
        return data

    times = []
    for n in range(samples):
        time.sleep(quiet)
        before = region()
        xtst.XTestFakeKeyEvent(outer, key, 1, 0)
        x11.XFlush(outer)
        sent = time.monotonic()
        xtst.XTestFakeKeyEvent(outer, key, 0, 0)
        x11.XFlush(outer)
        ms = None
        while time.monotonic() - sent < 3:
            if region() != before:
                ms = 1000 * (time.monotonic() - sent)
                break
            time.sleep(0.001)
        print("key %d: %s" % (n + 1, "%.0f ms" % ms if ms is not None else "no change within 3 s"), flush=True)
        if ms is not None:
            times.append(ms)
    if times:
        times.sort()
        p90 = times[min(len(times) - 1, int(0.9 * len(times) + 0.5) - 1)]
        print("key to screen over %d keys: median %.0f ms, p90 %.0f ms, max %.0f ms"
              % (len(times), statistics.median(times), p90, times[-1]))


main()
