"""The CRC-16 (polynomial 0xA001, reflected) that LHA, ARJ headers and ARC members carry,
for the scripts that write fixtures by hand."""


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc
