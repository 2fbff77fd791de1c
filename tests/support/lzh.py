"""LHA members written by hand (levels 0, 1 and 2, stored data), for the tests and the
scripts that make hostile archives."""
import struct

from crc16 import crc16

DOS_TIME = (12 << 11) | (34 << 5) | (56 // 2) | (((1995 - 1980) << 9 | 6 << 5 | 15) << 16)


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


def ext_chain(exts):
    """Extended headers (type byte + data), each ending in the size of the next."""
    sized = [e + b"\0\0" for e in exts]
    out = b""
    for i, e in enumerate(sized):
        following = len(sized[i + 1]) if i + 1 < len(sized) else 0
        out += e[:-2] + struct.pack("<H", following)
    return (len(sized[0]) if sized else 0), out


def level1_ext(name, data, os_id, exts, method=b"-lh0-"):
    first, chain = ext_chain(exts)
    body = (method + struct.pack("<IIIBB", len(data) + len(chain), len(data), DOS_TIME, 0x20, 1)
            + bytes([len(name)]) + name + struct.pack("<H", crc16(data)) + os_id
            + struct.pack("<H", first))
    return bytes([len(body), sum(body) & 0xFF]) + body + chain + data


def level2(data, os_id, exts, unix_time, method=b"-lh0-"):
    first, chain = ext_chain(exts)
    size = 26 + len(chain)
    head = (struct.pack("<H", size) + method + struct.pack("<IIIBB", len(data), len(data), unix_time, 0x20, 2)
            + struct.pack("<H", crc16(data)) + os_id + struct.pack("<H", first))
    return head + chain + data
