"""Where the game's screen shows its components: the "OrlLayout:" lines that
KELVRA_LOG_LAYOUT has the game write to its log ("PATH X,Y WxH [disabled]"
in the 640 x 480 back buffer, the front screen's name first), read back so a
person test points where a component lies rather than at guessed pixels."""
import re

LINE = re.compile(r"^OrlLayout: (\S+) (-?\d+),(-?\d+) (\d+)x(\d+)( disabled)?$")
BACK_BUFFER = (640, 480)


def read(text):
    """The front screen's last logged places: path -> (x, y, width, height,
    enabled); empty before the first."""
    places = {}
    for line in text.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        if "/" not in m.group(1):
            places = {}
        places[m.group(1)] = tuple(int(v) for v in m.group(2, 3, 4, 5)) + (m.group(6) is None,)
    return places


def front(places):
    """The front screen's name, or None."""
    return next((p for p in places if "/" not in p), None)


def centre(place, window):
    """The screen point of a place's middle in a window (x, y, width, height)."""
    x, y, w, h = place[:4]
    wx, wy, ww, wh = window
    return wx + (x + w // 2) * ww // BACK_BUFFER[0], wy + (y + h // 2) * wh // BACK_BUFFER[1]
