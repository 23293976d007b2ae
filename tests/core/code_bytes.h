// Code bytes written as one 32-bit pattern in tests, most significant byte first: 0x3DCCCCCD.
#pragma once

#include <bit>
#include <cstdint>

#include "core/data_types.h"

namespace testing_codes {

inline core::TCodeBytes Code(std::uint32_t pattern) {
    return {static_cast<std::uint8_t>(pattern >> 24), static_cast<std::uint8_t>(pattern >> 16),
            static_cast<std::uint8_t>(pattern >> 8), static_cast<std::uint8_t>(pattern)};
}

inline std::uint32_t Pattern(const core::TCodeBytes& b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// Doubles are compared by their bits, so that -0 and NaN payloads count.
inline std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

}  // namespace testing_codes
