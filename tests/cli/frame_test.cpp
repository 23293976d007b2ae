#include "cli/Frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Errors.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using cli::FrameKind;
using cli::Transport;

// The CRC bit by bit, as the MODBUS serial line's description runs it, against the program's
// table: shift right, XOR 0xA001 whenever a 1 falls out.
std::uint16_t BitwiseCrc(const Bytes& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            const bool out = (crc & 1U) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (out) {
                crc ^= 0xA001;
            }
        }
    }
    return crc;
}

// An RTU frame: the bytes and their CRC, low byte first.
Bytes Rtu(Bytes bytes) {
    const std::uint16_t crc = BitwiseCrc(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

TEST(Frame, CrcOfWorkedExamples) {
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
        EXPECT_EQ(cli::Crc16(body), BitwiseCrc(body)) << row.note;
    }
    // Every single byte and a run of all of them, the table against the bits.
    Bytes all;
    for (int b = 0; b < 256; ++b) {
        const Bytes one = {static_cast<std::uint8_t>(b)};
        ASSERT_EQ(cli::Crc16(one), BitwiseCrc(one)) << b;
        all.push_back(static_cast<std::uint8_t>(b));
    }
    EXPECT_EQ(cli::Crc16(all), BitwiseCrc(all));
}

TEST(Frame, FieldsOfEachKind) {
    struct Row {
        Bytes bytes;
        Transport transport;  // as read by Auto
        FrameKind kind;
        std::uint8_t address;
        std::uint8_t function;
        std::optional<std::uint16_t> start;
        std::optional<std::uint16_t> quantity;
        std::optional<std::uint8_t> byteCount;
        Bytes data;
        const char* note;
    } rows[] = {
        {Rtu({0x01, 0x03, 0x00, 0x6B, 0x00, 0x03}),
         Transport::Rtu,
         FrameKind::ReadRequest,
         1,
         3,
         0x6B,
         3,
         std::nullopt,
         {},
         "RTU read holding registers request"},
        {Rtu({0x01, 0x04, 0x04, 0x40, 0x49, 0x99, 0x9A}),
         Transport::Rtu,
         FrameKind::ReadResponse,
         1,
         4,
         std::nullopt,
         2,
         4,
         {0x40, 0x49, 0x99, 0x9A},
         "RTU read input registers response"},
        {Rtu({0x01, 0x03, 0x00, 0x00, 0x00, 0x02}),
         Transport::Rtu,
         FrameKind::ReadRequest,
         1,
         3,
         0,
         2,
         std::nullopt,
         {},
         "its bytes 2-5 also look like an MBAP header: the CRC decides"},
        {Rtu({0x11, 0x06, 0x00, 0x01, 0x00, 0x03}),
         Transport::Rtu,
         FrameKind::WriteSingle,
         0x11,
         6,
         1,
         1,
         std::nullopt,
         {0x00, 0x03},
         "RTU write single register"},
        {Rtu({0x11, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02}),
         Transport::Rtu,
         FrameKind::WriteRequest,
         0x11,
         16,
         1,
         2,
         4,
         {0x00, 0x0A, 0x01, 0x02},
         "RTU write multiple registers request"},
        {Rtu({0x11, 0x10, 0x00, 0x01, 0x00, 0x02}),
         Transport::Rtu,
         FrameKind::WriteResponse,
         0x11,
         16,
         1,
         2,
         std::nullopt,
         {},
         "RTU write multiple registers response"},
        {Rtu({0x0A, 0x81, 0x02}),
         Transport::Rtu,
         FrameKind::Exception,
         0x0A,
         0x81,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {},
         "RTU exception"},
        {{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x11, 0x03, 0x00, 0x6B, 0x00, 0x03},
         Transport::Tcp,
         FrameKind::ReadRequest,
         0x11,
         3,
         0x6B,
         3,
         std::nullopt,
         {},
         "TCP read request"},
        {{0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x11, 0x03, 0x06, 0x02, 0x2B, 0x00, 0x00, 0x00, 0x64},
         Transport::Tcp,
         FrameKind::ReadResponse,
         0x11,
         3,
         std::nullopt,
         3,
         6,
         {0x02, 0x2B, 0x00, 0x00, 0x00, 0x64},
         "TCP read response"},
        {{0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x01, 0x83, 0x02},
         Transport::Tcp,
         FrameKind::Exception,
         1,
         0x83,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {},
         "TCP exception"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const cli::Frame frame = cli::ReadFrame(row.bytes, Transport::Auto);
        EXPECT_EQ(frame.transport, row.transport);
        EXPECT_EQ(frame.kind, row.kind);
        EXPECT_EQ(frame.address, row.address);
        EXPECT_EQ(frame.function, row.function);
        EXPECT_EQ(frame.start, row.start);
        EXPECT_EQ(frame.quantity, row.quantity);
        EXPECT_EQ(frame.byteCount, row.byteCount);
        EXPECT_EQ(frame.data, row.data);
        EXPECT_EQ(frame.crcSent, frame.crcComputed);
    }
    const cli::Frame tcp = cli::ReadFrame(rows[7].bytes, Transport::Auto);
    EXPECT_EQ(tcp.transaction, 1);
    EXPECT_EQ(tcp.length, 6);
    EXPECT_EQ(cli::ReadFrame(rows[6].bytes, Transport::Auto).exceptionCode, 2);
    EXPECT_EQ(cli::ExceptionMeaning(2), "illegal data address");
    EXPECT_EQ(cli::FunctionName(16), "write multiple registers");
}

TEST(Frame, WrongCrcIsReadAndTold) {
    Bytes frame = Rtu({0x01, 0x03, 0x04, 0x40, 0x49, 0x99, 0x9A});
    const std::uint16_t right = BitwiseCrc(Bytes(frame.begin(), frame.end() - 2));
    frame.back() ^= 0x01;
    const cli::Frame read = cli::ReadFrame(frame, Transport::Auto);
    EXPECT_EQ(read.transport, Transport::Rtu);
    EXPECT_EQ(read.crcComputed, right);
    EXPECT_NE(read.crcSent, right);
    EXPECT_EQ(read.data, (Bytes{0x40, 0x49, 0x99, 0x9A}));
}

TEST(Frame, LengthsThatDisagreeNameTheField) {
    const Bytes tcpRequest = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06,
                              0x11, 0x03, 0x00, 0x6B, 0x00, 0x03};
    struct Row {
        Bytes bytes;
        Transport transport;
        const char* message;
    } rows[] = {
        {Rtu({0x01, 0x03, 0x06, 0x40, 0x49, 0x99, 0x9A}), Transport::Auto,
         "byte count 6 does not match the 4 data bytes that follow it"},
        {Rtu({0x01, 0x03, 0x05, 0x40, 0x49, 0x99, 0x9A, 0x00}), Transport::Auto,
         "byte count 5 is odd: a register is 2 bytes"},

        {Rtu({0x01, 0x03}), Transport::Auto,
         "a read response has a byte count after the function code, this frame ends there"},
        {{0x01, 0x03, 0x00},
         Transport::Auto,
         "an RTU frame has at least 4 bytes (address, function code, CRC), this one 3 bytes"},
        {Rtu({0x11, 0x06, 0x00, 0x01, 0x00}), Transport::Auto,
         "a write-single-register frame has 4 bytes after the function code, this frame 3 bytes"},
        {Rtu({0x11, 0x10, 0x00, 0x01, 0x00, 0x03, 0x04, 0x00, 0x0A, 0x01, 0x02}), Transport::Auto,
         "quantity 3 does not match byte count 4: 6 bytes expected"},
        {Rtu({0x11, 0x10, 0x00, 0x01, 0x00}), Transport::Auto,
         "a write-multiple-registers request has start, quantity and byte count after the "
         "function code, this frame 3 bytes"},
        {Rtu({0x0A, 0x81, 0x02, 0x00}), Transport::Auto,
         "an exception response has 1 byte after the function code, this frame 2 bytes"},
        {Rtu({0x01, 0x05, 0x00, 0x01, 0xFF, 0x00}), Transport::Auto,
         "function 5 (05 hex) is not a register function: 03, 04, 06, 16 or their exception"},
        {Bytes(tcpRequest.begin(), tcpRequest.end() - 1), Transport::Tcp,
         "MBAP length 6 does not match the 5 bytes after it"},
        {{0x00, 0x01, 0x00, 0x01, 0x00, 0x06, 0x11, 0x03, 0x00, 0x6B, 0x00, 0x03},
         Transport::Tcp,
         "protocol identifier 1 is not 0, the one of MODBUS"},
        {{0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x11},
         Transport::Tcp,
         "a TCP frame has at least 8 bytes (the MBAP header and a function code), this one 7 "
         "bytes"},
    };
    for (const Row& row : rows) {
        try {
            cli::ReadFrame(row.bytes, row.transport);
            ADD_FAILURE() << row.message << ": read";
        } catch (const cli::InputError& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(Frame, TransportCanBeForced) {
    // A TCP request read as RTU has a CRC that does not fit; read as TCP it is whole.
    const Bytes tcp = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x11, 0x03, 0x00, 0x6B, 0x00, 0x03};
    EXPECT_EQ(cli::ReadFrame(tcp, Transport::Tcp).transport, Transport::Tcp);
    EXPECT_THROW(cli::ReadFrame(tcp, Transport::Rtu), cli::InputError);
    const Bytes rtu = Rtu({0x01, 0x03, 0x00, 0x00, 0x00, 0x02});
    EXPECT_EQ(cli::ReadFrame(rtu, Transport::Rtu).transport, Transport::Rtu);
}

}  // namespace
