#!/usr/bin/env python3
"""Writes the pictures of the printer utility's resource library under utility/images (run it again after a
change here; its output is kept in the tree): the window icon (128, a small printer), the tab strip's item
faces (489 normal, 490 selected: 96 x 30, rounded tops), the memory indicator's bar (206, 8 x 14 cells: free,
used, new), the byte editor's corner (740, 16 x 16, TIFF as its loader reads it), and the three pictures of the communication dialog (672
the computer, 673 the cable with its arrows, 702 the printer; 48 x 48 each; 672 and 673 are also the code page
sheet's two pictures), the Information page's connection lamp (699 none, 700 online; 24 x 24) and status
picture (813 to 817, 32 x 32), and the faces of the pages' bitmap buttons (32 x 32: normal, disabled and hot of each set; bitmaps for
the plain look, TIFF for the styled one). TIFF pictures are written uncompressed, 32-bit with premultiplied alpha,
in the form the utility's TIFF reader takes.
Drawn with the canvas of make_images.py, so the same run always gives the same bytes."""

import os
import struct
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


def indicator(online):
    """The Information page's connection indicator, 24 x 24: a lamp, green while the printer answers."""
    c = Canvas(24, 24)
    colour = GREEN if online else GREY
    for y in range(24):
        for x in range(24):
            d = (x - 11.5) ** 2 + (y - 11.5) ** 2
            if d <= 81:
                c.put(x, y, colour)
            elif d <= 110:
                c.put(x, y, MID)
    return c


def status_picture(lamp):
    """The Information page's status picture, 32 x 32: the printer with a lamp of the state's colour."""
    c = Canvas(32, 32)
    printer(c, 2, 4, 28)
    c.rect(4, 24, 10, 30, lamp)
    c.frame(4, 24, 10, 30, MID)
    return c


def tiff(canvas):
    """Little-endian, one strip, no compression, RGBA with associated alpha, 96 dpi."""
    pixels = b"".join(struct.pack("BBBB", *(v * p[3] // 255 for v in p[:3]), p[3]) for row in canvas.px
                      for p in row)
    entries = 13
    bits_at = 8 + 2 + entries * 12 + 4
    res_at = bits_at + 8
    data_at = res_at + 16
    tags = [(256, 4, 1, canvas.w), (257, 4, 1, canvas.h), (258, 3, 4, bits_at), (259, 3, 1, 1), (262, 3, 1, 2),
            (273, 4, 1, data_at), (277, 3, 1, 4), (278, 4, 1, canvas.h), (279, 4, 1, len(pixels)),
            (282, 5, 1, res_at), (283, 5, 1, res_at + 8), (296, 3, 1, 2), (338, 3, 1, 1)]
    out = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(tags))
    for tag, kind, count, value in tags:
        out += struct.pack("<HHI", tag, kind, count)
        out += struct.pack("<HH", value, 0) if kind == 3 and count == 1 else struct.pack("<I", value)
    out += struct.pack("<I", 0) + struct.pack("<4H", 8, 8, 8, 8) + struct.pack("<4I", 96, 1, 96, 1)
    return out + pixels


GREY = (0xA8, 0xAC, 0xB2, 255)
RED = (0xD0, 0x40, 0x40, 255)
HOT = (0x1E, 0x6F, 0xC8, 255)


def glyph(kind, colour):
    """A button face: the glyph of the kind in the middle of a 32 x 32 transparent field."""
    c = Canvas(32, 32)
    if kind in ("right", "left", "up", "down"):
        for k in range(7):
            a, b = 16 - 7 + k, 16 + 7 - k
            if kind == "right":
                c.line(12 + k, a, 12 + k, b, colour)
            elif kind == "left":
                c.line(19 - k, a, 19 - k, b, colour)
            elif kind == "down":
                c.line(a, 12 + k, b, 12 + k, colour)
            else:
                c.line(a, 19 - k, b, 19 - k, colour)
    elif kind in ("new", "copy", "open", "add"):
        c.rect(9, 6, 21, 26, PAPER)
        c.frame(9, 6, 21, 26, colour)
        if kind == "copy":
            c.rect(13, 10, 25, 28, PAPER)
            c.frame(13, 10, 25, 28, colour)
        if kind == "open":
            c.rect(6, 14, 26, 26, colour)
        if kind in ("new", "add"):
            c.rect(19, 4, 27, 6, colour)
            c.rect(22, 1, 24, 9, colour)
    elif kind == "delete":
        for k in range(-1, 2):
            c.line(9 + k, 9, 22 + k, 22, colour)
            c.line(22 + k, 9, 9 + k, 22, colour)
    elif kind == "replace":
        # Both ways between the editor and the grid: a shaft with a head at each end.
        c.rect(11, 15, 21, 17, colour)
        for k in range(5):
            c.line(6 + k, 16 - k, 6 + k, 16 + k, colour)
            c.line(25 - k, 16 - k, 25 - k, 16 + k, colour)
    elif kind in ("print", "write", "register"):
        printer_colour = DARK if colour != GREY else GREY
        c.rect(10, 5, 22, 12, PAPER)
        c.frame(10, 5, 22, 12, colour)
        c.rect(5, 12, 27, 22, printer_colour)
        c.rect(10, 19, 22, 27, PAPER)
        c.frame(10, 19, 22, 27, colour)
        if kind in ("write", "register"):
            c.rect(14, 8, 18, 16, colour)
    elif kind == "update":
        c.ellipse(16, 16, 8, 8, colour)
        c.ellipse(16, 16, 7, 7, colour)
        c.rect(20, 6, 26, 12, colour)
    elif kind == "delete_all":
        for y in (8, 14, 20):
            c.rect(7, y, 19, y + 2, colour)
        for k in range(-1, 1):
            c.line(16 + k, 15, 25 + k, 24, colour)
            c.line(25 + k, 15, 16 + k, 24, colour)
    elif kind.startswith("align_"):
        for i, length in enumerate((18, 12, 18, 12)):
            x = {"align_left": 7, "align_center": 16 - length // 2, "align_right": 25 - length}[kind]
            c.rect(x, 8 + 5 * i, x + length, 10 + 5 * i, colour)
    elif kind.startswith("cut_"):
        c.rect(9, 6, 23, 14, PAPER)
        c.frame(9, 6, 23, 14, colour)
        c.rect(9, 18, 23, 26, PAPER)
        c.frame(9, 18, 23, 26, colour)
        for x in range(6, 27, 3):
            c.rect(x, 15, x + 2, 17, colour)
        if kind == "cut_partial":
            c.rect(15, 14, 17, 18, colour)
    elif kind == "bold":
        c.rect(10, 7, 14, 25, colour)
        for y0, y1, x1 in ((7, 10, 20), (14, 17, 21), (22, 25, 21)):
            c.rect(10, y0, x1, y1, colour)
        c.rect(19, 9, 22, 15, colour)
        c.rect(20, 17, 23, 23, colour)
    elif kind in ("tall", "wide"):
        if kind == "tall":
            c.rect(13, 9, 19, 23, colour)
            for k in range(3):
                c.line(16 - k, 5 + k, 16 + k, 5 + k, colour)
                c.line(16 - k, 27 - k, 16 + k, 27 - k, colour)
        else:
            c.rect(9, 13, 23, 19, colour)
            for k in range(3):
                c.line(5 + k, 16 - k, 5 + k, 16 + k, colour)
                c.line(27 - k, 16 - k, 27 - k, 16 + k, colour)
    elif kind == "underline":
        c.rect(10, 6, 13, 20, colour)
        c.rect(19, 6, 22, 20, colour)
        c.rect(10, 18, 22, 21, colour)
        c.rect(8, 24, 24, 26, colour)
    return c


# The bitmap buttons' face sets: glyph, then the normal, disabled and hot ids of the plain (bitmap) set and of the
# styled (TIFF) set.
BUTTON_SETS = [
    ("right", (453, 455, 454), (639, 640, 641)), ("left", (457, 459, 458), (642, 643, 644)),
    ("new", (441, 443, 442), (627, 628, 629)), ("open", (727, 726, 728), (662, 663, 664)),
    ("copy", (724, 723, 725), (665, 666, 667)), ("delete", (327, 329, 328), (656, 657, 658)),
    ("print", (213, 297, 296), (630, 631, 632)), ("update", (323, 325, 324), (653, 654, 655)),
    ("register", (741, 742, 743), (744, 745, 746)), ("add", (736, 735, 737), (710, 711, 712)),
    ("copy", (733, 732, 734), (659, 660, 661)), ("write", (266, 271, 269), (606, 607, 608)),
    ("right", (467, 469, 468), (621, 622, 623)), ("replace", (473, 475, 474), (707, 708, 709)),
    ("left", (470, 472, 471), (624, 625, 626)), ("up", (461, 463, 462), (615, 616, 617)),
    ("down", (464, 466, 465), (618, 619, 620)),
    # The Test Print page's picture buttons: delete all, the three alignments, the two cuts, the four decorations.
    ("delete_all", (56101, 56102, 56103), (56131, 56132, 56133)),
    ("align_left", (56104, 56105, 56106), (56134, 56135, 56136)),
    ("align_center", (56107, 56108, 56109), (56137, 56138, 56139)),
    ("align_right", (56110, 56111, 56112), (56140, 56141, 56142)),
    ("cut_full", (56113, 56114, 56115), (56143, 56144, 56145)),
    ("cut_partial", (56116, 56117, 56118), (56146, 56147, 56148)),
    ("bold", (56119, 56120, 56121), (56149, 56150, 56151)),
    ("tall", (56122, 56123, 56124), (56152, 56153, 56154)),
    ("wide", (56125, 56126, 56127), (56155, 56156, 56157)),
    ("underline", (56128, 56129, 56130), (56158, 56159, 56160)),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {128: icon(), 489: tab(False), 490: tab(True), 206: memory_bar()}
    pictures.update({699: indicator(False), 700: indicator(True)})
    # Status picture states 0 to 4 (images 813, 817, 816, 815, 814).
    pictures.update({813: status_picture(GREY), 817: status_picture(GREEN), 816: status_picture(BLUE),
                     815: status_picture((0xE0, 0xA0, 0x20, 255)), 814: status_picture(RED)})
    tiffs = {672: computer(), 673: link(), 702: printer_picture(), 740: corner()}
    for kind, plain, styled in BUTTON_SETS:
        for ident, colour in zip(plain, (DARK, GREY, HOT)):
            pictures[ident] = glyph(kind, colour)
        for ident, colour in zip(styled, (BLUE, GREY, HOT)):
            tiffs[ident] = glyph(kind, colour)
    for ident in tiffs:
        old = os.path.join(OUT, f"{ident}.png")
        if os.path.exists(old):
            os.remove(old)
    for ident, canvas in pictures.items():
        with open(os.path.join(OUT, f"{ident}.png"), "wb") as f:
            f.write(canvas.png())
    for ident, canvas in tiffs.items():
        with open(os.path.join(OUT, f"{ident}.tif"), "wb") as f:
            f.write(tiff(canvas))


if __name__ == "__main__":
    main()
