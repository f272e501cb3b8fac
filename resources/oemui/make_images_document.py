#!/usr/bin/env python3
"""Writes the Document Settings page's pictures into images/ (run it again after a change here; its output is
kept in the tree): the preview's paper backgrounds (223 margin 0, 224 margins 1 and 2, 225 margin 3; 200 x 230),
the printed image in its four directions (229 to 232; 64 x 45), the cut marks with their masks (219/220 full,
221/222 full with feed to cut position, 215/216 partial, 217/218 partial with feed; 112 x 8, the mask black where
the mark is), the cash drawer (246), the tree's expand buttons and group icons (201, 202, 204, 205, 207; 16 x 16),
the presets' pictures (250, 534, 535, 536, 565, 566, 567; 24 x 24) and the General Settings page's track bar
arrows (left: image 130 over mask 131, right: image 133 over mask 132; 8 x 9, the mask black and the image
coloured where the arrow is, the image black elsewhere).
Drawn with the language libraries' canvas (../make_images.py), so the same run always gives the same bytes."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from make_images import Canvas  # noqa: E402  (the language libraries' picture writer)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")

WHITE, BLACK = (255, 255, 255, 255), (0, 0, 0, 255)
GRAY, DARK, RED, BLUE = (224, 224, 224, 255), (64, 64, 64, 255), (200, 0, 0, 255), (40, 90, 170, 255)
PALE, SILVER, GREEN = (240, 240, 240, 255), (200, 200, 200, 255), (30, 140, 60, 255)


def canvas(w, h, fill=WHITE):
    c = Canvas(w, h)
    c.rect(0, 0, w, h, fill)
    return c


def save(ident, canvas):
    with open(os.path.join(OUT, f"{ident}.png"), "wb") as f:
        f.write(canvas.png())


def background(margin):
    c = canvas(200, 230, GRAY)
    c.rect(40, 0, 160, 230, WHITE)
    c.frame(40, 0, 160, 230, DARK)
    # The unprintable band at the top and bottom grows with the margin.
    band = {0: 4, 1: 8, 2: 16, 3: 24}[margin]
    c.rect(41, 0, 159, band, PALE)
    return c


def printed(direction):
    c = canvas(64, 45)
    # Text lines, with an arrow that shows where the top of the printed image lies.
    for row in range(4):
        c.rect(8, 8 + row * 8, 56 - row * 6, 11 + row * 8, BLACK)
    tip = {0: (32, 1), 1: (62, 22), 2: (32, 43), 3: (1, 22)}[direction]
    c.rect(tip[0] - 1, tip[1] - 1, tip[0] + 2, tip[1] + 2, BLACK)
    return c


def mark(partial, feed):
    picture, mask = canvas(112, 8, BLACK), canvas(112, 8, WHITE)
    for x in range(112):
        if partial and (x // 6) % 2:
            continue
        for y in range(3, 5):
            picture.put(x, y, RED)
            mask.put(x, y, BLACK)
    if feed:
        for i in range(3):
            for x in range(104 - i, 105 + i):
                picture.put(x, 5 + i if i < 3 else 7, RED)
                mask.put(x, 5 + i if i < 3 else 7, BLACK)
    return picture, mask


def drawer():
    c = canvas(40, 30)
    c.frame(2, 8, 38, 28, DARK)
    c.rect(4, 10, 36, 26, SILVER)
    c.rect(16, 16, 24, 19, DARK)
    return c


def icon(kind):
    c = canvas(16, 16)
    if kind in (201, 202):
        c.frame(3, 3, 13, 13, DARK)
        c.rect(5, 7, 11, 9, BLACK)
        if kind == 202:
            c.rect(7, 5, 9, 11, BLACK)
    else:
        colour = {204: BLUE, 205: RED, 207: GREEN}[kind]
        c.rect(2, 2, 14, 14, colour)
        c.frame(2, 2, 14, 14, DARK)
    return c


def preset(width, marked, reduction):
    c = canvas(24, 24)
    left = 12 - width // 2
    c.rect(left, 1, left + width, 23, PALE)
    c.frame(left, 1, left + width, 23, DARK)
    if marked:
        c.rect(left, 10, left + 3, 13, BLACK)
    if reduction:
        c.frame(1, 1, 9, 12, BLUE)
    return c


def arrow(right):
    image, mask = canvas(8, 9, BLACK), canvas(8, 9, WHITE)
    # A solid triangle in columns 2 to 6, its tip on the middle row, one row more at each end per column.
    for x in range(2, 7):
        half = 6 - x if right else x - 2
        mask.rect(x, 4 - half, x + 1, 5 + half, BLACK)
        image.rect(x, 4 - half, x + 1, 5 + half, DARK)
    return image, mask


def main():
    os.makedirs(OUT, exist_ok=True)
    save(223, background(0))
    save(224, background(1))
    save(225, background(3))
    for direction in range(4):
        save(229 + direction, printed(direction))
    for ident, partial, feed in ((219, False, False), (221, False, True), (215, True, False), (217, True, True)):
        picture, mask = mark(partial, feed)
        save(ident, picture)
        save(ident + 1, mask)
    save(246, drawer())
    for right, ident, mask_ident in ((False, 130, 131), (True, 133, 132)):
        image, mask = arrow(right)
        save(ident, image)
        save(mask_ident, mask)
    for kind in (201, 202, 204, 205, 207):
        save(kind, icon(kind))
    for ident, width, marked, reduction in ((535, 14, False, False), (566, 10, False, False), (565, 10, True, False),
                                            (534, 14, True, False), (536, 14, False, True), (567, 10, False, True),
                                            (250, 18, False, False)):
        save(ident, preset(width, marked, reduction))


if __name__ == "__main__":
    main()
