#include "cli/FrameText.h"

#include <array>

#include "cli/ByteText.h"

namespace cli {

namespace {

constexpr int kByteBits = 8;
constexpr unsigned kLowByte = 0xFF;

}  // namespace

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
