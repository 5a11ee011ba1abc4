#!/usr/bin/env python3
"""Writes data/Text_Sample/Traditional_{58,76,80}.kwp: printer-ready byte streams that print a few
lines of Traditional Chinese in Big5 with the printer's double-byte character mode on, wrapped to
the number of full-width characters one line of each paper width holds.

Run from the source tree: python3 scripts/make-traditional-samples.py
"""
import pathlib

ESC_INIT = b"\x1b\x40"          # ESC @: initialise the printer
DOUBLE_BYTE_ON = b"\x1c\x26"    # FS &: double-byte (Big5) character mode
DOUBLE_BYTE_OFF = b"\x1c\x2e"   # FS .: back to single-byte characters
CENTER = b"\x1b\x61\x01"        # ESC a 1
LEFT = b"\x1b\x61\x00"          # ESC a 0
BIG_ON = b"\x1d\x21\x11\x1c\x21\x0c"  # GS ! 0x11, FS ! 0x0C: double width and height, both modes
BIG_OFF = b"\x1d\x21\x00\x1c\x21\x00"
FEED = b"\x1b\x64\x03"          # ESC d 3: feed three lines before the cut

# Full-width characters per line: 58 mm prints 32 columns, the 76 mm impact models 40, 80 mm 48.
WIDTHS = {"58": 16, "76": 20, "80": 24}

TITLE = "繁體中文列印測試"
BODY = [
    "這是一張繁體中文測試頁，用來確認印表機能正確列印大五碼字元。",
    "天地玄黃，宇宙洪荒。日月盈昃，辰宿列張。寒來暑往，秋收冬藏。",
    "數字與英文：ABC 123 abc",
    "感謝您使用本公司產品！",
]


def wrap(text: str, width: int) -> list[str]:
    """Cuts text into lines of at most `width` full-width cells (an ASCII character is half a cell)."""
    lines, line, cells = [], "", 0
    for ch in text:
        w = 1 if ord(ch) < 0x80 else 2
        if cells + w > width * 2:
            lines.append(line)
            line, cells = "", 0
        line += ch
        cells += w
    if line:
        lines.append(line)
    return lines


def sample(width: int) -> bytes:
    out = bytearray(ESC_INIT + DOUBLE_BYTE_ON)
    out += CENTER + BIG_ON + TITLE[: width // 2].encode("big5") + b"\n" + BIG_OFF
    out += ("─" * width).encode("big5") + b"\n" + LEFT
    for paragraph in BODY:
        for line in wrap(paragraph, width):
            out += line.encode("big5") + b"\n"
    out += DOUBLE_BYTE_OFF + FEED
    return bytes(out)


def main() -> None:
    folder = pathlib.Path(__file__).resolve().parent.parent / "data" / "Text_Sample"
    folder.mkdir(parents=True, exist_ok=True)
    for name, width in WIDTHS.items():
        (folder / f"Traditional_{name}.kwp").write_bytes(sample(width))


if __name__ == "__main__":
    main()
