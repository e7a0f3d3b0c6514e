#!/usr/bin/env python3
"""Turns the program's icon pictures (res/icons/icon128_*.xpm) into the PNG files that the
desktop's icon theme wants; run from this folder after the pictures change, and commit the PNGs.
Standard library only: reads the simple XPM that res/icons/make_icons.py writes (one character
per pixel, '#RRGGBB' or None colours)."""
import re
import struct
import sys
import zlib
from pathlib import Path

SRC = Path(__file__).resolve().parents[2] / "res" / "icons"


def read_xpm(path):
    rows = re.findall(r'"([^"]*)"', path.read_text())
    w, h, ncolors, cpp = (int(v) for v in rows[0].split()[:4])
    assert cpp == 1, "one character per pixel expected"
    colours = {}
    for entry in rows[1:1 + ncolors]:
        key, value = entry[0], entry.split()[-1]
        colours[key] = None if value.lower() == "none" else tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
    pixels = rows[1 + ncolors:1 + ncolors + h]
    assert len(pixels) == h and all(len(r) == w for r in pixels)
    return w, h, [[colours[c] for c in row] for row in pixels]


def png(w, h, pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for c in row:
            raw += bytes((0, 0, 0, 0)) if c is None else bytes((*c, 255))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    here = Path(__file__).resolve().parent
    for size in (16, 32, 48):
        w, h, pixels = read_xpm(SRC / f"icon128_{size}.xpm")
        assert (w, h) == (size, size)
        out = here / f"{size}x{size}" / "mirelo.png"
        out.parent.mkdir(exist_ok=True)
        out.write_bytes(png(w, h, pixels))
        print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
