#!/usr/bin/env python3
# The client tests' hands on an X server ($DISPLAY), through the X test
# extension (libXtst and libX11 by ctypes), as a person's keyboard and mouse:
#   x_keys.py STEP...
#   wait TITLE SECONDS        until a window with the title is mapped
#                             ("TITLE@WxH": of that size too)
#   click TITLE X Y           the left button at (X, Y) of that window
#   dclick TITLE X Y          a double click there
#   rclick TITLE X Y          the right button there (TITLE "-": the screen,
#                             for a menu, which has no title)
#   move TITLE X Y            the pointer to (X, Y) of that window
#   key SPEC                  one key, held 80 ms: "BackSpace", "a", "ctrl+a",
#                             "shift+Tab", "ctrl+Return" (X key names, "+"-joined
#                             modifiers ctrl, shift, alt)
#   type TEXT                 letters, digits, space and ,.-/@!? one key each
#   dark TITLE X0 Y0 X1 Y1 MAX  at most MAX dark pixels (every channel below
#                             128) in that part of the window: no text there
#   colour TITLE X Y RRGGBB TOL SECONDS
#                             until the pixel at (X, Y) of the window is that
#                             colour (each channel within TOL)
#   count TITLE X0 Y0 X1 Y1   prints the number of dark pixels there
#   sleep SECONDS
# Exit 0 when every step went, 1 (with the step named) when one did not.
import ctypes
import os
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_ulong)]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
# A window that goes away between the walk and the look is no error.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(ERROR_HANDLER)

d = x11.XOpenDisplay(os.environ.get("DISPLAY", "").encode())
if not d:
    sys.exit("x_keys: cannot open display %r" % os.environ.get("DISPLAY", ""))
root = x11.XDefaultRootWindow(d)


def mapped(title, w=None):
    """The first viewable window whose name is the title: (x, y) on the screen, or None."""
    w = root if w is None else w
    name = ctypes.c_char_p()
    want, _, size = title.partition("@")
    if w != root and x11.XFetchName(d, w, ctypes.byref(name)) and name.value is not None:
        same = name.value.decode("latin-1") == want
        x11.XFree(name)
        a = XWindowAttributes()
        if same and x11.XGetWindowAttributes(d, w, ctypes.byref(a)) and a.map_state == 2 and (
                not size or size == "%dx%d" % (a.width, a.height)):
            x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
            x11.XTranslateCoordinates(d, w, root, 0, 0, ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
            return x.value, y.value
    r, p, kids, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(d, w, ctypes.byref(r), ctypes.byref(p), ctypes.byref(kids), ctypes.byref(n)):
        return None
    found = None
    for i in range(n.value):
        found = mapped(title, kids[i])
        if found:
            break
    if kids:
        x11.XFree(kids)
    return found


def settle(seconds):
    x11.XSync(d, 0)
    time.sleep(seconds)


def code_of(name):
    code = x11.XKeysymToKeycode(d, x11.XStringToKeysym(name.encode()))
    if not code:
        sys.exit("x_keys: no key %r" % name)
    return code


MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}
NAMES = {" ": "space", ",": "comma", ".": "period", "-": "minus", "/": "slash", "@": "at", "!": "exclam",
         "?": "question"}


def key(spec):
    parts = spec.split("+") if len(spec) > 1 else [spec]
    held = [code_of(MODIFIERS[m]) for m in parts[:-1]]
    name = NAMES.get(parts[-1], parts[-1])
    if len(name) == 1 and name.isupper() or name in ("at", "exclam", "question"):
        held.append(code_of("Shift_L"))
        name = name.lower()
    code = code_of(name)
    for c in held:
        xtst.XTestFakeKeyEvent(d, c, 1, 0)
        settle(0.03)
    xtst.XTestFakeKeyEvent(d, code, 1, 0)
    settle(0.08)  # a person holds a key 80 ms and more
    xtst.XTestFakeKeyEvent(d, code, 0, 0)
    settle(0.03)
    for c in reversed(held):
        xtst.XTestFakeKeyEvent(d, c, 0, 0)
        settle(0.03)


args = sys.argv[1:]
while args:
    step = args.pop(0)
    if step == "wait":
        title, until = args.pop(0), time.time() + float(args.pop(0))
        while not mapped(title):
            if time.time() > until:
                sys.exit("x_keys: no mapped window %r" % title)
            time.sleep(0.1)
    elif step in ("click", "dclick", "rclick", "move"):
        title, x, y = args.pop(0), int(args.pop(0)), int(args.pop(0))
        at = (0, 0) if title == "-" else mapped(title)
        if not at:
            sys.exit("x_keys: no mapped window %r to %s" % (title, step))
        # The pointer moves there in steps, as a hand moves it.
        for i in range(1, 6):
            xtst.XTestFakeMotionEvent(d, -1, at[0] + x - (5 - i) * 4, at[1] + y, 0)
            settle(0.02)
        if step == "move":
            continue
        button = 3 if step == "rclick" else 1
        for _ in range(2 if step == "dclick" else 1):
            xtst.XTestFakeButtonEvent(d, button, 1, 0)
            settle(0.08)
            xtst.XTestFakeButtonEvent(d, button, 0, 0)
            settle(0.08)
    elif step == "key":
        key(args.pop(0))
    elif step == "type":
        for ch in args.pop(0):
            key(ch)
    elif step in ("dark", "count"):
        title = args.pop(0)
        x0, y0, x1, y1 = (int(args.pop(0)) for _ in range(4))
        most = int(args.pop(0)) if step == "dark" else 0
        at = mapped(title)
        if not at:
            sys.exit("x_keys: no mapped window %r to read" % title)
        image = x11.XGetImage(d, root, at[0] + x0, at[1] + y0, x1 - x0, y1 - y0, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            sys.exit("x_keys: cannot read %r" % title)
        dark = 0
        for y in range(y1 - y0):
            for x in range(x1 - x0):
                v = x11.XGetPixel(image, x, y)
                dark += ((v >> 16) & 255) < 128 and ((v >> 8) & 255) < 128 and (v & 255) < 128
        x11.XDestroyImage(image)
        if step == "count":
            print(dark)
        elif dark > most:
            sys.exit("x_keys: %d dark pixels in %r at %d,%d-%d,%d (at most %d)" % (dark, title, x0, y0, x1, y1, most))
    elif step == "colour":
        title, x, y, want, tol, until = (args.pop(0), int(args.pop(0)), int(args.pop(0)), int(args.pop(0), 16),
                                         int(args.pop(0)), time.time() + float(args.pop(0)))
        seen = None
        while True:
            at = mapped(title)
            image = x11.XGetImage(d, root, at[0] + x, at[1] + y, 1, 1, 0xFFFFFFFF, 2) if at else None
            if image:
                seen = x11.XGetPixel(image, 0, 0) & 0xFFFFFF
                x11.XDestroyImage(image)
                if all(abs(((seen >> s_) & 255) - ((want >> s_) & 255)) <= tol for s_ in (0, 8, 16)):
                    break
            if time.time() > until:
                sys.exit("x_keys: %r at %d,%d is %s, not %06x" % (title, x, y, "%06x" % seen if seen is not None
                                                                   else "not there", want))
            time.sleep(0.1)
    elif step == "sleep":
        time.sleep(float(args.pop(0)))
    else:
        sys.exit("x_keys: unknown step %r" % step)
