#!/usr/bin/env python3
"""Makes the zip fixtures of the archive tests with standard tools (Python's zipfile and Info-ZIP zip).

Run from this folder: python3 make_fixtures.py. The files are committed; the tests only read them.
"""
import io
import os
import struct
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = (2020, 5, 17, 12, 30, 0)


def info(name, method=zipfile.ZIP_DEFLATED):
    zi = zipfile.ZipInfo(name, STAMP)
    zi.compress_type = method
    return zi


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def build(entries, comment=b"", method=zipfile.ZIP_DEFLATED, force_zip64=False):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as zf:
        for name, data in entries:
            if data is None:
                zf.writestr(info(name, zipfile.ZIP_STORED), b"")  # a folder entry
            elif force_zip64:
                with zf.open(info(name, method), "w", force_zip64=True) as e:
                    e.write(data)
            else:
                zf.writestr(info(name, method), data)
        zf.comment = comment
    return buf.getvalue()


def rename_bytes(archive, placeholder, name):
    """Puts raw name bytes (no UTF-8 flag) in place of an ASCII placeholder of the same length."""
    assert len(placeholder) == len(name)
    assert archive.count(placeholder) == 2  # local header and central directory
    return archive.replace(placeholder, name)


label = b"LBL0" + bytes(range(64)) * 4
png = b"\x89PNG\r\n\x1a\n" + b"picture" * 40

# Deflated entries with forward slashes and a folder entry, as other zip writers make them.
write("deflated.zip", build([("Contents/Label.bin", label), ("Contents/X/", None), ("Contents/X/a.png", png)],
                            comment=b"KX.\x01"))
# Stored entries with the model's own backslash separators.
write("stored.zip", build([("Contents\\Label.bin", label), ("Contents\\X\\a.png", png)],
                          method=zipfile.ZIP_STORED))
# Zip64 local and central records written by zipfile.
write("zip64_zipfile.zip", build([("Contents/Label.bin", label), ("Contents/big.bin", b"z" * 5000)],
                                 force_zip64=True))
# Info-ZIP streaming from a pipe: zip64 end records, a data descriptor and the entry name "-".
stream = subprocess.run(["zip", "-q", "-X", "-", "-"], input=b"streamed entry\n" * 20, capture_output=True,
                        check=True).stdout
write("zip64_stream.zip", stream)

# Names in the Western page 1252 and in the Japanese page 932, without the UTF-8 flag.
write("names_cp1252.zip", rename_bytes(build([("Contents\\Xbersicht.txt", b"western")]),
                                       b"Xbersicht", "Übersicht".encode("cp1252")))
write("names_cp932.zip", rename_bytes(build([("Contents\\XXXX.txt", b"japanese")]), b"XXXX",
                                      "日本".encode("cp932")))
# zipfile writes a name outside ASCII as UTF-8 with the flag set.
write("names_utf8.zip", build([("Contents/Ünï日本.txt", b"utf8")]))

# Hostile names between good entries.
write("traversal.zip", build([
    ("Contents/good.txt", b"good"),
    ("../evil.txt", b"evil"),
    ("Contents/../../evil2.txt", b"evil"),
    ("Contents\\..\\..\\evil3.txt", b"evil"),
    ("Contents/sub/../fine.txt", b"fine"),
    ("Contents/after.txt", b"after"),
]))
write("absolute.zip", build([
    ("Contents/good.txt", b"good"),
    ("/tmp/kbx-absolute-evil.txt", b"evil"),
    ("\\rooted-evil.txt", b"evil"),
    ("C:\\drive-evil.txt", b"evil"),
    ("C:drive-relative-evil.txt", b"evil"),
    ("Contents/after.txt", b"after"),
]))

# The central directory cut short.
whole = build([("Contents/a.txt", b"a" * 100), ("Contents/b.txt", b"b" * 100)])
end = whole.rfind(b"PK\x05\x06")
central = struct.unpack_from("<I", whole, end + 16)[0]
write("truncated_central.zip", whole[:central + 30])

# A wrong CRC-32 on the second entry (local header and central directory agree, the data does not).
crcs = build([("Contents/first.txt", b"first entry"), ("Contents/second.txt", b"second entry"),
              ("Contents/third.txt", b"third entry")])
zf = zipfile.ZipFile(io.BytesIO(crcs))
second = zf.getinfo("Contents/second.txt")
bad = bytearray(crcs)
wrong = struct.pack("<I", second.CRC ^ 0xDEADBEEF)
bad[second.header_offset + 14:second.header_offset + 18] = wrong
good_crc = struct.pack("<I", second.CRC)
cd = bad.find(b"PK\x01\x02" , bad.find(b"PK\x01\x02") + 1)
assert bad[cd + 16:cd + 20] == good_crc
bad[cd + 16:cd + 20] = wrong
write("wrong_crc.zip", bytes(bad))

# Damaged deflate data in the first entry.
damaged = bytearray(build([("Contents/a.txt", b"compressible " * 50), ("Contents/b.txt", b"fine")]))
first = zipfile.ZipFile(io.BytesIO(bytes(damaged))).getinfo("Contents/a.txt")
data_at = first.header_offset + 30 + len(first.filename)
damaged[data_at:data_at + 8] = b"\xff" * 8
write("damaged_data.zip", bytes(damaged))

# The first entry announces 10 bytes more than its data holds (its CRC-32 is that of the real data).
short = bytearray(build([("Contents/a.txt", b"short stream " * 10), ("Contents/b.txt", b"fine")]))
first = zipfile.ZipFile(io.BytesIO(bytes(short))).getinfo("Contents/a.txt")
longer = struct.pack("<I", first.file_size + 10)
short[first.header_offset + 22:first.header_offset + 26] = longer
cd = short.find(b"PK\x01\x02")
short[cd + 24:cd + 28] = longer
write("short_stream.zip", bytes(short))

# A comment longer than the caller's buffer.
write("comment.zip", build([("Contents/a.txt", b"a")], comment=b"abcdef"))
