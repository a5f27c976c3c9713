#!/usr/bin/env python3
"""Reads an X window dump (xwd's ZPixmap form) on standard input and succeeds
when it holds at least the given number of distinct colours."""
import struct
import sys


def main():
    wanted = int(sys.argv[1]) if len(sys.argv) > 1 else 2
    data = sys.stdin.buffer.read()
    if len(data) < 100:
        print("xwd_colours: short dump", file=sys.stderr)
        return 1
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, pixmap_format = fields[0], fields[1], fields[2]
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    colours_in_map = fields[19]
    start = header_size + colours_in_map * 12
    if pixmap_format != 2 or bits_per_pixel not in (24, 32) or len(data) < start + bytes_per_line * height:
        print("xwd_colours: not a 24/32-bit ZPixmap dump", file=sys.stderr)
        return 1
    step = bits_per_pixel // 8
    seen = set()
    for y in range(0, height, 4):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        for x in range(0, width * step, 4 * step):
            seen.add(row[x:x + 3] if byte_order == 0 else row[x + step - 3:x + step])
    print(f"xwd_colours: {len(seen)} colours in {width}x{height}")
    return 0 if len(seen) >= wanted else 1


sys.exit(main())
