// MODBUS frames of the register functions as a sniffer or a log shows them: RTU (serial line, with
// its CRC) and TCP (with the MBAP header), read into their fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace modbus {

enum class Transport { Auto, Rtu, Tcp };

// CRC-16/MODBUS: reflected polynomial 0xA001 (x^16 + x^15 + x^2 + 1), initial value 0xFFFF, no
// final XOR; an RTU frame sends it low byte first. Crc16({0x01, 0x03, 0x00, 0x00, 0x00, 0x01})
// == 0x0A84, sent as 84 0A.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

// What the frame is, by its function code and its length.
enum class FrameKind {
    ReadRequest,    // 03, 04: start and quantity
    ReadResponse,   // 03, 04: byte count and register data
    WriteSingle,    // 06: register and value; the response echoes the request
    WriteRequest,   // 16: start, quantity, byte count and register data
    WriteResponse,  // 16: start and quantity
    Exception       // function | 0x80 and an exception code
};

struct Frame {
    Transport transport = Transport::Rtu;
    // MBAP header (TCP only).
    std::uint16_t transaction = 0;
    std::uint16_t protocol = 0;
    std::uint16_t length = 0;
    std::uint8_t address = 0;  // the RTU address or the TCP unit identifier
    std::uint8_t function = 0;
    FrameKind kind = FrameKind::ReadRequest;
    std::optional<std::uint16_t> start;     // the first register the frame names
    std::optional<std::uint16_t> quantity;  // registers
    std::optional<std::uint8_t> byteCount;
    std::uint8_t exceptionCode = 0;
    std::vector<std::uint8_t> data;  // register data, two bytes a register
    // RTU only: the CRC as sent and as computed over the frame before it.
    std::uint16_t crcSent = 0;
    std::uint16_t crcComputed = 0;
    std::string readAs;
};

// Reads a whole frame. With Transport::Auto an RTU frame whose CRC is right is RTU; otherwise a
// frame whose MBAP header fits (protocol 0, length = the bytes after it) is TCP; anything else is
// read as RTU, so that a wrong CRC is reported. A wrong CRC is not an error here: compare crcSent
// with crcComputed. Throws FrameError for a frame too short for its header, a function that is not
// 03, 04, 06 or 16 (or their exception), or a length that disagrees with a field, naming the
// field: "byte count 6 does not match the 4 data bytes that follow it".
// ReadFrame({01 03 04 40 49 99 9A E4 7E}, Auto) is an RTU read response with data 40 49 99 9A.
Frame ReadFrame(std::span<const std::uint8_t> bytes, Transport transport);

// "read holding registers" for 3, "read input registers", "write single register", "write
// multiple registers"; "" for another code.
std::string_view FunctionName(std::uint8_t function);

// The meaning of an exception code: 2 gives "illegal data address"; "" for an unknown code.
std::string_view ExceptionMeaning(std::uint8_t code);

}  // namespace modbus
