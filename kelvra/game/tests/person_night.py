#!/usr/bin/env python3
"""The night patrol as a person sees it, in a full-screen window on a private
Xvfb (testing/tools/xperson.py): started with -mission mission/patrol.mis,
most of the picture is dark (its median luminance low); the soldiers and the
jeep are dark too (hardly a pixel of the scene shows their daylight colours)
and the jeep's headlight pools light the ground without painting it white
(few white pixels, the ground before the jeep well above the dark); a tap on V puts
night vision on and the scene grows brighter without washing out (most of it
well below the level a white scene shows through the green mask); another
tap puts it off and the scene is dark again.

  person_night.py KELVRA DATA

Exit 0 when all holds, 1 naming what did not, 77 without Xvfb or an OpenGL
back end. The screenshots are copied to the working folder when a check
fails, and always to $XPERSON_SHOTS when that is set.
"""
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testing", "tools"))
from person_menu import Failure, play  # noqa: E402

# Luminance (0..255) most of the unaided night's picture stays under (the
# median: the jeep's headlights and their pool may fill a good part of it).
DARK = 40
# Night vision shows the scene through its green mask: a white scene comes
# through at the mask's own level, about 150 of green in the middle of the
# screen. Most of a scene that is not washed out stays well below it.
WASHED_GREEN = 90
# The soldiers' and the jeep's textures by day are coloured (olive, tan, red,
# blue, wood: chroma, the largest channel less the smallest, 30 and more) at a
# luminance of 60 to 160; the night scene has no such colour (its sky, ground
# and walls stay below 25 of chroma). Lamps and halos (warm white) and the
# name under the reticle (a light blue-grey, luminance near 170) are brighter
# and not counted. Models by day fill several
# per cent of the scene; by night, lit as the night, under LIT_COLOURED of it.
LIT_COLOURED = 0.004
# A headlight pool painted white shows as a large patch of near-white ground
# (luminance 215 and more);
# one that lights the ground leaves under WHITE of the scene near white.
WHITE = 0.01
# The pool's middle (the ground before the jeep) is lit: its brightest
# fiftieth well above the night's median luminance.
POOL_LIT = 2.0


def scene_counts(run, picture):
    """The share of the scene (the window between the top and the HUD, the
    reticle left out) in daylight model colours, the share that is near white,
    and the median luminance of the whole scene."""
    x0, y0, w, h = run.wx, run.wy, run.ww, run.wh
    rgb, width = picture.rgb, picture.width
    coloured = white = n = 0
    lums = []
    for y in range(y0 + h // 10, y0 + h * 78 // 100, 2):
        for x in range(x0, x0 + w, 2):
            i = (y * width + x) * 3
            r, g, b = rgb[i], rgb[i + 1], rgb[i + 2]
            lum = 0.299 * r + 0.587 * g + 0.114 * b
            lums.append(lum)
            n += 1
            if abs(x - (x0 + w // 2)) < 48 and abs(y - (y0 + h // 2)) < 48:
                continue  # the reticle
            if max(r, g, b) - min(r, g, b) >= 30 and 60 <= lum < 160:
                coloured += 1
            if lum >= 215:
                white += 1
    return coloured / n, white / n, median(lums)


def pool_brightness(run, picture):
    """The luminance the brightest fiftieth of the ground reaches (from just
    below the horizon down to the HUD, the player's own weapon left out: the
    jeep, and so its pools, may stand anywhere across the view)."""
    x0, y0, w, h = run.wx, run.wy, run.ww, run.wh
    rgb, width = picture.rgb, picture.width

    def weapon(x, y):
        return w * 57 // 100 <= x - x0 < w * 87 // 100 and y - y0 >= h * 57 // 100

    lums = sorted(0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2]
                  for i in ((y * width + x) * 3 for y in range(y0 + h * 55 // 100, y0 + h * 78 // 100, 2)
                            for x in range(x0, x0 + w, 2) if not weapon(x, y)))
    return lums[len(lums) * 49 // 50]


def lit_as_night(run, picture):
    """The models are dark and the pools light the ground, not white."""
    coloured, white, lum = scene_counts(run, picture)
    pool = pool_brightness(run, picture)
    print("person_night: daylight model colours %.2f%% of the scene, near white %.2f%%, median luminance %d, "
          "the pool's brightest fiftieth %d" % (coloured * 100, white * 100, lum, pool))
    if coloured >= LIT_COLOURED:
        raise Failure("the soldiers or the jeep keep their daylight colours at night: %.2f%% of the scene "
                      "(want below %.2f%%)" % (coloured * 100, LIT_COLOURED * 100))
    if white >= WHITE:
        raise Failure("the headlight pools paint the ground white: %.2f%% of the scene near white (want below %.2f%%)"
                      % (white * 100, WHITE * 100))
    if pool < max(lum, 1) * POOL_LIT:
        raise Failure("the headlight pools do not light the ground: its brightest fiftieth %d, the night's median %d"
                      % (pool, lum))


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def measure(run, picture):
    """The median luminance of the game's window and the median green of its
    middle (the part of the screen the night-vision mask leaves clear)."""
    x0, y0, w, h = run.wx, run.wy, run.ww, run.wh
    rgb, width = picture.rgb, picture.width

    def px(x, y):
        i = (y * width + x) * 3
        return rgb[i], rgb[i + 1], rgb[i + 2]

    lum = [0.299 * r + 0.587 * g + 0.114 * b for r, g, b in
           (px(x, y) for y in range(y0, y0 + h, 3) for x in range(x0, x0 + w, 3))]
    green = [px(x, y)[1] for y in range(y0 + h // 8, y0 + h * 3 // 4, 3) for x in range(x0 + w // 4, x0 + w * 3 // 4, 3)]
    return median(lum), median(green)


def night_test(run):
    run.window()
    # The scene is up once the frame holds many colours (the loading screen
    # and a black window hold few).
    picture, ok = run.x.wait_picture(lambda p: len(p.part((run.wx, run.wy, run.wx + run.ww,
                                                            run.wy + run.wh)).colours()) >= 64, 120)
    run.skip_without_gl()
    if not ok:
        run.keep(picture, "night-0-loading.png")
        raise Failure("the patrol's scene was not shown")
    time.sleep(3.0)
    seen = []
    for n, (what, tap) in enumerate((("without night vision", False), ("with night vision", True),
                                     ("with night vision off again", True))):
        if tap:
            run.x.hold("v")
            time.sleep(1.5)
        picture = run.x.shot()
        run.keep(picture, "night-%d.png" % n)
        lum, green = measure(run, picture)
        seen.append((lum, green))
        if n == 0:
            lit_as_night(run, picture)
        print("person_night: %s: median luminance %d, median green in the middle %d" % (what, lum, green))
    (dark, green), (_, lit), (again, _) = seen
    if dark >= DARK:
        raise Failure("the night is not dark: median luminance %d (want below %d)" % (dark, DARK))
    if lit < green * 3 // 2:
        raise Failure("night vision does not brighten the scene: median green %d, %d without" % (lit, green))
    if lit >= WASHED_GREEN:
        raise Failure("night vision washes the scene out: median green %d (want below %d)" % (lit, WASHED_GREEN))
    if again >= DARK:
        raise Failure("with night vision off again the night is not dark: median luminance %d" % again)


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    exe, data = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    return play("person_night", exe, data, (1024, 768), False, ["-mission", "mission/patrol.mis"], night_test)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
