#include "modbus/Crc.h"

#include <array>
#include <cstddef>

namespace modbus {

namespace {

constexpr std::uint16_t kCrcInitial = 0xFFFF;
constexpr std::uint16_t kCrcPolynomial = 0xA001;  // 0x8005 reflected
constexpr int kByteBits = 8;
constexpr std::uint16_t kLowByte = 0x00FF;
constexpr std::size_t kByteValues = 256;

// The CRC of each byte value, so that a byte costs one lookup instead of eight shifts.
constexpr std::array<std::uint16_t, kByteValues> MakeCrcTable() {
    std::array<std::uint16_t, kByteValues> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < kByteBits; ++bit) {
            crc = (crc & 1U) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ kCrcPolynomial)
                                  : static_cast<std::uint16_t>(crc >> 1);
        }
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, kByteValues> kCrcTable = MakeCrcTable();

}  // namespace

std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = kCrcInitial;
    for (const std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>((crc >> kByteBits) ^ kCrcTable[(crc ^ byte) & kLowByte]);
    }
    return crc;
}

}  // namespace modbus
