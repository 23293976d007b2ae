#include "modbus/Hex.h"

namespace modbus {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr int kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0x0F;
constexpr std::size_t kPairAndSpace = 3;

}  // namespace

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * kPairAndSpace);
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += kDigits[byte >> kNibbleBits];
        text += kDigits[byte & kNibbleMask];
    }
    return text;
}

}  // namespace modbus
