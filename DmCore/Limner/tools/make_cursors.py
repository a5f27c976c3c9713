#!/usr/bin/env python3
"""Writes the widget library's cursor resources.

    DmCore/Limner/tools/make_cursors.py [FOLDER]

FOLDER (default: the library's resources/cursors) receives one 32 x 32,
32-bit cursor file per id of resources/Limner.rc: 30980, the vertical
splitter's (a bar with arrows to the left and right), and 30981, the
horizontal splitter's (the same turned upright). Both have their hot spot at
the centre. The output is the same on every run, so the files are kept in the
repository and a test checks them against a fresh run.
"""

import os
import struct
import sys

SIZE = 32
HOT = 15
BLACK, WHITE, CLEAR = (0, 0, 0, 255), (255, 255, 255, 255), (0, 0, 0, 0)


def across(x, y):
    """The left-right splitter shape: ink, its one-pixel white outline, or clear."""
    def ink(px, py):
        dx, dy = px - HOT, abs(py - HOT)
        if abs(dx) <= 1 and dy <= 8:
            return True  # the bar
        if 3 <= abs(dx) <= 11 and dy <= 1:
            return True  # the shafts
        return 8 <= abs(dx) <= 12 and dy <= 12 - abs(dx) + 1 and dy <= 4  # the heads
    if ink(x, y):
        return BLACK
    if any(ink(x + i, y + j) for i in (-1, 0, 1) for j in (-1, 0, 1)):
        return WHITE
    return CLEAR


CURSORS = {
    30980: across,
    30981: lambda x, y: across(y, x),
}


def picture_file(pixel, size, kind, first, second):
    """One 32-bit picture in an icon (kind 1) or cursor (kind 2) file: the
    header, whose directory entry holds `first` and `second` (an icon's planes
    and bit count, a cursor's hot spot), the BGRA rows from the bottom and the
    AND mask. The friends plug-in's icon generator writes its files with it."""
    rows = b""
    mask = b""
    row_bits = (size + 31) // 32 * 32
    for y in range(size - 1, -1, -1):
        bits = 0
        for x in range(size):
            r, g, b, a = pixel(x, y)
            rows += bytes((b, g, r, a))
            if a == 0:
                bits |= 1 << (row_bits - 1 - x)
        mask += bits.to_bytes(row_bits // 8, "big")
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
    image = info + rows + mask
    head = struct.pack("<HHH", 0, kind, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, first, second, len(image), 22)
    return head + image


def cursor_file(pixel):
    """One cursor with the hot spot in its directory entry."""
    return picture_file(pixel, SIZE, 2, HOT, HOT)


def write_files(folder, pictures, suffix, writer):
    """Writes one file per id of `pictures` (id -> pixel function) into `folder`."""
    os.makedirs(folder, exist_ok=True)
    for number, pixel in sorted(pictures.items()):
        with open(os.path.join(folder, f"{number}{suffix}"), "wb") as f:
            f.write(writer(pixel))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "cursors")
    write_files(folder, CURSORS, ".cur", cursor_file)


if __name__ == "__main__":
    main()
