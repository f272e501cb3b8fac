#!/usr/bin/env python3
"""Writes the picture of the driver UI plug-in's Utility page into images/ (run it again after a change here; its
output is kept in the tree): 156, a label printer with a label coming out of it, 64 x 64 on white.
Drawn pixel by pixel into RGB and written as PNG with zlib, so the same run always gives the same bytes."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def printer_picture():
    w = h = 64
    white, body, dark, paper, ink = (255, 255, 255), (96, 112, 128), (48, 56, 64), (250, 250, 240), (30, 30, 30)
    rows = [[white] * w for _ in range(h)]

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                rows[y][x] = c

    rect(8, 28, 56, 54, body)       # the printer's body
    rect(8, 52, 56, 56, dark)       # its foot
    rect(14, 24, 50, 30, dark)      # the paper slot's lid
    rect(18, 6, 46, 26, paper)      # the label coming out
    for x in range(18, 46):
        rows[6][x] = ink
    for y in range(6, 26):
        rows[y][18] = ink
        rows[y][45] = ink
    for y in (11, 15, 19):          # lines printed on the label
        rect(22, y, 42 if y != 19 else 34, y + 2, ink)
    rect(46, 44, 52, 48, (80, 200, 120))  # the power lamp
    return png(w, h, rows)


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "156.png"), "wb") as f:
        f.write(printer_picture())


if __name__ == "__main__":
    main()
