#!/usr/bin/env python3
# A person's hands and eyes for the game's end-to-end runs, through the X test
# extension on $DISPLAY (as script/x-input, whose clicks also move the
# pointer; these steps leave it where it is, so a mission's view stays put):
#   hold KEY SECONDS       an X key name held down that long
#   press BUTTON SECONDS   a mouse button held down that long
#   sleep SECONDS
#   colours                prints how many colours every fourth pixel shows
import ctypes
import os
import struct
import subprocess
import sys
import time

display_name = os.environ.get("DISPLAY", "")
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
d = x11.XOpenDisplay(display_name.encode())
if not d:
    sys.exit("person: cannot open display %r" % display_name)


def screen():
    data = subprocess.run(["xwd", "-root", "-silent", "-display", display_name], capture_output=True,
                          check=True).stdout
    h = struct.unpack(">25I", data[:100])
    return data[h[0] + h[19] * 12:], h[4], h[5], h[7], h[11] // 8, h[12]


def pixel(pixels, order, step, line, x, y):
    v = int.from_bytes(pixels[y * line + x * step:y * line + (x + 1) * step], "little" if order == 0 else "big")
    return (v >> 16) & 255, (v >> 8) & 255, v & 255


args = sys.argv[1:]
while args:
    step = args.pop(0)
    if step == "hold":
        code = x11.XKeysymToKeycode(d, x11.XStringToKeysym(args.pop(0).encode()))
        seconds = float(args.pop(0))
        xtst.XTestFakeKeyEvent(d, code, 1, 0)
        x11.XSync(d, 0)
        time.sleep(seconds)
        xtst.XTestFakeKeyEvent(d, code, 0, 0)
        x11.XSync(d, 0)
    elif step == "press":
        number, seconds = int(args.pop(0)), float(args.pop(0))
        xtst.XTestFakeButtonEvent(d, number, 1, 0)
        x11.XSync(d, 0)
        time.sleep(seconds)
        xtst.XTestFakeButtonEvent(d, number, 0, 0)
        x11.XSync(d, 0)
    elif step == "sleep":
        time.sleep(float(args.pop(0)))
    elif step == "colours":
        pixels, width, height, order, step_, line = screen()
        print(len({pixel(pixels, order, step_, line, x, y) for y in range(0, height, 4) for x in range(0, width, 4)}))
    else:
        sys.exit("person: unknown step %r" % step)
