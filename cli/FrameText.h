// The texts of frames: the lines of a device command's --trace that frame reads back, and the texts
// of a frame's CRC that frame and guess --frame both write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "modbus/Frame.h"

namespace cli {

// The bytes of a line as --trace writes it, "> HEX" for a frame sent, "< HEX" for one received,
// "< HEX  # NOTE" for bytes received and not taken: the text without a leading mark (a ">" or "<"
// and a blank, after any blanks) and without a note (from the first "#" on). Other text is given
// as it is, so that a line of bytes alone reads as ever.
// TraceBytes("< 01 03 04 40 49  # cut") == " 01 03 04 40 49  ".
std::string_view TraceBytes(std::string_view line);

// The CRC as sent, low byte first: CrcText(0x1ED4) == "D4 1E".
std::string CrcText(std::uint16_t crc);

// The fault of an RTU frame whose CRC is wrong, "CRC 9A 9B is wrong, expected DB 2A"; "" for a
// frame whose CRC fits or that has none (TCP).
std::string CrcFault(const modbus::Frame& frame);

}  // namespace cli
