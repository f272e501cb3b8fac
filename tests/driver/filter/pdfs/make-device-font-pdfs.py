#!/usr/bin/python3
"""Writes a 54 x 50 mm label in the printer's device faces as cairo (as GTK, Inkscape and Firefox print)
and reportlab write it: usage make-device-font-pdfs.py cairo|reportlab OUT.pdf FONTS_FOLDER.
For cairo the faces are found through fontconfig (FONTCONFIG_FILE naming FONTS_FOLDER); reportlab embeds
the font files itself. The label: "HELLO 42" in KbxVq Font A at (5, 12) mm, "KBX-2024" in KbxVq Barcode 5
at (5, 30) mm, a black box 30 x 5 mm at (5, 40) mm."""
import sys

MM = 72 / 25.4
WIDTH, HEIGHT = 54 * MM, 50 * MM
TEXTS = [("KbxVq Font A", "KbxVqFontA", "HELLO 42", 5, 12), ("KbxVq Barcode 5", "KbxVqBarcode5", "KBX-2024", 5, 30)]
SIZE = 11


def with_cairo(out, fonts):
    import cairo
    surface = cairo.PDFSurface(out, WIDTH, HEIGHT)
    cr = cairo.Context(surface)
    for family, _, text, x, y in TEXTS:
        cr.select_font_face(family)
        cr.set_font_size(SIZE)
        cr.move_to(x * MM, y * MM)
        cr.show_text(text)
    cr.rectangle(5 * MM, 40 * MM, 30 * MM, 5 * MM)
    cr.fill()
    surface.finish()


def with_reportlab(out, fonts):
    from reportlab.pdfgen import canvas
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    c = canvas.Canvas(out, pagesize=(WIDTH, HEIGHT))
    for family, file, text, x, y in TEXTS:
        # Registered under the family name: reportlab writes the font's own PostScript name.
        pdfmetrics.registerFont(TTFont(family, fonts + "/" + file + ".ttf"))
        c.setFont(family, SIZE)
        c.drawString(x * MM, HEIGHT - y * MM, text)
    c.rect(5 * MM, HEIGHT - 45 * MM, 30 * MM, 5 * MM, stroke=0, fill=1)
    c.save()


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("cairo", "reportlab"):
        sys.exit(__doc__)
    try:
        {"cairo": with_cairo, "reportlab": with_reportlab}[sys.argv[1]](sys.argv[2], sys.argv[3])
    except ImportError as e:
        print("missing: %s" % e, file=sys.stderr)
        sys.exit(3)
