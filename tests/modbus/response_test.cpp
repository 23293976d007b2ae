#include "modbus/Response.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "bitwise_crc.h"

namespace {

using modbus::Request;
using modbus::Transport;
using modbus_test::Bytes;
using modbus_test::Rtu;

// A TCP answer: the MBAP header of `transaction` around the unit and the PDU.
Bytes Tcp(std::uint16_t transaction, Bytes unitAndPdu) {
    const auto length = static_cast<std::uint16_t>(unitAndPdu.size());
    Bytes frame;
    frame.reserve(6 + unitAndPdu.size());
    for (const std::uint8_t byte :
         {static_cast<std::uint8_t>(transaction >> 8),
          static_cast<std::uint8_t>(transaction & 0xFF), std::uint8_t{0}, std::uint8_t{0},
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)}) {
        frame.push_back(byte);
    }
    for (const std::uint8_t byte : unitAndPdu) {
        frame.push_back(byte);
    }
    return frame;
}

Request Read(Transport transport, std::uint8_t unit, std::uint16_t start, std::uint16_t quantity) {
    return {transport, 0, unit, 0x03, start, quantity, {}};
}

TEST(Response, RequestsOnTheWire) {
    struct Row {
        Request request;
        Bytes frame;
        const char* note;
    } rows[] = {
        {Read(Transport::Rtu, 1, 0, 2),
         {0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B},
         "the worked read of two registers"},
        {Read(Transport::Tcp, 1, 0, 2),
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x02},
         "over TCP"},
        {{Transport::Rtu, 0, 17, 0x06, 1, 1, {0x00, 0x03}},
         Rtu({0x11, 0x06, 0x00, 0x01, 0x00, 0x03}),
         "write single register"},
        {{Transport::Tcp, 7, 1, 0x10, 5, 2, {0x00, 0x0A, 0x01, 0x02}},
         Tcp(7, {0x01, 0x10, 0x00, 0x05, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02}),
         "write multiple registers, transaction 7"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(modbus::RequestFrame(row.request), row.frame) << row.note;
    }
}

// Each answer against its request: the data of a good one, the message of each fault.
TEST(Response, AnswersAreCheckedAgainstTheirRequest) {
    const Request rtuRead = Read(Transport::Rtu, 1, 100, 2);
    const Request tcpRead = Read(Transport::Tcp, 1, 100, 2);
    const Request write16 = {Transport::Rtu, 0, 1, 0x10, 100, 2, {0, 1, 0, 2}};
    const Request write06 = {Transport::Tcp, 0, 1, 0x06, 7, 1, {0x12, 0x34}};
    struct Row {
        Request request;
        Bytes answer;
        std::optional<Bytes> data;  // nothing: it fails with `message`
        std::string message;
        const char* note;
    } rows[] = {
        {rtuRead, Rtu({0x01, 0x03, 0x04, 0x40, 0x49, 0x99, 0x9A}), Bytes{0x40, 0x49, 0x99, 0x9A},
         "", "a good RTU answer"},
        {tcpRead, Tcp(0, {0x01, 0x03, 0x04, 0x40, 0x49, 0x99, 0x9A}), Bytes{0x40, 0x49, 0x99, 0x9A},
         "", "a good TCP answer"},
        {write16, Rtu({0x01, 0x10, 0x00, 0x64, 0x00, 0x02}), Bytes{}, "", "16 confirmed"},
        {write06, Tcp(0, {0x01, 0x06, 0x00, 0x07, 0x12, 0x34}), Bytes{}, "", "06 echoed"},
        {rtuRead,
         {0x01, 0x03, 0x04, 0x40, 0x49, 0x99, 0x9A, 0x00, 0x00},
         std::nullopt,
         "the answer from unit 1 has a wrong CRC: 00 00 sent, D4 1E computed",
         "wrong CRC"},
        {tcpRead, Tcp(9, {0x01, 0x03, 0x04, 0x40, 0x49, 0x99, 0x9A}), std::nullopt,
         "the answer is for transaction 9, not for transaction 0", "another transaction"},
        {rtuRead, Rtu({0x05, 0x03, 0x04, 0x40, 0x49, 0x99, 0x9A}), std::nullopt,
         "the answer came from unit 5, not from unit 1", "another unit"},
        {tcpRead, Tcp(0, {0x01, 0x04, 0x04, 0x40, 0x49, 0x99, 0x9A}), std::nullopt,
         "the answer from unit 1 is to function 4, not to function 3", "another function"},
        {rtuRead, Rtu({0x01, 0x83, 0x02}), std::nullopt,
         "unit 1 answered exception 2 (illegal data address) to function 3 (read holding "
         "registers) for registers 100 to 101",
         "exception 02"},
        {tcpRead, Tcp(0, {0x01, 0x83, 0x01}), std::nullopt,
         "unit 1 answered exception 1 (illegal function) to function 3 (read holding registers) "
         "for registers 100 to 101",
         "exception 01"},
        {rtuRead, Rtu({0x01, 0x83, 0x63}), std::nullopt,
         "unit 1 answered exception 99 to function 3 (read holding registers) for registers 100 "
         "to 101",
         "an exception code of no known meaning"},
        {rtuRead, Rtu({0x01, 0x03, 0x02, 0x40, 0x49}), std::nullopt,
         "the answer from unit 1 carries 1 register where 2 were asked", "too few registers"},
        {tcpRead, Tcp(0, {0x01, 0x03, 0x04, 0x40, 0x49}), std::nullopt,
         "the answer from unit 1 cannot be read: byte count 4 does not match the 2 data bytes "
         "that follow it",
         "cut short"},
        {write16, Rtu({0x01, 0x10, 0x00, 0x65, 0x00, 0x02}), std::nullopt,
         "unit 1 confirmed registers 101 to 102 where registers 100 to 101 were written",
         "another start confirmed"},
        {write16, Rtu({0x01, 0x10, 0x00, 0x64, 0x00, 0x01}), std::nullopt,
         "unit 1 confirmed register 100 where registers 100 to 101 were written",
         "another quantity confirmed"},
        {write06, Tcp(0, {0x01, 0x06, 0x00, 0x07, 0x12, 0x35}), std::nullopt,
         "unit 1 echoed register 7 with 12 35 where register 7 was written with 12 34",
         "another value echoed"},
    };
    for (const Row& row : rows) {
        try {
            const Bytes data = modbus::CheckResponse(row.request, row.answer);
            ASSERT_TRUE(row.data.has_value()) << row.note << ": taken";
            EXPECT_EQ(data, *row.data) << row.note;
        } catch (const modbus::ResponseError& e) {
            EXPECT_FALSE(row.data.has_value()) << row.note << ": " << e.what();
            EXPECT_EQ(e.what(), row.message) << row.note;
        }
    }
}

TEST(Response, AnExceptionKeepsItsCode) {
    try {
        modbus::CheckResponse(Read(Transport::Rtu, 1, 0, 1), Rtu({0x01, 0x83, 0x03}));
        ADD_FAILURE() << "taken";
    } catch (const modbus::ExceptionResponse& e) {
        EXPECT_EQ(e.code(), 3);
    }
}

}  // namespace
