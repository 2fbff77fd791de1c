#!/usr/bin/env python3
"""Damaged and hostile archives made from the fixtures Debian's arj and arc wrote: a flipped
data byte, a flipped header byte, a cut-off end, a DOS-made ARJ (DOS date, "\\" names),
names that reach outside the target or hold control bytes, an unknown method.
    damage_fixtures.py ARJ_DIR ARC_DIR"""
import calendar
import os
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from crc16 import crc16  # noqa: E402


def dos_time(unix):
    t = time.gmtime(unix)
    return ((t.tm_year - 1980) << 25 | t.tm_mon << 21 | t.tm_mday << 16 |
            t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2)


# ARJ: a list of [basic header bytes, data] for the main header and each member.
def arj_read(path):
    raw = open(path, "rb").read()
    blocks, at = [], 0
    while True:
        assert raw[at:at + 2] == b"\x60\xea"
        size = struct.unpack_from("<H", raw, at + 2)[0]
        if size == 0:
            return blocks
        basic = bytearray(raw[at + 4:at + 4 + size])
        at += 4 + size + 4
        assert struct.unpack_from("<H", raw, at)[0] == 0
        at += 2
        packed = struct.unpack_from("<I", basic, 12)[0] if blocks else 0
        blocks.append([basic, raw[at:at + packed]])
        at += packed


def arj_write(path, blocks, bad_crc_at=None):
    out = bytearray()
    for i, (basic, data) in enumerate(blocks):
        crc = zlib.crc32(basic)
        if i == bad_crc_at:
            crc ^= 1
        out += b"\x60\xea" + struct.pack("<H", len(basic)) + basic + struct.pack("<IH", crc, 0) + data
    out += b"\x60\xea\x00\x00"
    open(path, "wb").write(out)


def arj_name(basic):
    return bytes(basic[basic[0]:]).split(b"\0")[0]


def arj_renamed(basic, name):
    return bytearray(basic[:basic[0]]) + name + b"\0\0"


def arj_fixtures(d):
    blocks = arj_read(d + "/M1.ARJ")
    text = next(i for i, b in enumerate(blocks) if arj_name(b[0]) == b"TEXT.TXT")
    damaged = [list(b) for b in blocks]
    data = bytearray(damaged[text][1])
    data[len(data) // 2] ^= 0x55
    damaged[text][1] = bytes(data)
    arj_write(d + "/BADDATA.ARJ", damaged)
    arj_write(d + "/BADHEAD.ARJ", blocks, bad_crc_at=2)
    whole = open(d + "/M1.ARJ", "rb").read()
    open(d + "/CUT.ARJ", "wb").write(whole[:len(whole) * 2 // 3])

    dos = []
    for basic, data in blocks:
        basic = bytearray(basic)
        basic[3] = 0  # MS-DOS
        if dos:
            basic[4] &= ~0x10  # names with "\" as DOS wrote them
            struct.pack_into("<I", basic, 8, dos_time(struct.unpack_from("<I", basic, 8)[0]))
            basic = arj_renamed(basic, arj_name(basic).replace(b"/", b"\\"))
        dos.append([basic, data])
    arj_write(d + "/DOSHOST.ARJ", dos)

    stored = arj_read(d + "/M0.ARJ")
    small = next(b for b in stored if arj_name(b[0]) == b"SUB/NOTE.TXT")
    hostile = [stored[0]]
    for name in [b"../EVIL1.TXT", b"/EVIL2.TXT", b"C:EVIL3.TXT", b"SUB/../../EVIL4.TXT",
                 b"BELL\x07\x1b[2J.TXT", b"GOOD.TXT"]:
        hostile.append([arj_renamed(small[0], name), small[1]])
    arj_write(d + "/HOSTILE.ARJ", hostile)

    # A header that claims 4 GiB for a member of a few kilobytes.
    huge = [list(b) for b in blocks]
    huge[text][0] = bytearray(huge[text][0])
    struct.pack_into("<I", huge[text][0], 16, 0xFFFFFFFF)
    arj_write(d + "/HUGE.ARJ", huge)

    unknown = [list(b) for b in blocks]
    unknown[1][0] = bytearray(unknown[1][0])
    unknown[1][0][5] = 7
    arj_write(d + "/UNKNOWN.ARJ", unknown)


def arc_member(name, method, data, when=calendar.timegm((1994, 5, 6, 7, 8, 10))):
    t = time.gmtime(when)
    date = (t.tm_year - 1980) << 9 | t.tm_mon << 5 | t.tm_mday
    clock = t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2
    return (bytes([0x1A, method]) + name[:12].ljust(13, b"\0") +
            struct.pack("<IHHHI", len(data), date, clock, crc16(data), len(data)) + data)


def arc_fixtures(d):
    whole = open(d + "/NORMAL.ARC", "rb").read()
    at = whole.index(b"TEXT.TXT\0") - 2
    packed = struct.unpack_from("<I", whole, at + 15)[0]
    damaged = bytearray(whole)
    damaged[at + 29 + packed // 2] ^= 0x55
    open(d + "/BADDATA.ARC", "wb").write(damaged)
    first_size = struct.unpack_from("<I", whole, 15)[0]
    head = bytearray(whole)
    head[29 + first_size] = 0x00  # the second member's mark
    open(d + "/BADHEAD.ARC", "wb").write(head)
    open(d + "/CUT.ARC", "wb").write(whole[:len(whole) * 2 // 3])
    huge = bytearray(whole)
    struct.pack_into("<I", huge, at + 25, 0xFFFFFFFF)
    open(d + "/HUGE.ARC", "wb").write(huge)

    note = b"A note in an archive.\r\n"
    hostile = b"".join(arc_member(name, 2, note) for name in
                       [b"..\\EVIL1.TXT", b"\\EVIL2.TXT", b"C:EVIL3.TXT", b"BELL\x07\x1b.TXT",
                        b"GOOD.TXT"])
    open(d + "/HOSTILE.ARC", "wb").write(hostile + b"\x1a\x00")
    unknown = (arc_member(b"FIRST.TXT", 2, note) + arc_member(b"CRUSHED.BIN", 10, b"\x01\x02\x03") +
               arc_member(b"LAST.TXT", 2, note))
    open(d + "/UNKNOWN.ARC", "wb").write(unknown + b"\x1a\x00")


arj_fixtures(sys.argv[1])
arc_fixtures(sys.argv[2])
