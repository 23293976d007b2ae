// Bytes in hex for messages, as a sniffer shows them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace modbus {

// Upper-case hex pairs separated by single spaces: {0x40, 0x0A} gives "40 0A", no bytes "".
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace modbus
