// The fields of the IEEE 754 single and double bit patterns, for the codecs that take them apart.
#pragma once

#include <cstdint>

namespace core::ieee {

// Single: 1 sign bit, 8 exponent bits, 23 fraction bits (the first one the quiet bit).
inline constexpr std::uint32_t kSingleSign = 0x80000000;
inline constexpr std::uint32_t kSingleExponent = 0x7F800000;
inline constexpr std::uint32_t kSingleFraction = 0x007FFFFF;
inline constexpr std::uint32_t kSingleQuiet = 0x00400000;

// Double: 1 sign bit, 11 exponent bits, 52 fraction bits (the first one the quiet bit). Exponent
// bits all ones with a fraction make a NaN, signalling while the quiet bit is clear.
inline constexpr std::uint64_t kDoubleSign = 0x8000000000000000;
inline constexpr std::uint64_t kDoubleExponent = 0x7FF0000000000000;
inline constexpr std::uint64_t kDoubleFraction = 0x000FFFFFFFFFFFFF;
inline constexpr std::uint64_t kDoubleQuiet = 0x0008000000000000;

}  // namespace core::ieee
