#include "modbus/Crc.h"

#include <gtest/gtest.h>

#include "bitwise_crc.h"

namespace {

using modbus_test::BitwiseCrc;
using modbus_test::Bytes;
using modbus_test::Rtu;

TEST(Crc, WorkedExamplesAndEveryByte) {
    struct Row {
        Bytes frame;  // as sent, CRC included
        const char* note;
    } rows[] = {
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}, "read one holding register"},
        {{0x11, 0x06, 0x00, 0x01, 0x00, 0x03, 0x9A, 0x9B}, "write single register"},
        {{0x0A, 0x81, 0x02, 0xB0, 0x53}, "exception response"},
    };
    for (const Row& row : rows) {
        const Bytes body(row.frame.begin(), row.frame.end() - 2);
        EXPECT_EQ(Rtu(body), row.frame) << row.note;
        EXPECT_EQ(modbus::Crc16(body), BitwiseCrc(body)) << row.note;
    }
    EXPECT_EQ(modbus::Crc16({}), 0xFFFF);
    // Every single byte and a run of all of them, the table against the bits.
    Bytes all;
    for (int b = 0; b < 256; ++b) {
        const Bytes one = {static_cast<std::uint8_t>(b)};
        ASSERT_EQ(modbus::Crc16(one), BitwiseCrc(one)) << b;
        all.push_back(static_cast<std::uint8_t>(b));
    }
    EXPECT_EQ(modbus::Crc16(all), BitwiseCrc(all));
}

}  // namespace
