#!/usr/bin/env python3
"""Writes the delivered data of the label design application under data/ (run it again after a change here;
its output is kept in the tree):

  data/Kabrix Didovav/             what a first start copies into the user's settings folder
      PaperType/<id>.kxd           label-type packages
      Database/KXCDefault*.kxdb    the two default databases (no rows)
      Default/KXCApplPref.kxdf     application preferences (display unit: by language)
      Recent/KXCRecent*.kxps       empty recent lists

Every file is written byte for byte from its stored layout, so the same run always gives the same bytes."""

import os
import struct
import zlib
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SETTINGS = os.path.join(HERE, "data", "Kabrix Didovav")

LANGUAGES = 11  # English, Japanese, German, French, Italian, Dutch, Spanish, Portuguese, Chinese, Polish, Russian

# id, category, media code, size in inches, size in millimetres, width and length in 1/300 inch,
# margins A..D (first family), margins A..D (current family), turned, names by language
LABEL_TYPES = [
    (10101, 0, "KX-A2889", '1.1" x 3.5"', "28mm x 89mm", 331, 1051, (6, 6, 12, 12), (11, 11, 22, 22), 0,
     ["Address Label", "宛名ラベル", "Adressetikett", "Étiquette d'adresse", "Etichetta indirizzo",
      "Adreslabel", "Etiqueta de dirección", "Etiqueta de endereço", "地址标签", "Etykieta adresowa",
      "Адресная этикетка"]),
    (10202, 1, "KX-S5410", '2.1" x 4.0"', "54mm x 101mm", 638, 1193, (6, 6, 12, 12), (11, 11, 22, 22), 1,
     ["Shipping Label", "配送ラベル", "Versandetikett", "Étiquette d'expédition", "Etichetta di spedizione",
      "Verzendlabel", "Etiqueta de envío", "Etiqueta de envio", "运输标签", "Etykieta wysyłkowa",
      "Транспортная этикетка"]),
    (48005, 17, "KX-C62", '2.4" x continuous', "62mm x continuous", 732, 0, (0, 0, 12, 12), (0, 0, 22, 22), 0,
     ["Continuous Tape 62mm", "連続テープ 62mm", "Endlosband 62mm", "Rouleau continu 62mm",
      "Nastro continuo 62mm", "Doorlopende tape 62mm", "Cinta continua 62mm", "Fita contínua 62mm",
      "连续胶带 62mm", "Taśma ciągła 62mm", "Непрерывная лента 62mm"]),
]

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


def png_gray(width, height, pixel):
    rows = b"".join(b"\0" + bytes(pixel(x, y) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def outline(width, height):
    def pixel(x, y):
        edge = x in (0, width - 1) or y in (0, height - 1)
        return 0x60 if edge else 0xF8
    return png_gray(width, height, pixel)


def write_package(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            info = zipfile.ZipInfo("KXD_Contents\\" + name, date_time=(1980, 1, 0, 0, 0, 0))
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


def label_types():
    folder = os.path.join(SETTINGS, "PaperType")
    os.makedirs(folder, exist_ok=True)
    for (ident, category, media, inches, millimetres, width, length, margins, margins1, turned,
         names) in LABEL_TYPES:
        shown_length = length if length else width
        members = [
            ("LabelData.bin", label_data(1, category, width, length, margins, turned, False)),
            ("LabelData1.bin", label_data(1, category, width, length, margins1, turned, True)),
            ("LabelImage.png", outline(max(8, width // 8), max(8, shown_length // 8))),
            ("LabelInfo.bin", label_info(width, length, margins, turned)),
            ("LabelName.txt", label_names(names, media, inches, millimetres)),
            ("LabelThumbnail.png", outline(48, 32)),
        ]
        write_package(os.path.join(folder, "%u.kxd" % ident), members)


def database(name, kind, flags, field_names):
    def record(values):
        return ",".join('"%s"' % v.replace('"', '""') for v in values)

    text = "1.0.0\r\n%s\r\n1\r\n" % name
    text += "\r\n".join([record(str(f) for f in flags),
                         record("FLD%02d" % (i + 1) for i in range(22)),
                         record(field_names)])
    return b"KBX0" + struct.pack("<I4BI", kind, 1, 0, 0, 0, 0) + text.encode("utf-16-le")


def databases():
    address = ["Name", "Company", "Department", "Postal Code", "Address 1", "Address 2", "City", "State",
               "Country", "Phone", "Fax", "E-mail"]
    address += [""] * (22 - len(address))
    write(os.path.join(SETTINGS, "Database", "KXCDefaultAddress.kxdb"),
          database("Address", 16, [1 if n else 0 for n in address], address))
    general = ["Item %02d" % (i + 1) for i in range(22)]
    write(os.path.join(SETTINGS, "Database", "KXCDefaultGeneral.kxdb"),
          database("General", 16, [1] * 22, general))


def head(kind):
    return b"KXC0" + bytes([1, 0, 0, 1]) + struct.pack("<II", kind, 0)


def preferences():
    empty_text = struct.pack("<I", 0)
    factory = b"fact" + empty_text + struct.pack("<hihi", 0, 65535, 100, 1) + struct.pack("<I", 0)
    factory += bytes(7) + struct.pack("<i", 0)  # display unit 0: by language
    user = b"user" + empty_text + struct.pack("<hihi", 0, 65535, 100, 1) + struct.pack("<I", 0) + bytes(5)
    write(os.path.join(SETTINGS, "Default", "KXCApplPref.kxdf"), head(48) + factory + user)
    for name, kind in (("KXCRecentLabel.kxps", 32), ("KXCRecentFormat.kxps", 33), ("KXCRecentType.kxps", 34)):
        write(os.path.join(SETTINGS, "Recent", name), head(kind) + struct.pack("<I", 0))


if __name__ == "__main__":
    label_types()
    databases()
    preferences()
