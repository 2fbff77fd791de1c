#!/usr/bin/env python3
"""Writes the hand-made LHA fixtures of tests/fixtures/lzh_made: hostile member names, a
link member, a damaged and a cut-short archive. Run once; its output is committed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "fixtures", "lzh_made")
DOS_TIME = (12 << 11) | (34 << 5) | (56 // 2) | (((1995 - 1980) << 9 | 6 << 5 | 15) << 16)


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def level0(name, data, method=b"-lh0-"):
    body = (method + struct.pack("<IIIBB", len(data), len(data), DOS_TIME, 0x20, 0)
            + bytes([len(name)]) + name + struct.pack("<H", crc16(data)))
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def level1(name, data, os_id=b"M", method=b"-lh0-", unix_mode=None):
    # An extended header: its size (counted in the one before), type, data.
    ext = b"" if unix_mode is None else b"\x50" + struct.pack("<H", unix_mode) + b"\0\0"
    body = (method + struct.pack("<IIIBB", len(data) + len(ext), len(data), DOS_TIME, 0x20, 1)
            + bytes([len(name)]) + name + struct.pack("<H", crc16(data)) + os_id
            + struct.pack("<H", len(ext)))
    return bytes([len(body), sum(body) & 0xFF]) + body + ext + data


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
