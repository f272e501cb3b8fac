#!/usr/bin/env python3
"""Writes the images of the language libraries under images/ (run it again after a change here; its output is
kept in the tree): the splash picture (549), the toolbar faces and object kind icons (550 to 554) and the field
drag badges (560 to 581), drawn by make_faces.py, the add-mode cursors (600 to 605, 607, 608; hot spot (4, 4)),
the template icon strip (158, 67 cells of 48 x 24 on magenta), the favourite and default marker (403, a star at
the top left of a 48 x 24 magenta field), the position page's buttons (590 to 599) and the database pane's and
record dialog's buttons (500 to 506).
Written as PNG with zlib, so the same run always gives the same bytes."""

import math
import os
import struct
import zlib

import make_faces

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0) for _ in range(w)] for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.put(x, y0, c)
            self.put(x, y1 - 1, c)
        for y in range(y0, y1):
            self.put(x0, y, c)
            self.put(x1 - 1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def ellipse(self, cx, cy, rx, ry, c):
        for i in range(360):
            a = math.radians(i)
            self.put(round(cx + rx * math.cos(a)), round(cy + ry * math.sin(a)), c)

    def png(self):
        raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


BLACK, WHITE = (0, 0, 0, 255), (255, 255, 255, 255)


def splash():
    w, h = 480, 240
    c = Canvas(w, h)
    r = 18
    for y in range(h):
        for x in range(w):
            dx = max(r - x, x - (w - 1 - r), 0)
            dy = max(r - y, y - (h - 1 - r), 0)
            if dx * dx + dy * dy > r * r:
                continue  # the rounded corners stay see-through
            t = y / h
            c.put(x, y, (int(20 + 30 * t), int(60 + 40 * t), int(120 + 80 * t), 255))
    # A label on its backing paper, with a barcode and two text lines.
    c.rect(150, 50, 330, 170, (245, 245, 240, 255))
    c.frame(150, 50, 330, 170, (180, 180, 180, 255))
    c.rect(168, 70, 300, 80, (60, 60, 60, 255))
    c.rect(168, 90, 260, 98, (110, 110, 110, 255))
    x = 168
    for i, width in enumerate([2, 1, 3, 1, 2, 2, 1, 3, 1, 1, 2, 3, 1, 2, 1, 1, 3, 2, 1, 2, 2, 1, 3, 1, 2]):
        if i % 2 == 0:
            c.rect(x, 112, x + width * 2, 154, BLACK)
        x += width * 2
    c.rect(0, 200, w, 204, (255, 255, 255, 90))
    return c


BLUE = (40, 90, 170, 255)


def letter(c, strokes, colour=BLACK):
    for x0, y0, x1, y1 in strokes:
        c.rect(x0, y0, x1, y1, colour)


def cursor(draw):
    c = Canvas(32, 32)
    # An arrow with its tip at (4, 4): white inside a black outline.
    for y in range(4, 18):
        for x in range(4, 4 + int((y - 4) * 0.7) + 1):
            c.put(x, y, WHITE)
    for y in range(4, 18):
        c.put(4, y, BLACK)
        c.put(4 + int((y - 4) * 0.7), y, BLACK)
    c.line(4, 17, 13, 17, BLACK)
    draw(c)
    return c


def shape_text(c):
    c.rect(18, 18, 30, 21, BLACK)
    c.rect(22, 21, 25, 31, BLACK)


def shape_image(c):
    c.frame(17, 19, 31, 30, BLACK)
    c.line(18, 28, 22, 23, BLACK)
    c.line(22, 23, 25, 27, BLACK)
    c.line(25, 27, 27, 25, BLACK)
    c.line(27, 25, 30, 28, BLACK)
    c.rect(26, 21, 28, 23, BLACK)


def shape_barcode(c):
    for x, w in [(17, 1), (19, 2), (22, 1), (24, 1), (26, 2), (29, 1)]:
        c.rect(x, 19, x + w, 31, BLACK)


def shape_rectangle(c):
    c.frame(17, 20, 31, 30, BLACK)


def shape_ellipse(c):
    c.ellipse(24, 25, 7, 5, BLACK)


def shape_line(c):
    c.line(17, 30, 30, 19, BLACK)


def shape_clock(c):
    c.ellipse(24, 25, 6, 6, BLACK)
    c.line(24, 25, 24, 21, BLACK)
    c.line(24, 25, 27, 25, BLACK)


def shape_address(c):
    c.frame(17, 20, 31, 30, BLACK)
    c.line(17, 20, 24, 26, BLACK)
    c.line(24, 26, 30, 20, BLACK)


MAGENTA = (255, 0, 255, 255)


def template_strip():
    # Cell 0 stays empty; the others differ by frame colour and a pattern of bars so each one reads apart.
    c = Canvas(67 * 48, 24)
    c.rect(0, 0, 67 * 48, 24, MAGENTA)
    for cell in range(1, 67):
        x = cell * 48
        colour = ((cell * 53) % 200 + 30, (cell * 97) % 200 + 30, (cell * 31) % 200 + 30, 255)
        c.rect(x + 10, 2, x + 38, 22, WHITE)
        c.frame(x + 10, 2, x + 38, 22, colour)
        for bar in range(cell % 5 + 1):
            c.rect(x + 13, 5 + bar * 3, x + 13 + 4 + (cell * (bar + 3)) % 20, 7 + bar * 3, colour)
    return c


def star(c, cx, cy, r, colour):
    points = []
    for i in range(10):
        a = math.radians(-90 + 36 * i)
        rr = r if i % 2 == 0 else r * 0.45
        points.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    for y in range(c.h):
        for x in range(c.w):
            inside = False
            for i in range(10):
                (x0, y0), (x1, y1) = points[i], points[(i + 1) % 10]
                if (y0 > y + 0.5) != (y1 > y + 0.5) and x + 0.5 < x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0):
                    inside = not inside
            if inside:
                c.put(x, y, colour)


def favourite_marker():
    c = Canvas(48, 24)
    c.rect(0, 0, 48, 24, MAGENTA)
    star(c, 6, 6, 6, (255, 190, 0, 255))
    return c


# The position page's buttons (590 to 599, 24 x 24): three vertical and three horizontal alignments of a
# block against a blue guide line, then the four rotations of an "F" on a page.
def align_button(vertical, where):
    c = Canvas(24, 24)
    guide = {0: 2, 1: 11, 2: 21}[where]
    if vertical:
        c.rect(2, guide, 22, guide + 2, BLUE)
        top = {0: guide + 2, 1: 6, 2: guide - 10}[where]
        c.rect(7, top, 17, top + 10, BLACK)
        c.rect(9, top + 2, 15, top + 8, WHITE)
    else:
        c.rect(guide, 2, guide + 2, 22, BLUE)
        left = {0: guide + 2, 1: 6, 2: guide - 10}[where]
        c.rect(left, 7, left + 10, 17, BLACK)
        c.rect(left + 2, 9, left + 8, 15, WHITE)
    return c


def rotation_button(quarter):
    c = Canvas(24, 24)
    glyph = Canvas(24, 24)
    glyph.rect(4, 2, 20, 22, WHITE)
    glyph.frame(4, 2, 20, 22, (90, 90, 90, 255))
    letter(glyph, [(8, 5, 11, 19), (11, 5, 17, 8), (11, 10, 15, 13)])
    for y in range(24):
        for x in range(24):
            sx, sy = x, y
            for _ in range(quarter):  # clockwise quarter turns: (x, y) comes from (y, 23 - x)
                sx, sy = sy, 23 - sx
            c.put(x, y, glyph.px[sy][sx])
    return c


# The database pane's and the record dialog's buttons (500 to 506, 16 x 15): edit, insert, delete, first,
# previous, next, last.
def record_button(kind):
    c = Canvas(16, 15)
    if kind == "edit":
        for i in range(9):
            c.rect(4 + i, 11 - i, 6 + i, 13 - i, BLACK)
        c.rect(2, 12, 5, 14, BLACK)
    elif kind in ("insert", "delete"):
        c.frame(1, 2, 15, 13, (90, 90, 90, 255))
        c.rect(2, 3, 14, 12, WHITE)
        c.rect(4, 7, 12, 9, BLUE if kind == "insert" else (200, 0, 0, 255))
        if kind == "insert":
            c.rect(7, 4, 9, 12, BLUE)
    else:
        backwards = kind in ("first", "previous")
        bar = kind in ("first", "last")
        for i in range(6):
            x = (10 - i) if backwards else (5 + i)
            c.rect(x, 2 + i, x + 1, 13 - i, BLACK)
        if bar:
            c.rect(3 if backwards else 12, 2, 5 if backwards else 14, 13, BLACK)
    return c

def main():
    os.makedirs(OUT, exist_ok=True)
    images = {549: splash(), 600: cursor(shape_text), 601: cursor(shape_image), 602: cursor(shape_barcode),
              603: cursor(shape_rectangle), 604: cursor(shape_ellipse), 605: cursor(shape_line),
              607: cursor(shape_clock), 608: cursor(shape_address), 158: template_strip(),
              403: favourite_marker()}
    for n, (vertical, where) in enumerate([(True, 0), (True, 1), (True, 2), (False, 0), (False, 1), (False, 2)]):
        images[590 + n] = align_button(vertical, where)
    for quarter in range(4):
        images[596 + quarter] = rotation_button(quarter)
    for n, kind in enumerate(["edit", "insert", "delete", "first", "previous", "next", "last"]):
        images[500 + n] = record_button(kind)
    pictures = {ident: canvas.png() for ident, canvas in images.items()}
    pictures.update({ident: canvas.png(alpha) for ident, (canvas, alpha) in make_faces.images().items()})
    for ident, data in pictures.items():
        with open(os.path.join(OUT, f"{ident}.png"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
