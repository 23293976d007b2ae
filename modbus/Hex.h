#pragma once
#include <cstdint>
#include <span>
#include <string>
namespace modbus {
inline std::string BytesText(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}
}  // namespace modbus
