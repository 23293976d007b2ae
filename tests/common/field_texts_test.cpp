/*
 * Checks the conversion between a data type's value text and its four hex byte fields:
 * CombineTexts reads the fields in order, first as most significant, and formats the value, and
 * SplitText writes a value back into four upper-case fields. Bad field texts and bad numbers read
 * as 0, while values a type cannot hold throw EOverflow or EInvalidOp.
 */
#include "ui/common/FieldTexts.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "core/data_types.h"
#include "core/field_text.h"

namespace {

using enum core::TDataType;
using Texts = std::array<std::string, 4>;

// Worked rows: "12xyz","34" reads only two characters each, giving 0x1234 = 4660; "G1", "1" and ""
// all read as 0, leaving 0x00000001 = 1; "ä" is 0, so 0x000A0B0C = 658188. In the MODBUS row each
// 16-bit half is a signed number, FB2E = -1234 and E9D2 = -5678, combined as -1234 × 10000 - 5678
// = -12345678.
TEST(FieldTexts, Combine) {
    struct Row {
        const char* note;
        core::TDataType type;
        std::array<std::string_view, 4> bytes;
        std::string_view value;
    } rows[] = {
        {"start state", dtUInt16, {"00", "00", "00", "00"}, "0"},
        {"lower case is upper-cased", dtUInt16, {"ff", "fF", "00", "00"}, "65535"},
        {"first two characters only", dtUInt16, {"12xyz", "34", "", ""}, "4660"},
        {"hidden fields ignored by 16-bit types", dtInt16, {"FF", "FE", "12", "34"}, "-2"},
        {"unreadable byte is 0", dtUInt32, {"G1", "1", "", "01"}, "1"},
        {"non-ASCII text", dtUInt32, {"ä", "0A", "0B", "0C"}, "658188"},
        {"single", dtSingle, {"3f", "80", "00", "00"}, "1"},
        {"MODBUS signed", dtModbusSigned32, {"FB", "2E", "E9", "D2"}, "-12345678"},
        {"negative single keeps its sign",
         dtSingle,
         {"80", "00", "00", "01"},
         "-1.40129846432482E-45"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ui::CombineTexts(row.type, row.bytes), row.value) << row.note;
}

// Ten million trailing characters are ignored: only "7f" of each field counts, so 0x7F7F = 32639.
TEST(FieldTexts, CombineOfALongFieldReadsItsStart) {
    const std::string huge = "7f" + std::string(10'000'000, 'z');
    EXPECT_EQ(ui::CombineTexts(dtUInt16, {huge, huge, "", ""}), "32639");
}

// The fields 7F 80 00 01 form a signalling NaN for a single; combining them throws instead of
// producing text.
TEST(FieldTexts, CombineFailsOnSignallingNaN) {
    EXPECT_THROW(ui::CombineTexts(dtSingle, {"7F", "80", "00", "01"}), core::EInvalidOp);
}

// The 0.1 row shows rounding to the nearest single, 3DCCCCCD, and the -1.9 row shows truncation
// toward zero to -1, written as FF FF FF FF.
TEST(FieldTexts, Split) {
    struct Row {
        const char* note;
        core::TDataType type;
        std::string_view value;
        Texts bytes;
    } rows[] = {
        {"empty text is 0", dtUInt32, "", {"00", "00", "00", "00"}},
        {"no number is 0", dtSingle, "abc", {"00", "00", "00", "00"}},
        {"beyond the doubles is 0", dtInt32, "1e400", {"00", "00", "00", "00"}},
        {"16-bit type writes 00 to the hidden fields", dtInt16, "-1", {"FF", "FF", "00", "00"}},
        {"single", dtSingle, "0.1", {"3D", "CC", "CC", "CD"}},
        {"integers truncate", dtUInt32, "-1.9", {"FF", "FF", "FF", "FF"}},
        {"MODBUS unsigned", dtModbusUnsigned32, "12345678", {"04", "D2", "16", "2E"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ui::SplitText(row.type, row.value), row.bytes) << row.note;
}

// In these rows the integer types fail with EInvalidOp once the value lies outside int64, even the
// 16-bit one, while a single fails with EOverflow.
TEST(FieldTexts, SplitFailures) {
    struct Row {
        const char* note;
        core::TDataType type;
        std::string_view value;
        bool overflow;  // EOverflow, else EInvalidOp
    } rows[] = {
        {"single overflow", dtSingle, "1e300", true},
        {"int32 beyond int64", dtInt32, "1e19", false},
        {"uint32 beyond int64", dtUInt32, "1e19", false},
        {"int16 beyond int64", dtInt16, "-1e19", false},
    };
    for (const Row& row : rows) {
        if (row.overflow)
            EXPECT_THROW(ui::SplitText(row.type, row.value), core::EOverflow) << row.note;
        else
            EXPECT_THROW(ui::SplitText(row.type, row.value), core::EInvalidOp) << row.note;
    }
}

}  // namespace
