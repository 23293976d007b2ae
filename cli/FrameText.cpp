#include "cli/FrameText.h"

#include <array>

#include "cli/ByteText.h"

namespace cli {

namespace {

constexpr int kByteBits = 8;
constexpr unsigned kLowByte = 0xFF;

}  // namespace

std::string_view TraceBytes(std::string_view line) {
    line = line.substr(0, line.find('#'));
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && first + 1 < line.size() &&
        (line[first] == '>' || line[first] == '<') &&
        (line[first + 1] == ' ' || line[first + 1] == '\t')) {
        line.remove_prefix(first + 1);
    }
    return line;
}

std::string CrcText(std::uint16_t crc) {
    const std::array<std::uint8_t, 2> sent = {static_cast<std::uint8_t>(crc & kLowByte),
                                              static_cast<std::uint8_t>(crc >> kByteBits)};
    return BytesText(sent);
}

std::string CrcFault(const modbus::Frame& frame) {
    if (frame.transport != modbus::Transport::Rtu || frame.crcSent == frame.crcComputed) {
        return {};
    }
    return "CRC " + CrcText(frame.crcSent) + " is wrong, expected " + CrcText(frame.crcComputed);
}

}  // namespace cli
