#!/usr/bin/env python3
"""The night patrol as a person sees it, in a full-screen window on a private
Xvfb (testing/tools/xperson.py): started with -mission mission/patrol.mis,
most of the picture is dark (its median luminance low); a tap on V puts
night vision on and the scene grows brighter without washing out (most of it
well below the level a white scene shows through the green mask); another
tap puts it off and the scene is dark again.

  person_night.py KELVRA DATA

Exit 0 when all holds, 1 naming what did not, 77 without Xvfb or an OpenGL
back end. The screenshots are copied to the working folder when a check
fails, and always to $XPERSON_SHOTS when that is set.
"""
import os
import shutil
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "..", "testing", "tools"))
import xperson  # noqa: E402
from person_menu import Failure, Run, keep_shots  # noqa: E402

# Luminance (0..255) most of the unaided night's picture stays under (the
# median: the jeep's headlights and their pool may fill a good part of it).
DARK = 40
# Night vision shows the scene through its green mask: a white scene comes
# through at the mask's own level, about 150 of green in the middle of the
# screen. Most of a scene that is not washed out stays well below it.
WASHED_GREEN = 90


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
    folder = tempfile.mkdtemp(prefix="person_night.")
    try:
        with Run(exe, data, folder, (1024, 768), False, ["-mission", "mission/patrol.mis"]) as run:
            try:
                night_test(run)
            except (Failure, xperson.XError) as e:
                print("person_night: %s" % e, file=sys.stderr)
                lines = [l for l in run.log_text().splitlines() if "FindFile could not find" not in l]
                print("--- Game.log (end)\n" + "\n".join(lines[-30:]), file=sys.stderr)
                keep_shots(folder, os.getcwd())
                return 1
        if run.game.returncode != 0:
            print("person_night: the game ended with exit code %d" % run.game.returncode, file=sys.stderr)
            print(open(os.path.join(folder, "stdout.txt"), errors="replace").read()[-3000:], file=sys.stderr)
            return 1
        keep_shots(folder, os.environ.get("XPERSON_SHOTS"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("person_night: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
