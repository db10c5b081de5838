#!/usr/bin/env python3
"""Draws the program icon (a dark green lower-case "q" on a lime rounded square) into
icons/icon.png (256 px) and icons/icon.ico (PNG-compressed 256, 48, 32 and 16 px)."""
import math, struct, zlib, pathlib

LIME = (0xC9, 0xE5, 0x8C)
GREEN = (0x21, 0x4F, 0x40)

def coverage(x, y, size):
    """Returns (background alpha, glyph alpha) at pixel centre x, y, in 0..1, supersampled."""
    n = 4
    bg = glyph = 0
    for sx in range(n):
        for sy in range(n):
            u = (x + (sx + 0.5) / n) / size
            v = (y + (sy + 0.5) / n) / size
            # rounded square with margin 0.04 and corner radius 0.2
            m, r = 0.04, 0.2
            dx = max(m + r - u, 0, u - (1 - m - r))
            dy = max(m + r - v, 0, v - (1 - m - r))
            inside = dx * dx + dy * dy <= r * r and m <= u <= 1 - m and m <= v <= 1 - m
            if not inside:
                continue
            bg += 1
            # the bowl: a ring centred at (0.45, 0.45)
            d = math.hypot(u - 0.45, v - 0.45)
            ring = 0.14 <= d <= 0.24
            # the stem: right of the bowl, down to the descender
            stem = 0.61 <= u <= 0.71 and 0.22 <= v <= 0.86
            if ring or stem:
                glyph += 1
    return bg / (n * n), glyph / (n * n)

def render(size):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            bg, glyph = coverage(x, y, size)
            t = glyph / bg if bg else 0
            rgb = [round(LIME[i] * (1 - t) + GREEN[i] * t) for i in range(3)]
            row += bytes(rgb + [round(bg * 255)])
        rows.append(bytes(row))
    return b"".join(rows)

def png(size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(render(size), 9)) + chunk(b"IEND", b""))

def ico(sizes):
    images = [png(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)

if __name__ == "__main__":
    icons = pathlib.Path(__file__).resolve().parent.parent / "icons"
    icons.mkdir(exist_ok=True)
    (icons / "icon.png").write_bytes(png(256))
    (icons / "icon.ico").write_bytes(ico([256, 48, 32, 16]))
