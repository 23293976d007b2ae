// The CRC bit by bit, as the MODBUS serial line's description runs it, to check the library's
// table against, and RTU frames made with it.
#pragma once

#include <cstdint>
#include <vector>

namespace modbus_test {

using Bytes = std::vector<std::uint8_t>;

// Shift right, XOR 0xA001 whenever a 1 falls out.
inline std::uint16_t BitwiseCrc(const Bytes& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            const bool out = (crc & 1U) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (out) {
                crc ^= 0xA001;
            }
        }
    }
    return crc;
}

// An RTU frame: the bytes and their CRC, low byte first.
inline Bytes Rtu(Bytes bytes) {
    const std::uint16_t crc = BitwiseCrc(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

}  // namespace modbus_test
