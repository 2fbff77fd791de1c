#!/usr/bin/env python3
"""Writes an ARC archive whose members are crunched by methods 5, 6 and 7,
which no archiver in Debian still writes: 12-bit LZW codes, two to three bytes, over a
table placed by a hash (mid-square for 5 and 6, multiplicative for 7), 6 and 7 over repeat
packing. Debian's arc reads these methods, so it checks what this script writes.
    make_old_crunch.py OUT.ARC FILE...   (members by method 5, 6, 7, 5, ... in turn)"""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from crc16 import crc16  # noqa: E402

TABLE = 4096
NO_PRED = 0xFFFF


def repeat_pack(data):
    out = bytearray()
    i = 0
    while i < len(data):
        c = data[i]
        n = 1
        while i + n < len(data) and data[i + n] == c and n < 255:
            n += 1
        if c == 0x90:
            out += b"\x90\x00" * n  # a run of the mark itself stays literal
        elif n >= 3:
            out += bytes([c, 0x90, n])
        else:
            out += bytes([c]) * n
        i += n
    return bytes(out)


class Table:
    def __init__(self, multiplicative):
        self.multiplicative = multiplicative
        self.used = [False] * TABLE
        self.next = [0] * TABLE
        self.pred = [NO_PRED] * TABLE
        self.foll = [0] * TABLE
        self.entries = 0
        for c in range(256):
            self.add(NO_PRED, c)

    def hash(self, pred, foll):
        s = (pred + foll) & 0xFFFF
        if self.multiplicative:
            return (s * 15073) & 0xFFF
        key = (s | 0x0800) & 0xFFFF
        return ((key * key) >> 6) & 0xFFF

    def find(self, pred, foll):
        slot = self.hash(pred, foll)
        while self.used[slot]:
            if self.pred[slot] == pred and self.foll[slot] == foll:
                return slot
            if self.next[slot] == 0:
                return None
            slot = self.next[slot]
        return None

    def add(self, pred, foll):
        if self.entries == TABLE:
            return
        slot = self.hash(pred, foll)
        if self.used[slot]:
            while self.next[slot]:
                slot = self.next[slot]
            free = (slot + 101) & 0xFFF
            while self.used[free]:
                free = (free + 1) & 0xFFF
            self.next[slot] = free
            slot = free
        self.used[slot] = True
        self.next[slot] = 0
        self.pred[slot] = pred
        self.foll[slot] = foll
        self.entries += 1


def crunch(data, multiplicative):
    if not data:
        return b""
    table = Table(multiplicative)
    codes = []
    w = table.find(NO_PRED, data[0])
    for c in data[1:]:
        code = table.find(w, c)
        if code is not None:
            w = code
            continue
        codes.append(w)
        table.add(w, c)
        w = table.find(NO_PRED, c)
    codes.append(w)
    out = bytearray()
    for i in range(0, len(codes), 2):
        a = codes[i]
        if i + 1 < len(codes):
            b = codes[i + 1]
            out += bytes([a >> 4, ((a & 0xF) << 4) | (b >> 8), b & 0xFF])
        else:
            out += bytes([a >> 4, (a & 0xF) << 4])
    return bytes(out)


def main():
    out_path, files = sys.argv[1], sys.argv[2:]
    archive = bytearray()
    for i, path in enumerate(files):
        method = 5 + i % 3
        data = open(path, "rb").read()
        packed = crunch(repeat_pack(data) if method != 5 else data, method == 7)
        t = time.localtime(os.stat(path).st_mtime)
        date = (t.tm_year - 1980) << 9 | t.tm_mon << 5 | t.tm_mday
        clock = t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec // 2
        name = os.path.basename(path).upper().encode()[:12].ljust(13, b"\0")
        archive += bytes([0x1A, method]) + name
        archive += struct.pack("<IHHHI", len(packed), date, clock, crc16(data), len(data))
        archive += packed
    archive += b"\x1a\x00"
    open(out_path, "wb").write(archive)


if __name__ == "__main__":
    main()
