#include "core/leading_digits.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace core {

namespace {

// 128-bit products and quotients; GCC and Clang have the type on every 64-bit target.
__extension__ using Uint128 = unsigned __int128;

constexpr int kLimbBits = 64;
constexpr int kLimbs = 3;  // 5^62 times a 24-bit mantissa stays below 2^192
using Wide = std::array<std::uint64_t, kLimbs>;

// IEEE 754 single: 8 exponent bits with bias 127, 23 fraction bits, the leading 1 implied.
constexpr int kFractionBits = 23;
constexpr std::uint32_t kFractionMask = 0x007FFFFF;
constexpr std::uint32_t kImpliedBit = 0x00800000;
constexpr std::uint32_t kExponentMask = 0xFF;
constexpr int kSubnormalExponent = -149;  // of the last fraction bit: 2^(1 - 127 - 23)
constexpr int kExponentBias = 150;        // 127 + 23

// Scaling by 10^p for p from -21 (above 10^38) to 62 (down to 1.4E-45).
constexpr int kMaxPowerOfFive = 62;
constexpr int kMaxPowerOfTen = 21;
constexpr std::uint64_t kSmallest18 = 100000000000000000;  // 10^17
constexpr std::uint64_t kTen = 10;

constexpr std::array<Uint128, kMaxPowerOfTen + 1> kPowersOfTen = [] {
    std::array<Uint128, kMaxPowerOfTen + 1> powers{};
    Uint128 p = 1;
    for (Uint128& power : powers) {
        power = p;
        p *= kTen;
    }
    return powers;
}();

constexpr std::array<Wide, kMaxPowerOfFive + 1> kPowersOfFive = [] {
    std::array<Wide, kMaxPowerOfFive + 1> powers{};
    Wide p = {1, 0, 0};
    for (Wide& power : powers) {
        power = p;
        Uint128 carry = 0;
        for (std::uint64_t& limb : p) {
            const Uint128 product = Uint128{limb} * 5 + carry;
            limb = static_cast<std::uint64_t>(product);
            carry = product >> kLimbBits;
        }
    }
    return powers;
}();

Wide Multiply(const Wide& a, std::uint64_t b) {
    Wide product{};
    Uint128 carry = 0;
    for (int i = 0; i < kLimbs; ++i) {
        const Uint128 partial = Uint128{a[static_cast<std::size_t>(i)]} * b + carry;
        product[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(partial);
        carry = partial >> kLimbBits;
    }
    return product;
}

// Bit `bit` of `a`, and whether any bit below it is set.
bool Bit(const Wide& a, int bit) {
    return ((a[static_cast<std::size_t>(bit / kLimbBits)] >> (bit % kLimbBits)) & 1U) != 0;
}

bool AnyBelow(const Wide& a, int bit) {
    for (int i = 0; i < bit / kLimbBits; ++i) {
        if (a[static_cast<std::size_t>(i)] != 0) {
            return true;
        }
    }
    const int rest = bit % kLimbBits;
    return rest != 0 && (a[static_cast<std::size_t>(bit / kLimbBits)] << (kLimbBits - rest)) != 0;
}

// a >> shift for a result known to fit 64 bits.
std::uint64_t ShiftRight(const Wide& a, int shift) {
    const auto limb = static_cast<std::size_t>(shift / kLimbBits);
    const int rest = shift % kLimbBits;
    std::uint64_t low = a[limb] >> rest;
    if (rest != 0 && limb + 1 < a.size()) {
        low |= a[limb + 1] << (kLimbBits - rest);
    }
    return low;
}

struct Scaled {
    std::uint64_t floor;  // of m * 2^e * 10^p
    bool aboveHalf;       // the fraction dropped is more than one half
    bool half;            // the fraction dropped is exactly one half
};

// m * 2^e * 10^p, for a result below 2^64.
Scaled Scale(std::uint32_t m, int e, int p) {
    if (p < 0) {
        // 1. Large values: m * 2^e is an integer below 2^128; divide by 10^-p.
        const Uint128 n = Uint128{m} << e;
        const Uint128 d = kPowersOfTen[static_cast<std::size_t>(-p)];
        const Uint128 r = n % d;
        return {static_cast<std::uint64_t>(n / d), 2 * r > d, 2 * r == d};
    }
    // 2. Otherwise m * 5^p, then times 2^(e + p): a shift either way.
    const Wide a = Multiply(kPowersOfFive[static_cast<std::size_t>(p)], m);
    const int shift = e + p;
    if (shift >= 0) {
        return {a[0] << shift, false, false};
    }
    const int dropped = -shift;
    const bool top = Bit(a, dropped - 1);
    const bool rest = AnyBelow(a, dropped - 1);
    return {ShiftRight(a, dropped), top && rest, top && !rest};
}

// The digits of a single-precision value: the value is m * 2^e exactly.
int SingleDigits(std::uint32_t m, int e, char* digits) {
    // 1. The decimal exponent from the binary one, floor(k * log10 2) with 78913 / 2^18; the
    //    value may stand one decade higher.
    const int k = e + static_cast<int>(std::bit_width(m)) - 1;
    constexpr int kLog10Of2 = 78913;
    constexpr int kLog10Shift = 18;
    int exponent = (k * kLog10Of2) >> kLog10Shift;
    Scaled s = Scale(m, e, kLeadingDigits - 1 - exponent);
    if (s.floor >= kSmallest18 * kTen) {
        ++exponent;
        s = Scale(m, e, kLeadingDigits - 1 - exponent);
    }
    // 2. Round to nearest, ties to even; 999...9 rounding up becomes 10^17 a decade higher.
    std::uint64_t q = s.floor;
    if (s.aboveHalf || (s.half && (q & 1U) != 0)) {
        ++q;
        if (q == kSmallest18 * kTen) {
            q = kSmallest18;
            ++exponent;
        }
    }
    for (int i = kLeadingDigits - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + q % kTen);
        q /= kTen;
    }
    return exponent;
}

}  // namespace

int LeadingDigits(double magnitude, char* digits) {
    // Converting a double beyond the float range to float is undefined: test the range first.
    if (magnitude <= std::numeric_limits<float>::max()) {
        const auto single = static_cast<float>(magnitude);
        if (static_cast<double>(single) == magnitude) {
            const auto bits = std::bit_cast<std::uint32_t>(single);
            const std::uint32_t biased = (bits >> kFractionBits) & kExponentMask;
            const std::uint32_t fraction = bits & kFractionMask;
            return biased == 0 ? SingleDigits(fraction, kSubnormalExponent, digits)
                               : SingleDigits(fraction | kImpliedBit,
                                              static_cast<int>(biased) - kExponentBias, digits);
        }
    }
    // "d.ddddddddddddddddde-XXX"
    std::array<char, 32> text{};
    const char* const end = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                          std::chars_format::scientific, kLeadingDigits - 1)
                                .ptr;
    digits[0] = text[0];
    std::memcpy(digits + 1, text.data() + 2, kLeadingDigits - 1);
    const char* p = text.data() + kLeadingDigits + 2;  // the sign after the "e"
    const bool negative = *p++ == '-';
    int exponent = 0;
    for (; p != end; ++p) {
        exponent = exponent * 10 + (*p - '0');
    }
    return negative ? -exponent : exponent;
}

}  // namespace core
