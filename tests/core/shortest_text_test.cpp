/*
 * Checks core::AppendShortestText and core::AppendReadBackText against fixed tables of expected
 * texts and against large seeded random samples of doubles and singles. Each random text must read
 * back to the very bits through core::TextToValue, and read-back texts must also do so through the
 * C library's strtod. Local helpers count significant digits and build correctly rounded shorter
 * texts without the code under test, to show that fewer digits would not read back. Tests that
 * call core::SetDecimalSeparator rely on the fixture's TearDown, so the other tests run with '.',
 * which SignificantDigits and CLibraryValue assume.
 */
#include "core/shortest_text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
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
    // TearDown runs even when an ASSERT ends a test early, so a failing separator test still
    // leaves '.' for the tests after it.
    void TearDown() override { core::SetDecimalSeparator(U'.'); }
};

std::string Shortest(double value, bool single) {
    // Starting empty makes the result exactly the appended text.
    std::string text;
    core::AppendShortestText(value, single, text);
    return text;
}

double SingleOf(std::uint32_t bits) {
    float f = 0;
    // Reinterprets the 32 bits as a float; widening a float to double is exact, so the double
    // holds the single's value unchanged.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A double read back as a single: to nearest, ties to even; beyond the largest single, the
// largest single up to half an ulp above it, then infinity.
std::uint32_t SingleBits(double read) {
    const double most = std::numeric_limits<float>::max();
    float f = 0;
    // Casting a double beyond the float range is undefined in C++, so only in-range values are
    // converted by static_cast, which rounds to nearest.
    if (std::fabs(read) <= most) {
        f = static_cast<float>(read);
    } else if (std::fabs(read) < 0x1p128 - 0x1p103) {
        f = std::signbit(read) ? -std::numeric_limits<float>::max()
                               : std::numeric_limits<float>::max();
    } else {
        // A NaN fails both comparisons and lands here as a signed infinity.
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
    // Without an "E", find gives npos and the whole text is the mantissa.
    const std::string mantissa = text.substr(0, text.find('E'));
    std::string digits;
    for (const char c : mantissa) {
        // Signs, separator bytes and leading zeros are skipped, so "0.0001" gives "1" and "-0"
        // gives no digits at all, a count of 0.
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) {
            digits += c;
        }
    }
    // Only a plain integer such as "100" loses its trailing zeros, counting 1; "1E15" and "2.50"
    // keep theirs.
    while (!digits.empty() && digits.back() == '0' && text.find('E') == std::string::npos &&
           mantissa.find('.') == std::string::npos) {
        digits.pop_back();  // zeros that fill an integer are no significant digits
    }
    return static_cast<int>(digits.size());
}

// The value rounded to `digits` significant digits, as text that TextToValue reads.
std::string Rounded(double magnitude, int digits) {
    char buffer[64];
    // Precision digits - 1 in scientific form yields exactly `digits` significant digits,
    // correctly rounded, with a lowercase "e": Rounded(0.1234, 2) is "1.2e-01".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, digits - 1);
    return {buffer, result.ptr};
}

void ExpectLayout(double value, const std::string& text) {
    const double magnitude = std::fabs(value);
    // Plain layout covers zero and magnitudes in [1e-4, 1e15); everything else must carry an
    // exponent.
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15);
    EXPECT_EQ(text.find('E') == std::string::npos, plain) << text;
    // The sign must follow the sign bit, so minus zero and minus infinity need a leading '-'.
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
        // The "x" prefix shows the function appends rather than overwrites.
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
    // The value must also read back through TextToValue while the comma is set.
    EXPECT_EQ(Bits(core::TextToValue(Shortest(-123.456, false))), Bits(-123.456));
    core::SetDecimalSeparator(U'\u066B');
    // The bytes are the UTF-8 form of U+066B. The literal is split because a hex escape takes
    // every following hex digit, and "5" would otherwise join \xAB.
    EXPECT_EQ(Shortest(0.5, false),
              "0\xD9\xAB"
              "5");
}

TEST_F(ShortestText, EveryDoubleReadsBackFromTheFewestDigits) {
    // A fixed seed makes any failure repeat with the same values.
    std::mt19937_64 random(11);
    for (int n = 0; n < 200000; ++n) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // A NaN's text does not carry its bits, so it cannot round-trip.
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
            // For 0.1 + 0.2, "0.30000000000000004" has 17 digits; rounded to 16 it is
            // "3.000000000000000e-01", which reads as 0.3, a different double, so no shorter text
            // exists.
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
            // The first 256 inputs give each exponent field one end of its range: even fields the
            // zero significand, odd fields the all-ones one. Field 0 gives +0, field 254 gives
            // 2^127 and field 255 gives a NaN, which is skipped.
            bits = static_cast<std::uint32_t>(n) << 23 | (n % 2 == 0 ? 0 : 0x7FFFFF);  // the ends
        }
        const double value = SingleOf(bits);
        if (std::isnan(value)) {
            continue;
        }
        const std::string text = Shortest(value, true);
        // The text is read as a double first and only then narrowed to a single, as in the worked
        // example of 7.0385307E-26.
        ASSERT_EQ(SingleBits(core::TextToValue(text)), bits) << text;
        ExpectLayout(value, text);
        const int digits = SignificantDigits(text);
        if (digits > 1 && (bits & 0x7FFFFF) != 0 && std::isfinite(value)) {
            // Rounded takes the magnitude, so it is compared with the bits after the sign bit is
            // cleared.
            ASSERT_NE(SingleBits(core::TextToValue(Rounded(std::fabs(value), digits - 1))),
                      bits & 0x7FFFFFFF)
                << text << " has a shorter text";
        }
    }
}

std::string ReadBack(double value) {
    std::string text;
    core::AppendReadBackText(value, text);
    return text;
}

// The double of a text by the C library, whose decimal point is the locale's: "." of the text is
// given as that.
double CLibraryValue(std::string text) {
    // strtod follows the current C locale, so '.' is swapped for that locale's decimal point
    // before reading.
    const char point = *std::localeconv()->decimal_point;
    std::replace(text.begin(), text.end(), '.', point);
    return std::strtod(text.c_str(), nullptr);
}

TEST_F(ShortestText, ReadBackTextWorkedExamples) {
    struct Row {
        double value;
        const char* text;
        const char* note;
    } rows[] = {
        {std::numeric_limits<double>::max(), "1.7976931348623157E308",
         "17 digits; the window's 15, 1.79769313486232E308, lie beyond the range"},
        {0.1, "0.1", "15 digits read back"},
        {3.15, "3.15", ""},
        {1e-300, "1E-300", ""},
        {0x1p60, "1.152921504606847E18", "16 digits"},
        {1.0 / 3, "0.3333333333333333", "16 digits, plain"},
        {0.1 + 0.2, "0.30000000000000004", "17 digits, where 15 give 0.3"},
        {3.141592653589793, "3.141592653589793", ""},
        {123456789012345678.0, "1.2345678901234568E17", ""},
        {std::numeric_limits<double>::min(), "2.2250738585072014E-308", ""},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324",
         "the window's 15 digits read back"},
        {1e23, "1E23", ""},
        {SingleOf(0x5F0ACEB4), "1.000212973452945E19",
         "16 digits correctly rounded, where the window's 15 round up to ...295"},
        {1e15 - 1, "999999999999999", ""},
        {999999999999999.9, "999999999999999.9", "the window's 15 give 1E15"},
        {-2.5e-5, "-2.5E-5", ""},
        {0.0, "0", ""},
        {-0.0, "-0", "reads back as minus zero"},
        {std::numeric_limits<double>::infinity(), "INF", ""},
        {-std::numeric_limits<double>::infinity(), "-INF", ""},
        {std::numeric_limits<double>::quiet_NaN(), "NAN", ""},
    };
    for (const Row& row : rows) {
        std::string out = "x";
        core::AppendReadBackText(row.value, out);
        EXPECT_EQ(out, "x" + std::string(row.text)) << row.note;
    }
}

TEST_F(ShortestText, ReadBackTextUsesTheSeparatorSet) {
    core::SetDecimalSeparator(U',');
    EXPECT_EQ(ReadBack(std::numeric_limits<double>::max()), "1,7976931348623157E308");
    EXPECT_EQ(ReadBack(1.0 / 3), "0,3333333333333333");
    EXPECT_EQ(ReadBack(0.1), "0,1");
    core::SetDecimalSeparator(U'\u066B');
    EXPECT_EQ(ReadBack(0x1p60),
              "1\xD9\xAB"
              "152921504606847E18");
}

// Whether some text of 16 significant digits reads back to `magnitude`: the nearest, or one beside
// it (nearer on the wider side of a power of two).
bool SixteenDigitsReadBack(double magnitude) {
    // The nearest 16-digit text: 0.1 gives "1.000000000000000e-01".
    const std::string nearest = Rounded(magnitude, 16);  // d.ddddddddddddddde[+-]XX
    const std::size_t marker = nearest.find('e');
    std::string digits = nearest.substr(0, marker);
    digits.erase(1, 1);  // the point
    // Removing the point scales the mantissa by 10^15, so the exponent drops by 15: 0.1 becomes
    // 1000000000000000E-16.
    const long long exponent = std::stoll(nearest.substr(marker + 1)) - 15;
    const long long middle = std::stoll(digits);
    for (const long long m : {middle - 1, middle, middle + 1}) {
        const std::string text = std::to_string(m) + "E" + std::to_string(exponent);
        // Each candidate is read by the C library, not by the core.
        if (Bits(CLibraryValue(text)) == Bits(magnitude)) {
            return true;
        }
    }
    return false;
}

// Random doubles, of random bits and of random decimals of 1 to 15 digits (subnormals among
// them): the text reads back to the very bits, by the core and by the C library; it is the
// window's text where that reads back, else of 16 digits where some text of 16 reads back, else of
// 17; laid out as the window lays out its texts.
TEST_F(ShortestText, EveryDoubleReadsBackFromItsWindowText) {
    std::mt19937_64 random(17);
    // Indexed by the digit count, 0 for a zero; the ASSERT_LE before the increment keeps the index
    // within 0..17.
    int counts[18] = {};
    for (int n = 0; n < 300000; ++n) {
        double value = 0;
        if (n % 2 == 0) {
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
        } else {
            // Half of the decimal inputs, those with n % 4 == 1, are negative.
            std::string decimal = n % 4 == 1 ? "-" : "";
            const int count = 1 + static_cast<int>(random() % 15);
            for (int k = 0; k < count; ++k) {
                decimal += static_cast<char>('0' + random() % 10);
            }
            // Exponents run from -330 to 319, so decimals of up to 15 digits reach zero,
            // subnormals and, beyond the double range, infinity, which is skipped below.
            decimal += "E" + std::to_string(static_cast<int>(random() % 650) - 330);
            value = CLibraryValue(decimal);
        }
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = ReadBack(value);
        ASSERT_EQ(Bits(core::TextToValue(text)), Bits(value)) << text;
        ASSERT_EQ(Bits(CLibraryValue(text)), Bits(value)) << text;
        ExpectLayout(value, text);
        const int digits = SignificantDigits(text);
        ASSERT_LE(digits, 17) << text;
        ++counts[digits];
        const std::string window = core::ValueToText(value);
        // Where the window's own text reads back, the read-back text must be exactly that text.
        if (Bits(core::TextToValue(window)) == Bits(value)) {
            ASSERT_EQ(text, window);
            continue;
        }
        if (value == 0) {
            // A zero whose window text does not read back must be written "-0".
            ASSERT_EQ(text, "-0");
            continue;
        }
        ASSERT_GE(digits, 16) << text << " has fewer digits than the window's " << window;
        // Seventeen digits are allowed only where the C library finds no 16-digit text that reads
        // back.
        ASSERT_EQ(digits == 17, !SixteenDigitsReadBack(std::fabs(value))) << text;
    }
    // The sample must exercise the 16-digit path, the 17-digit path and the short window texts
    // that come from decimals of 1 to 3 digits; otherwise the checks above prove little.
    EXPECT_GT(counts[16], 10000);
    EXPECT_GT(counts[17], 10000);
    EXPECT_GT(counts[1] + counts[2] + counts[3], 10000) << "short texts of the window";
}

}  // namespace
