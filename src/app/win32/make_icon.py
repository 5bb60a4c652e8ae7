#!/usr/bin/env python3
"""Writes the program's icon: a navy tile with a white plug and a green check mark, 16, 32 and
48 pixels, as 32-bit images in one .ico file. Drawn in code so that no image is kept in the tree.

Usage: make_icon.py OUT.ico
"""

import struct
import sys

NAVY = (128, 0, 0, 255)        # BGRA
WHITE = (255, 255, 255, 255)
GREEN = (60, 180, 60, 255)
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    """The colour at (x, y) of a unit tile, 0 <= x, y < 1, y downwards."""
    # Rounded tile.
    r = 0.18
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return CLEAR
    # Plug: body and two pins, upper left.
    if 0.18 <= x <= 0.52 and 0.34 <= y <= 0.62:
        return WHITE
    if (0.24 <= x <= 0.30 or 0.40 <= x <= 0.46) and 0.16 <= y < 0.34:
        return WHITE
    if 0.32 <= x <= 0.38 and 0.62 < y <= 0.80:
        return WHITE
    # Check mark, lower right: two strokes.
    def near(ax, ay, bx, by, w=0.075):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= w * w
    if near(0.56, 0.64, 0.66, 0.76) or near(0.66, 0.76, 0.86, 0.42):
        return GREEN
    return NAVY


def image(size):
    rows = []
    for row in range(size - 1, -1, -1):  # bottom-up
        line = b""
        for col in range(size):
            line += bytes(pixel((col + 0.5) / size, (row + 0.5) / size))
        rows.append(line)
    pixels = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def main():
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
