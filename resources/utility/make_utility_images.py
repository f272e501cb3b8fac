#!/usr/bin/env python3
"""Writes the pictures of the printer utility's resource library under utility/images (run it again after a
change here; its output is kept in the tree): the window icon (128, a small printer), the tab strip's item
faces (489 normal, 490 selected: 96 x 30, rounded tops), the memory indicator's bar (206, 8 x 14 cells: free,
used, new), the byte editor's corner (740, 16 x 16), and the three pictures of the communication dialog (672
the computer, 673 the cable with its arrows, 702 the printer; 48 x 48 each).
Drawn with the canvas of make_images.py, so the same run always gives the same bytes."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from make_images import Canvas  # noqa: E402

OUT = os.path.join(HERE, "images")
DARK = (0x30, 0x33, 0x38, 255)
MID = (0x80, 0x86, 0x90, 255)
LIGHT = (0xE8, 0xEA, 0xEE, 255)
WHITE = (255, 255, 255, 255)
BLUE = (0x3C, 0x8D, 0xDC, 255)
GREEN = (0x4C, 0xAF, 0x50, 255)
PAPER = (0xFA, 0xFA, 0xF5, 255)


def printer(c, x, y, s):
    """A receipt printer s units wide at (x, y): body, slot and a receipt coming out."""
    c.rect(x + s // 4, y, x + 3 * s // 4, y + s // 3, PAPER)
    c.frame(x + s // 4, y, x + 3 * s // 4, y + s // 3, MID)
    c.rect(x, y + s // 3, x + s, y + s, DARK)
    c.rect(x + s // 6, y + s // 3 + 2, x + 5 * s // 6, y + s // 3 + 4, MID)
    c.rect(x + 3 * s // 4, y + 3 * s // 4, x + 3 * s // 4 + 3, y + 3 * s // 4 + 3, GREEN)


def icon():
    c = Canvas(32, 32)
    printer(c, 2, 4, 28)
    return c


def tab(selected):
    c = Canvas(96, 30)
    fill = LIGHT if selected else (0x44, 0x48, 0x4F, 255)
    c.rect(2, 2, 94, 30, fill)
    c.rect(0, 4, 96, 30, fill)
    for x, y in ((0, 2), (1, 1), (94, 1), (95, 2), (0, 3), (95, 3)):
        c.put(x, y, (0, 0, 0, 0))
    c.frame(0, 2, 96, 31, MID)
    return c


def memory_bar():
    c = Canvas(24, 14)
    for i, colour in enumerate((LIGHT, BLUE, GREEN)):
        c.rect(i * 8, 0, i * 8 + 8, 14, colour)
        c.frame(i * 8, 0, i * 8 + 8, 14, MID)
    return c


def corner():
    c = Canvas(16, 16)
    for i in range(16):
        c.line(15 - i, 15, 15, 15 - i, MID if i % 4 < 2 else (0, 0, 0, 0))
    return c


def computer():
    c = Canvas(48, 48)
    c.rect(4, 6, 44, 34, DARK)
    c.rect(7, 9, 41, 31, BLUE)
    c.rect(20, 34, 28, 40, MID)
    c.rect(12, 40, 36, 43, DARK)
    return c


def link():
    c = Canvas(48, 48)
    c.rect(2, 23, 46, 26, MID)
    for k in range(5):
        c.line(34 + k, 18 + k, 34 + k, 30 - k, BLUE)
        c.line(13 - k, 18 + k, 13 - k, 30 - k, BLUE)
    return c


def printer_picture():
    c = Canvas(48, 48)
    printer(c, 4, 8, 40)
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {128: icon(), 489: tab(False), 490: tab(True), 206: memory_bar(), 740: corner(),
                672: computer(), 673: link(), 702: printer_picture()}
    for ident, canvas in pictures.items():
        with open(os.path.join(OUT, f"{ident}.png"), "wb") as f:
            f.write(canvas.png())


if __name__ == "__main__":
    main()
