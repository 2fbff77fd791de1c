#!/usr/bin/env python3
"""Seeds: every old-method member of the fixtures, in the fuzzer's input layout."""
import pathlib, struct, sys

root = pathlib.Path(__file__).resolve().parents[2] / "tests" / "fixtures"
out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for zip_path in sorted(root.glob("**/*.zip")):
    data = zip_path.read_bytes()
    at = 0
    while data[at:at + 4] == b"PK\x03\x04":
        flags, method = struct.unpack_from("<HH", data, at + 6)
        csize, usize, nlen, xlen = struct.unpack_from("<IIHH", data, at + 18, )
        start = at + 30 + nlen + xlen
        if 1 <= method <= 6 and usize < 0x100000:
            header = bytes([(method - 1) | ((flags & 6) << 3)]) + struct.pack("<I", usize)
            name = f"{zip_path.stem}_{at}"
            (out / name).write_bytes(header + data[start:start + csize])
        at = start + csize
