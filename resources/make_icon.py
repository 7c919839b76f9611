#!/usr/bin/env python3
"""Draws icon 1 (a dark chip package with metal pins) and writes quorvane.ico:
one 32x32 image, 24 bits a pixel, with its transparency (AND) mask."""
import struct
import sys

SIZE = 32
BODY = (7, 24)          # the package spans these columns and rows (inclusive)
PIN_ROWS = range(9, 23, 3)  # pin centres along each side

pixels = [[None] * SIZE for _ in range(SIZE)]  # None: transparent


def put(x, y, rgb):
    if 0 <= x < SIZE and 0 <= y < SIZE:
        pixels[y][x] = rgb


lo, hi = BODY
# Metal pins on all four sides, lighter at the tip.
for c in PIN_ROWS:
    for d in range(3, lo):
        shade = (200, 204, 210) if d > 3 else (235, 238, 242)
        for w in (c, c + 1):
            put(d, w, shade)                 # left
            put(SIZE - 1 - d, w, shade)      # right
            put(w, d, shade)                 # top
            put(w, SIZE - 1 - d, shade)      # bottom
# The package: near-black with a slightly lighter rim and bevelled corners.
for y in range(lo, hi + 1):
    for x in range(lo, hi + 1):
        corner = min(x - lo, hi - x) + min(y - lo, hi - y)
        if corner == 0:
            continue
        rim = x in (lo, hi) or y in (lo, hi)
        put(x, y, (58, 60, 66) if rim else (30, 31, 36))
# Pin-1 mark and a faint die outline.
for y in (10, 11):
    for x in (10, 11):
        put(x, y, (120, 124, 132))
for i in range(13, 21):
    for x, y in ((i, 13), (i, 20), (13, i), (20, i)):
        put(x, y, (44, 46, 52))

xor = bytearray()
mask = bytearray()
for y in reversed(range(SIZE)):          # bitmaps are stored bottom-up
    bits = 0
    for x in range(SIZE):
        p = pixels[y][x]
        r, g, b = p if p else (0, 0, 0)
        xor += bytes((b, g, r))
        bits = (bits << 1) | (1 if p is None else 0)
    mask += struct.pack(">I", bits)      # 32 bits: already a multiple of 4 bytes

header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0,
                     len(xor) + len(mask), 0, 0, 0, 0)
image = header + xor + mask
ico = struct.pack("<HHH", 0, 1, 1)
ico += struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
ico += image

out = sys.argv[1] if len(sys.argv) > 1 else "quorvane.ico"
with open(out, "wb") as f:
    f.write(ico)
