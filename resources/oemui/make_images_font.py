#!/usr/bin/env python3
"""Writes the pictures of the UI plug-in's Font and Watermark pages into images/ (run it again after a change
here; its output is kept in the tree): the Font page's previews (257 device fonts usable, 258 not), the tree
icons (206, 209, 210, 211 the Font page's items, 208 the watermark group; the expand and collapse icons 201
and 202 are the Document Settings page's), the
watermark preview's background (189, 146 x 169), the NV marker (245, 72 x 33), the position grid and its mask
(155, 167) and the paper in its four directions (196 to 199, 85 x 75 or 75 x 85, with alpha)."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from make_images import BLACK, WHITE, Canvas  # noqa: E402

OUT = os.path.join(HERE, "images")
GREY = (160, 160, 160, 255)
BLUE = (40, 90, 170, 255)
RED = (200, 40, 40, 255)


def preview(usable):
    c = Canvas(160, 120)
    c.rect(0, 0, 160, 120, WHITE)
    c.frame(20, 10, 140, 110, GREY)
    for row in range(4):
        y = 24 + row * 18
        for x in range(30, 130, 4):
            if (x // 4 + row) % 3:
                c.rect(x, y, x + 2, y + 10, BLACK)
    if not usable:
        c.line(20, 10, 139, 109, RED)
        c.line(139, 10, 20, 109, RED)
    return c


def icon(kind):
    c = Canvas(16, 16)
    if kind in (201, 202):
        c.frame(3, 3, 13, 13, GREY)
        c.rect(5, 8, 11, 9, BLACK)
        if kind == 202:
            c.rect(8, 5, 9, 11, BLACK)
        return c
    c.frame(1, 1, 15, 15, BLUE)
    if kind == 206:
        c.rect(5, 4, 11, 5, BLACK)
        c.rect(7, 4, 9, 12, BLACK)
    elif kind == 209:
        for x in range(3, 13, 2):
            c.rect(x, 4, x + 1, 12, BLACK)
    elif kind == 210:
        for y in range(3, 13, 3):
            for x in range(3, 13, 3):
                if (x + y) % 2:
                    c.rect(x, y, x + 2, y + 2, BLACK)
    elif kind == 211:
        c.line(4, 12, 8, 3, BLACK)
        c.line(8, 3, 12, 12, BLACK)
        c.rect(6, 8, 11, 9, BLACK)
    else:
        c.ellipse(8, 8, 4, 4, BLUE)
    return c


def background():
    c = Canvas(146, 169)
    c.rect(0, 0, 146, 169, WHITE)
    c.frame(0, 0, 146, 169, GREY)
    return c


def marker():
    c = Canvas(72, 33)
    c.rect(0, 0, 72, 33, (230, 230, 250, 255))
    c.frame(0, 0, 72, 33, BLUE)
    c.line(8, 26, 20, 6, BLUE)
    c.line(20, 6, 32, 26, BLUE)
    c.rect(40, 6, 64, 27, BLUE)
    return c


def grid(mask):
    c = Canvas(180, 150)
    c.rect(0, 0, 180, 150, BLACK if mask else WHITE)
    if not mask:
        for i in range(4):
            c.line(i * 59, 0, i * 59, 149, GREY)
            c.line(0, i * 49, 179, i * 49, GREY)
    return c


def paper(angle):
    w, h = (85, 75) if angle in (0, 2) else (75, 85)
    c = Canvas(w, h)
    c.rect(10, 10, w - 10, h - 10, (255, 255, 255, 160))
    c.frame(10, 10, w - 10, h - 10, BLACK)
    # The arrow shows the paper's top.
    cx, cy = w // 2, h // 2
    dx, dy = [(0, -1), (1, 0), (0, 1), (-1, 0)][angle]
    c.line(cx, cy, cx + dx * 20, cy + dy * 20, RED)
    c.rect(cx + dx * 20 - 2, cy + dy * 20 - 2, cx + dx * 20 + 3, cy + dy * 20 + 3, RED)
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    images = {257: preview(True), 258: preview(False), 189: background(), 245: marker(), 155: grid(False),
              167: grid(True)}
    for ident in (206, 208, 209, 210, 211):
        images[ident] = icon(ident)
    for angle in range(4):
        images[196 + angle] = paper(angle)
    for ident, canvas in images.items():
        with open(os.path.join(OUT, f"{ident}.png"), "wb") as f:
            f.write(canvas.png())


if __name__ == "__main__":
    main()
