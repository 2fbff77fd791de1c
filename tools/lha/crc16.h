#pragma once
// The CRC-16 LHA stores per member (polynomial 0x8005 reflected, initial value 0).
#include <cstddef>
#include <cstdint>

namespace zipnav::lha {

uint16_t UpdateCrc16(uint16_t crc, const uint8_t* data, size_t size);

}  // namespace zipnav::lha
