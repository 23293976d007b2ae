// MODBUS frames of the register functions as a sniffer or a log shows them: RTU (serial line, with
// its CRC) and TCP (with the MBAP header), read into their fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace modbus {

enum class Transport { Auto, Rtu, Tcp };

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
    Transport transport = Transport::Rtu;  // as it was read: Rtu or Tcp, never Auto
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
    // How Transport::Auto chose, when there was a choice; see ReadFrame.
    std::string readAs;
};

// Reads one whole frame into its fields.
// - RTU: the address, the PDU, the CRC low byte first. A wrong CRC is not an error here: compare
//   crcSent with crcComputed.
// - TCP: the MBAP header (transaction, protocol identifier 0, length = the bytes after its own
//   field), the unit identifier and the PDU.
// - The PDU: function 03, 04, 06 or 16, or an exception response (function | 0x80, one exception
//   code). A 03 or 04 body of 4 bytes is a request when its quantity is 1 to 125 and otherwise a
//   response's byte count and data; a 16 body of 4 bytes is the response.
// Throws FrameError naming the field at fault: "byte count 6 does not match the 4 data bytes that
// follow it".
//
// Transport::Auto reads the frame both ways and takes, in this order:
// 1. RTU when that reading is whole and its CRC fits, even if the TCP reading is whole too;
// 2. TCP when that reading is whole;
// 3. RTU when that reading is whole but its CRC is wrong.
// When neither reading is whole it throws the error of the more plausible one, saying which it
// took and why: RTU when its CRC fits ("read as RTU, since its last two bytes are a valid CRC:
// ..."); else TCP when the frame has a protocol identifier of 0 or an MBAP length that matches
// ("read as TCP, since its protocol identifier is 0 and its CRC does not fit: MBAP length 6 does
// not match the 5 bytes after it"); else RTU ("read as RTU, since it is too short for TCP: ...",
// "read as RTU, since neither its CRC nor its MBAP header fits: ...").
//
// readAs is empty with a forced transport, and with Auto when the other reading fails at its
// header already (a TCP frame whose last two bytes are no valid CRC, an RTU frame whose MBAP
// header does not fit): then there was nothing to choose. Otherwise it says which reading was
// taken and what the other one gave:
//   "read as RTU: its last two bytes are a valid CRC; as TCP it is whole as well"
//   "read as RTU: its last two bytes are a valid CRC; as TCP its MBAP header fits but ..."
//   "read as RTU with a wrong CRC: as TCP its MBAP header fits but ..."
//   "read as TCP: the MBAP header fits and the frame is whole; as RTU its last two bytes are a
//    valid CRC but ..."
// with the other reading's error in place of "...".
//
// ReadFrame({01 03 04 40 49 99 9A D4 1E}, Auto) is an RTU read response with data 40 49 99 9A and
// no readAs. ReadFrame({00 01 00 00 00 07 01 03 04 00 00 2A D3}, Auto) is a TCP read response with
// data 00 00 2A D3, whose readAs ends "as RTU its last two bytes are a valid CRC but function 1 (01
// hex) is neither a register function (03, 04, 06, 16) nor an exception (80 hex and up)".
Frame ReadFrame(std::span<const std::uint8_t> bytes, Transport transport);

}  // namespace modbus
