#!/usr/bin/env python3
"""Writes the test pictures ImageMagick does not write itself: RLE4, plain 16- and 32-bit
and top-down BMP files, a four-plane PCX and top-down and 15-bit TGA files."""
import struct

W, H = 37, 29


def index(x, y, colours):
    # Long runs on the left half (run packets), busy dots on the right (literal packets).
    return (y // 4) % colours if x < 18 else (x * 3 + y * 5 + (x * y) % 7) % colours


PALETTE16 = [((i * 53) % 256, (i * 97) % 256, (i * 151) % 256) for i in range(16)]


def colour(x, y):
    return ((x * 7) % 256, (y * 9) % 256, ((x + y) * 5) % 256)


def bmp(name, bpp, height, dots, palette=(), compression=0):
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(pal)
    info = struct.pack("<IiiHHIIiiII", 40, W, height, 1, bpp, compression, len(dots), 2835, 2835, len(palette), 0)
    with open(name, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(dots), 0, 0, offset) + info + pal + dots)


def rle4(rows):
    out = bytearray()
    for row in rows:
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and run < 255 and row[x + run] == row[x]:
                run += 1
            if run >= 3 or len(row) - x < 3:
                out += bytes((run, row[x] << 4 | row[x]))
                x += run
                continue
            n = min(len(row) - x, 40)
            lit = row[x:x + n] + [0]
            data = bytes(lit[i] << 4 | lit[i + 1] for i in range(0, n, 2))
            out += bytes((0, n)) + data + (b"\0" if len(data) % 2 else b"")
            x += n
        out += b"\0\0"
    return bytes(out + b"\0\1")


def write_bmps():
    rows16 = [[index(x, y, 16) for x in range(W)] for y in range(H)]
    bottom_up = list(reversed(rows16))
    bmp("bmp_rle4.bmp", 4, H, rle4(bottom_up), PALETTE16, compression=2)
    pad = lambda b: b + b"\0" * (-len(b) % 4)
    top_down = b"".join(pad(b"".join(bytes(colour(x, y)[::-1]) for x in range(W))) for y in range(H))
    bmp("bmp_topdown.bmp", 24, -H, top_down)
    rgb555 = lambda c: struct.pack("<H", (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3)
    bmp("bmp16.bmp", 16, H, b"".join(pad(b"".join(rgb555(colour(x, y)) for x in range(W))) for y in reversed(range(H))))
    bmp("bmp32.bmp", 32, H, b"".join(bytes(colour(x, y)[::-1]) + b"\0" for y in reversed(range(H)) for x in range(W)))


def pcx_rle(line):
    out = bytearray()
    i = 0
    while i < len(line):
        run = 1
        while i + run < len(line) and run < 63 and line[i + run] == line[i]:
            run += 1
        if run > 1 or line[i] >= 0xC0:
            out += bytes((0xC0 | run, line[i]))
        else:
            out.append(line[i])
        i += run
    return bytes(out)


def write_pcx4():
    per_line = (W + 15) // 16 * 2
    header = struct.pack("<BBBBHHHHHH", 0x0A, 5, 1, 1, 0, 0, W - 1, H - 1, 72, 72)
    header += b"".join(bytes(c) for c in PALETTE16) + b"\0" + bytes((4,)) + struct.pack("<HH", per_line, 1)
    header += b"\0" * (128 - len(header))
    data = b""
    for y in range(H):
        for plane in range(4):
            bits = "".join(str((index(x, y, 16) >> plane) & 1) for x in range(W)).ljust(per_line * 8, "0")
            data += pcx_rle(int(bits, 2).to_bytes(per_line, "big"))
    with open("pcx4.pcx", "wb") as f:
        f.write(header + data)


def tga(name, depth, descriptor, dots):
    with open(name, "wb") as f:
        f.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, W, H, depth, descriptor) + dots)


def write_tgas():
    tga("tga_topdown.tga", 24, 0x20, b"".join(bytes(colour(x, y)[::-1]) for y in range(H) for x in range(W)))
    rgb555 = lambda c: struct.pack("<H", (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3)
    tga("tga15.tga", 15, 0, b"".join(rgb555(colour(x, y)) for y in reversed(range(H)) for x in range(W)))


write_bmps()
write_pcx4()
write_tgas()
