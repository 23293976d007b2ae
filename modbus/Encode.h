// Requests of the register functions as a device command sends them: the PDU (function code and
// fields) and the RTU frame around it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace modbus {

// The RTU frame of a PDU: the unit address, the PDU and its CRC-16/MODBUS low byte first.
// Throws FrameError when the PDU is empty or longer than the 253 bytes an RTU frame has room for.
// EncodeRtu(1, {03 00 00 00 01}) == {01 03 00 00 00 01 84 0A}.
std::vector<std::uint8_t> EncodeRtu(std::uint8_t unit, std::span<const std::uint8_t> pdu);

// A read request of `function` 03 (holding) or 04 (input) for `quantity` registers from `start`.
// Throws FrameError for another function, a quantity outside 1 to 125, or registers that would go
// past address 65535. ReadRequestPdu(3, 0, 1) == {03 00 00 00 01}.
std::vector<std::uint8_t> ReadRequestPdu(std::uint8_t function, std::uint16_t start,
                                         std::uint16_t quantity);

// A request (function 06) that writes `value` to register `start`; never fails.
// WriteSingleRequestPdu(1, 3) == {06 00 01 00 03}.
std::vector<std::uint8_t> WriteSingleRequestPdu(std::uint16_t start, std::uint16_t value);

// A request (function 16) that writes `data`, two bytes a register, from register `start`.
// Throws FrameError when the data is not whole registers, is not 1 to 123 registers, or would go
// past address 65535. WriteMultipleRequestPdu(1, {00 0A 01 02}) == {10 00 01 00 02 04 00 0A 01 02}.
std::vector<std::uint8_t> WriteMultipleRequestPdu(std::uint16_t start,
                                                  std::span<const std::uint8_t> data);

}  // namespace modbus
