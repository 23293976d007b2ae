// A device's answer to a request of the register functions, checked against the request: the
// part of a device command that reads outside input.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modbus/Error.h"
#include "modbus/Frame.h"

namespace modbus {

// What a device command asks: function 03 or 04 for `quantity` registers from `start`, 06 for
// the one register `start` with the two bytes of `data`, 16 for the registers of `data`.
struct Request {
    Transport transport = Transport::Rtu;  // Rtu or Tcp
    std::uint16_t transaction = 0;         // TCP only
    std::uint8_t unit = 1;
    std::uint8_t function = 0;
    std::uint16_t start = 0;
    std::uint16_t quantity = 0;
    std::vector<std::uint8_t> data;  // what a write sends, two bytes a register

    bool operator==(const Request&) const = default;
};

// The answer is wrong in a way that says nothing about the registers: from another unit or for
// another transaction or function, cut, of the wrong size, with a wrong CRC, or not confirming
// what was written.
class ResponseError : public FrameError {
public:
    using FrameError::FrameError;
};

// The device answered with an exception response; the message names the code, its meaning, the
// function and the registers asked for.
class ExceptionResponse : public ResponseError {
public:
    ExceptionResponse(const std::string& message, std::uint8_t code)
        : ResponseError(message), code_(code) {}
    std::uint8_t code() const { return code_; }

private:
    std::uint8_t code_;
};

// The PDU of the request (function code and fields). Throws FrameError for a quantity or data
// that the function cannot carry (see Encode.h).
std::vector<std::uint8_t> RequestPdu(const Request& request);

// The whole request as it goes on the wire: RTU with the CRC, TCP with the MBAP header.
// RequestFrame({Rtu, 0, 1, 3, 0, 2, {}}) == {01 03 00 00 00 02 C4 0B}.
std::vector<std::uint8_t> RequestFrame(const Request& request);

// Checks the answer `frame` (as received, RTU with its CRC, TCP with its MBAP header) to
// `request`, and gives the register data of a read (empty for a write). Throws
// ExceptionResponse for an exception response ("unit 1 answered exception 2 (illegal data
// address) to function 3 (read holding registers) for registers 100 to 109") and ResponseError for
// any other fault, e.g. "the answer came from unit 5, not from unit 1".
std::vector<std::uint8_t> CheckResponse(const Request& request,
                                        std::span<const std::uint8_t> frame);

// The registers a request names, for messages: "register 7" or "registers 100 to 109".
std::string RegisterRange(std::uint16_t start, std::uint16_t quantity);

}  // namespace modbus
