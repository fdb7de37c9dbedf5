#!/usr/bin/env python3
"""Sends relative pointer motion through XTEST at a fixed rate to $DISPLAY:
motion_burst.py RATE SECONDS. Used by bench.sh to load the input thread."""
import ctypes
import sys
import time

rate, seconds = int(sys.argv[1]), float(sys.argv[2])
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeRelativeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("motion_burst: cannot open the display")
batch = max(1, rate // 1000)
start = time.monotonic()
sent = 0
step = 1
while time.monotonic() - start < seconds:
    for _ in range(batch):
        xtst.XTestFakeRelativeMotionEvent(display, step, 0, 0)
        step = -step
    sent += batch
    x11.XFlush(display)
    ahead = sent / rate - (time.monotonic() - start)
    if ahead > 0:
        time.sleep(ahead)
print(f"{sent / (time.monotonic() - start):.0f}")
