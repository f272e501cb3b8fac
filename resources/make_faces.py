"""The toolbar faces and the object kind icons of the language libraries, 32 x 32 with alpha (the frame's
toolbars share one image size, and the format and object toolbars' images are 32 x 32):

  550 label toolbar     new, open, save, open template, label settings, print
  551 edit toolbar      cut, copy, paste, undo, redo
  552 object kinds      text, picture, barcode, rectangle, frame, date and time, return address, database,
                        ellipse, line, group (the object toolbar's buttons, then the object pane's other icons)
  553 website toolbar   the maker's web site
  554 format toolbar    font name, font size, bold, italic, text effect, underline, strikethrough, reverse, the
                        six alignments, zoom, then the drop-down faces double underline, outline, character
                        border and double strikethrough

and the field-link drag badges 560 to 581 (42 x 32 on magenta, the images' mask colour): "FLD" over the field's
two-digit number. Imported by make_images.py, which writes them."""

import math

from raster import (Canvas, box, circle, ellipse, minus, polygon, polyline, ring, segment, text, text_width,
                    union, vertical)

SIDE = 32
INK = (45, 48, 58)
GREY = (120, 124, 132)
LIGHT = (205, 208, 214)
PAPER = (252, 252, 248)
BLUE = (38, 104, 196)
DARK_BLUE = (24, 66, 140)
SKY = (120, 180, 240)
YELLOW = (246, 190, 40)
ORANGE = (232, 132, 30)
RED = (204, 52, 44)
GREEN = (52, 150, 70)
BROWN = (176, 122, 58)
MAGENTA = (255, 0, 255)


def arc(cx, cy, r, start, end, steps=16, ry=None):
    """Points along an arc; angles in degrees, 0 to the right, growing clockwise (screen y down)."""
    ry = r if ry is None else ry
    return [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + ry * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


def page(c, x0, y0, x1, y1, fold=6):
    """A sheet with its top right corner folded."""
    sheet = polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    c.fill(sheet, PAPER)
    c.stroke(sheet, GREY, 1.2)
    corner = polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)])
    c.fill(corner, LIGHT)
    c.stroke(corner, GREY, 1.0)


def text_lines(c, x0, x1, ys, colour=GREY, width=1.6):
    for i, y in enumerate(ys):
        c.fill(segment(x0, y, x1 - (4 if i % 2 else 0), y, width), colour)


def star(cx, cy, r, inner=0.45, points=5):
    return polygon([(cx + (r if i % 2 == 0 else r * inner) * math.cos(math.radians(-90 + 180 / points * i)),
                     cy + (r if i % 2 == 0 else r * inner) * math.sin(math.radians(-90 + 180 / points * i)))
                    for i in range(2 * points)])


def arrow_head(tip, direction, size):
    """A filled triangle pointing along direction (degrees) with its tip at tip."""
    a = math.radians(direction)
    tx, ty = tip
    back = (tx - size * math.cos(a), ty - size * math.sin(a))
    nx, ny = -math.sin(a) * size * 0.6, math.cos(a) * size * 0.6
    return polygon([tip, (back[0] + nx, back[1] + ny), (back[0] - nx, back[1] - ny)])


# ---- label toolbar ----

def face_new(c):
    page(c, 6, 3, 25, 29)
    c.fill(star(23, 8, 7), YELLOW)
    c.stroke(star(23, 8, 7), ORANGE, 1.0)


def face_open(c):
    back = polygon([(3, 8), (11, 8), (13, 11), (26, 11), (26, 26), (3, 26)])
    c.fill(back, vertical((236, 196, 92), (208, 160, 60), 8, 26))
    c.stroke(back, BROWN, 1.2)
    page(c, 9, 5, 24, 18, 4)
    front = polygon([(3, 26), (7, 15), (30, 15), (26, 26)])
    c.fill(front, vertical((252, 216, 116), (232, 180, 70), 15, 26))
    c.stroke(front, BROWN, 1.2)


def face_save(c):
    body = box(4, 4, 28, 28, 2.5)
    c.fill(body, vertical((70, 130, 214), (32, 82, 164), 4, 28))
    c.stroke(body, DARK_BLUE, 1.2)
    c.fill(box(9, 4, 23, 13, 1), PAPER)
    c.fill(box(18, 6, 21, 11), GREY)
    c.fill(box(8, 18, 24, 28, 1), (228, 232, 238))
    text_lines(c, 10, 22, [21.5, 24.5], GREY, 1.2)


def face_template(c):
    page(c, 5, 3, 24, 29)
    c.fill(box(8, 9, 16, 16, 1), SKY)
    c.stroke(box(8, 9, 16, 16, 1), BLUE, 1.0)
    text_lines(c, 8, 21, [20, 23.5, 27], GREY, 1.4)
    c.fill(box(18, 15, 30, 28, 1.5), (255, 255, 255))
    c.stroke(box(18, 15, 30, 28, 1.5), BLUE, 1.2)
    for y in (19, 22, 25):
        c.fill(segment(20.5, y, 27.5, y, 1.2), BLUE)


def face_settings(c):
    label = box(3, 7, 25, 23, 3)
    c.fill(label, PAPER)
    c.stroke(label, GREY, 1.2)
    text_lines(c, 7, 20, [12, 16], GREY, 1.6)
    # A cog over the label's corner.
    teeth = []
    for i in range(16):
        r = 8.0 if i % 2 == 0 else 6.2
        a = math.radians(i * 22.5 + 11.25)
        teeth.append((23 + r * math.cos(a), 22 + r * math.sin(a)))
    cog = minus(polygon(teeth), circle(23, 22, 2.6))
    c.fill(cog, vertical((150, 156, 168), (92, 98, 110), 14, 30))
    c.stroke(cog, INK, 0.9)


def face_print(c):
    c.fill(box(8, 3, 24, 13), PAPER)
    c.stroke(box(8, 3, 24, 13), GREY, 1.2)
    body = box(3, 11, 29, 23, 2.5)
    c.fill(body, vertical((176, 180, 190), (112, 116, 128), 11, 23))
    c.stroke(body, INK, 1.2)
    c.fill(circle(25, 15, 1.3), GREEN)
    out = box(8, 19, 24, 29)
    c.fill(out, PAPER)
    c.stroke(out, GREY, 1.2)
    text_lines(c, 11, 21, [23, 26], GREY, 1.3)


# ---- edit toolbar ----

def face_cut(c):
    c.fill(segment(11, 4, 19, 20, 2.4), (150, 156, 168))
    c.fill(segment(21, 4, 13, 20, 2.4), (170, 176, 188))
    c.fill(circle(16, 14, 1.1), INK)
    for cx in (10, 22):
        handle = ring(circle(cx, 24, 4.2), 2.4)
        c.fill(handle, RED)


def face_copy(c):
    page(c, 4, 3, 19, 22, 5)
    text_lines(c, 7, 15, [10, 13.5, 17])
    page(c, 13, 10, 28, 29, 5)
    text_lines(c, 16, 24, [17, 20.5, 24])


def face_paste(c):
    board = box(4, 5, 24, 29, 2)
    c.fill(board, vertical((206, 156, 92), (170, 118, 60), 5, 29))
    c.stroke(board, BROWN, 1.2)
    c.fill(box(9, 2, 19, 8, 1.5), (150, 156, 168))
    c.stroke(box(9, 2, 19, 8, 1.5), INK, 1.0)
    page(c, 13, 12, 29, 30, 5)
    text_lines(c, 16, 25, [19, 22.5, 26])


def turn_arrow(c, back):
    # A half turn over the top that ends in an arrow head pointing down.
    if back:
        points = arc(17, 17, 9, 0, -180, 20)
        points = [(x, y) for x, y in points]
        tip, towards = points[-1], 90
    else:
        points = arc(15, 17, 9, 180, 360, 20)
        tip, towards = points[-1], 90
    c.fill(polyline(points[:-2], 3.2), BLUE)
    c.fill(arrow_head((tip[0], tip[1] + 7), towards, 9), BLUE)


def face_undo(c):
    turn_arrow(c, True)


def face_redo(c):
    turn_arrow(c, False)


# ---- object kinds ----

def face_text(c):
    c.fill(polyline([(6, 27), (16, 4), (26, 27)], 3.6), INK)
    c.fill(segment(10, 19, 22, 19, 3.0), INK)


def face_picture(c):
    frame = box(3, 5, 29, 27, 1.5)
    c.fill(frame, vertical((176, 214, 248), (236, 246, 255), 5, 27))
    c.fill(circle(22, 11, 3), YELLOW)
    c.fill(polygon([(4, 26), (12, 14), (18, 22), (22, 18), (28, 26)]), GREEN)
    c.stroke(frame, INK, 1.4)


def face_barcode(c):
    x = 4.0
    for i, w in enumerate([2, 1, 1, 3, 1, 2, 1, 1, 2, 3, 1, 1, 2]):
        if i % 2 == 0:
            c.fill(box(x, 5, x + w * 1.1, 23), INK)
        x += w * 1.1 + 0.1
    c.fill(box(4, 25, 28, 27), GREY)


def face_rectangle(c):
    c.fill(box(5, 8, 27, 24), (220, 232, 250))
    c.stroke(box(5, 8, 27, 24), BLUE, 2.4)


def face_frame(c):
    c.stroke(box(4, 4, 28, 28, 2), INK, 2.4)
    c.stroke(box(8.5, 8.5, 23.5, 23.5), INK, 1.2)
    for cx, cy in ((6.5, 6.5), (25.5, 6.5), (6.5, 25.5), (25.5, 25.5)):
        c.fill(star(cx, cy, 4, 0.4, 4), ORANGE)


def face_clock(c):
    dial = circle(16, 16, 12)
    c.fill(dial, PAPER)
    c.stroke(dial, INK, 2.2)
    for i in range(12):
        a = math.radians(i * 30)
        inner = 8.5 if i % 3 else 7.5
        c.fill(segment(16 + inner * math.cos(a), 16 + inner * math.sin(a), 16 + 10 * math.cos(a),
                       16 + 10 * math.sin(a), 1.2), GREY)
    c.fill(segment(16, 16, 16, 8, 2.0), INK)
    c.fill(segment(16, 16, 22, 19, 2.0), INK)
    c.fill(circle(16, 16, 1.5), RED)


def face_address(c):
    envelope = box(3, 7, 29, 25, 1.5)
    c.fill(envelope, PAPER)
    c.stroke(envelope, INK, 1.4)
    c.fill(polyline([(3.5, 8), (16, 18), (28.5, 8)], 1.4), INK)
    c.fill(box(22, 10, 27, 15), RED)


def face_database(c):
    body = box(6, 7, 26, 25)
    shade = vertical((120, 170, 232), (52, 104, 188), 7, 27)
    c.fill(union(body, ellipse(16, 25, 10, 3.5)), shade)
    for y in (13, 19):
        c.fill(polyline(arc(16, y, 10, 0, 180, 16, 3.5), 1.0), DARK_BLUE)
    c.fill(ellipse(16, 7, 10, 3.5), (170, 206, 246))
    c.stroke(ellipse(16, 7, 10, 3.5), DARK_BLUE, 1.0)
    c.fill(polyline(arc(16, 25, 10, 0, 180, 16, 3.5), 1.0), DARK_BLUE)
    c.fill(segment(6, 7, 6, 25, 1.0), DARK_BLUE)
    c.fill(segment(26, 7, 26, 25, 1.0), DARK_BLUE)


def face_ellipse(c):
    c.fill(ellipse(16, 16, 12, 8), (220, 232, 250))
    c.stroke(ellipse(16, 16, 12, 8), BLUE, 2.4)


def face_line(c):
    c.fill(segment(5, 26, 27, 6, 2.6), BLUE)
    c.fill(circle(5, 26, 2.4), INK)
    c.fill(circle(27, 6, 2.4), INK)


def face_group(c):
    c.fill(box(4, 4, 18, 18), (220, 232, 250))
    c.stroke(box(4, 4, 18, 18), BLUE, 1.6)
    c.fill(ellipse(20, 20, 8, 8), (250, 226, 200))
    c.stroke(ellipse(20, 20, 8, 8), ORANGE, 1.6)
    for x in range(2, 30, 4):
        c.fill(segment(x, 1.5, x + 2, 1.5, 1.0), INK)
        c.fill(segment(x, 30.5, x + 2, 30.5, 1.0), INK)
    for y in range(2, 30, 4):
        c.fill(segment(1.5, y, 1.5, y + 2, 1.0), INK)
        c.fill(segment(30.5, y, 30.5, y + 2, 1.0), INK)


# ---- website toolbar ----

def face_website(c):
    globe = circle(16, 16, 12)
    c.fill(globe, vertical((110, 176, 240), (40, 104, 196), 4, 28))
    c.fill(polygon([(9, 9), (14, 7), (17, 11), (13, 15), (10, 14)]), GREEN)
    c.fill(polygon([(17, 17), (23, 16), (25, 21), (20, 26), (17, 22)]), GREEN)
    c.stroke(ellipse(16, 16, 5, 12), (230, 240, 255, 200), 1.0)
    c.fill(segment(4.5, 16, 27.5, 16, 1.0), (230, 240, 255, 200))
    c.stroke(globe, DARK_BLUE, 1.4)


# ---- format toolbar ----

def letter_b(thick):
    stem = segment(10, 6, 10, 26, thick)
    top = polyline([(10, 6), (17, 6)] + arc(17, 11, 5, -90, 90, 10) + [(10, 16)], thick)
    bottom = polyline([(10, 16), (18, 16)] + arc(18, 21, 5, -90, 90, 10) + [(10, 26)], thick)
    return union(stem, top, bottom)


def letter_a(left=7, right=25, top=5, bottom=26, thick=3.2):
    middle = (left + right) / 2
    bar_y = top + (bottom - top) * 0.65
    return union(polyline([(left, bottom), (middle, top), (right, bottom)], thick),
                 segment(left + (middle - left) * 0.35, bar_y, right - (right - middle) * 0.35, bar_y,
                         thick * 0.8))


def face_font_name(c):
    c.fill(letter_a(3, 17, 6, 24, 2.6), INK)
    c.fill(polyline([(20, 24), (24, 8), (29, 24)], 2.0), BLUE)
    c.fill(segment(21.5, 18.5, 27.5, 18.5, 1.6), BLUE)
    c.fill(segment(3, 28, 29, 28, 1.2), GREY)


def face_font_size(c):
    c.fill(letter_a(2, 16, 10, 28, 2.6), INK)
    c.fill(letter_a(17, 27, 18, 28, 1.8), INK)
    c.fill(segment(24, 14, 24, 4, 1.8), BLUE)
    c.fill(arrow_head((24, 2.5), -90, 5), BLUE)


def face_bold(c):
    c.fill(letter_b(4.0), INK)


def face_italic(c):
    c.fill(segment(19, 6, 13, 26, 3.2), INK)
    c.fill(segment(14.5, 6, 24, 6, 2.6), INK)
    c.fill(segment(8, 26, 17.5, 26, 2.6), INK)


def face_underline(c, double=False):
    c.fill(union(segment(9, 4, 9, 15, 3.0), segment(23, 4, 23, 15, 3.0), polyline(arc(16, 15, 7, 0, 180, 14), 3.0)),
           INK)
    c.fill(segment(6, 26, 26, 26, 2.0), BLUE)
    if double:
        c.fill(segment(6, 29.5, 26, 29.5, 2.0), BLUE)


def face_double_underline(c):
    face_underline(c, True)


def letter_s():
    top = arc(16, 10.5, 6.5, -20, -270, 14)
    bottom = arc(16, 21.5, 6.5, -90, 160, 14)
    return polyline(top + bottom, 3.0)


def face_strike(c, double=False):
    c.fill(letter_s(), INK)
    if double:
        c.fill(segment(4, 13.5, 28, 13.5, 1.8), RED)
        c.fill(segment(4, 18.5, 28, 18.5, 1.8), RED)
    else:
        c.fill(segment(4, 16, 28, 16, 2.2), RED)


def face_double_strike(c):
    face_strike(c, True)


def face_effects(c):
    # The shadow face: a letter over its grey shadow.
    shadow = letter_a(9, 27, 7, 28, 3.4)
    c.fill(shadow, (150, 154, 162, 200))
    c.fill(letter_a(6, 24, 4, 25, 3.4), INK)


def face_outline(c):
    shape = letter_a(6, 26, 5, 27, 6.0)
    c.fill(shape, PAPER)
    c.stroke(shape, INK, 1.4)


def face_border(c):
    c.stroke(box(3, 3, 29, 29, 1.5), INK, 1.6)
    c.fill(letter_a(9, 23, 8, 24, 2.8), INK)


def face_reverse(c):
    c.fill(box(3, 3, 29, 29, 2), INK)
    c.fill(letter_a(8, 24, 7, 25, 3.0), (255, 255, 255))


def alignment(c, starts, widths):
    for i, (x, w) in enumerate(zip(starts, widths)):
        c.fill(segment(x, 7 + i * 6, x + w, 7 + i * 6, 2.4), INK)


def face_left(c):
    alignment(c, [5, 5, 5, 5], [22, 14, 22, 14])


def face_centre(c):
    alignment(c, [5, 9, 5, 9], [22, 14, 22, 14])


def face_right(c):
    alignment(c, [5, 13, 5, 13], [22, 14, 22, 14])


def vertical_alignment(c, guide, top):
    c.fill(segment(4, guide, 28, guide, 2.0), BLUE)
    c.fill(box(10, top, 22, top + 10, 1), (220, 232, 250))
    c.stroke(box(10, top, 22, top + 10, 1), INK, 1.6)


def face_top(c):
    vertical_alignment(c, 4, 7)


def face_middle(c):
    vertical_alignment(c, 16, 11)


def face_bottom(c):
    vertical_alignment(c, 28, 15)


def face_zoom(c):
    lens = circle(13, 13, 8)
    c.fill(lens, (220, 236, 252, 220))
    c.stroke(lens, INK, 2.4)
    c.fill(segment(19, 19, 27, 27, 4.2), BROWN)
    c.fill(segment(9, 13, 17, 13, 1.8), BLUE)
    c.fill(segment(13, 9, 13, 17, 1.8), BLUE)


# By image id, in the strip's cell order.
STRIPS = {
    550: [face_new, face_open, face_save, face_template, face_settings, face_print],
    551: [face_cut, face_copy, face_paste, face_undo, face_redo],
    552: [face_text, face_picture, face_barcode, face_rectangle, face_frame, face_clock, face_address,
          face_database, face_ellipse, face_line, face_group],
    553: [face_website],
    554: [face_font_name, face_font_size, face_bold, face_italic, face_effects, face_underline, face_strike,
          face_reverse, face_left, face_centre, face_right, face_top, face_middle, face_bottom, face_zoom,
          face_double_underline, face_outline, face_border, face_double_strike],
}


def strip(faces):
    c = Canvas(SIDE * len(faces), SIDE)
    for i, draw in enumerate(faces):
        cell = Canvas(SIDE, SIDE)
        draw(cell)
        c.paste(cell, i * SIDE, 0)
    return c


BADGE_W, BADGE_H = 42, 32
FIELD_BADGES = range(560, 582)


def field_badge(field):
    """The drag badge of a field: a chip with "FLD" over the two-digit number, on the mask colour."""
    c = Canvas(BADGE_W, BADGE_H, MAGENTA + (255,))
    chip = box(1, 1, BADGE_W - 1, BADGE_H - 1, 5)
    # No soft edge against the mask colour: a blend with magenta would show as a pink fringe.
    for y in range(BADGE_H):
        for x in range(BADGE_W):
            if chip.distance(x + 0.5, y + 0.5) <= 0:
                c.px[y * BADGE_W + x] = [128, 0, 0, 255]
            if chip.distance(x + 0.5, y + 0.5) <= -1.5:
                c.px[y * BADGE_W + x] = [255, 242, 236, 255]
    for y in range(3, 12):
        for x in range(3, BADGE_W - 3):
            if chip.distance(x + 0.5, y + 0.5) <= -1.5:
                c.px[y * BADGE_W + x] = [164, 24, 24, 255]
    label = "FLD"
    text(c, (BADGE_W - text_width(label)) // 2, 4, label, (255, 255, 255))
    number = "%02d" % field
    text(c, (BADGE_W - text_width(number, 2, 2)) // 2, 14, number, (128, 0, 0), 2, 2)
    return c


def images():
    """Image id -> (canvas, with alpha)."""
    out = {ident: (strip(faces), True) for ident, faces in STRIPS.items()}
    for n, ident in enumerate(FIELD_BADGES):
        out[ident] = (field_badge(n + 1), False)
    return out
