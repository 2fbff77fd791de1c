#!/usr/bin/env python3
"""Writes the hand-made LHA fixtures of tests/fixtures/lzh_made: hostile member names, a
link member, a damaged and a cut-short archive, MacLHA and self-extracting shapes. Run once;
its output is committed."""
import calendar
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from crc16 import crc16  # noqa: E402
from lzh import DOS_TIME, ext_chain, level0, level1, level1_ext, level2  # noqa: E402,F401

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "fixtures", "lzh_made")


def macbinary(name, fork, unix_time):
    """What MacLHA stores: a MacBinary header, the data fork, zeros to a multiple of 128."""
    header = bytearray(128)
    header[1] = len(name)
    header[2:2 + len(name)] = name
    header[0x41:0x49] = b"TEXTttxt"
    struct.pack_into(">II", header, 0x53, len(fork), 0)
    struct.pack_into(">I", header, 0x5F, unix_time + 2082844800)
    whole = bytes(header) + fork
    return whole + b"\0" * (-len(whole) % 128)


def write(name, members):
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(b"".join(members) + b"\0")


def level1_offsets(data):
    offsets, at = [], 0
    while at < len(data) and data[at]:
        offsets.append(at)
        skip = struct.unpack_from("<I", data, at + 7)[0]
        at += 2 + data[at] + skip
    return offsets


good = b"A good member.\r\n"
write("hostile_dotdot.lzh", [
    level0(b"..\\EVIL1.TXT", b"outside\r\n"),
    level0(b"SUB\\..\\..\\EVIL2.TXT", b"outside\r\n"),
    level0(b"GOOD.TXT", good),
])
# Two members DOS makes one file: extracted, the later one would be lost.
write("case_twins.lzh", [
    level1(b"A.TXT", b"upper\r\n", os_id=b"U"),
    level1(b"a.txt", b"lower\r\n", os_id=b"U"),
])
write("hostile_absolute.lzh", [
    level1(b"\\ZNEVIL1.TXT", b"outside\r\n"),
    level1(b"/ZNEVIL2.TXT", b"outside\r\n"),
    level1(b"C:\\ZNEVIL3.TXT", b"outside\r\n"),
    level1(b"GOOD.TXT", good),
])
# A Unix link member pointing at the parent of the target, then a file written through it.
write("hostile_link.lzh", [
    level1(b"LINK|..", b"", os_id=b"U", method=b"-lhd-", unix_mode=0o120777),
    level1(b"LINK\\EVIL.TXT", b"outside\r\n"),
    level1(b"GOOD.TXT", good),
])
# Stored Unix modes with setuid, setgid and sticky bits, which are never applied.
write("unix_modes.lzh", [
    level1(b"SETUID.SH", b"#!/bin/sh\n", os_id=b"U", unix_mode=0o107777),
])

with open(os.path.join(OUT, "lh5_level1.lzh"), "rb") as f:
    sound = f.read()
starts = level1_offsets(sound)
damaged = bytearray(sound)
damaged[starts[1] + 200] ^= 0x55  # inside DATA.BIN's compressed data
with open(os.path.join(OUT, "damaged_data.lzh"), "wb") as f:
    f.write(damaged)
with open(os.path.join(OUT, "cut_in_header.lzh"), "wb") as f:
    f.write(sound[:starts[2] + 10])

# MacLHA, levels 1 and 2: the directory in an extended header with 0xFF between parts, the
# data inside MacBinary. The stored CRC and length cover the MacBinary form; the data fork
# alone is what extracts.
UNIX_TIME = calendar.timegm((1995, 6, 15, 12, 34, 56))
hello = b"Hello from a Mac.\r"
mac = macbinary(b"hello.txt", hello, UNIX_TIME)
write("maclha_level1.lzh", [
    level1_ext(b"hello.txt", mac, b"m", [b"\x02subdir\xffsubdir2\xff"]),
])
write("maclha_level2.lzh", [
    level2(mac, b"m", [b"\x01hello.txt", b"\x02subdir\xffsubdir2\xff"], UNIX_TIME),
])
# Self-extracting DOS programs: a stub (an EXE whose size its header gives, and a COM) with
# method names in its code, then a level-0 archive. DOS LHA's upper-case name reads as
# lower case.
archive = level0(b"GPL-2", good) + level0(b"DOCS\\README", good) + b"\0"
code = b"decoder for -lh0- -lh1- -lh5- members" + bytes(range(256)) * 2
exe = b"MZ" + struct.pack("<HH", 0, 2) + b"\0" * 26 + code
exe += b"\0" * (1024 - len(exe))
with open(os.path.join(OUT, "sfx_dos.exe"), "wb") as f:
    f.write(exe + archive)
with open(os.path.join(OUT, "sfx_dos.com"), "wb") as f:
    f.write(b"\xe9\x00\x02" + code + archive)
# Level-0 directory entries as some DOS archivers wrote them: named without a closing
# backslash, and with one; and 0xFF, the format's own separator, between parts.
write("level0_dirs.lzh", [
    level0(b"SUBDIR", b"", method=b"-lhd-"),
    level0(b"SUBDIR\\NOTE.TXT", good),
    level0(b"SUBDIR\xffFF.TXT", good),
    level0(b"SUBDIR\\DEEPER\\", b"", method=b"-lhd-"),
    level0(b"SUBDIR\\DEEPER\\LAST.TXT", good),
])
# Names from a Unix archiver with terminal control sequences, and a ":" that is no drive.
write("unix_names.lzh", [
    level1(b"\x1b]0;PWNED\x07\x1b[2J\x1b[6n.txt", good, os_id=b"U"),
    level1(b"man/Locale::gettext.3pm.gz", good, os_id=b"U"),
])
# An empty directory beside a file, as DOS LHA stores one: its own -lhd- entry.
write("empty_dir.lzh", [
    level0(b"SUB\\EMPTYDIR\\", b"", method=b"-lhd-"),
    level0(b"SUB\\NOTE.TXT", good),
])
