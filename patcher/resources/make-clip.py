#!/usr/bin/env python3
"""Writes Patching.avi, Mendrel's clip: 20 uncompressed 24-bit frames of 32 by
32 pixels at 50 ms a frame, one video stream. A blue page turns about its
centre while an arrow sweeps down it. Run from this folder:
    python3 make-clip.py
"""
import math
import struct

W = H = 32
FRAMES = 20


def chunk(tag, data):
    pad = b"\0" if len(data) % 2 else b""
    return tag + struct.pack("<I", len(data)) + data + pad


def lst(kind, body):
    return b"LIST" + struct.pack("<I", len(body) + 4) + kind + body


def frame(i):
    rows = []
    t = i / FRAMES
    for y in range(H):  # bottom-up rows, as the file keeps them
        yy = H - 1 - y
        row = bytearray()
        for x in range(W):
            b, g, r = 0xC0, 0xC0, 0xC0  # the dialog's grey
            # The page: a rectangle whose width swings with the frame.
            half = 10 * abs(math.cos(math.pi * t))
            if abs(x - 15.5) <= half + 0.5 and 4 <= yy <= 27:
                b, g, r = 0xE0, 0x90, 0x30
                if yy in (9, 14, 19, 24) and abs(x - 15.5) < half - 2:
                    b, g, r = 0xFF, 0xFF, 0xFF
            # The arrow: a white triangle moving down.
            ay = 2 + int(24 * t)
            if 0 <= yy - ay < 5 and abs(x - 15.5) <= 4 - (yy - ay):
                b, g, r = 0x20, 0xC0, 0x20
            row += bytes((b, g, r))
        rows.append(bytes(row))
    return b"".join(rows)


def main():
    size = W * H * 3
    avih = struct.pack("<14I", 50000, size * 20, 0, 0x10, FRAMES, 0, 1, size, W, H, 0, 0, 0, 0)
    strh = b"vids" + b"DIB " + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, 1, 20, 0, FRAMES, size, 0xFFFFFFFF, 0, 0, 0, W, H)
    strf = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, size, 0, 0, 0, 0)
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi = lst(b"movi", b"".join(chunk(b"00db", frame(i)) for i in range(FRAMES)))
    body = b"AVI " + hdrl + movi
    with open("Patching.avi", "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main()
