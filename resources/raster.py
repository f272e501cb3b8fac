"""A small antialiased painter for the pictures our scripts draw: shapes given by their signed distance (in
pixels, negative inside), filled or stroked over an RGBA canvas with source-over blending, written as PNG.
Pure Python and deterministic: the same drawing always gives the same bytes."""

import math
import struct
import zlib


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


class Shape:
    """A region by its signed distance; bbox is (x0, y0, x1, y1) in pixels, grown by the painter."""

    def __init__(self, distance, bbox):
        self.distance = distance
        self.bbox = bbox


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return Shape(d, (x0, y0, x1, y1))


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ellipse(cx, cy, rx, ry):
    # Distance of the stretched circle, scaled by the smaller radius: exact for circles, close for the
    # flat ellipses of icons and labels.
    small = min(rx, ry)

    def d(x, y):
        k = math.hypot((x - cx) / rx, (y - cy) / ry)
        if k == 0.0:
            return -small
        # The gradient's length turns the level value into pixels.
        gx, gy = (x - cx) / (rx * rx * k), (y - cy) / (ry * ry * k)
        return (k - 1.0) / max(math.hypot(gx, gy), 1e-9)

    return Shape(d, (cx - rx, cy - ry, cx + rx, cy + ry))


def segment(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9
    half = width / 2

    def d(x, y):
        t = clamp(((x - x0) * dx + (y - y0) * dy) / length2)
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - half

    return Shape(d, (min(x0, x1) - half, min(y0, y1) - half, max(x0, x1) + half, max(y0, y1) + half))


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return union(*parts)


def polygon(points):
    n = len(points)

    def d(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            t = clamp(((x - ax) * ex + (y - ay) * ey) / ((ex * ex + ey * ey) or 1e-9))
            best = min(best, math.hypot(x - ax - t * ex, y - ay - t * ey))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey or 1e-9):
                inside = not inside
        return -best if inside else best

    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return Shape(d, (min(xs), min(ys), max(xs), max(ys)))


def union(*shapes):
    return Shape(lambda x, y: min(s.distance(x, y) for s in shapes),
                 (min(s.bbox[0] for s in shapes), min(s.bbox[1] for s in shapes),
                  max(s.bbox[2] for s in shapes), max(s.bbox[3] for s in shapes)))


def minus(shape, cut):
    return Shape(lambda x, y: max(shape.distance(x, y), -cut.distance(x, y)), shape.bbox)


def ring(shape, width):
    """The band of the given width centred on the shape's edge."""
    half = width / 2
    x0, y0, x1, y1 = shape.bbox
    return Shape(lambda x, y: abs(shape.distance(x, y)) - half, (x0 - half, y0 - half, x1 + half, y1 + half))


def inset(shape, amount):
    return Shape(lambda x, y: shape.distance(x, y) + amount, shape.bbox)


def vertical(top, bottom, y0, y1):
    """A colour that runs from top at y0 to bottom at y1."""
    def colour(x, y):
        t = clamp((y - y0) / ((y1 - y0) or 1))
        return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
    return colour


class Canvas:
    def __init__(self, w, h, background=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(background) for _ in range(w * h)]

    def blend(self, x, y, colour, coverage):
        if not (0 <= x < self.w and 0 <= y < self.h) or coverage <= 0:
            return
        p = self.px[y * self.w + x]
        a = colour[3] / 255 * coverage if len(colour) > 3 else coverage
        if a >= 1.0:
            p[0], p[1], p[2], p[3] = colour[0], colour[1], colour[2], 255
            return
        out_a = a + p[3] / 255 * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = (colour[i] * a + p[i] * (p[3] / 255) * (1 - a)) / out_a
        p[3] = out_a * 255

    def fill(self, shape, colour):
        """Paints the shape; colour is an (r, g, b[, a]) tuple or a function of the pixel centre."""
        x0, y0, x1, y1 = shape.bbox
        left, right = max(0, int(math.floor(x0)) - 1), min(self.w, int(math.ceil(x1)) + 1)
        top, bottom = max(0, int(math.floor(y0)) - 1), min(self.h, int(math.ceil(y1)) + 1)
        # Blocks far from the edge are wholly inside or outside: a distance changes by at most one pixel a
        # pixel, so one sample at a block's centre decides it.
        step = 8
        reach = step * 0.7072 + 0.5
        for by in range(top, bottom, step):
            for bx in range(left, right, step):
                ex, ey = min(bx + step, right), min(by + step, bottom)
                centre = shape.distance((bx + ex) / 2, (by + ey) / 2)
                if centre > reach:
                    continue
                whole = centre < -reach
                for y in range(by, ey):
                    for x in range(bx, ex):
                        cx, cy = x + 0.5, y + 0.5
                        coverage = 1.0 if whole else clamp(0.5 - shape.distance(cx, cy))
                        if coverage > 0:
                            self.blend(x, y, colour(cx, cy) if callable(colour) else colour, coverage)

    def stroke(self, shape, colour, width=1.0):
        self.fill(ring(shape, width), colour)

    def paste(self, other, left, top):
        for y in range(other.h):
            for x in range(other.w):
                p = other.px[y * other.w + x]
                if p[3] > 0:
                    self.blend(left + x, top + y, (p[0], p[1], p[2], p[3]), 1.0)

    def rgba_rows(self):
        rows = []
        for y in range(self.h):
            row = bytearray(b"\0")
            for p in self.px[y * self.w:(y + 1) * self.w]:
                row += bytes(int(round(clamp(v, 0, 255))) for v in p)
            rows.append(bytes(row))
        return b"".join(rows)

    def png(self, alpha=True):
        """PNG bytes; without alpha every pixel is written opaque (a picture with a mask colour)."""
        if alpha:
            raw, kind = self.rgba_rows(), 6
        else:
            raw = b"".join(b"\0" + bytes(int(round(clamp(v, 0, 255))) for p in
                                         self.px[y * self.w:(y + 1) * self.w] for v in p[:3])
                           for y in range(self.h))
            kind = 2

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, kind, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# A 5 x 7 pixel face for the few letters and the digits pictures carry.
GLYPHS = {
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "0": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
}


def text_width(text, scale=1, gap=1):
    return len(text) * (5 * scale + gap) - gap if text else 0


def text(canvas, left, top, letters, colour, scale=1, gap=1):
    """Writes letters of GLYPHS with their top-left corner at (left, top), each dot scale x scale pixels."""
    x = left
    for letter in letters:
        for row, line in enumerate(GLYPHS[letter]):
            for column, dot in enumerate(line):
                if dot == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            canvas.blend(x + column * scale + dx, top + row * scale + dy, colour, 1.0)
        x += 5 * scale + gap
