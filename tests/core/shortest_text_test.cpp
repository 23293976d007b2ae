#include "core/shortest_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "code_bytes.h"
#include "core/field_text.h"

namespace {

using testing_codes::Bits;

// Restores the default separator after each test that changes it.
class ShortestText : public testing::Test {
protected:
    void TearDown() override { core::SetDecimalSeparator(U'.'); }
};

std::string Shortest(double value, bool single) {
    std::string text;
    core::AppendShortestText(value, single, text);
    return text;
}

double SingleOf(std::uint32_t bits) {
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A double read back as a single: to nearest, ties to even; beyond the largest single, the
// largest single up to half an ulp above it, then infinity.
std::uint32_t SingleBits(double read) {
    const double most = std::numeric_limits<float>::max();
    float f = 0;
    if (std::fabs(read) <= most) {
        f = static_cast<float>(read);
    } else if (std::fabs(read) < 0x1p128 - 0x1p103) {
        f = std::signbit(read) ? -std::numeric_limits<float>::max()
                               : std::numeric_limits<float>::max();
    } else {
        f = std::signbit(read) ? -std::numeric_limits<float>::infinity()
                               : std::numeric_limits<float>::infinity();
    }
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The significant digits of a shortest text and its decimal exponent, read independently of the
// code under test: digits before "E" without sign, separator and leading zeros.
int SignificantDigits(const std::string& text) {
    const std::string mantissa = text.substr(0, text.find('E'));
    std::string digits;
    for (const char c : mantissa) {
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) {
            digits += c;
        }
    }
    while (!digits.empty() && digits.back() == '0' && text.find('E') == std::string::npos &&
           mantissa.find('.') == std::string::npos) {
        digits.pop_back();  // zeros that fill an integer are no significant digits
    }
    return static_cast<int>(digits.size());
}

// The value rounded to `digits` significant digits, as text that TextToValue reads.
std::string Rounded(double magnitude, int digits) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, digits - 1);
    return {buffer, result.ptr};
}

void ExpectLayout(double value, const std::string& text) {
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15);
    EXPECT_EQ(text.find('E') == std::string::npos, plain) << text;
    EXPECT_EQ(text.front() == '-', std::signbit(value)) << text;
}

TEST_F(ShortestText, WorkedExamples) {
    struct Row {
        double value;
        bool single;
        const char* text;
        const char* note;
    } rows[] = {
        {SingleOf(0x3DCCCCCD), true, "0.1", "single 0.1"},
        {SingleOf(0x3DCCCCCD), false, "0.10000000149011612", "the same as a double"},
        {0.1, false, "0.1", ""},
        {1.5e15, false, "1.5E15", ""},
        {9.999e-5, false, "9.999E-5", ""},
        {1e-4, false, "0.0001", "the least plain value"},
        {1e15 - 1, false, "999999999999999", "the largest plain integer"},
        {1e15, false, "1E15", ""},
        {123456789012345678.0, false, "1.2345678901234568E17", ""},
        {100, false, "100", "zeros that fill the integer"},
        {-2.5, false, "-2.5", ""},
        {0.0, false, "0", ""},
        {-0.0, false, "-0", "reads back as minus zero"},
        {-0.0, true, "-0", ""},
        {std::numeric_limits<double>::max(), false, "1.7976931348623157E308", ""},
        {std::numeric_limits<double>::denorm_min(), false, "5E-324", ""},
        {std::numeric_limits<double>::min(), false, "2.2250738585072014E-308", ""},
        {SingleOf(0x7F7FFFFF), true, "3.4028235E38", "largest single"},
        {SingleOf(0x00000001), true, "1E-45", "least single"},
        {SingleOf(0x00800000), true, "1.1754944E-38", ""},
        {SingleOf(0x40490FDB), true, "3.1415927", ""},
        {16777216, true, "16777216", ""},
        {SingleOf(0x15AE43FD), true, "7.0385307E-26",
         "the single's own shortest digits, 7.038531E-26, read as a double first, round to the "
         "next single (15AE43FE); no other text of 7 digits reads back"},
        {SingleOf(0x95AE43FD), true, "-7.0385307E-26", ""},
        {std::numeric_limits<double>::infinity(), false, "INF", ""},
        {-std::numeric_limits<double>::infinity(), true, "-INF", ""},
        {std::numeric_limits<double>::quiet_NaN(), false, "NAN", ""},
        {-std::numeric_limits<double>::quiet_NaN(), true, "NAN", "any NaN"},
        {1e300, true, "1E300", "no single: taken as the double it is"},
    };
    for (const Row& row : rows) {
        std::string out = "x";
        core::AppendShortestText(row.value, row.single, out);
        EXPECT_EQ(out, "x" + std::string(row.text)) << row.note;
    }
}

TEST_F(ShortestText, UsesTheSeparatorSet) {
    core::SetDecimalSeparator(U',');
    EXPECT_EQ(Shortest(0.1, false), "0,1");
    EXPECT_EQ(Shortest(1.5e15, false), "1,5E15");
    EXPECT_EQ(Shortest(SingleOf(0x3DCCCCCD), true), "0,1");
    EXPECT_EQ(Bits(core::TextToValue(Shortest(-123.456, false))), Bits(-123.456));
    core::SetDecimalSeparator(U'\u066B');
    EXPECT_EQ(Shortest(0.5, false),
              "0\xD9\xAB"
              "5");
}

TEST_F(ShortestText, EveryDoubleReadsBackFromTheFewestDigits) {
    std::mt19937_64 random(11);
    for (int n = 0; n < 200000; ++n) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isnan(value)) {
            continue;
        }
        const std::string text = Shortest(value, false);
        ASSERT_EQ(Bits(core::TextToValue(text)), Bits(value)) << text;
        ExpectLayout(value, text);
        const int digits = SignificantDigits(text);
        // A power of two has a narrower interval below it, where the nearest shorter text may
        // lie outside while another lies inside; elsewhere the nearest shorter text is the test.
        if (digits > 1 && (bits & 0xFFFFFFFFFFFFF) != 0 && std::isfinite(value)) {
            ASSERT_NE(Bits(core::TextToValue(Rounded(std::fabs(value), digits - 1))),
                      Bits(std::fabs(value)))
                << text << " has a shorter text";
        }
    }
}

TEST_F(ShortestText, EverySingleReadsBackFromTheFewestDigits) {
    std::mt19937 random(12);
    for (int n = 0; n < 300000; ++n) {
        std::uint32_t bits = static_cast<std::uint32_t>(random());
        if (n < 256) {
            bits = static_cast<std::uint32_t>(n) << 23 | (n % 2 == 0 ? 0 : 0x7FFFFF);  // the ends
        }
        const double value = SingleOf(bits);
        if (std::isnan(value)) {
            continue;
        }
        const std::string text = Shortest(value, true);
        ASSERT_EQ(SingleBits(core::TextToValue(text)), bits) << text;
        ExpectLayout(value, text);
        const int digits = SignificantDigits(text);
        if (digits > 1 && (bits & 0x7FFFFF) != 0 && std::isfinite(value)) {
            ASSERT_NE(SingleBits(core::TextToValue(Rounded(std::fabs(value), digits - 1))),
                      bits & 0x7FFFFFFF)
                << text << " has a shorter text";
        }
    }
}

}  // namespace
