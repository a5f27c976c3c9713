#!/usr/bin/env python3
"""Writes the friends plug-in's icon resources.

    Plugins/FriendsPlugin/tools/make_icons.py [FOLDER]

FOLDER (default: the plug-in's resources/icons) receives one 16 x 16, 32-bit
icon file per id of resources/Cordeline.rc: the window and tray icons of the
statuses (3010 the plug-in, 3042 online, 3017 be right back, 3016 away, 3011
page, 3012 chat, 3013 file, 3014 system page, 3018 invisible, 3015 friend
online, 3040 in a game) and the pictures of the window's small buttons (3050
change status, 3051 add a friend, 3052 my information, 3053 configuration,
3054 who's on, 3055 close, 3056 minimise, 3057 help). The output is the same
on every run, so the files are kept in the repository and a test checks them
against a fresh run.
"""

import os
import sys

sys.dont_write_bytecode = True  # no cache beside the widget library's sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "DmCore", "Limner", "tools"))
import make_cursors  # noqa: E402

SIZE = 16
CLEAR = (0, 0, 0, 0)


def disc(cx, cy, r, colour, rim=None):
    """A filled circle (with a darker rim) as a pixel function."""
    def pixel(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if d > r * r:
            return None
        if rim and d > (r - 1.2) ** 2:
            return rim
        return colour
    return pixel


def ring(cx, cy, inner, outer, colour):
    def pixel(x, y):
        return colour if inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2 else None
    return pixel


def glyph(rows, colour, left, top):
    """A small picture given as text rows ('#' ink), placed at (left, top)."""
    def pixel(x, y):
        gy, gx = y - top, x - left
        if 0 <= gy < len(rows) and 0 <= gx < len(rows[gy]) and rows[gy][gx] == "#":
            return colour
        return None
    return pixel


def layers(*parts):
    """The first part that paints a pixel wins; the rest is transparent."""
    def pixel(x, y):
        for part in parts:
            c = part(x, y)
            if c is not None:
                return c + (255,) if len(c) == 3 else c
        return CLEAR
    return pixel


def darker(c):
    return tuple(max(0, v - 70) for v in c)


def status(colour):
    return layers(disc(7.5, 7.5, 6.5, colour, darker(colour)))


PERSON = ["..###..", ".#####.", ".#####.", "..###..", ".......", ".#####.", "#######", "#######"]
GEAR = ["...##...", ".#.##.#.", "..####..", "###..###", "###..###", "..####..", ".#.##.#.", "...##..."]
PAD = ["..........", ".########.", "##..##..##", "#.#.##.#.#", "##..##..##", ".########."]
PAGE = ["#########", "#.......#", "#.#####.#", "#.......#", "#.####..#", "#.......#", "#########"]
BUBBLE = [".#######.", "#########", "#########", "#########", ".#######.", "...##....", "..#......"]
FILE = ["#####..", "#...##.", "#....##", "#.....#", "#.....#", "#.....#", "#######"]
BANG = ["##", "##", "##", "##", "##", "..", "##"]
PLUS = ["..##..", "..##..", "######", "######", "..##..", "..##.."]
INFO = ["##", "..", "##", "##", "##", "##", "##"]
CROSS = ["#....#", ".#..#.", "..##..", "..##..", ".#..#.", "#....#"]
BAR = ["######", "######"]
QUESTION = [".####.", "##..##", "....##", "...##.", "..##..", "......", "..##.."]
WHITE, INK = (250, 250, 250), (30, 40, 70)

ICONS = {
    3010: layers(glyph(PERSON, (60, 120, 240), 1, 4), glyph(PERSON, (40, 200, 60), 8, 2)),
    3042: status((40, 200, 60)),
    3017: status((230, 200, 40)),
    3016: status((230, 140, 30)),
    3011: layers(glyph(PAGE, WHITE, 3, 4), status((60, 120, 240))),
    3012: layers(glyph(BUBBLE, WHITE, 3, 4), status((150, 80, 230))),
    3013: layers(glyph(FILE, INK, 4, 4), status((40, 190, 200))),
    3014: layers(glyph(BANG, WHITE, 7, 4), status((220, 40, 40))),
    3018: layers(disc(7.5, 7.5, 6.5, (200, 200, 220, 110), (120, 120, 150))),
    3015: layers(disc(7.5, 7.5, 3.5, (40, 200, 60)), ring(7.5, 7.5, 5.5, 6.5, (40, 160, 60))),
    3040: layers(glyph(PAD, (90, 90, 110), 3, 5)),
    3050: layers(disc(7.5, 7.5, 5.5, (40, 200, 60), (20, 120, 30))),
    3051: layers(glyph(PLUS, (40, 200, 60), 9, 0), glyph(PERSON, (60, 120, 240), 1, 6)),
    3052: layers(glyph(INFO, WHITE, 7, 4), disc(7.5, 7.5, 6.5, (60, 120, 240), (30, 70, 160))),
    3053: layers(glyph(GEAR, (110, 110, 130), 4, 4)),
    3054: layers(glyph(PERSON, (60, 120, 240), 0, 5), glyph(PERSON, (40, 200, 60), 5, 3),
                 glyph(PERSON, (230, 140, 30), 9, 6)),
    3055: layers(glyph(CROSS, INK, 5, 5)),
    3056: layers(glyph(BAR, INK, 5, 10)),
    3057: layers(glyph(QUESTION, INK, 5, 4)),
}


def icon_file(pixel):
    """One 32-bit picture (the widget library's writer of icon and cursor files)."""
    return make_cursors.picture_file(pixel, SIZE, 1, 1, 32)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "icons")
    make_cursors.write_files(folder, ICONS, ".ico", icon_file)


if __name__ == "__main__":
    main()
