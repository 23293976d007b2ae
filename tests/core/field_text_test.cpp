#include "core/field_text.h"

#include <bit>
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
#include "core/data_types.h"

namespace {

using core::TextToValue;
using core::ValueToText;

using testing_codes::Bits;

// Restores the default separator after each test that changes it.
class FieldText : public testing::Test {
protected:
    void TearDown() override { core::SetDecimalSeparator(U'.'); }
};

TEST_F(FieldText, UpperCaseChangesAsciiLettersOnly) {
    struct Row {
        const char* text;
        const char* upper;
    } rows[] = {
        {"", ""},
        {"7f", "7F"},
        {"az AZ 09 {}`@", "AZ AZ 09 {}`@"},
        {"\xC3\xA4\xC3\xB6", "\xC3\xA4\xC3\xB6"},  // äö stay
        {"\xEF\xBD\x86", "\xEF\xBD\x86"},          // full-width f stays
    };
    for (const Row& row : rows) {
        EXPECT_EQ(core::UpperCase(row.text), row.upper) << row.text;
    }
}

TEST_F(FieldText, ByteFieldReading) {
    struct Row {
        const char* text;  // as typed; upper-cased first, as the window does
        int byte;
    } rows[] = {
        {"7f", 127},
        {"7F", 127},
        {"ff", 255},
        {"FF", 255},
        {"00", 0},
        {"0a", 10},
        {"ABC", 171},
        {"12 garbage", 0x12},
        {"7", 0},
        {"", 0},
        {"G1", 0},
        {"1G", 0},
        {" 1", 0},
        {"1 ", 0},
        {"0x", 0},
        {"-1", 0},
        {"\xEF\xBC\x91\xEF\xBC\x92", 0},  // "１２"
        {"1\xC3\xA4", 0},
        {"\xC3\xA4"
         "1",
         0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(core::HexPairToByte(core::UpperCase(row.text)), row.byte)
            << '"' << row.text << '"';
    }
    EXPECT_EQ(core::HexPairToByte("7f"), 0) << "lower case only through UpperCase";
}

TEST_F(FieldText, ByteFieldWritingReadsBackForEveryByte) {
    EXPECT_EQ(core::ByteToHexPair(0), "00");
    EXPECT_EQ(core::ByteToHexPair(10), "0A");
    EXPECT_EQ(core::ByteToHexPair(171), "AB");
    EXPECT_EQ(core::ByteToHexPair(255), "FF");
    for (int byte = 0; byte <= 255; ++byte) {
        const std::string text = core::ByteToHexPair(static_cast<std::uint8_t>(byte));
        ASSERT_EQ(text.size(), 2u);
        ASSERT_EQ(core::HexPairToByte(core::UpperCase(text)), byte);
    }
}

double Single(std::uint32_t code) {
    return core::CombineBytes(core::dtSingle, testing_codes::Code(code));
}

TEST_F(FieldText, ValueWriting) {
    struct Row {
        double value;
        const char* text;
        const char* note;
    } rows[] = {
        {0.0, "0", ""},
        {-0.0, "0", "no sign on negative zero"},
        {1, "1", ""},
        {-32768, "-32768", ""},
        {12.5, "12.5", ""},
        {0.5, "0.5", ""},
        {2.0 / 3, "0.666666666666667", ""},
        {Single(0x3DCCCCCD), "0.100000001490116", ""},
        {1e15 - 1, "999999999999999", ""},
        {999999999999999.9, "1E15", "carry across the border"},
        {1e15, "1E15", ""},
        {1.5e15, "1.5E15", ""},
        {123456789012345678.0, "1.23456789012346E17", ""},
        {4294967295.0, "4294967295", "largest u32"},
        {655415535, "655415535", ""},
        {1e14, "100000000000000", "zero-filled plain form"},
        {0.0001, "0.0001", ""},
        {0.00009999, "9.999E-5", ""},
        {0.00001, "1E-5", ""},
        {0.001234, "0.001234", ""},
        {-1.5e-10, "-1.5E-10", ""},
        {Single(0x5F0ACEB4), "1.00021297345295E19", "18-digit form ends in 500"},
        {Single(0xE3580C01), "-3.98536169252469E21", "exact 18-digit form"},
        {Single(0x7F7FFFFF), "3.40282346638529E38", ""},
        {Single(0x00000001), "1.40129846432482E-45", ""},
        {std::numeric_limits<double>::max(), "1.79769313486232E308", ""},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324", ""},
        {9.99999999999999e-5, "9.99999999999999E-5", "just below the plain range"},
        {0.000099999999999999999, "0.0001", "rounds into the plain range"},
        {std::numeric_limits<double>::infinity(), "INF", ""},
        {-std::numeric_limits<double>::infinity(), "-INF", ""},
        {Single(0x7FC00000), "NAN", ""},
        {Single(0xFFC00000), "NAN", ""},
        {std::bit_cast<double>(0x7FF0000000000001ull), "NAN", "signalling NaN"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ValueToText(row.value), row.text) << row.note;
        std::string appended = "x";
        core::AppendValueText(row.value, appended);
        EXPECT_EQ(appended, "x" + std::string(row.text)) << row.note;
    }
}

TEST_F(FieldText, ValueWritingUsesTheSeparator) {
    struct Row {
        char32_t separator;
        double value;
        const char* text;
    } rows[] = {
        {U',', 0.5, "0,5"},
        {U',', 1.5e15, "1,5E15"},
        {U',', -1.25, "-1,25"},
        {U',', 1000, "1000"},
        {U'\u066B', 0.5,
         "0\xD9\xAB"
         "5"},
        {U'\U0001F600', 2.5,
         "2\xF0\x9F\x98\x80"
         "5"},
    };
    for (const Row& row : rows) {
        core::SetDecimalSeparator(row.separator);
        EXPECT_EQ(core::DecimalSeparator(), row.separator);
        EXPECT_EQ(ValueToText(row.value), row.text);
    }
    core::SetDecimalSeparator(0xD800);  // a surrogate has no UTF-8 form
    EXPECT_EQ(core::DecimalSeparator(), U'.');
    core::SetDecimalSeparator(0x110000);
    EXPECT_EQ(ValueToText(0.5), "0.5");
}

TEST_F(FieldText, ValueReading) {
    struct Row {
        char32_t separator;
        const char* text;
        double value;
        const char* note;
    } rows[] = {
        {U'.', " 12.5 ", 12.5, ""},
        {U'.', "  -3.25E+2  ", -325, ""},
        {U'.', "1e3", 1000, ""},
        {U'.', "1E3", 1000, ""},
        {U'.', "+7", 7, ""},
        {U'.', "007", 7, ""},
        {U'.', "1.", 1, ""},
        {U'.', ".5", 0.5, ""},
        {U'.', ".", 0.0, "a lone separator is zero"},
        {U'.', "-0", -0.0, ""},
        {U'.', "-.", -0.0, ""},
        {U'.', "-.e7", -0.0, ""},
        {U'.', "1e", 1, ""},
        {U'.', "1e+", 1, ""},
        {U'.', "1E-", 1, ""},
        {U'.', "1e0003", 1000, ""},
        {U'.', "5.e1", 50, ""},
        {U'.', "0.1", 0.1, ""},
        {U'.', ".246628", 0.246628, "correctly rounded"},
        {U'.', "2.2250738585072011e-308", 2.2250738585072011e-308, "below the normals"},
        {U'.', "4.9406564584124654e-324", 0x1p-1074, "smallest subnormal"},
        {U'.', "2.4703282292062328e-324", 0x1p-1074, "just above half of it"},
        {U'.', "2.4703282292062327e-324", 0.0, "just below half of it"},
        {U'.', "-2.4703282292062327e-324", -0.0, ""},
        {U'.', "1.7976931348623158e308", std::numeric_limits<double>::max(), ""},
        {U'.', "1.7976931348623159e308", 0.0, "rounds beyond the largest double"},
        {U'.', "9007199254740993", 9007199254740992.0, "tie to even"},
        {U'.', "1e-400", 0.0, ""},
        {U'.', "-1e-400", -0.0, "underflow keeps the sign"},
        {U'.', "0e4999", 0.0, ""},
        {U'.', "000000000000000000000000000001e-2", 0.01, ""},
        {U'.', "1e400", 0.0, "overflow"},
        {U'.', "-1e400", 0.0, "overflow gives positive zero"},
        {U'.', "1e499", 0.0, ""},
        {U'.', "1e500", 0.0, ""},
        {U'.', "1e00000000499", 0.0, "leading zeros do not count"},
        {U'.', "1e-0000000000000000001", 0.1, ""},
        {U'.', "1e5000", 0.0, "unreadable: the exponent ends after 500"},
        {U'.', "-1e-5000", 0.0, "unreadable, positive zero"},
        {U'.', "", 0.0, ""},
        {U'.', "   ", 0.0, ""},
        {U'.', "+", 0.0, ""},
        {U'.', "-", 0.0, "a lone sign is positive zero"},
        {U'.', "e5", 0.0, ""},
        {U'.', "1,5", 0.0, ""},
        {U'.', "12,345", 0.0, ""},
        {U'.', "1 2", 0.0, ""},
        {U'.', "- 1", 0.0, ""},
        {U'.', "-1 x", 0.0, ""},
        {U'.', "1e 5", 0.0, ""},
        {U'.', "+-1", 0.0, ""},
        {U'.', "--1", 0.0, ""},
        {U'.', "1.2.3", 0.0, ""},
        {U'.', "0x10", 0.0, ""},
        {U'.', "abc", 0.0, ""},
        {U'.', "INF", 0.0, ""},
        {U'.', "NAN", 0.0, ""},
        {U'.', "inf", 0.0, ""},
        {U'.', "nan", 0.0, ""},
        {U'.', "\t1", 0.0, "only the space is blank"},
        {U'.', "1\n", 0.0, ""},
        {U'.', "1e+5e", 0.0, ""},
        {U'.', "1d5", 0.0, ""},
        {U'.', "\xEF\xBC\x91", 0.0, "full-width digit"},
        {U',', "1,5", 1.5, ""},
        {U',', ",5", 0.5, ""},
        {U',', "-1,25E1", -12.5, ""},
        {U',', "1.5", 0.0, "the other separator is unexpected"},
        {U',', "1,5,", 0.0, ""},
        {U',', "-,", -0.0, ""},
        {U',', "2,4703282292062327e-324", 0.0, ""},
        {U'\u066B',
         "0\xD9\xAB"
         "5",
         0.5, ""},
        {U'\u066B', "0\xD9", 0.0, "half a separator"},
        {U'\u066B', "0.5", 0.0, ""},
    };
    for (const Row& row : rows) {
        core::SetDecimalSeparator(row.separator);
        EXPECT_EQ(Bits(TextToValue(row.text)), Bits(row.value))
            << '"' << row.text << "\" gives " << TextToValue(row.text) << "; " << row.note;
    }
}

// What the window reads silently as 0, told apart for callers that report it. Rows go through
// both readers: the one for "." and the whole grammar for other separators.
TEST_F(FieldText, ValueReadingKinds) {
    struct Row {
        char32_t separator;
        const char* text;
        core::TValueText kind;
        double value;
        const char* note;
    } rows[] = {
        {U'.', "12.5", core::vtNumber, 12.5, ""},
        {U'.', "0", core::vtNumber, 0.0, "a zero is a number"},
        {U'.', ".", core::vtNumber, 0.0, ""},
        {U'.', "-1e-400", core::vtNumber, -0.0, "underflow is a number"},
        {U'.', "", core::vtUnreadable, 0.0, ""},
        {U'.', "-", core::vtUnreadable, 0.0, ""},
        {U'.', "1,5", core::vtUnreadable, 0.0, ""},
        {U'.', "inf", core::vtUnreadable, 0.0, ""},
        {U'.', "1 x", core::vtUnreadable, 0.0, ""},
        {U'.', "1e5000", core::vtUnreadable, 0.0, ""},
        {U'.', "1e400", core::vtBeyondRange, 0.0, ""},
        {U'.', "-1e400", core::vtBeyondRange, 0.0, ""},
        {U'.', "1.7976931348623159e308", core::vtBeyondRange, 0.0, ""},
        {U',', "1,5", core::vtNumber, 1.5, ""},
        {U',', "-,", core::vtNumber, -0.0, ""},
        {U',', "1.5", core::vtUnreadable, 0.0, ""},
        {U',', "", core::vtUnreadable, 0.0, ""},
        {U',', "1e400", core::vtBeyondRange, 0.0, ""},
        {U',', "-1e-400", core::vtNumber, -0.0, ""},
    };
    for (const Row& row : rows) {
        core::SetDecimalSeparator(row.separator);
        const core::TValueReading reading = core::ReadValueText(row.text);
        EXPECT_EQ(reading.kind, row.kind) << '"' << row.text << "\" " << row.note;
        EXPECT_EQ(Bits(reading.value), Bits(row.value)) << '"' << row.text << '"';
    }
}

TEST_F(FieldText, LongMantissasAreCorrectlyRounded) {
    // 2^-1074 written out in full has 751 significant digits; one 1 far behind them rounds up.
    char exact[1200];
    std::to_chars_result r =
        std::to_chars(exact, exact + sizeof exact, 0x1p-1074, std::chars_format::fixed, 1074);
    std::string text(exact, r.ptr);
    EXPECT_EQ(Bits(TextToValue(text)), Bits(0x1p-1074));
    const std::string half = "1" + std::string(400, '0') + "e-400";
    EXPECT_EQ(TextToValue(half), 1.0);
    EXPECT_EQ(TextToValue(std::string(5000, '9')), 0.0) << "beyond the double range";
}

TEST_F(FieldText, ProcessLocaleIsIgnored) {
    if (const char* name = std::getenv("ZRV_TEST_LOCALE")) {
        ASSERT_STRNE(std::localeconv()->decimal_point, ".")
            << "the locale " << name << " is not in effect";
    }
    EXPECT_EQ(ValueToText(0.5), "0.5");
    EXPECT_EQ(ValueToText(-1.5e-10), "-1.5E-10");
    EXPECT_EQ(TextToValue("0.5"), 0.5);
    EXPECT_EQ(TextToValue("0,5"), 0.0);
}

// The 15-digit value of v, with the 16th digit rounding as the writer does: the exact digits from
// the 16th on round up from 4995 on.
double FifteenDigits(double v) {
    char exact[64];
    const auto end =
        std::to_chars(exact, exact + sizeof exact, std::fabs(v), std::chars_format::scientific, 40)
            .ptr;
    const std::string digits = std::string(1, exact[0]) + std::string(exact + 2, exact + 42);
    const int exponent = std::atoi(std::string(exact + 43, end).c_str());
    long long kept = std::stoll(digits.substr(0, 15));
    if (digits.compare(15, 4, "4995") >= 0) {
        ++kept;
    }
    const std::string text = std::to_string(kept) + "e" + std::to_string(exponent - 14);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return v < 0 ? -value : value;
}

TEST_F(FieldText, WrittenTextReadsBackAsTheFifteenDigitValue) {
    std::mt19937_64 random(1216);
    for (char32_t separator : {U'.', U','}) {
        core::SetDecimalSeparator(separator);
        for (int i = 0; i < 300'000; ++i) {
            double v = std::bit_cast<double>(random());
            if (!std::isfinite(v) || v == 0) {
                continue;
            }
            const std::string text = ValueToText(v);
            ASSERT_EQ(Bits(TextToValue(text)), Bits(FifteenDigits(v))) << text;
        }
    }
    for (const char* special : {"INF", "-INF", "NAN"}) {
        EXPECT_EQ(TextToValue(special), 0.0);
    }
}

}  // namespace
