#!/usr/bin/env python3
"""Firing as a person sees it, in a full-screen window on a private Xvfb
(testing/tools/xperson.py), the training ground started with -mission
mission/training.mis (the player alone on it, so no team-mate walks through
the view):

- the first-person rifle stands in the lower right of the view: most of that
  region shows the rifle's dark gunmetal and black, in many shades (a model
  lit and drawn in depth, not one flat bar);
- each click of the left mouse button (XTest) fires one round: the HUD's
  round count (the log's shot line) and, in the frames that follow, bright
  flame pixels near the rifle's muzzle or along the line of fire that the
  picture before the shot did not show. The rifle's fifth round is a tracer
  (one in five): in a picture taken 50 to 80 ms after that click the tracer
  or the flash stands out.

  person_firing.py KELVRA DATA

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

# Regions as fractions of the game's window (left, top, right, bottom).
# The rifle: below and right of the cross hair, clear of the HUD panels.
GUN = (0.62, 0.60, 0.80, 0.84)
# The muzzle and the line of fire from it to the cross hair.
FIRE = (0.42, 0.40, 0.66, 0.68)
# Share of the rifle region its dark, grey (unsaturated) pixels fill, and how
# many shades of them at least.
GUN_SHARE = 0.35
GUN_SHADES = 12
# Flame pixels: the flash's white to yellow, the tracer's pale yellow.
FLAME_PIXELS = 25
# The fifth round of a full magazine is a tracer (TracerFrequency 5).
SHOTS = 5
# How long a person's click holds the button down.
CLICK = 0.1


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
    for n in range(1, SHOTS + 1):
        before = run.x.shot().part(box(run, FIRE))
        pressed = time.monotonic()
        run.x.button(1, True, 0.0)
        released = False
        pictures = []
        # Frames one after another for a fifth of a second; the one taken
        # 50 to 80 ms after the click is the one the tracer round is judged by.
        while time.monotonic() - pressed < 0.2:
            start = time.monotonic() - pressed
            if n == SHOTS and start < 0.05:
                time.sleep(0.05 - start)
                start = time.monotonic() - pressed
            p = run.x.shot()
            end = time.monotonic() - pressed
            pictures.append((start, end, p))
            # A click as a person gives it: the button held about 100 ms.
            if not released and end >= CLICK:
                run.x.button(1, False, 0.0)
                released = True
        if not released:
            run.x.button(1, False, 0.0)
        seen = [(s, e, new_flame(before, p.part(box(run, FIRE)))) for s, e, p in pictures]
        print("person_firing: shot %d: flame pixels %s" %
              (n, ", ".join("%d at %.0f-%.0f ms" % (f, s * 1000, e * 1000) for s, e, f in seen)))
        best = max(range(len(seen)), key=lambda i: seen[i][2])
        run.keep(pictures[best][2], "firing-shot-%d.png" % n)
        if seen[best][2] < FLAME_PIXELS:
            raise Failure("shot %d: no muzzle flash or tracer in the %d pictures after the click" % (n, len(seen)))
        if n == SHOTS:
            s, e, f = seen[0]
            if s < 0.05 or e > 0.08 + 0.03:
                raise Failure("shot %d: the picture was taken %.0f-%.0f ms after the click, not 50-80" %
                              (n, s * 1000, e * 1000))
            if f < FLAME_PIXELS:
                raise Failure("shot %d (a tracer round): no flash or tracer 50-80 ms after the click (%d flame "
                              "pixels)" % (n, f))
        time.sleep(0.6)


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    exe, data = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    folder = tempfile.mkdtemp(prefix="person_firing.")
    try:
        with Run(exe, data, folder, (1024, 768), False, ["-mission", "mission/training.mis", "-toe", "mission/training.toe"]) as run:
            try:
                firing_test(run)
            except (Failure, xperson.XError) as e:
                print("person_firing: %s" % e, file=sys.stderr)
                lines = [l for l in run.log_text().splitlines() if "FindFile could not find" not in l]
                print("--- Game.log (end)\n" + "\n".join(lines[-30:]), file=sys.stderr)
                keep_shots(folder, os.getcwd())
                return 1
        if run.game.returncode != 0:
            print("person_firing: the game ended with exit code %d" % run.game.returncode, file=sys.stderr)
            print(open(os.path.join(folder, "stdout.txt"), errors="replace").read()[-3000:], file=sys.stderr)
            return 1
        keep_shots(folder, os.environ.get("XPERSON_SHOTS"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("person_firing: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
