#!/usr/bin/env python3
"""Makes a small file area for the catalogue's browser tests: BBS art in CP437 with ANSI
colours, hostile names, descriptions and comments that try to become markup, one archive of
each other kind, and enough archives in one folder to split it into pages.
    make_area.py AREA FIXTURES"""
import os
import shutil
import sys
import zipfile

area, fixtures = sys.argv[1], sys.argv[2]
os.makedirs(os.path.join(area, "ART"), exist_ok=True)
os.makedirs(os.path.join(area, "MANY"), exist_ok=True)


def make_zip(path, members, comment=b""):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(1996, 1, 2, 3, 4, 6))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
        z.comment = comment


# Box drawing, a block, an accented letter; bright red on blue through ANSI.
art = (b"\xc9\xcd\xcd\xbb ARTPACK \xdb\x82\r\n"
       b"\x1b[1;31;44mRED ON BLUE\x1b[0m plain\r\n"
       b"\xc8\xcd\xcd\xbc\r\n")
make_zip(os.path.join(area, "ART", "ARTPACK.ZIP"), [("FILE_ID.DIZ", art), ("README.TXT", b"Read me \xb0\xb1\xb2\r\n")],
         comment=b"\x1b[32mgreen comment\x1b[0m\r\n")

hostile = (b"\x1b[2J<script>window.__pwned='script'</script>\r\n"
           b"<img src=x onerror=\"window.__pwned='img'\">\r\n"
           b"<a href=\"javascript:window.__pwned='link'\">click</a>\r\n"
           b"<style>body{display:none}</style>\x1b]0;title\x07\x1b]52;c;cHduZWQ=\x07\x9b31m\r\n")
make_zip(os.path.join(area, "ART", "EVIL.ZIP"),
         [("FILE_ID.DIZ", hostile), ("<b>bold</b>.TXT", hostile), ("README.TXT", b"</pre><script>window.__pwned='text'</script>")],
         comment=hostile)
make_zip(os.path.join(area, "ART", "a\"b'c<d>&e.zip"), [("FILE_ID.DIZ", b"quoted name\r\n")])
# Two members that are one file on DOS.
make_zip(os.path.join(area, "ART", "CLASH.ZIP"), [("README.TXT", b"one\r\n"), ("readme.txt", b"two\r\n")])

# An upload of each other kind, each with its FILE_ID.DIZ.
for kind in ("LZH", "ARJ", "ARC"):
    shutil.copy(os.path.join(fixtures, "bbs", "UPLOAD." + kind), os.path.join(area, "ART", "UPLOAD." + kind))

for i in range(12):
    make_zip(os.path.join(area, "MANY", "F%03d.ZIP" % i), [("FILE_ID.DIZ", b"entry number %03d\r\n" % i)])
