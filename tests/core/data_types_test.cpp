#include "core/data_types.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "code_bytes.h"

namespace {

using core::CombineBytes;
using core::SplitValue;
using core::TCodeBytes;
using core::TDataType;
using enum core::TDataType;

using testing_codes::Bits;
using testing_codes::Code;
using testing_codes::Pattern;

constexpr std::uint32_t kGarbage = 0xA5A5A5A5;

TEST(DataTypes, TableOfTypes) {
    struct Row {
        TDataType type;
        int width;
        const char* text;
    } rows[] = {
        {dtUInt16, 2, "无符号16位整数"},
        {dtInt16, 2, "有符号16位整数"},
        {dtUInt32, 4, "无符号32位整数"},
        {dtInt32, 4, "有符号32位整数"},
        {dtSingle, 4, "IEEE 单精度浮点数"},
        {dtModbusUnsigned32, 4, "MODBUS 无符号32位浮点数"},
        {dtModbusSigned32, 4, "MODBUS 有符号32位浮点数"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(static_cast<int>(row.type), index++);
        EXPECT_TRUE(core::IsDataType(row.type));
        EXPECT_EQ(core::ByteWidth(row.type), row.width);
        EXPECT_EQ(core::DataTypeText(row.type), row.text);
        EXPECT_EQ(core::DataTypeAt(row.type), row.type);
    }
    EXPECT_EQ(index, core::kDataTypeCount);
    EXPECT_FALSE(core::IsDataType(-1));
    EXPECT_FALSE(core::IsDataType(core::kDataTypeCount));
    EXPECT_EQ(core::DataTypeAt(-1), std::nullopt);
    EXPECT_EQ(core::DataTypeAt(core::kDataTypeCount), std::nullopt);
}

TEST(DataTypes, Messages) {
    EXPECT_STREQ(core::EInvalidOp().what(), "Invalid floating point operation");
    EXPECT_STREQ(core::EOverflow().what(), "Floating point overflow");
    const core::EMathError& base = core::EOverflow();
    EXPECT_STREQ(base.what(), "Floating point overflow");
}

TEST(CombineBytes, DecodingTable) {
    struct Row {
        TDataType type;
        std::uint32_t code;
        double value;
        const char* note;
    } rows[] = {
        {dtUInt16, 0x80000000, 32768, "high bit unsigned"},
        {dtInt16, 0x80000000, -32768, "high bit signed"},
        {dtUInt16, 0xFFFF0000, 65535, ""},
        {dtInt16, 0xFFFF0000, -1, ""},
        {dtUInt16, 0x0001FFFF, 1, "bytes 2 and 3 ignored"},
        {dtInt16, 0x7FFFFFFF, 32767, "bytes 2 and 3 ignored"},
        {dtUInt32, 0xFFFFFFFF, 4294967295.0, ""},
        {dtInt32, 0xFFFFFFFF, -1, ""},
        {dtUInt32, 0x80000000, 2147483648.0, ""},
        {dtInt32, 0x80000000, -2147483648.0, ""},
        {dtInt32, 0x00008000, 32768, "the low register is unsigned"},
        {dtSingle, 0x3F800000, 1, ""},
        {dtSingle, 0xBFC00000, -1.5, ""},
        {dtSingle, 0x3DCCCCCD, 0.100000001490116119384765625, "exact widening"},
        {dtSingle, 0x00000001, 0x1p-149, "smallest subnormal"},
        {dtSingle, 0x007FFFFF, 0x1p-126 - 0x1p-149, "largest subnormal"},
        {dtSingle, 0x00000000, 0.0, "positive zero"},
        {dtSingle, 0x80000000, -0.0, "negative zero"},
        {dtSingle, 0x7F7FFFFF, 0x1.fffffep127, "largest single"},
        {dtSingle, 0x7F800000, std::numeric_limits<double>::infinity(), ""},
        {dtSingle, 0xFF800000, -std::numeric_limits<double>::infinity(), ""},
        {dtSingle, 0x7FC00000, std::bit_cast<double>(0x7FF8000000000000ull), "quiet NaN"},
        {dtSingle, 0xFFC00001, std::bit_cast<double>(0xFFF8000020000000ull), "payload, sign"},
        {dtSingle, 0x7FFFFFFF, std::bit_cast<double>(0x7FFFFFFFE0000000ull), "full payload"},
        {dtModbusUnsigned32, 0xFFFFFFFF, 655415535, ""},
        {dtModbusSigned32, 0xFFFFFFFF, -10001, ""},
        {dtModbusUnsigned32, 0x30391A85, 123456789, ""},
        {dtModbusSigned32, 0xFB2EE9D2, -12345678, ""},
        {dtModbusSigned32, 0x0001FFFF, 9999, "signed low register"},
        {dtModbusUnsigned32, 0x0001FFFF, 75535, "low register beyond 9999"},
        {dtModbusSigned32, 0x80008000, -327712768, "smallest"},
        {dtModbusSigned32, 0x7FFF7FFF, 327702767, "largest"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << core::DataTypeText(row.type) << " " << std::hex
                                        << row.code << " " << row.note);
        const TCodeBytes code = Code(row.code);
        TCodeBytes input = code;
        EXPECT_EQ(Bits(CombineBytes(row.type, input)), Bits(row.value));
        EXPECT_EQ(input, code) << "the input is read only";
    }
}

TEST(CombineBytes, SignallingNaNsFailWithoutChangingTheInput) {
    for (std::uint32_t code : {0x7F800001u, 0x7FBFFFFFu, 0xFF800001u, 0xFFBFFFFFu, 0x7FA00000u}) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        TCodeBytes input = Code(code);
        try {
            CombineBytes(dtSingle, input);
            ADD_FAILURE() << "no exception";
        } catch (const core::EInvalidOp& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation");
        }
        EXPECT_EQ(input, Code(code));
    }
}

TEST(CombineBytes, EveryNaNCodeOfASingle) {
    // Exponent bits all ones with a nonzero fraction: quiet bit set decodes, clear fails.
    for (std::uint32_t sign : {0x00000000u, 0x80000000u}) {
        for (std::uint32_t fraction = 1; fraction <= 0x7FFFFF; ++fraction) {
            const std::uint32_t code = sign | 0x7F800000 | fraction;
            if (fraction & 0x400000) {
                const std::uint64_t expected =
                    std::uint64_t{sign} << 32 | 0x7FF0000000000000 | std::uint64_t{fraction} << 29;
                ASSERT_EQ(Bits(CombineBytes(dtSingle, Code(code))), expected) << std::hex << code;
            } else if (fraction % 251 == 1 || fraction == 0x3FFFFF) {
                // A throw costs microseconds: a sample of the signalling range, both ends in it.
                ASSERT_THROW(CombineBytes(dtSingle, Code(code)), core::EInvalidOp)
                    << std::hex << code;
            }
        }
    }
}

TEST(SplitValue, EncodingTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        TDataType type;
        double value;
        std::uint32_t code;
        const char* note;
    } rows[] = {
        {dtUInt16, 2.9, 0x00020000, "truncated"},
        {dtInt16, 2.9, 0x00020000, "truncated"},
        {dtUInt16, -2.9, 0xFFFE0000, "truncated toward zero"},
        {dtInt16, -2.9, 0xFFFE0000, "truncated toward zero"},
        {dtUInt16, 70000, 0x11700000, "wrapped"},
        {dtUInt16, -1, 0xFFFF0000, ""},
        {dtInt16, 32768, 0x80000000, "wrapped, no failure"},
        {dtInt16, -0.0, 0x00000000, ""},
        {dtUInt32, -1, 0xFFFFFFFF, ""},
        {dtInt32, 1e10, 0x540BE400, "the low 32 bits"},
        {dtUInt32, 0x1p32, 0x00000000, ""},
        {dtInt32, 0x1p63 - 1024, 0xFFFFFC00, "largest double below 2^63"},
        {dtInt32, -0x1p63, 0x00000000, "-2^63 itself fits"},
        {dtModbusSigned32, -12345678, 0xFB2EE9D2, ""},
        {dtModbusUnsigned32, 123456789, 0x30391A85, ""},
        {dtModbusUnsigned32, -1, 0x0000FFFF, ""},
        {dtModbusUnsigned32, 1e9, 0x86A00000, "Q is 100000, low 16 bits written"},
        {dtModbusSigned32, 12.7, 0x0000000C, ""},
        {dtModbusSigned32, -12.7, 0x0000FFF4, ""},
        {dtModbusSigned32, 9999, 0x0000270F, ""},
        {dtSingle, 1, 0x3F800000, ""},
        {dtSingle, 0.1, 0x3DCCCCCD, "inexact, silent"},
        {dtSingle, -0.0, 0x80000000, "sign of zero kept"},
        {dtSingle, 0x1p24 + 1, 0x4B800000, "tie to even, down"},
        {dtSingle, 0x1p24 + 3, 0x4B800002, "tie to even, up"},
        {dtSingle, 1e-45, 0x00000001, "subnormal"},
        {dtSingle, 0x1p-150, 0x00000000, "tie between 0 and the smallest subnormal"},
        {dtSingle, 0x1.8p-149, 0x00000002, "subnormal tie to even, up"},
        {dtSingle, -1e-46, 0x80000000, "underflow keeps the sign"},
        {dtSingle, 0x1.fffffep127, 0x7F7FFFFF, "largest single"},
        {dtSingle, 0x1p128 - 0x1p103 - 0x1p75, 0x7F7FFFFF, "largest double below the bound"},
        {dtSingle, -(0x1p128 - 0x1p103 - 0x1p75), 0xFF7FFFFF, ""},
        {dtSingle, inf, 0x7F800000, ""},
        {dtSingle, -inf, 0xFF800000, ""},
        {dtSingle, std::bit_cast<double>(0x7FF8000000000000ull), 0x7FC00000, "quiet NaN"},
        {dtSingle, std::bit_cast<double>(0xFFFFFFFFE0000000ull), 0xFFFFFFFF, "payload, sign"},
        {dtSingle, std::bit_cast<double>(0x7FF800001FFFFFFFull), 0x7FC00000,
         "low payload bits dropped"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << core::DataTypeText(row.type) << " " << row.value << " " << row.note);
        TCodeBytes bytes = Code(kGarbage);
        SplitValue(row.type, row.value, bytes);
        EXPECT_EQ(Pattern(bytes), row.code) << std::hex << Pattern(bytes);
    }
}

TEST(SplitValue, FailuresLeaveAllBytesZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double sNaN = std::bit_cast<double>(0x7FF0000000000001ull);
    const TDataType integers[] = {dtUInt16,           dtInt16,         dtUInt32, dtInt32,
                                  dtModbusUnsigned32, dtModbusSigned32};
    struct Row {
        double value;
        bool overflow;  // else invalid operation
        const char* note;
    };
    const Row integerRows[] = {
        {1e19, false, ""},
        {0x1p63, false, "2^63"},
        {-0x1p63 - 2048, false, "just below -2^63"},
        {inf, false, ""},
        {-inf, false, ""},
        {nan, false, "quiet NaN"},
        {sNaN, false, "signalling NaN"},
    };
    const Row singleRows[] = {
        {0x1p128 - 0x1p103, true, "the bound itself"},
        {-(0x1p128 - 0x1p103), true, ""},
        {1e300, true, ""},
        {-1e300, true, ""},
        {std::numeric_limits<double>::max(), true, ""},
        {sNaN, false, "signalling NaN"},
        {std::bit_cast<double>(0xFFF7FFFFFFFFFFFFull), false, "signalling NaN, sign, payload"},
    };
    auto check = [](TDataType type, const Row& row) {
        SCOPED_TRACE(testing::Message()
                     << core::DataTypeText(type) << " " << row.value << " " << row.note);
        TCodeBytes bytes = Code(kGarbage);
        try {
            SplitValue(type, row.value, bytes);
            ADD_FAILURE() << "no exception";
        } catch (const core::EOverflow& e) {
            EXPECT_TRUE(row.overflow);
            EXPECT_STREQ(e.what(), "Floating point overflow");
        } catch (const core::EInvalidOp& e) {
            EXPECT_FALSE(row.overflow);
            EXPECT_STREQ(e.what(), "Invalid floating point operation");
        }
        EXPECT_EQ(Pattern(bytes), 0u);
    };
    for (TDataType type : integers) {
        for (const Row& row : integerRows) {
            check(type, row);
        }
    }
    for (const Row& row : singleRows) {
        check(dtSingle, row);
    }
}

TEST(RoundTrip, Every16BitCode) {
    for (TDataType type : {dtUInt16, dtInt16}) {
        for (std::uint32_t high = 0; high <= 0xFFFF; ++high) {
            const TCodeBytes code = Code(high << 16 | (kGarbage & 0xFFFF));
            const double value = CombineBytes(type, code);
            const double expected =
                type == dtUInt16 ? static_cast<double>(high) : static_cast<std::int16_t>(high);
            ASSERT_EQ(value, expected);
            TCodeBytes back = Code(kGarbage);
            SplitValue(type, value, back);
            ASSERT_EQ(Pattern(back), high << 16) << std::hex << high;
        }
    }
}

// The value of a finite single by the IEEE 754 formula, an independent check of the widening.
double SingleByFormula(std::uint32_t code) {
    const int exponent = static_cast<int>(code >> 23 & 0xFF);
    const double fraction = code & 0x7FFFFF;
    const double magnitude = exponent == 0 ? std::ldexp(fraction, -149)
                                           : std::ldexp(fraction + 0x800000, exponent - 150);
    return code & 0x80000000 ? -magnitude : magnitude;
}

TEST(RoundTrip, Random32BitCodesAndSpecialPatterns) {
    std::mt19937 random(20261216);
    std::vector<std::uint32_t> codes = {
        0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x807FFFFF, 0x00800000,
        0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000, 0x7FFFFFFF,
        0xFFFFFFFF, 0x7FC00001, 0x3F800000, 0x4B800001, 0x7FFFFFFE, 0x80000002,
    };
    for (int i = 0; i < 2'000'000; ++i) {
        codes.push_back(static_cast<std::uint32_t>(random()));
    }
    for (std::uint32_t code : codes) {
        for (TDataType type : {dtUInt32, dtInt32, dtSingle}) {
            const bool nan = (code & 0x7F800000) == 0x7F800000 && (code & 0x7FFFFF) != 0;
            if (type == dtSingle && nan && !(code & 0x400000)) {
                continue;  // signalling: fails to decode, checked above
            }
            const double value = CombineBytes(type, Code(code));
            if (type == dtUInt32) {
                ASSERT_EQ(value, code);
            } else if (type == dtInt32) {
                ASSERT_EQ(value, std::bit_cast<std::int32_t>(code));
            } else if ((code & 0x7F800000) != 0x7F800000) {
                ASSERT_EQ(Bits(value), Bits(SingleByFormula(code))) << std::hex << code;
            }
            TCodeBytes back{};
            SplitValue(type, value, back);
            ASSERT_EQ(Pattern(back), code) << core::DataTypeText(type) << std::hex << " " << code;
        }
    }
}

TEST(RoundTrip, ModbusValueComesBackExactlyWhenTheQuotientFitsItsRegister) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> codes = {0x0001FFFF, 0xFFFFFFFF, 0xFFFF0000, 0x8000FFFF, 0x7FFF7FFF};
    for (int i = 0; i < 1'000'000; ++i) {
        codes.push_back(static_cast<std::uint32_t>(random()));
    }
    for (std::uint32_t code : codes) {
        for (TDataType type : {dtModbusUnsigned32, dtModbusSigned32}) {
            const double value = CombineBytes(type, Code(code));
            const auto quotient = static_cast<std::int64_t>(value) / 10000;
            const bool fits = type == dtModbusUnsigned32 ? quotient >= 0 && quotient <= 65535
                                                         : quotient >= -32768 && quotient <= 32767;
            TCodeBytes back{};
            SplitValue(type, value, back);
            ASSERT_EQ(CombineBytes(type, back) == value, fits)
                << core::DataTypeText(type) << std::hex << " " << code;
        }
    }
    TCodeBytes back{};
    SplitValue(dtModbusSigned32, CombineBytes(dtModbusSigned32, Code(0x0001FFFF)), back);
    EXPECT_EQ(Pattern(back), 0x0000270Fu);
    SplitValue(dtModbusUnsigned32, CombineBytes(dtModbusUnsigned32, Code(0xFFFFFFFF)), back);
    EXPECT_EQ(Pattern(back), 0x0005159Fu);
}

// Every double in the single range rounds to its nearest single, ties to the even code.
TEST(SplitValue, SingleRoundsToNearestEven) {
    std::mt19937_64 random(42);
    for (int i = 0; i < 1'000'000; ++i) {
        // Exponents over the whole single range and below it; random fraction bits.
        const int exponent = static_cast<int>(random() % 290) - 160;
        double value = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, exponent);
        if (i % 4 == 0) {
            // Exactly halfway between two singles of this exponent.
            value = std::ldexp(std::round(std::ldexp(value, 23 - std::ilogb(value))) + 0.5,
                               std::ilogb(value) - 23);
        }
        if (random() & 1) {
            value = -value;
        }
        if (std::fabs(value) >= 0x1p128 - 0x1p103) {
            continue;
        }
        TCodeBytes bytes{};
        SplitValue(dtSingle, value, bytes);
        const std::uint32_t code = Pattern(bytes);
        const double got = CombineBytes(dtSingle, bytes);
        // The neighbours one code up and down in magnitude (the code below 0 is 0 itself).
        const std::uint32_t magnitude = code & 0x7FFFFFFF;
        const double up = magnitude < 0x7F7FFFFF ? SingleByFormula(magnitude + 1) : INFINITY;
        const double down = magnitude > 0 ? SingleByFormula(magnitude - 1) : 0.0;
        const double a = std::fabs(value), g = std::fabs(got);
        ASSERT_EQ(std::signbit(got), std::signbit(value));
        // Each difference is exact: the operands are within a factor of two of each other.
        ASSERT_LE(std::fabs(a - g), up - a) << value;
        if (a >= down) {
            ASSERT_LE(std::fabs(a - g), a - down) << value;
            if (std::fabs(a - g) == a - down && magnitude > 0) {
                ASSERT_EQ(magnitude & 1, 0u) << "tie not to even: " << value;
            }
        }
        if (std::fabs(a - g) == up - a) {
            ASSERT_EQ(magnitude & 1, 0u) << "tie not to even: " << value;
        }
    }
}

}  // namespace
