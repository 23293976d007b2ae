// The 16-bit fields of MODBUS frames, most significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace modbus {

// The field at `at` of `bytes`, which must hold two bytes there: Word({00 2A 01}, 1) == 0x2A01.
inline std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    constexpr int kByteBits = 8;
    return static_cast<std::uint16_t>(bytes[at] << kByteBits | bytes[at + 1]);
}

}  // namespace modbus
