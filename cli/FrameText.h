// The texts of a frame's CRC that frame and guess --frame both write.
#pragma once

#include <cstdint>
#include <string>

#include "modbus/Frame.h"

namespace cli {

// The CRC as sent, low byte first: CrcText(0x1ED4) == "D4 1E".
std::string CrcText(std::uint16_t crc);

// The fault of an RTU frame whose CRC is wrong, "CRC 9A 9B is wrong, expected DB 2A"; "" for a
// frame whose CRC fits or that has none (TCP).
std::string CrcFault(const modbus::Frame& frame);

}  // namespace cli
