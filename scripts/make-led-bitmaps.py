#!/usr/bin/env python3
"""Writes data/Bmp_Led/{Red,Green,Black}.bmp: the network monitor's status lamps, a round lamp
with a small highlight on the dialogs' background colour, drawn at 4x and scaled down so that the
edge is smooth. The same script always writes the same bytes.

Needs Debian's python3-pil. Run from the source tree: python3 scripts/make-led-bitmaps.py
"""
import pathlib

from PIL import Image, ImageDraw

SIZE = 32
SCALE = 4
BACKGROUND = (239, 247, 255)  # the dialogs' background
LAMPS = {
    # name: (rim, body, highlight)
    "Red": ((120, 0, 0), (220, 30, 30), (255, 170, 170)),
    "Green": ((0, 90, 0), (40, 190, 60), (190, 255, 190)),
    "Black": ((0, 0, 0), (45, 45, 45), (130, 130, 130)),
}


def lamp(rim, body, highlight):
    big = SIZE * SCALE
    image = Image.new("RGB", (big, big), BACKGROUND)
    draw = ImageDraw.Draw(image)
    margin = 2 * SCALE
    draw.ellipse([margin, margin, big - margin - 1, big - margin - 1], fill=rim)
    inner = margin + 2 * SCALE
    draw.ellipse([inner, inner, big - inner - 1, big - inner - 1], fill=body)
    spot = big // 4
    draw.ellipse([spot, spot, spot + big // 5, spot + big // 6], fill=highlight)
    return image.resize((SIZE, SIZE), Image.LANCZOS)


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "Bmp_Led"
    out.mkdir(parents=True, exist_ok=True)
    for name, colours in LAMPS.items():
        lamp(*colours).save(out / f"{name}.bmp", format="BMP")


if __name__ == "__main__":
    main()
