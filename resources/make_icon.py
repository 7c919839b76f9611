#!/usr/bin/env python3
"""Draws icon 1, a processor chip, and writes quorvane.ico (16, 22, 24, 32 and
48 pixels, 32 bits a pixel with alpha, and the AND mask) and quorvane.svg
(the same drawing, scalable). Usage: make_icon.py [OUTPUT_FOLDER]

A blue package in a dark rim, a white die and light pins: the rim carries it
on light panels, the blue, the die and the pins on dark ones. Each size is
laid out on its own pixel grid, so that the small ones stay sharp."""
import os
import struct
import sys

SIZES = (16, 22, 24, 32, 48)
RIM = (16, 42, 76)
BODY = (43, 125, 233)
DIE = (255, 255, 255)
PIN = (140, 148, 160)


def layout(size):
    """The drawing on a size x size grid: (kind, box, radius, colour) in
    painting order; boxes are (left, top, right, bottom), right and bottom
    excluded."""
    pin = max(2, round(size * 3 / 32))          # how far the pins stand out
    lo, hi = pin, size - pin                    # the package
    radius = max(1, round(size / 10))
    rim = 1 if size < 40 else 2
    inset = round(size * 6 / 32)                # package edge to die
    count = 3 if size < 28 else 4
    width = max(1, round(size / 16))
    shapes = []
    # Pins along each side, evenly spaced between the rounded corners.
    span = hi - lo - 2 * radius
    for i in range(count):
        at = lo + radius + round((i + 0.5) * span / count - width / 2)
        shapes.append(("rect", (0, at, lo + 1, at + width), 0, PIN))
        shapes.append(("rect", (hi - 1, at, size, at + width), 0, PIN))
        shapes.append(("rect", (at, 0, at + width, lo + 1), 0, PIN))
        shapes.append(("rect", (at, hi - 1, at + width, size), 0, PIN))
    shapes.append(("round", (lo, lo, hi, hi), radius, RIM))
    shapes.append(("round", (lo + rim, lo + rim, hi - rim, hi - rim), max(0, radius - rim), BODY))
    shapes.append(("rect", (lo + inset, lo + inset, hi - inset, hi - inset), 0, DIE))
    return shapes


def coverage(kind, box, radius, x, y):
    """How much of pixel (x, y) the shape covers, from 4 x 4 samples."""
    left, top, right, bottom = box
    if x + 1 <= left or x >= right or y + 1 <= top or y >= bottom:
        return 0.0
    if kind == "rect" or radius == 0:
        return 1.0
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            cx = min(max(px, left + radius), right - radius)
            cy = min(max(py, top + radius), bottom - radius)
            if left <= px < right and top <= py < bottom and (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2:
                inside += 1
    return inside / 16.0


def render(size):
    """Rows of (r, g, b, a), top row first."""
    pixels = [[(0, 0, 0, 0.0)] * size for _ in range(size)]
    for kind, box, radius, colour in layout(size):
        for y in range(size):
            for x in range(size):
                a = coverage(kind, box, radius, x, y)
                if a == 0:
                    continue
                r0, g0, b0, a0 = pixels[y][x]
                out = a + a0 * (1 - a)
                mix = [(c * a + c0 * a0 * (1 - a)) / out for c, c0 in zip(colour, (r0, g0, b0))]
                pixels[y][x] = (mix[0], mix[1], mix[2], out)
    return [[(round(r), round(g), round(b), round(a * 255)) for r, g, b, a in row] for row in pixels]


def dib(size):
    """One image of the .ico: header, BGRA rows and AND mask, bottom-up."""
    rows = render(size)
    colour = bytearray()
    mask = bytearray()
    stride = (size + 31) // 32 * 4
    for row in reversed(rows):
        bits = 0
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a == 0 else 0)
        line = bits << (stride * 8 - size)
        mask += line.to_bytes(stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def ico():
    images = [dib(s) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def svg():
    """The 32-pixel layout as vector shapes."""
    def hexc(c):
        return "#%02x%02x%02x" % c
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">']
    for kind, (left, top, right, bottom), radius, colour in layout(32):
        rx = ' rx="%d"' % radius if kind == "round" and radius else ""
        parts.append('  <rect x="%d" y="%d" width="%d" height="%d"%s fill="%s"/>'
                     % (left, top, right - left, bottom - top, rx, hexc(colour)))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(folder, "quorvane.ico"), "wb") as f:
    f.write(ico())
with open(os.path.join(folder, "quorvane.svg"), "w", newline="\n") as f:
    f.write(svg())
