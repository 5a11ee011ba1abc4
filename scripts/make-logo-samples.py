#!/usr/bin/env python3
"""Writes the sample pictures of data/Logo_Sample, drawn here so that every machine makes the same
bytes: a 384-dot logo (58 mm paper, as BMP like the printers' own tools use), a 576-dot logo
(80 mm), a colour photograph-like picture and line art.

usage: scripts/make-logo-samples.py [OUTDIR]     (default: data/Logo_Sample beside this script)
"""
import math
import os
import struct
import sys
import zlib


def png(path, width, height, rows, colour):
    """rows: one bytes object a row; colour: True for RGB, False for grey."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    # Filter Up (each row less the one above): smooth pictures pack well.
    raw = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        raw += b"\x02" + bytes((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2 if colour else 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def bmp1(path, width, height, black):
    """One-bit BMP, bottom row first; black(x, y) says which dots print."""
    stride = (width + 31) // 32 * 4
    dots = bytearray()
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            if not black(x, y):
                row[x // 8] |= 0x80 >> (x % 8)  # index 1 is white
        dots += row
    palette = b"\x00\x00\x00\x00\xff\xff\xff\x00"
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(dots), 2835, 2835, 2, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(dots), 0, 0, offset) + info + palette + dots)


def badge(width, height):
    """A logo: a frame with rounded corners, a receipt roll on the left and three bars of 'text'."""
    r = height // 6

    def black(x, y):
        # Frame, 4 dots thick, corners rounded.
        cx = min(max(x, r), width - 1 - r)
        cy = min(max(y, r), height - 1 - r)
        d = math.hypot(x - cx, y - cy)
        if r - 4 <= d <= r and (x < r or x >= width - r or y < r or y >= height - r):
            return True
        if (x < r or x >= width - r) and r <= y < height - r:
            return x < 4 or x >= width - 4
        if (y < r or y >= height - r) and r <= x < width - r:
            return y < 4 or y >= height - 4
        # The roll: a disc with a hole, and the paper running out of it.
        rx, ry, rr = height // 2, height // 2, height // 3
        dist = math.hypot(x - rx, y - ry)
        if rr // 3 < dist <= rr:
            return True
        if rx <= x < rx + height // 2 and ry + rr - 6 <= y < ry + rr:
            return True
        # Bars of text, shorter each line.
        left = height + height // 6
        for i, share in enumerate((0.9, 0.7, 0.5)):
            top = height // 5 + i * height // 4
            if top <= y < top + height // 8 and left <= x < left + (width - left - r) * share:
                return True
        return False

    return black


def photo(width, height):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            u, v = x / width, y / height
            sky = 1 - v
            sun = max(0.0, 1 - math.hypot(u - 0.7, v - 0.3) * 4)
            hill = v - (0.65 + 0.1 * math.sin(u * 7))
            r = 60 + 150 * sky + 60 * sun
            g = 90 + 120 * sky + 50 * sun
            b = 140 + 110 * sky - 60 * sun
            if hill > 0:  # a green hill, darker towards the foot
                r, g, b = 40 - 100 * hill, 150 - 250 * hill, 50 - 80 * hill
            row += bytes(max(0, min(255, int(c))) for c in (r, g, b))
        rows.append(bytes(row))
    return rows


def lineart(width, height):
    rows = []
    for y in range(height):
        row = bytearray(b"\xff" * width)
        for x in range(width):
            on_circle = any(abs(math.hypot(x - cx, y - cy) - cr) < 1.2
                            for cx, cy, cr in ((150, 150, 110), (150, 150, 60), (420, 140, 90)))
            on_grid = (x % 48 == 0 or y % 48 == 0) and x > 300 and y > 200
            on_diagonal = abs((x - 250) - (y - 20) * 1.5) < 1.0
            if on_circle or on_grid or on_diagonal:
                row[x] = 0
        rows.append(bytes(row))
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "Logo_Sample")
    os.makedirs(out, exist_ok=True)
    bmp1(os.path.join(out, "logo_384.bmp"), 384, 120, badge(384, 120))
    logo = badge(576, 160)
    png(os.path.join(out, "logo_576.png"), 576, 160,
        [bytes(0 if logo(x, y) else 255 for x in range(576)) for y in range(160)], False)
    png(os.path.join(out, "photo.png"), 384, 256, photo(384, 256), True)
    png(os.path.join(out, "lineart.png"), 576, 300, lineart(576, 300), False)


if __name__ == "__main__":
    main()
