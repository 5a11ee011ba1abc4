#!/usr/bin/env python3
"""Writes made-up firmware files of the three layouts the upgrade takes, for the tests, the
virtual printer and trying the upgrade without a printer. Their payloads are random bytes: they
are no firmware of any printer and must never be sent to a real one.

    python3 scripts/make-firmware-samples.py OUTDIR

Files written (every one passes the tool's file check):
  short.fmw          short-header ("Tez"), trailer = byte sum of the payload, 64 KiB
  short-wordsum.fmw  short-header, trailer = sum of the payload's 32-bit words, 64 KiB
  short-1m.fmw       short-header with a 1 MiB payload
  tagged.fmw         tagged ("KDMO"), model list P58:V1,P80:V1, 64 KiB
  tagged-2048.fmw    tagged, a payload of exactly 2048 bytes (4096 bytes in all)
  long.fmw           long-header (type "QL80"), 64 KiB
  long-1m.fmw        long-header with a 1 MiB payload
"""
import pathlib
import random
import struct
import sys

# The text mask of tagged files: kTextMask in src/firmware/FirmwareWire.h.
TEXT_MASK = 0x5A
MODEL_TEXT = b"KDMOAppMMCU:P58:V1,P80:V1KDMOAppVSAMPLE-2.1"
NOTICE = b"QUORLIN SAMPLE FIRMWARE - RANDOM BYTES, NOT FOR ANY PRINTER "


def le32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


def byte_sum(data):
    return sum(data) & 0xFFFFFFFF


def word_sum(data):
    words = len(data) // 4
    return sum(struct.unpack(f"<{words}I", data[: words * 4])) & 0xFFFFFFFF


def payload(name, size):
    return random.Random(name).randbytes(size)


def filler(size):
    return (NOTICE * (size // len(NOTICE) + 1))[:size]


def short_header(data, use_word_sum=False):
    trailer = word_sum(data) if use_word_sum else byte_sum(data)
    return b"TezA" + le32(len(data)) + data + le32(trailer)


def tagged(data, text):
    masked = bytes(b ^ TEXT_MASK for b in text)
    length = bytes(b ^ TEXT_MASK for b in le32(len(text)))
    head = b"KDMO" + le32(len(data)) + filler(40) + length + masked
    return head + le32(byte_sum(head[8:])) + le32(len(data)) + data + le32(byte_sum(data))


def long_header(data):
    return b"QL80" + filler(104) + le32(len(data)) + le32(byte_sum(data)) + data


def padded_model_text(size):
    # The model list first, then a comment section that fills the text to `size` bytes.
    comment = b"KDMOAppN"
    return MODEL_TEXT + comment + filler(size - len(MODEL_TEXT) - len(comment))


def samples():
    wordsum_data = payload("short-wordsum", 65536 - 12)
    assert word_sum(wordsum_data) != byte_sum(wordsum_data)
    return {
        "short.fmw": short_header(payload("short", 65536 - 12)),
        "short-wordsum.fmw": short_header(wordsum_data, use_word_sum=True),
        "short-1m.fmw": short_header(payload("short-1m", 1 << 20)),
        "tagged.fmw": tagged(payload("tagged", 65536 - 64 - len(MODEL_TEXT)), MODEL_TEXT),
        "tagged-2048.fmw": tagged(payload("tagged-2048", 2048), padded_model_text(4096 - 64 - 2048)),
        "long.fmw": long_header(payload("long", 65536 - 116)),
        "long-1m.fmw": long_header(payload("long-1m", 1 << 20)),
    }


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, data in samples().items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
