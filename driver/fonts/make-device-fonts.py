#!/usr/bin/env python3
"""Builds the device-font files: one TrueType font a device face, made from DejaVu Sans Mono (regular or bold)
under the face's names, its outlines and advances scaled so that a character's cell has the face's width to
height ratio, cut to the characters a printer code page can hold.

    make-device-fonts.py FACES REGULAR.ttf BOLD.ttf OUT_DIR
"""

import logging
import os
import sys
from io import BytesIO

from fontTools import subset
from fontTools.ttLib import TTFont

# What the printer fonts can print: the Latin, Greek and Cyrillic letters of the code pages, box drawing and
# the signs of the code tables.
UNICODES = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x250)) + list(range(0x370, 0x400)) +
            list(range(0x400, 0x460)) + list(range(0x2010, 0x2060)) + [0x20AC, 0x20A7, 0x2122, 0x2190, 0x2191,
            0x2192, 0x2193, 0x221A, 0x221E, 0x2229, 0x2248, 0x2261, 0x2264, 0x2265, 0x2320, 0x2321] +
            list(range(0x2500, 0x25A1)))

# Hinting is for the unscaled outlines; the scaled ones go without.
DROPPED = ("fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX", "kern", "GPOS", "gasp")


def faces(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            face, family, postscript, width, height, bold = line.split("\t")
            yield int(face), family, postscript, int(width), int(height), bold == "1"


def cut(source):
    font = TTFont(source)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=UNICODES)
    subsetter.subset(font)
    return font


def scale(font, factor):
    glyf, hmtx = font["glyf"], font["hmtx"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        if glyph.isComposite():
            for c in glyph.components:
                c.x = round(c.x * factor)
        elif glyph.numberOfContours > 0:
            glyph.coordinates.scale((factor, 1))
            glyph.coordinates.toInt()
        glyph.recalcBounds(glyf)
        advance, lsb = hmtx[name]
        hmtx[name] = (round(advance * factor), getattr(glyph, "xMin", round(lsb * factor)))
    for tag in DROPPED:
        if tag in font:
            del font[tag]
    advances = [a for a, _ in hmtx.metrics.values() if a]
    font["OS/2"].xAvgCharWidth = round(sum(advances) / len(advances))
    font["hhea"].advanceWidthMax = max(advances)


def rename(font, family, postscript, bold):
    style = "Bold" if bold else "Regular"
    full = family if not bold or family.endswith("Bold") else family + " Bold"
    values = {1: family, 2: style, 3: postscript, 4: full, 6: postscript}
    table = font["name"]
    table.names = [n for n in table.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17, 21, 22)]
    for name_id, text in values.items():
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)
    font["OS/2"].usWeightClass = 700 if bold else 400
    font["OS/2"].fsSelection = (font["OS/2"].fsSelection & ~0x61) | (0x20 if bold else 0x40)
    font["head"].macStyle = 1 if bold else 0


def main(args):
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    if len(args) != 4:
        sys.exit(__doc__)
    faces_file, regular, bold_source, out_dir = args
    os.makedirs(out_dir, exist_ok=True)
    cuts = {False: cut(regular), True: cut(bold_source)}
    for face, family, postscript, width, height, bold in faces(faces_file):
        # Each face starts from a fresh copy of its cut source.
        buffer = BytesIO()
        cuts[bold].save(buffer)
        buffer.seek(0)
        font = TTFont(buffer)
        units = font["head"].unitsPerEm
        advance = font["hmtx"]["M"][0] if "M" in font["hmtx"].metrics else font["hmtx"]["space"][0]
        # The cell's height is the em; the advance becomes the cell's width.
        scale(font, (width / height) * units / advance)
        rename(font, family, postscript, bold)
        font.save(os.path.join(out_dir, postscript + ".ttf"))


if __name__ == "__main__":
    main(sys.argv[1:])
