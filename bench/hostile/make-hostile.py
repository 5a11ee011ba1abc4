#!/usr/bin/env python3
"""Writes small picture files that claim 16000 x 16000 dots but hold data for a few rows only,
one of every format the decoding layer reads. A sound decoder refuses each as soon as its data
runs out, spending memory on what it printed so far, never on what the file claims.

usage: make-hostile.py OUTDIR       (JPEG and JPEG 2000 start from a tiny picture by ImageMagick)
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SIDE = 16000


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png():
    ihdr = struct.pack(">IIBBBBB", SIDE, SIDE, 8, 2, 0, 0, 0)
    rows = (b"\0" + (bytes(range(256)) * (SIDE * 3 // 256 + 1))[: SIDE * 3]) * 4
    packer = zlib.compressobj(9)
    idat = packer.compress(rows) + packer.flush(zlib.Z_SYNC_FLUSH)  # the stream goes on, the file does not
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def gif():
    head = b"GIF89a" + struct.pack("<HHBBB", SIDE, SIDE, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, SIDE, SIDE, 0) + b"\x02"
    lzw = bytes([0x84, 0x8F, 0xA9, 0xCB, 0xED, 0x0F, 0xA3, 0x9C, 0xB4, 0xDA, 0x8B, 0xB3])
    return head + image + bytes([len(lzw)]) + lzw + b"\0\x3b"


def bmp(bpp=24, compression=0, dots=b"\x40" * 96, palette=b""):
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, bpp, compression, 0, 2835, 2835, len(palette) // 4, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(dots), 0, 0, offset) + info + palette + dots


def bmp_rle8():
    # Runs for two rows and then nothing: no end of line, no end of picture.
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    return bmp(8, 1, bytes([255, 7] * 126 + [0, 0] + [255, 9] * 40), palette)


def ico():
    entry = png()
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(entry), 22) + entry


def tga():
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, SIDE, SIDE, 24, 0x20)
    return head + bytes([0xFF, 10, 20, 30]) * 64


def pcx():
    head = bytearray(128)
    head[0:4] = bytes((0x0A, 5, 1, 8))
    struct.pack_into("<HHHH", head, 4, 0, 0, SIDE - 1, SIDE - 1)
    head[65] = 1
    struct.pack_into("<H", head, 66, SIDE)
    return bytes(head) + bytes([0xFF, 0x80]) * 600


def wbmp():
    def multibyte(v):
        out = [v & 0x7F]
        v >>= 7
        while v:
            out.insert(0, 0x80 | (v & 0x7F))
            v >>= 7
        return bytes(out)

    return b"\0\0" + multibyte(SIDE) + multibyte(SIDE) + b"\xff" * 4000


def tiff():
    data = zlib.compress(bytes(SIDE * 3 * 4))  # four rows of a one-strip picture
    tags = [(256, 4, 1, SIDE), (257, 4, 1, SIDE), (258, 3, 1, 8), (259, 3, 1, 8), (262, 3, 1, 2),
            (273, 4, 1, 0), (277, 3, 1, 3), (278, 4, 1, SIDE), (279, 4, 1, len(data)), (284, 3, 1, 1)]
    ifd_at = 8
    data_at = ifd_at + 2 + 12 * len(tags) + 4
    out = b"II*\0" + struct.pack("<I", ifd_at) + struct.pack("<H", len(tags))
    for tag, kind, count, value in tags:
        value = data_at if tag == 273 else value
        packed = struct.pack("<H", value) + b"\0\0" if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + packed
    # BitsPerSample is one value for all three samples: libtiff accepts that.
    return out + b"\0\0\0\0" + data


def from_imagemagick(name, *options):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, name)
        subprocess.run(["convert", "-size", "16x16", "-seed", "1", "plasma:", *options, path], check=True)
        return bytearray(open(path, "rb").read())


def jpeg(*options):
    data = from_imagemagick("a.jpg", *options)
    at = next(i for i in range(len(data) - 1) if data[i] == 0xFF and data[i + 1] in (0xC0, 0xC1, 0xC2))
    struct.pack_into(">HH", data, at + 5, SIDE, SIDE)
    return bytes(data)


def j2k():
    data = from_imagemagick("a.j2k")
    at = data.index(b"\xff\x51")  # SIZ: Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz ...
    struct.pack_into(">IIIIII", data, at + 6, SIDE, SIDE, 0, 0, SIDE, SIDE)
    return bytes(data)


def mng():
    mhdr = struct.pack(">IIIIIII", SIDE, SIDE, 1, 0, 0, 0, 1)
    embedded = png()[8:-12]  # the PNG's IHDR and IDAT without signature and end
    return b"\x8aMNG\r\n\x1a\n" + chunk(b"MHDR", mhdr) + embedded + chunk(b"IEND", b"") + chunk(b"MEND", b"")


FILES = {
    "hostile.png": png, "hostile.gif": gif, "hostile.bmp": bmp, "hostile_rle8.bmp": bmp_rle8,
    "hostile.ico": ico, "hostile.tga": tga, "hostile.pcx": pcx, "hostile.wbmp": wbmp,
    "hostile.tif": tiff, "hostile.jpg": jpeg,
    "hostile_progressive.jpg": lambda: jpeg("-interlace", "JPEG"), "hostile.j2k": j2k, "hostile.mng": mng,
}

if __name__ == "__main__":
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in FILES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(make())
