#!/usr/bin/env python3
# A person's hands and eyes for the game's end-to-end runs, through the X test
# extension on $DISPLAY (as script/x-input, whose clicks also move the
# pointer; these steps leave it where it is, so a mission's view stays put):
#   hold KEY SECONDS       an X key name held down that long
#   press BUTTON SECONDS   a mouse button held down that long
#   sleep SECONDS
#   colours                prints how many colours every fourth pixel shows
#   ink X Y W H            prints how many pixels of that 640 x 480 back-buffer
#                          rectangle (scaled to the window) stand out from its
#                          most common colour: 0 where nothing is drawn over the
#                          background
#   faint X Y W H          as ink, counting every pixel off that colour by more
#                          than 6 (a text seen through a panel)
#   near R G B X Y W H     prints how many pixels of that rectangle lie within 40
#                          of the colour in every channel
#   snap                   keeps the screen as it stands now: the ink and near
#                          steps after it read that one picture
#   shot X Y W H FILE      that rectangle as a PNG (testing/tools/xperson.py)
#   golden X Y W H FILE    that rectangle against a golden PNG, at most 2% of
#                          its pixels off by more than 48 (exit 1 otherwise)
#   tap KEY                a key pressed and let go inside one frame
#   type TEXT              the text typed key by key
# and, on the game's menus, by the places of its components that the game
# logs to $PERSON_LOG (run with KELVRA_LOG_LAYOUT set; game_layout.py):
#   menu                   Escape taps past the start-up videos to the main menu
#   wait SCREEN            until SCREEN is the front screen (up to 240 s)
#   click PATH             a click in the middle of the component (SCREEN/...),
#                          once it is shown and enabled (up to 240 s)
import ctypes
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_layout  # noqa: E402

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


def window_box(x, y, w, h):
    """A back-buffer rectangle as (x0, y0, x1, y1) on the screen."""
    wx, wy, ww, wh = game_window()
    bw, bh = game_layout.BACK_BUFFER
    return (wx + x * ww // bw, wy + y * wh // bh, wx + (x + w) * ww // bw, wy + (y + h) * wh // bh)


kept = None


def rectangle_pixels(x, y, w, h):
    pixels, width, height, order, step_, line = kept or screen()
    x0, y0, x1, y1 = window_box(x, y, w, h)
    return [pixel(pixels, order, step_, line, px, py) for py in range(max(y0, 0), min(y1, height))
            for px in range(max(x0, 0), min(x1, width))]


def near(colour, x, y, w, h):
    return sum(1 for c in rectangle_pixels(x, y, w, h) if max(abs(a - b) for a, b in zip(c, colour)) <= 40)


def ink(x, y, w, h, limit=40):
    seen = rectangle_pixels(x, y, w, h)
    if not seen:
        return 0
    counts = {}
    for c in seen:
        counts[c] = counts.get(c, 0) + 1
    back = max(counts, key=counts.get)
    return sum(1 for c in seen if max(abs(a - b) for a, b in zip(c, back)) > limit)


def region(x, y, w, h):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing",
                                    "tools"))
    import xperson
    shot = xperson.xwd_picture(subprocess.run(["xwd", "-root", "-silent", "-display", display_name],
                                              capture_output=True, check=True).stdout)
    return shot.part(window_box(x, y, w, h))


def places():
    try:
        return game_layout.read(open(os.environ["PERSON_LOG"], errors="replace").read())
    except OSError:
        return {}


def game_window():
    """The game's window (x, y, width, height), as xwininfo gives it."""
    r = subprocess.run(["xwininfo", "-display", display_name, "-name", "Corvane"], capture_output=True, text=True)
    v = {}
    for line in r.stdout.splitlines():
        key, _, value = line.strip().partition(":")
        v[key] = value.strip()
    try:
        return (int(v["Absolute upper-left X"]), int(v["Absolute upper-left Y"]), int(v["Width"]),
                int(v["Height"]))
    except (KeyError, ValueError):
        sys.exit("person: no game window")


def until(test, what, seconds=240):
    end = time.time() + seconds
    while time.time() < end:
        got = test()
        if got:
            return got
        time.sleep(0.2)
    sys.exit("person: %s within %d s (front screen %s)" % (what, seconds, game_layout.front(places())))


def key_code(name):
    return x11.XKeysymToKeycode(d, x11.XStringToKeysym(name.encode()))


def tap(name):
    code = key_code(name)
    xtst.XTestFakeKeyEvent(d, code, 1, 0)
    xtst.XTestFakeKeyEvent(d, code, 0, 0)
    x11.XSync(d, 0)
    time.sleep(0.05)


def hold(name, seconds):
    code = key_code(name)
    xtst.XTestFakeKeyEvent(d, code, 1, 0)
    x11.XSync(d, 0)
    time.sleep(seconds)
    xtst.XTestFakeKeyEvent(d, code, 0, 0)
    x11.XSync(d, 0)


KEY_NAMES = {".": "period", " ": "space", "/": "slash", "-": "minus", "_": "underscore", ":": "colon"}


def click(path):
    def shown():
        place = places().get(path)
        return place if place and place[4] else None

    x, y = game_layout.centre(until(shown, "no %s" % path), game_window())
    xtst.XTestFakeMotionEvent(d, -1, x, y, 0)
    x11.XSync(d, 0)
    time.sleep(0.15)
    xtst.XTestFakeButtonEvent(d, 1, 1, 0)
    x11.XSync(d, 0)
    time.sleep(0.1)
    xtst.XTestFakeButtonEvent(d, 1, 0, 0)
    x11.XSync(d, 0)
    time.sleep(0.3)


def menu():
    end = time.time() + 120
    while "MAIN/QUIT" not in places():
        if time.time() > end:
            sys.exit("person: the main menu was not shown within 120 s")
        tap("Escape")
        time.sleep(0.5)


xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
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
    elif step == "ink":
        print(ink(*(int(args.pop(0)) for _ in range(4))))
    elif step == "faint":
        print(ink(*(int(args.pop(0)) for _ in range(4)), limit=6))
    elif step == "near":
        colour = [int(args.pop(0)) for _ in range(3)]
        print(near(colour, *(int(args.pop(0)) for _ in range(4))))
    elif step == "snap":
        kept = screen()
    elif step == "shot":
        box = [int(args.pop(0)) for _ in range(4)]
        region(*box).save(args.pop(0))
    elif step == "golden":
        box = [int(args.pop(0)) for _ in range(4)]
        golden = args.pop(0)
        part = region(*box)
        allowed = part.width * part.height // 50
        if not part.matches_golden(golden, 48, allowed=allowed):
            sys.exit("person: the screen at %s does not match %s" % (box, golden))
    elif step == "tap":
        tap(args.pop(0))
    elif step == "type":
        for ch in args.pop(0):
            hold(KEY_NAMES.get(ch, ch), 0.08)
            time.sleep(0.02)
    elif step == "menu":
        menu()
    elif step == "wait":
        name = args.pop(0)
        until(lambda: game_layout.front(places()) == name, "no %s" % name)
    elif step == "click":
        click(args.pop(0))
    else:
        sys.exit("person: unknown step %r" % step)
