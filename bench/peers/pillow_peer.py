#!/usr/bin/python3
"""The same jobs as imaging_bench done the way a technician would script them with Python and
Pillow (Debian python3-pil): decode alone, and file -> FS q / GS v 0 bytes at 576 dots.

usage: /usr/bin/python3 pillow_peer.py DIR   (DIR as made by imaging_bench --keep-pictures DIR)
       /usr/bin/python3 pillow_peer.py --once FILE   (one GS v 0 block of FILE to standard output,
                                                      for whole-process timing)
"""
import os
import sys
import time

from PIL import Image, ImageOps

MAX_WIDTH = 576
PICTURES = ["photo_576x2000.png", "lineart_576x2000.png", "photo_1200x1600.jpg"]


def decode(path):
    img = Image.open(path)
    img.load()
    return img


def one_bit(path, dither):
    img = decode(path).convert("RGBA")
    paper = Image.new("RGBA", img.size, "white")
    paper.alpha_composite(img)  # transparent dots count as white paper
    grey = paper.convert("L")
    if grey.width > MAX_WIDTH:
        grey = grey.resize((MAX_WIDTH, grey.height * MAX_WIDTH // grey.width), Image.Resampling.NEAREST)
    # Inverted so that a set bit is a black dot, as the printer wants.
    bits = ImageOps.invert(grey).convert("1", dither=dither)
    w8, h8 = (bits.width + 7) // 8 * 8, (bits.height + 7) // 8 * 8
    canvas = Image.new("1", (w8, h8), 0)
    canvas.paste(bits, (0, 0))
    return canvas


def fs_q(path, dither):
    canvas = one_bit(path, dither)
    x, y = canvas.width // 8, canvas.height // 8
    columns = canvas.transpose(Image.Transpose.TRANSPOSE).tobytes()  # each column a row of bits
    return bytes([0x1C, 0x71, 1, x & 255, x >> 8, y & 255, y >> 8]) + columns


def gs_v_0(path, dither):
    canvas = one_bit(path, dither)
    x, y = canvas.width // 8, canvas.height
    return bytes([0x1D, 0x76, 0x30, 0, x & 255, x >> 8, y & 255, y >> 8]) + canvas.tobytes()


def measure(job, *args):
    """Processor time a run, in ms, comparable with the CPU column of imaging_bench on a busy machine."""
    job(*args)
    runs, start = 0, time.process_time()
    while time.process_time() - start < 1.0:
        job(*args)
        runs += 1
    return (time.process_time() - start) * 1000 / runs


def main():
    if sys.argv[1] == "--once":
        sys.stdout.buffer.write(gs_v_0(sys.argv[2], Image.Dither.NONE))
        return
    folder = sys.argv[1]
    for name in PICTURES:
        path = os.path.join(folder, name)
        print(f"pillow decode_only/{name:24} {measure(decode, path):8.2f} ms")
        for label, dither in (("dithered", Image.Dither.FLOYDSTEINBERG), ("threshold", Image.Dither.NONE)):
            print(f"pillow file_to_fs_q/{name:24} {measure(fs_q, path, dither):8.2f} ms ({label})")
            print(f"pillow file_to_gs_v_0/{name:24} {measure(gs_v_0, path, dither):8.2f} ms ({label})")


if __name__ == "__main__":
    main()
