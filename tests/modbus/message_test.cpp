#include "modbus/Error.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "modbus/Hex.h"

namespace {

TEST(Message, PlaceholdersCountsAndHex) {
    const std::uint8_t count = 6;  // a byte is a number here, not a character
    const std::string noun = "data bytes";
    struct Row {
        std::string message;
        const char* expected;
    } rows[] = {
        {modbus::Message("byte count {} does not match the {} that follow it", count,
                         modbus::Counted(4, "data byte")),
         "byte count 6 does not match the 4 data bytes that follow it"},
        {modbus::Message("{}{} at either end, {} negative", -1, noun, std::int16_t{-32768}),
         "-1data bytes at either end, -32768 negative"},
        {modbus::Message("no placeholder"), "no placeholder"},
        {modbus::Message("a brace { alone, {}", 65535U), "a brace { alone, 65535"},
        {modbus::Counted(1, "byte"), "1 byte"},
        {modbus::Counted(0, "byte"), "0 bytes"},
        {modbus::HexBytes(std::vector<std::uint8_t>{0x40, 0x0A, 0xFF}), "40 0A FF"},
        {modbus::HexBytes({}), ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.message, row.expected);
    }
}

}  // namespace
