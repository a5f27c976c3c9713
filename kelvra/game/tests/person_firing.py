#!/usr/bin/env python3
"""Firing as a person sees it, in a full-screen window on a private Xvfb
(testing/tools/xperson.py), the training ground started with -mission
mission/training.mis (the player alone on it, so no team-mate walks through
the view):

- the first-person rifle stands in the lower right of the view: most of that
  region shows the rifle's dark gunmetal and black, in many shades (a model
  lit and drawn in depth, not one flat bar);
- each click of the left mouse button (XTest, held as a person holds it)
  fires one round, and in the pictures of the second after it
  bright flame pixels stand near the rifle's muzzle, towards the line of
  fire, that the picture before the click did not show. The flash lasts one
  shot interval (75 ms at the rifle's 800 rounds a minute), so at the tests'
  30 frames a second it is in one or two frames; when they come after the
  click (the input's and the screen's delay) is printed, not judged.

  person_firing.py KELVRA DATA [wm]

With wm, under openbox (the window placed and focused by a window manager).

Exit 0 when all holds, 1 naming what did not, 77 without Xvfb or an OpenGL
back end. The screenshots are copied to the working folder when a check
fails, and always to $XPERSON_SHOTS when that is set.
"""
import ctypes
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testing", "tools"))
import xperson  # noqa: E402
from person_menu import Failure, play  # noqa: E402

# Regions as fractions of the game's window (left, top, right, bottom).
# The rifle: below and right of the cross hair, clear of the HUD panels.
GUN = (0.62, 0.60, 0.80, 0.84)
# About the muzzle and the line of fire from it towards the cross hair,
# short of the cross hair itself (where the round's impact glows).
FIRE = (0.50, 0.53, 0.68, 0.70)
# Share of the rifle region its dark, grey (unsaturated) pixels fill, and how
# many shades of them at least.
GUN_SHARE = 0.35
GUN_SHADES = 12
# Flame pixels: the flash's white to yellow, the tracer's pale yellow.
FLAME_PIXELS = 25
SHOTS = 3
# How long a person's click holds the button down.
CLICK = 0.1


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_x11 = ctypes.CDLL("libX11.so.6")
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]


def grab(run, area):
    """One rectangle of the screen read straight from the X server (a
    millisecond or two, where xwd of the whole screen takes some 25 ms: a
    frame of 33 ms is never missed between two of them)."""
    x0, y0, x1, y1 = area
    d = run.x.d
    image = _x11.XGetImage(d, _x11.XDefaultRootWindow(d), x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, 2)
    if not image:
        raise Failure("the screen could not be read")
    im = image.contents
    if im.bits_per_pixel != 32:
        raise Failure("a screen of %d bits a pixel" % im.bits_per_pixel)
    raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    rgb = bytearray()
    for y in range(im.height):
        row = raw[y * im.bytes_per_line:y * im.bytes_per_line + im.width * 4]
        for x in range(0, len(row), 4):
            rgb += bytes((row[x + 2], row[x + 1], row[x])) if im.byte_order == 0 else bytes((row[x + 1], row[x + 2],
                                                                                           row[x + 3]))
    width, height = im.width, im.height
    _x11.XFree(im.data)
    _x11.XFree(image)
    return xperson.Picture(width, height, rgb)


def box(run, frac):
    l, t, r, b = frac
    return (run.wx + int(l * run.ww), run.wy + int(t * run.wh), run.wx + int(r * run.ww), run.wy + int(b * run.wh))


def gun_pixels(picture):
    """The dark, unsaturated pixels and their shades."""
    rgb = picture.rgb
    dark, shades = 0, set()
    for i in range(0, len(rgb), 3):
        r, g, b = rgb[i], rgb[i + 1], rgb[i + 2]
        if max(r, g, b) < 110 and max(r, g, b) - min(r, g, b) < 24:
            dark += 1
            shades.add((r, g, b))
    return dark, len(shades)


def flame(r, g, b):
    # White to yellow: brighter than the ground's sand and walls in red and
    # green, and no sky blue.
    return r >= 230 and g >= 215 and r >= b


def new_flame(before, after):
    """Flame-coloured pixels of after where before showed none."""
    a, b = after.rgb, before.rgb
    return sum(1 for i in range(0, len(a), 3)
               if flame(a[i], a[i + 1], a[i + 2]) and not flame(b[i], b[i + 1], b[i + 2]))


def firing_test(run):
    run.window()
    picture, ok = run.x.wait_picture(lambda p: len(p.part((run.wx, run.wy, run.wx + run.ww,
                                                            run.wy + run.wh)).colours()) >= 64, 120)
    run.skip_without_gl()
    if not ok:
        run.keep(picture, "firing-0-loading.png")
        raise Failure("the training ground's scene was not shown")
    time.sleep(3.0)
    scene = run.x.shot()
    run.keep(scene, "firing-1-scene.png")
    region = scene.part(box(run, GUN))
    dark, shades = gun_pixels(region)
    share = dark / float(region.width * region.height)
    print("person_firing: the rifle's region: %.0f%% dark grey pixels in %d shades" % (share * 100, shades))
    if share < GUN_SHARE or shades < GUN_SHADES:
        raise Failure("no first-person rifle in the lower right: %.0f%% dark grey pixels in %d shades "
                      "(want %.0f%% in %d)" % (share * 100, shades, GUN_SHARE * 100, GUN_SHADES))
    fire = box(run, FIRE)
    for n in range(1, SHOTS + 1):
        before = grab(run, fire)
        pressed = time.monotonic()
        run.x.button(1, True, 0.0)
        released = False
        pictures = []
        # The muzzle's region read again and again for a second: the flash
        # lasts one shot interval, one or two frames, which a loaded machine
        # may draw a few hundred ms after the click.
        while time.monotonic() - pressed < 1.0:
            start = time.monotonic() - pressed
            p = grab(run, fire)
            end = time.monotonic() - pressed
            pictures.append((start, end, p))
            # A click as a person gives it: the button held about 100 ms.
            if not released and end >= CLICK:
                run.x.button(1, False, 0.0)
                released = True
        if not released:
            run.x.button(1, False, 0.0)
        seen = [(s, e, new_flame(before, p)) for s, e, p in pictures]
        lit = [(s, f) for s, e, f in seen if f >= FLAME_PIXELS]
        print("person_firing: shot %d: %d pictures, the flash in %s" %
              (n, len(seen), ", ".join("%d px at %.0f ms" % (f, s * 1000) for s, f in lit) or "none"))
        best = max(range(len(seen)), key=lambda i: seen[i][2])
        run.keep(pictures[best][2], "firing-shot-%d.png" % n)
        if seen[best][2] < FLAME_PIXELS:
            raise Failure("shot %d: no muzzle flash in the %d pictures after the click" % (n, len(seen)))
        time.sleep(0.6)


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    exe, data = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    args = ["-mission", "mission/training.mis", "-toe", "mission/training.toe"]
    return play("person_firing", exe, data, (1024, 768), "wm" in argv[3:], args, firing_test)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
