#include "core/leading_digits.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// The digits and exponent as the standard library writes them, the reference for every value.
std::string Reference(double magnitude) {
    std::array<char, 40> text{};
    char* end = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                              std::chars_format::scientific, 17)
                    .ptr;
    std::string s(text.data(), end);
    return s.substr(0, 1) + s.substr(2, 17) + " e" + std::to_string(std::stoi(s.substr(20)));
}

std::string Leading(double magnitude) {
    std::array<char, 18> digits{};
    const int exponent = core::LeadingDigits(magnitude, digits.data());
    return std::string(digits.data(), digits.size()) + " e" + std::to_string(exponent);
}

double Single(std::uint32_t bits) {
    return static_cast<double>(std::bit_cast<float>(bits));
}

TEST(LeadingDigits, WorkedExamples) {
    struct Row {
        double magnitude;
        const char* digits;
        const char* note;
    } rows[] = {
        {0.1, "100000000000000006 e-1", "a double: the standard library's digits"},
        {0x1p-26, "149011611938476562 e-8", "exact value ends in 625: a tie, kept even"},
        {0x1p-27, "745058059692382812 e-9", "…8125: a tie, kept even"},
        {Single(0x3DCCCCCD), "100000001490116119 e-1", "the single nearest 0.1"},
        {Single(0x5F0ACEB4), "100021297345294500 e19", "exactly 10002129734529449984"},
        {Single(0x7F7FFFFF), "340282346638528860 e38", "the largest single"},
        {Single(0x00000001), "140129846432481707 e-45", "the smallest single"},
        {1e17, "100000000000000000 e17", ""},
        {99999997952.0, "999999979520000000 e10", ""},
        {Single(0x4CBEBC20), "100000000000000000 e8", "10^8 is a single"},
        {16777216.0, "167772160000000000 e7", "2^24"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Leading(row.magnitude), row.digits) << row.note;
        EXPECT_EQ(Leading(row.magnitude), Reference(row.magnitude)) << row.note;
    }
}

// The integer path for singles against the standard library: every exponent with small odd
// mantissas (where the exact values are short and ties happen), every single next to a power of
// ten, and millions of random singles.
TEST(LeadingDigits, SinglesAgreeWithTheStandardLibrary) {
    for (std::uint32_t exponent = 0; exponent < 0xFF; ++exponent) {
        for (std::uint32_t fraction = 0; fraction < 0x1000; ++fraction) {
            for (const std::uint32_t f : {fraction, fraction << 11, 0x7FFFFF - fraction}) {
                const std::uint32_t bits = exponent << 23 | f;
                if (bits == 0) {
                    continue;
                }
                const double m = Single(bits);
                ASSERT_EQ(Leading(m), Reference(m)) << std::hex << bits;
            }
        }
    }
    for (int p = -45; p <= 38; ++p) {
        const auto near = std::bit_cast<std::uint32_t>(static_cast<float>(std::pow(10.0, p)));
        for (std::uint32_t bits = near - 2; bits <= near + 2; ++bits) {
            ASSERT_EQ(Leading(Single(bits)), Reference(Single(bits))) << std::hex << bits;
        }
    }
    std::mt19937 random(3);
    for (int i = 0; i < 3000000; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random()) & 0x7FFFFFFF;
        if (bits == 0 || (bits & 0x7F800000) == 0x7F800000) {
            continue;
        }
        ASSERT_EQ(Leading(Single(bits)), Reference(Single(bits))) << std::hex << bits;
    }
}

TEST(LeadingDigits, OtherDoublesAgreeWithTheStandardLibrary) {
    std::mt19937_64 random(5);
    for (int i = 0; i < 200000; ++i) {
        const double m = std::fabs(std::bit_cast<double>(random()));
        if (!std::isfinite(m) || m == 0) {
            continue;
        }
        ASSERT_EQ(Leading(m), Reference(m)) << m;
    }
}

}  // namespace
