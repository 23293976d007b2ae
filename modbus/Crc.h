// The checksum of a MODBUS RTU frame.
#pragma once

#include <cstdint>
#include <span>

namespace modbus {

// CRC-16/MODBUS: reflected polynomial 0xA001 (x^16 + x^15 + x^2 + 1), initial value 0xFFFF, no
// final XOR; an RTU frame sends it low byte first. Crc16({0x01, 0x03, 0x00, 0x00, 0x00, 0x01})
// == 0x0A84, sent as 84 0A. Never fails; the CRC of no bytes is 0xFFFF.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

}  // namespace modbus
