#include "core/integer_text.h"

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/field_text.h"

namespace {

using core::ReadIntegerText;
using core::TIntegerReading;

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kS64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kS64Max = std::numeric_limits<std::int64_t>::max();

// Restores the default separator after each test that changes it.
class IntegerText : public testing::Test {
protected:
    void TearDown() override { core::SetDecimalSeparator(U'.'); }
};

// The digits of a magnitude by repeated division, least significant first, then reversed.
std::string Digits(std::uint64_t magnitude) {
    std::string reversed;
    do {
        reversed += static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    return {reversed.rbegin(), reversed.rend()};
}

TEST_F(IntegerText, WritingGivesEveryDigit) {
    std::string out = "x";
    core::AppendUnsignedText(kU64Max, out);
    EXPECT_EQ(out, "x18446744073709551615");
    out.clear();
    core::AppendSignedText(kS64Min, out);
    EXPECT_EQ(out, "-9223372036854775808");
    out.clear();
    core::AppendSignedText(0, out);
    EXPECT_EQ(out, "0");
    std::mt19937_64 random(1);
    for (int n = 0; n < 20000; ++n) {
        const std::uint64_t bits = random() >> (random() % 64);
        out.clear();
        core::AppendUnsignedText(bits, out);
        ASSERT_EQ(out, Digits(bits));
        const auto value = static_cast<std::int64_t>(bits ^ (n % 2 == 0 ? 0 : ~std::uint64_t{0}));
        out.clear();
        core::AppendSignedText(value, out);
        const std::uint64_t magnitude =
            value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
        ASSERT_EQ(out, (value < 0 ? "-" : "") + Digits(magnitude));
    }
}

TEST_F(IntegerText, ReadingTable) {
    static const std::string kManyDigits = std::string(5000, '9') + "e-4998";  // 99.999...
    static const std::string kTinyAtTheLimit = "0." + std::string(4000, '0') + "1e4001";
    struct Row {
        std::string text;
        core::TIntegerText kind;
        bool negative;
        std::uint64_t magnitude;
        const char* note;
    } rows[] = {
        {"0", core::itNumber, false, 0, ""},
        {" 12 ", core::itNumber, false, 12, "spaces around"},
        {"+7", core::itNumber, false, 7, ""},
        {"-7", core::itNumber, true, 7, ""},
        {"-0", core::itNumber, false, 0, "zero is never negative"},
        {"-0.9", core::itNumber, false, 0, "truncated toward zero"},
        {"-1.5", core::itNumber, true, 1, ""},
        {"1.9E1", core::itNumber, false, 19, ""},
        {"123456789e-5", core::itNumber, false, 1234, ""},
        {"0.000e400", core::itNumber, false, 0, "zero digits, a large exponent"},
        {"1e400", core::itOutOfRange, false, 0, ""},
        {"1e-400", core::itNumber, false, 0, ""},
        {"1e19", core::itNumber, false, 10000000000000000000ULL, ""},
        {"1e20", core::itOutOfRange, false, 0, "21 digits"},
        {"18446744073709551615", core::itNumber, false, kU64Max, ""},
        {"18446744073709551616", core::itOutOfRange, false, 0, "overflows in the last digit"},
        {"0000000000000000000000018446744073709551615", core::itNumber, false, kU64Max,
         "leading zeros do not count"},
        {"1.8446744073709551615e19", core::itNumber, false, kU64Max, ""},
        {"0.18446744073709551615999e20", core::itNumber, false, kU64Max, ""},
        {".5e1", core::itNumber, false, 5, ""},
        {"5.", core::itNumber, false, 5, ""},
        {".", core::itNumber, false, 0, "a lone separator"},
        {"-.e7", core::itNumber, false, 0, ""},
        {"1e", core::itNumber, false, 1, "an exponent without digits"},
        {"1E-", core::itNumber, false, 1, ""},
        {"1e0003", core::itNumber, false, 1000, ""},
        {kManyDigits, core::itNumber, false, 99, "5000 digits"},
        {kTinyAtTheLimit, core::itNumber, false, 1, "exponent 4001 taken whole"},
        {"1e5000", core::itUnreadable, false, 0, "a digit after the limit"},
        {"", core::itUnreadable, false, 0, ""},
        {" ", core::itUnreadable, false, 0, ""},
        {"-", core::itUnreadable, false, 0, ""},
        {"e5", core::itUnreadable, false, 0, ""},
        {"1,5", core::itUnreadable, false, 0, "not the separator"},
        {"1.2.3", core::itUnreadable, false, 0, ""},
        {"0x10", core::itUnreadable, false, 0, ""},
        {"1 2", core::itUnreadable, false, 0, ""},
        {"\t1", core::itUnreadable, false, 0, "spaces only"},
        {"inf", core::itUnreadable, false, 0, ""},
        {"--1", core::itUnreadable, false, 0, ""},
    };
    for (const Row& row : rows) {
        const TIntegerReading reading = ReadIntegerText(row.text, kS64Min, kU64Max);
        EXPECT_EQ(reading.kind, row.kind) << row.text.substr(0, 40) << " " << row.note;
        EXPECT_EQ(reading.negative, row.negative) << row.text.substr(0, 40) << " " << row.note;
        EXPECT_EQ(reading.magnitude, row.magnitude) << row.text.substr(0, 40) << " " << row.note;
    }
}

TEST_F(IntegerText, RangeEnds) {
    struct Row {
        const char* text;
        std::int64_t min;
        std::uint64_t max;
        core::TIntegerText kind;
    } rows[] = {
        {"-0.9", 0, kU64Max, core::itNumber},
        {"-1.5", 0, kU64Max, core::itOutOfRange},
        {"-9223372036854775808", kS64Min, kS64Max, core::itNumber},
        {"-9223372036854775809", kS64Min, kS64Max, core::itOutOfRange},
        {"-9223372036854775808.9", kS64Min, kS64Max, core::itNumber},
        {"9223372036854775807", kS64Min, kS64Max, core::itNumber},
        {"9223372036854775808", kS64Min, kS64Max, core::itOutOfRange},
        {"6553599999999", 0, 6553599999999, core::itNumber},
        {"6553600000000", 0, 6553599999999, core::itOutOfRange},
        {"-3276899999999", -3276899999999, 3276799999999, core::itNumber},
        {"-3276900000000", -3276899999999, 3276799999999, core::itOutOfRange},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ReadIntegerText(row.text, row.min, row.max).kind, row.kind) << row.text;
    }
}

TEST_F(IntegerText, ExactReadingTable) {
    struct Row {
        std::string text;
        std::int64_t min;
        core::TIntegerText kind;
        bool negative;
        std::uint64_t magnitude;
        const char* note;
    } rows[] = {
        {"19", kS64Min, core::itNumber, false, 19, ""},
        {"1.9E1", kS64Min, core::itNumber, false, 19, "whole once the exponent is applied"},
        {"19.0", kS64Min, core::itNumber, false, 19, "zeros after the point"},
        {"190000e-4", kS64Min, core::itNumber, false, 19, ""},
        {"-1.90e+1", kS64Min, core::itNumber, true, 19, ""},
        {"5.", kS64Min, core::itNumber, false, 5, "a digit before the point is enough"},
        {".5e1", kS64Min, core::itNumber, false, 5, "and one after it"},
        {"-0.0", 0, core::itNumber, false, 0, ""},
        {"0.000e400", 0, core::itNumber, false, 0, "zero digits"},
        {"1e0", kS64Min, core::itNumber, false, 1, ""},
        {"1.25E1", kS64Min, core::itFraction, false, 0, "12.5"},
        {"1.5", kS64Min, core::itFraction, false, 0, ""},
        {"-1.5", kS64Min, core::itFraction, false, 0, ""},
        {"-1.5", 0, core::itOutOfRange, false, 0, "-1 truncated lies outside"},
        {"-0.5", 0, core::itFraction, false, 0, "0 truncated lies inside"},
        {"1e-400", 0, core::itFraction, false, 0, "no digit before the point"},
        {"18446744073709551615.000000000000000000001", 0, core::itFraction, false, 0, ""},
        {"18446744073709551616", 0, core::itOutOfRange, false, 0, ""},
        {"1e400", 0, core::itOutOfRange, false, 0, ""},
        {".", 0, core::itUnreadable, false, 0, "no digit"},
        {"-.", kS64Min, core::itUnreadable, false, 0, ""},
        {"-.e7", kS64Min, core::itUnreadable, false, 0, ""},
        {"1e", 0, core::itUnreadable, false, 0, "an exponent without digits"},
        {"1E-", kS64Min, core::itUnreadable, false, 0, ""},
        {"1e+", 0, core::itUnreadable, false, 0, ""},
        {"+7e ", 0, core::itUnreadable, false, 0, ""},
        {"", 0, core::itUnreadable, false, 0, ""},
        {"1,5", 0, core::itUnreadable, false, 0, "not the separator"},
        {"1e5000", 0, core::itUnreadable, false, 0, ""},
    };
    for (const Row& row : rows) {
        const TIntegerReading reading = core::ReadExactIntegerText(row.text, row.min, kU64Max);
        EXPECT_EQ(reading.kind, row.kind) << row.text << " " << row.note;
        EXPECT_EQ(reading.negative, row.negative) << row.text << " " << row.note;
        EXPECT_EQ(reading.magnitude, row.magnitude) << row.text << " " << row.note;
    }
    core::SetDecimalSeparator(U',');
    EXPECT_EQ(core::ReadExactIntegerText("19,0", 0, kU64Max).magnitude, 19u);
    EXPECT_EQ(core::ReadExactIntegerText("1,5", 0, kU64Max).kind, core::itFraction);
    EXPECT_EQ(core::ReadExactIntegerText(",", 0, kU64Max).kind, core::itUnreadable);
}

TEST_F(IntegerText, EveryPlaceOfThePointReadsTheSameInteger) {
    // A value written as its digits with the point moved k places left and "e" k, so the exponent
    // shifts it back; then a fraction appended, which is dropped.
    std::mt19937_64 random(5);
    for (int n = 0; n < 3000; ++n) {
        const std::uint64_t magnitude = random() >> (random() % 64);
        const bool negative = random() % 2 == 0 && magnitude <= std::uint64_t{kS64Max};
        const std::string digits = Digits(magnitude);
        const std::size_t k = random() % (digits.size() + 3);
        std::string text = negative ? "-" : "";
        if (k <= digits.size()) {
            text += digits.substr(0, digits.size() - k) + "." + digits.substr(digits.size() - k);
        } else {
            text += "0." + std::string(k - digits.size(), '0') + digits;
        }
        text += std::to_string(random() % 1000) + "e" + std::to_string(k);
        const TIntegerReading reading = ReadIntegerText(text, kS64Min, kU64Max);
        ASSERT_EQ(reading.kind, core::itNumber) << text;
        ASSERT_EQ(reading.magnitude, magnitude) << text;
        ASSERT_EQ(reading.negative, negative && magnitude != 0) << text;
    }
}

TEST_F(IntegerText, ReadsTheSeparatorSet) {
    core::SetDecimalSeparator(U',');
    EXPECT_EQ(ReadIntegerText("1,5e1", 0, kU64Max).magnitude, 15u);
    EXPECT_EQ(ReadIntegerText("1.5", 0, kU64Max).kind, core::itUnreadable);
    core::SetDecimalSeparator(U'\u066B');
    const TIntegerReading reading = ReadIntegerText(
        "-12\xD9\xAB"
        "75",
        kS64Min, kU64Max);
    EXPECT_EQ(reading.kind, core::itNumber);
    EXPECT_TRUE(reading.negative);
    EXPECT_EQ(reading.magnitude, 12u);
    EXPECT_EQ(ReadIntegerText("12\xD9", 0, kU64Max).kind, core::itUnreadable) << "half a separator";
}

}  // namespace
