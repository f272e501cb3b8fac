#!/usr/bin/env python3
"""Writes the delivered data of the label design application and the label service into the folder given
(the build runs it):

  Kabrix Didovav/                  what a first start copies into the user's settings folder
      PaperType/<id>.kxd           label-type packages
      Decoration/Decoration*.kxdc  decoration frames
      Database/KXCDefault*.kxdb    the two default databases (no rows)
      Default/KXCApplPref.kxdf     application preferences (display unit: by language)
      Recent/KXCRecent*.kxps       empty recent lists

Every file is written byte for byte from its stored layout, so the same run always gives the same bytes."""

import os
import struct
import sys
import zlib
import zipfile

import raster


LANGUAGES = 11  # English, Japanese, German, French, Italian, Dutch, Spanish, Portuguese, Chinese, Polish, Russian

# Label stocks: media code, category, across the head and along the feed in millimetres (0: continuous),
# names by language. Category: 1 address, 2 shipping, 3 multi-purpose, 4 name badge, 0 other, 17 liner-free.
STOCKS = {
    "slide": (0, 38, 11, ["35mm Slide", "35mmスライド", "35-mm-Dia", "Diapositive 35 mm", "Diapositiva 35 mm",
                          "35mm-dia", "Diapositiva 35 mm", "Diapositivo 35 mm", "35毫米幻灯片", "Slajd 35 mm",
                          "Слайд 35 мм"]),
    "address": (1, 28, 89, ["Address", "宛名", "Adresse", "Adresse", "Indirizzo", "Adres", "Dirección",
                            "Endereço", "地址", "Adres", "Адрес"]),
    "dat": (0, 10, 71, ["DAT", "DAT", "DAT", "DAT", "DAT", "DAT", "DAT", "DAT", "DAT", "DAT", "DAT"]),
    "diskette": (0, 54, 70, ["Diskette", "フロッピーディスク", "Diskette", "Disquette", "Dischetto", "Diskette",
                             "Disquete", "Disquete", "软盘", "Dyskietka", "Дискета"]),
    "folder": (3, 14, 87, ["File Folder", "ファイルフォルダー", "Aktenordner", "Dossier suspendu",
                           "Cartella", "Dossiermap", "Carpeta de archivo", "Pasta de arquivo", "文件夹",
                           "Teczka", "Папка для документов"]),
    "binder": (3, 38, 190, ["Folder/Binder", "フォルダー/バインダー", "Ordnerrücken", "Classeur",
                            "Raccoglitore", "Ordner", "Archivador", "Pasta/Fichário", "文件夹/活页夹",
                            "Segregator", "Папка-регистратор"]),
    "binder_wide": (3, 54, 190, ["Folder/Binder Wide", "フォルダー/バインダー（幅広）", "Ordnerrücken breit",
                                 "Classeur large", "Raccoglitore largo", "Ordner breed", "Archivador ancho",
                                 "Pasta/Fichário larga", "宽文件夹/活页夹", "Segregator szeroki",
                                 "Широкая папка-регистратор"]),
    "jewellery": (0, 54, 32, ["Jewellery", "ジュエリー", "Schmuck", "Bijouterie", "Gioielleria", "Sieraden",
                              "Joyería", "Joalheria", "珠宝", "Biżuteria", "Ювелирная"]),
    "large_address": (1, 36, 89, ["Large Address", "宛名（大）", "Adresse groß", "Grande adresse",
                                  "Indirizzo grande", "Groot adres", "Dirección grande", "Endereço grande",
                                  "大地址", "Duży adres", "Большой адрес"]),
    "multipurpose": (3, 28, 51, ["Multipurpose", "多目的", "Mehrzweck", "Polyvalent", "Multiuso",
                                 "Multifunctioneel", "Multiuso", "Multiuso", "多用途", "Uniwersalna",
                                 "Универсальная"]),
    "name": (4, 54, 70, ["Name Badge", "名札", "Namensschild", "Badge nominatif", "Badge nominativo",
                         "Naambadge", "Identificador", "Crachá", "胸卡", "Identyfikator", "Бейдж"]),
    "retail": (0, 37, 37, ["Retail Label", "値札", "Preisetikett", "Étiquette de prix", "Etichetta prezzo",
                           "Prijslabel", "Etiqueta de precio", "Etiqueta de preço", "零售标签", "Etykieta cenowa",
                           "Ценник"]),
    "return": (1, 16, 51, ["Return Address", "差出人", "Absender", "Adresse de l'expéditeur", "Mittente",
                           "Afzender", "Remitente", "Remetente", "回邮地址", "Nadawca", "Обратный адрес"]),
    "round": (0, 54, 54, ["Round Label", "丸型ラベル", "Runde Etiketten", "Étiquette ronde",
                          "Etichetta rotonda", "Rond label", "Etiqueta redonda", "Etiqueta redonda", "圆形标签",
                          "Etykieta okrągła", "Круглая этикетка"]),
    "security": (0, 54, 25.4, ["Security", "セキュリティ", "Sicherheit", "Sécurité", "Sicurezza", "Beveiliging",
                               "Seguridad", "Segurança", "安全", "Zabezpieczenie", "Защитная"]),
    "shipping": (2, 54, 101, ["Shipping", "配送", "Versand", "Expédition", "Spedizione", "Verzending", "Envío",
                              "Envio", "运输", "Wysyłka", "Доставка"]),
    "vhs_face": (0, 46, 78, ["VHS Face", "VHS 前面", "VHS-Vorderseite", "Face VHS", "Fronte VHS",
                             "VHS-voorkant", "Frente VHS", "Frente VHS", "VHS 正面", "Przód VHS",
                             "Лицевая VHS"]),
    "vhs_spine": (0, 19, 147, ["VHS Spine", "VHS 背面", "VHS-Rücken", "Dos VHS", "Dorso VHS", "VHS-rug",
                               "Lomo VHS", "Lombada VHS", "VHS 侧面", "Grzbiet VHS", "Корешок VHS"]),
    "receipt": (0, 57, 150, ["Receipt", "レシート", "Beleg", "Reçu", "Ricevuta", "Bon", "Recibo", "Recibo",
                             "收据", "Paragon", "Чек"]),
    "zip": (0, 51, 60, ["Zip Disk", "Zipディスク", "Zip-Diskette", "Disque Zip", "Disco Zip", "Zip-schijf",
                        "Disco Zip", "Disco Zip", "Zip 磁盘", "Dysk Zip", "Диск Zip"]),
    "liner_free": (17, 58, 0, ["Liner-free Continuous", "台紙なし連続", "Trägerlos endlos", "Continu sans support",
                               "Continuo senza supporto", "Doorlopend zonder drager", "Continuo sin soporte",
                               "Contínuo sem suporte", "无底纸连续", "Ciągła bez podkładu",
                               "Непрерывная без подложки"]),
    "liner_free_narrow": (17, 40, 0, None),
    "jp_large": (3, 40, 46, ["Multipurpose", "汎用ラベル", "Mehrzweck", "Polyvalent", "Multiuso",
                             "Multifunctioneel", "Multiuso", "Multiuso", "多用途", "Uniwersalna",
                             "Универсальная"]),
    "jp_small": (3, 40, 28, None),
}
STOCKS["liner_free_narrow"] = STOCKS["liner_free_narrow"][:3] + (STOCKS["liner_free"][3],)
STOCKS["jp_small"] = STOCKS["jp_small"][:3] + (STOCKS["jp_large"][3],)

# The 54 delivered label types: id, stock, media code. Stocks come from the driver's label-stock forms and
# the positioning-feed table, which name the ids that share a stock; see the table's notes in the report.
LABEL_TYPE_IDS = [
    (40001, "address", "KBX-4TM"), (40201, "slide", "KBX-92M"), (40203, "slide", "KBX-92MS"),
    (40205, "slide", "KBX-92M5"), (40206, "slide", "KBX-92M6"), (40207, "slide", "KBX-92M7"),
    (40401, "address", "KBX-BTM"), (40601, "slide", "KBX-96M1"), (40602, "slide", "KBX-96M2"),
    (40603, "slide", "KBX-96M3"), (40604, "slide", "KBX-96M4"), (40605, "slide", "KBX-96M5"),
    (40801, "slide", "KBX-98M"), (41201, "dat", "KBX-73746"), (41801, "diskette", "KBX-ETM"),
    (42001, "folder", "KBX-8QVM"), (42002, "folder", "KBX-8QVM2"), (42003, "folder", "KBX-8QVM3"),
    (42004, "folder", "KBX-8QVM4"), (42005, "folder", "KBX-8QVM5"), (42401, "binder", "KBX-VG"),
    (42601, "binder_wide", "KBX-VP"), (42801, "jewellery", "KBX-NPM"), (43001, "large_address", "KBX-7TMJ"),
    (43201, "multipurpose", "KBX-HTM"), (43202, "multipurpose", "KBX-HTM2"), (43203, "multipurpose", "KBX-HTM3"),
    (43401, "multipurpose", "KBX-HTM4"), (43601, "multipurpose", "KBX-HTM6"), (43801, "multipurpose", "KBX-HTM8"),
    (44401, "name", "KBX-GT"), (44402, "name", "KBX-GX"), (44601, "retail", "KBX-TBM"),
    (45001, "return", "KBX-TBGK"), (45401, "round", "KBX-TEY"), (45601, "security", "KBX-BC"),
    (46001, "shipping", "KBX-DTM"), (46002, "shipping", "KBX-DTM2"), (46003, "shipping", "KBX-DTM3"),
    (46201, "shipping", "KBX-DTMR"), (46601, "vhs_face", "KBX-LBM"), (46801, "vhs_spine", "KBX-LDM"),
    (47201, "receipt", "KBX-C426"), (47401, "zip", "KBX-IUC"), (48005, "liner_free", "KBX-Liner-free25"),
    (48006, "liner_free_narrow", "KBX-Liner-free86"), (47601, "zip", "KBX-IUC2"), (42201, "folder", "KBX-8QVMW"),
    (44001, "name", "KBX-GTS"), (49001, "jp_large", "KBX-BM-D8681Q"), (49002, "jp_small", "KBX-BM-D8675Q"),
    (49003, "slide", "KBX-BM-D9211"), (49004, "multipurpose", "KBX-BM-D2851"), (49005, "shipping", "KBX-BM-D5410"),
]

DOTS_PER_MM = 300 / 25.4
HEAD_MM = 54  # the widest line the series prints; liner-free stock keeps the rest as side margins
CONTINUOUS_DESIGN_MM = 100  # as long as the driver's page of continuous stock


def dots(mm):
    return int(round(mm * DOTS_PER_MM))


def size_text_mm(value):
    return ("%g" % value) + "mm"


def size_text_in(value):
    return ("%.1f" % (value / 25.4)) + '"'


def label_type_rows():
    """Rows of the form the packages are written from. Width and length are the stock's two sides as the
    design shows them in landscape: a stock that is wider across the head than it is long is stored with its
    sides exchanged and the turned flag set, so that a landscape design of it is printed unturned."""
    rows = []
    for ident, stock, media in LABEL_TYPE_IDS:
        category, across, along, names = STOCKS[stock]
        assert len(names) == LANGUAGES
        if along == 0:
            # The design of continuous stock is a strip of a fixed length; a print ends after its last
            # printed row, so the strip's length only bounds what can be drawn.
            side = dots((across - min(across - 4, HEAD_MM)) / 2)
            rows.append((ident, category, media, size_text_in(across) + " x continuous",
                         size_text_mm(across) + " x continuous", dots(across), dots(CONTINUOUS_DESIGN_MM),
                         (side, side, 12, 12), (side, side, 22, 22), 0, names))
            continue
        turned = 1 if across > along else 0
        width, length = (dots(along), dots(across)) if turned else (dots(across), dots(along))
        rows.append((ident, category, media, "%s x %s" % (size_text_in(across), size_text_in(along)),
                     "%s x %s" % (size_text_mm(across), size_text_mm(along)), width, length, (6, 6, 12, 12),
                     (11, 11, 22, 22), turned, names))
    return rows


# One record per printer group, two density entries (US, DE) each; the fourth group is the current series.
DEVICE_GROUPS = ["DNL KBX39*", "DNL KBX5x6", "DNL KBX4x0", "DNL VQ*", "DEFAULT"]


def utf16_field(text, size):
    data = text.encode("utf-16-le")
    assert len(data) <= size
    return data + b"\0" * (size - len(data))


def label_data(number, category, width, length, margins, turned, current_family):
    out = b"DXK." + struct.pack("<BBHH4BB2sB", number, category, width, length, *margins, turned, b"\0\0",
                                len(DEVICE_GROUPS))
    for index, pattern in enumerate(DEVICE_GROUPS):
        current = current_family and index == 3
        reverse = 0x44 if current else 0
        forward = 10 if current else (5 if index < 3 else 24)
        out += utf16_field(pattern, 64) + struct.pack("<BBBH", 2, reverse, forward, 0)
        for country, offsets in (("US", (0, -10, -20)), ("DE", (5, -5, -35))):
            out += utf16_field(country, 8) + struct.pack("<3b", *offsets)
    assert len(out) == 18 + len(DEVICE_GROUPS) * (69 + 2 * 11)
    return out


def label_info(width, length, margins, turned):
    mm = lambda dots: dots * 25.4 / 300
    values = [mm(width), mm(length)] + [mm(m) for m in margins] + [1.0 if turned else 0.0, 0, 0, 0, 0]
    out = b"DXK." + struct.pack("<H11f", 1, *values)
    assert len(out) == 50
    return out


def label_names(names, media, inches, millimetres):
    lines = ["%s;%s;%s;%s" % (name, media, inches, millimetres) for name in names]
    assert len(lines) == LANGUAGES
    return b"\xef\xbb\xbf" + b"".join(line.encode("utf-8") + b"\r\r\n" for line in lines)


# The label-type pictures: the label as a landscape design shows it (its length across), a white face with a
# grey edge, see-through around it. Die-cut labels have rounded corners, a round label is round and continuous
# stock ends in a torn edge at each side, since its length is the design's. LabelImage.png is drawn at one
# pixel per DOTS_PER_PIXEL printer dots, near the screen's 96 dpi at full size; LabelThumbnail.png is the
# recent list's 42 x 24 picture.
DOTS_PER_PIXEL = 3
THUMBNAIL = (42, 24)
FACE, EDGE = (255, 255, 255), (128, 132, 140)


def label_shape(stock, w, h, scale):
    """The outline of a stock on a w x h picture; scale is pixels per printer dot."""
    along = STOCKS[stock][2]
    if along == 0:
        # Torn ends: teeth about 1.5 mm apart.
        tooth = max(1.5, dots(1.5) * scale)
        depth = min(tooth * 0.6, w / 8)
        count = max(2, int(h / tooth))
        points = [(0.5, 0.5), (w - 0.5, 0.5)]
        for i in range(1, 2 * count):
            points.append((w - 0.5 - (depth if i % 2 else 0), 0.5 + (h - 1) * i / (2 * count)))
        points += [(w - 0.5, h - 0.5), (0.5, h - 0.5)]
        for i in range(2 * count - 1, 0, -1):
            points.append((0.5 + (depth if i % 2 else 0), 0.5 + (h - 1) * i / (2 * count)))
        return raster.polygon(points)
    if stock == "round":
        return raster.ellipse(w / 2, h / 2, w / 2 - 0.5, h / 2 - 0.5)
    radius = min(dots(1.5) * scale, w / 4, h / 4)
    return raster.box(0.5, 0.5, w - 0.5, h - 0.5, radius)


def label_picture(stock, w, h, scale):
    canvas = raster.Canvas(w, h)
    shape = label_shape(stock, w, h, scale)
    canvas.fill(shape, FACE)
    canvas.stroke(raster.inset(shape, 0.5), EDGE, 1.0)
    return canvas.png()


def label_pictures(stock, width, shown_length):
    """LabelImage.png and LabelThumbnail.png of a label of width x shown length dots."""
    w, h = max(8, round(shown_length / DOTS_PER_PIXEL)), max(8, round(width / DOTS_PER_PIXEL))
    image = label_picture(stock, w, h, 1 / DOTS_PER_PIXEL)
    fit = min((THUMBNAIL[0] - 2) / shown_length, (THUMBNAIL[1] - 2) / width)
    tw, th = max(4, round(shown_length * fit)), max(4, round(width * fit))
    small = raster.Canvas(*THUMBNAIL)
    thumb = raster.Canvas(tw, th)
    shape = label_shape(stock, tw, th, fit)
    thumb.fill(shape, FACE)
    thumb.stroke(raster.inset(shape, 0.5), EDGE, 1.0)
    small.paste(thumb, (THUMBNAIL[0] - tw) // 2, (THUMBNAIL[1] - th) // 2)
    return image, small.png()


def write_package(path, members, folder="KXD_Contents"):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            info = zipfile.ZipInfo(folder + "\\" + name, date_time=(1980, 1, 0, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            archive.writestr(info, data)
            # writestr gives a zero attribute word its own default; the central directory is written at
            # close, from this record.
            info.external_attr = 0


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def drop_undelivered(folder, extension, kept):
    """Removes packages an earlier build wrote that are no longer delivered, so that a build folder holds what
    a fresh one would."""
    for name in os.listdir(folder):
        if name.endswith(extension) and name not in kept:
            os.remove(os.path.join(folder, name))


def label_types(settings):
    folder = os.path.join(settings, "PaperType")
    os.makedirs(folder, exist_ok=True)
    drop_undelivered(folder, ".kxd", {"%u.kxd" % row[0] for row in label_type_rows()})
    stocks = {ident: stock for ident, stock, _ in LABEL_TYPE_IDS}
    drawn = {}

    def pictures(stock, width, shown_length):
        # Types of one stock and turn share their pictures.
        key = (stock, width, shown_length)
        if key not in drawn:
            drawn[key] = label_pictures(stock, width, shown_length)
        return drawn[key]

    for (ident, category, media, inches, millimetres, width, length, margins, margins1, turned,
         names) in label_type_rows():
        shown_length = length
        image, thumbnail = pictures(stocks[ident], width, shown_length)
        members = [
            ("LabelData.bin", label_data(1, category, width, length, margins, turned, False)),
            ("LabelData1.bin", label_data(1, category, width, length, margins1, turned, True)),
            # The picture shows the label as a landscape design does: its length across.
            ("LabelImage.png", image),
            ("LabelInfo.bin", label_info(width, length, margins, turned)),
            ("LabelName.txt", label_names(names, media, inches, millimetres)),
            ("LabelThumbnail.png", thumbnail),
        ]
        write_package(os.path.join(folder, "%u.kxd" % ident), members)


# Decoration frames: eight 8-bit gray pieces cut from one frame drawn around a square of two corners and
# one edge tile. Corner and band: CORNER pixels at 300 dpi (4 mm), so every line is at least four dots
# wide at 203 dpi too.
CORNER = 48
TILE = 48


def frame_pixel(style, x, y, size):
    """Gray level of one pixel of a frame of size x size pixels: 0 black, 255 white."""
    edge = min(x, y, size - 1 - x, size - 1 - y)          # distance from the outer edge
    along = x if edge in (y, size - 1 - y) else y            # position along the nearer edge
    cx = min(x, size - 1 - x)
    cy = min(y, size - 1 - y)
    in_corner = cx < CORNER and cy < CORNER
    phase = (along - CORNER) % TILE
    kind, *args = style
    ink = False
    if kind == "lines":          # bands of (from, to) distances from the outer edge
        ink = any(a <= edge < b for a, b in args[0])
    elif kind == "rounded":      # a line with quarter-circle corners of radius r
        a, b, r = args
        if cx < r and cy < r:
            d = ((r - cx) ** 2 + (r - cy) ** 2) ** 0.5
            ink = r - b < d <= r - a
        else:
            ink = a <= edge < b
    elif kind == "dashes":       # dashes along a band, whole corners
        a, b, on = args
        ink = a <= edge < b and (in_corner and cx < b and cy < b or phase < on)
    elif kind == "dots":         # round dots on the band's centre line
        r, centre = args
        if in_corner:
            ink = (cx - centre) ** 2 + (cy - centre) ** 2 <= r * r
        else:
            ink = (phase - TILE // 2) ** 2 + (edge - centre) ** 2 <= r * r
    elif kind == "diamonds":     # a row of diamonds between two thin lines
        half = TILE // 2
        if in_corner:
            ink = abs(cx - CORNER // 2) + abs(cy - CORNER // 2) <= 14
        else:
            ink = abs(phase - half) + abs(edge - CORNER // 2) <= 14
        ink = ink or edge < 4
    elif kind == "zigzag":
        width = args[0]
        if in_corner:
            ink = abs(cx - CORNER // 2) + abs(cy - CORNER // 2) <= 8 + width
        else:
            t = phase if phase < TILE // 2 else TILE - phase
            line = 8 + t * (CORNER - 16) // (TILE // 2)
            ink = abs(edge - line) < width
    elif kind == "wave":
        import math
        width = args[0]
        if in_corner:
            ink = (cx - CORNER // 2) ** 2 + (cy - CORNER // 2) ** 2 <= (6 + width) ** 2
        else:
            line = CORNER // 2 + 12 * math.sin(2 * math.pi * phase / TILE)
            ink = abs(edge - line) < width
    elif kind == "chain":        # overlapping rings
        if in_corner:
            d = ((cx - CORNER // 2) ** 2 + (cy - CORNER // 2) ** 2) ** 0.5
        else:
            d = ((phase - TILE // 2) ** 2 + (edge - CORNER // 2) ** 2) ** 0.5
        ink = 10 <= d < 17
        if not in_corner:
            for shift in (0, TILE):
                d2 = ((phase - shift) ** 2 + (edge - CORNER // 2) ** 2) ** 0.5
                ink = ink or 10 <= d2 < 14
    elif kind == "checker":
        cell = args[0]
        rows = args[1]
        if edge < cell * rows:
            ink = ((along // cell) + (edge // cell)) % 2 == 0 if not in_corner else ((cx // cell) + (cy // cell)) % 2 == 0
    elif kind == "stars":
        import math
        if in_corner:
            px, py = cx - CORNER // 2, cy - CORNER // 2
        else:
            px, py = phase - TILE // 2, edge - CORNER // 2
        angle = math.atan2(py, px)
        radius = (px * px + py * py) ** 0.5
        ink = radius <= 8 + 8 * abs(math.cos(2.5 * angle)) or edge < 3
    elif kind == "shadow":       # a thin line with a heavy shadow on the right and bottom
        right = size - 1 - x
        bottom = size - 1 - y
        ink = edge < 4 or (right < 16 and y >= 16) or (bottom < 16 and x >= 16)
        ink = ink and not (right < 16 and right >= 4 and y < 16) and not (bottom < 16 and bottom >= 4 and x < 16)
    return 0 if ink else 255


DECORATIONS = [
    ("06p", ("lines", [(0, 6)])),
    ("07p", ("lines", [(0, 12)])),
    ("08p", ("lines", [(0, 4), (10, 14)])),
    ("09p", ("lines", [(0, 12), (18, 22)])),
    ("11p", ("rounded", 0, 6, 40)),
    ("12p", ("rounded", 0, 12, 44)),
    ("13p", ("dashes", 0, 8, 30)),
    ("14p", ("dashes", 0, 14, 24)),
    ("15p", ("dots", 7, 12)),
    ("16p", ("dots", 12, 24)),
    ("31p", ("diamonds",)),
    ("32p", ("zigzag", 4)),
    ("33p", ("wave", 4)),
    ("34p", ("chain",)),
    ("35p", ("stars",)),
    ("36p", ("checker", 8, 2)),
    ("37p", ("checker", 12, 3)),
    ("38p", ("lines", [(0, 4), (8, 12), (16, 20), (24, 28)])),
    ("41p", ("lines", [(0, 20)])),
    ("42p", ("lines", [(0, 4), (8, 28)])),
    ("61p", ("dashes", 4, 10, 12)),
    ("62p", ("zigzag", 7)),
    ("63p", ("wave", 7)),
    ("81i", ("shadow",)),
]


def bmp8(width, height, pixel):
    """8-bit palette bitmap, bottom-up rows, gray palette (index = gray level)."""
    stride = (width + 3) & ~3
    rows = b"".join(bytes(pixel(x, y) for x in range(width)) + bytes(stride - width)
                    for y in reversed(range(height)))
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    return (b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 11811, 11811, 256, 256) +
            palette + rows)


def decoration_pieces(style):
    size = 2 * CORNER + TILE
    cells = [(0, 0, CORNER, CORNER), (CORNER, 0, TILE, CORNER), (CORNER + TILE, 0, CORNER, CORNER),
             (0, CORNER, CORNER, TILE), (CORNER + TILE, CORNER, CORNER, TILE),
             (0, CORNER + TILE, CORNER, CORNER), (CORNER, CORNER + TILE, TILE, CORNER),
             (CORNER + TILE, CORNER + TILE, CORNER, CORNER)]
    return [bmp8(w, h, lambda x, y, l=left, t=top: frame_pixel(style, l + x, t + y, size))
            for left, top, w, h in cells]


def decorations(settings):
    folder = os.path.join(settings, "Decoration")
    os.makedirs(folder, exist_ok=True)
    drop_undelivered(folder, ".kxdc", {"Decoration%s.kxdc" % name for name, _ in DECORATIONS})
    for name, style in DECORATIONS:
        pieces = decoration_pieces(style)
        write_package(os.path.join(folder, "Decoration%s.kxdc" % name),
                      [("%d.bmp" % (i + 1), data) for i, data in enumerate(pieces)], "Contents")


def database(name, kind, flags, field_names):
    def record(values):
        return ",".join('"%s"' % v.replace('"', '""') for v in values)

    text = "1.0.0\r\n%s\r\n1\r\n" % name
    text += "\r\n".join([record(str(f) for f in flags),
                         record("FLD%02d" % (i + 1) for i in range(22)),
                         record(field_names)])
    return b"KBX0" + struct.pack("<I4BI", kind, 1, 0, 0, 0, 0) + text.encode("utf-16-le")


def databases(settings):
    address = ["Name", "Company", "Department", "Postal Code", "Address 1", "Address 2", "City", "State",
               "Country", "Phone", "Fax", "E-mail"]
    address += [""] * (22 - len(address))
    write(os.path.join(settings, "Database", "KXCDefaultAddress.kxdb"),
          database("Address", 16, [1 if n else 0 for n in address], address))
    general = ["Item %02d" % (i + 1) for i in range(22)]
    write(os.path.join(settings, "Database", "KXCDefaultGeneral.kxdb"),
          database("General", 16, [1] * 22, general))


def head(kind):
    return b"KXC0" + bytes([1, 0, 0, 1]) + struct.pack("<II", kind, 0)


def preferences(settings):
    empty_text = struct.pack("<I", 0)
    factory = b"fact" + empty_text + struct.pack("<hihi", 0, 65535, 100, 1) + struct.pack("<I", 0)
    factory += bytes(7) + struct.pack("<i", 0)  # display unit 0: by language
    user = b"user" + empty_text + struct.pack("<hihi", 0, 65535, 100, 1) + struct.pack("<I", 0) + bytes(5)
    write(os.path.join(settings, "Default", "KXCApplPref.kxdf"), head(48) + factory + user)
    for name, kind in (("KXCRecentLabel.kxps", 32), ("KXCRecentFormat.kxps", 33), ("KXCRecentType.kxps", 34)):
        write(os.path.join(settings, "Recent", name), head(kind) + struct.pack("<I", 0))


def outputs():
    """The files a run writes, relative to the data folder."""
    names = ["PaperType/%u.kxd" % ident for ident, _, _ in LABEL_TYPE_IDS]
    names += ["Decoration/Decoration%s.kxdc" % name for name, _ in DECORATIONS]
    names += ["Database/KXCDefaultAddress.kxdb", "Database/KXCDefaultGeneral.kxdb", "Default/KXCApplPref.kxdf"]
    names += ["Recent/" + name for name in ("KXCRecentLabel.kxps", "KXCRecentFormat.kxps", "KXCRecentType.kxps")]
    return ["Kabrix Didovav/" + name for name in names]


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--outputs":
        print(";".join(outputs()))
        sys.exit(0)
    if len(sys.argv) != 2:
        sys.exit("usage: make_delivered_data.py DATA_FOLDER")
    settings_folder = os.path.join(sys.argv[1], "Kabrix Didovav")
    label_types(settings_folder)
    decorations(settings_folder)
    databases(settings_folder)
    preferences(settings_folder)
