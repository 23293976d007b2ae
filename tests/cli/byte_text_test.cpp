#include "cli/ByteText.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Errors.h"
#include "cli/Escape.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ByteText, FormsAsPasted) {
    const Bytes code = {0x40, 0x49, 0x99, 0x9A};
    struct Row {
        const char* text;
        Bytes bytes;
    } rows[] = {
        {"40 49 99 9A", code},
        {"4049999A", code},
        {"0x4049999A", code},
        {"0X4049999a", code},
        {"40,49,99,9a", code},
        {"4049 999A", code},
        {"0x40, 0x49, 0x99, 0x9A", code},
        {"40:49:99:9A", code},
        {"40;49;99;9A", code},
        {"\t 40  49\t99 9A  ", code},
        {"00", {0x00}},
        {"ff", {0xFF}},
        {"0001FFFF", {0x00, 0x01, 0xFF, 0xFF}},
    };
    for (const Row& row : rows) {
        Bytes bytes = {0xEE};  // cleared first
        cli::ReadBytes(row.text, bytes);
        EXPECT_EQ(bytes, row.bytes) << row.text;
    }
}

TEST(ByteText, WhatCannotBeReadIsNamed) {
    struct Row {
        std::string text;
        const char* message;
    } rows[] = {
        {"40 4G 99 9A", "\"4G\" is not hex"},
        {"404", "\"404\" is not whole bytes: an odd number of hex digits"},
        {"40 4 99", "\"4\" is not whole bytes: an odd number of hex digits"},
        {"0x", "\"0x\" is not hex"},
        {"0x0x40", "\"0x0x40\" is not hex"},
        {"40-49", "\"40-49\" is not hex"},
        {"-1", "\"-1\" is not hex"},
        {"\xEF\xBC\x91\xEF\xBC\x92", "\"\\xEF\\xBC\\x91\\xEF\\xBC\\x92\" is not hex"},
        {std::string("40\0"
                     "49",
                     5),
         "\"40\\x0049\" is not hex"},
        {"", "no bytes in \"\""},
        {" , ", "no bytes in \" , \""},
        {std::string(100, 'Z'), "\"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ\"... is not hex"},
    };
    for (const Row& row : rows) {
        Bytes bytes;
        try {
            cli::ReadBytes(row.text, bytes);
            ADD_FAILURE() << row.text << " was read";
        } catch (const cli::InputError& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(ByteText, WrittenAsUpperCasePairs) {
    EXPECT_EQ(cli::BytesText(Bytes{0x40, 0x0A, 0xff}), "40 0A FF");
    EXPECT_EQ(cli::BytesText(Bytes{}), "");
}

TEST(ByteText, MachineFormatsEscape) {
    struct Row {
        std::string text;
        const char* json;
        const char* csv;
    } rows[] = {
        {"3.5", "\"3.5\"", "3.5"},
        {"0,5", "\"0,5\"", "\"0,5\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\"\"b\\c\""},
        {std::string("\n\x01", 2), "\"\\u000a\\u0001\"", "\"\n\x01\""},
        {"无符号16位整数", "\"无符号16位整数\"", "无符号16位整数"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cli::JsonString(row.text), row.json);
        EXPECT_EQ(cli::CsvField(row.text), row.csv);
    }
}

}  // namespace
