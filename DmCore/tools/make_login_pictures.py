#!/usr/bin/env python3
"""Writes the login dialog's button pictures of the sample skin.

    DmCore/tools/make_login_pictures.py [FOLDER]

FOLDER (default: DmCore/sample/images) receives "loginclose.bmp" (a cross)
and "loginhelp.bmp" (a question mark): 24-bit, 11 x 11 pixels, dark ink on
magenta (0xFF00FF), which the skin's picture reader takes as transparent.
The sample "dmtoolbar.xml" names them in the login dialog's section. The
output is the same on every run; the files are kept in the repository.
"""

import os
import struct
import sys

CROSS = [
    "x.........x",
    "xx.......xx",
    ".xx.....xx.",
    "..xx...xx..",
    "...xx.xx...",
    "....xxx....",
    "...xx.xx...",
    "..xx...xx..",
    ".xx.....xx.",
    "xx.......xx",
    "x.........x",
]
QUESTION = [
    "...xxxxx...",
    "..xx...xx..",
    "..xx...xx..",
    ".......xx..",
    "......xx...",
    ".....xx....",
    "....xx.....",
    "....xx.....",
    "...........",
    "....xx.....",
    "....xx.....",
]
INK, CLEAR = (0x20, 0x20, 0x20), (0xFF, 0x00, 0xFF)


def bmp(rows):
    """A bottom-up 24-bit BMP of the rows ("x" ink, "." clear)."""
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):
        line = b"".join(bytes(reversed(INK if c == "x" else CLEAR)) for c in row)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    return header + info + pixels


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "sample", "images")
    for name, rows in (("loginclose.bmp", CROSS), ("loginhelp.bmp", QUESTION)):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(bmp(rows))


if __name__ == "__main__":
    main()
