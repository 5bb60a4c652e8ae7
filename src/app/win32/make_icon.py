#!/usr/bin/env python3
"""Writes the program's icon: a navy tile with a white plug and a green check mark. Drawn in code
so that no image is kept in the tree; Windows and Linux use the same drawing.

Usage: make_icon.py OUT.ico         16, 32 and 48 pixels as 32-bit images in one .ico file
       make_icon.py OUT.png SIZE    one SIZE x SIZE PNG with alpha (the Linux desktop's icon)
"""

import struct
import sys
import zlib

NAVY = (0, 0, 128, 255)        # RGBA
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


def rgba_row(size, row):
    """One row of the image, top row 0, as RGBA bytes."""
    return b"".join(bytes(pixel((col + 0.5) / size, (row + 0.5) / size)) for col in range(size))


def image(size):
    """One .ico image: BGRA rows bottom-up, then an empty AND mask."""
    rows = []
    for row in range(size - 1, -1, -1):  # bottom-up
        rgba = rgba_row(size, row)
        bgra = bytearray(rgba)
        bgra[0::4], bgra[2::4] = rgba[2::4], rgba[0::4]
        rows.append(bytes(bgra))
    pixels = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def png(size):
    """A PNG of the tile, 8-bit RGBA, each row unfiltered."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))
    raw = b"".join(b"\0" + rgba_row(size, row) for row in range(size))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico():
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    if len(sys.argv) == 2 and sys.argv[1].endswith(".ico"):
        data = ico()
    elif len(sys.argv) == 3 and sys.argv[1].endswith(".png") and sys.argv[2].isdigit():
        data = png(int(sys.argv[2]))
    else:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
