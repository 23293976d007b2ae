#include "modbus/Codec.h"

#include <optional>

#include "modbus/Codes.h"
#include "modbus/Crc.h"
#include "modbus/Word.h"

namespace modbus {

namespace {

constexpr int kByteBits = 8;
constexpr std::size_t kCrcBytes = 2;
constexpr std::size_t kHeadBytes = 3;       // address, function and byte count (or code)
constexpr std::size_t kFixedFrame = 8;      // address, function, two 16-bit fields, CRC
constexpr std::size_t kExceptionFrame = 5;  // address, function, code, CRC
constexpr std::size_t kMbapBytes = 7;
constexpr std::size_t kMbapLengthAt = 4;
constexpr std::size_t kMbapProtocolAt = 2;
constexpr std::uint16_t kMinMbapLength = 2;    // the unit and a function code
constexpr std::uint16_t kMaxMbapLength = 254;  // the unit and a PDU of 253 bytes

constexpr std::uint8_t kReadCoils = 0x01;
constexpr std::uint8_t kReadDiscreteInputs = 0x02;
constexpr std::uint8_t kWriteSingleCoil = 0x05;
constexpr std::uint8_t kWriteMultipleCoils = 0x0F;

// The size of the RTU frame that `bytes` begin with: nothing for an unknown function; possibly
// more than there are.
std::optional<std::size_t> RtuSize(std::span<const std::uint8_t> bytes) {
    const std::uint8_t function = bytes[1];
    if ((function & kExceptionBit) != 0) {
        return kExceptionFrame;
    }
    switch (function) {
        case kReadCoils:
        case kReadDiscreteInputs:
        case kReadHoldingRegisters:
        case kReadInputRegisters:
            if (bytes.size() < kHeadBytes) {
                return kHeadBytes;
            }
            return kHeadBytes + bytes[2] + kCrcBytes;
        case kWriteSingleCoil:
        case kWriteSingleRegister:
        case kWriteMultipleCoils:
        case kWriteMultipleRegisters:
            return kFixedFrame;
        default:
            return std::nullopt;
    }
}

bool CrcFits(std::span<const std::uint8_t> frame) {
    const std::size_t body = frame.size() - kCrcBytes;
    const std::uint16_t sent =
        static_cast<std::uint16_t>(frame[body] | frame[body + 1] << kByteBits);
    return Crc16(frame.first(body)) == sent;
}

}  // namespace

std::vector<std::uint8_t> RtuCodec::Frame(const Request& request, std::uint16_t) const {
    Request rtu = request;
    rtu.transport = Transport::Rtu;
    return RequestFrame(rtu);
}

Found RtuCodec::Next(std::span<const std::uint8_t> bytes) const {
    constexpr std::size_t kLeast = 2;  // address and function
    if (bytes.size() < kLeast) {
        return {Found::kNeedMore, 0, true};
    }
    const std::optional<std::size_t> size = RtuSize(bytes);
    if (!size) {
        return {Found::kNoise, 1, true};
    }
    if (*size <= bytes.size()) {
        return {Found::kFrame, *size, CrcFits(bytes.first(*size))};
    }
    for (std::size_t at = 1; at + kLeast <= bytes.size(); ++at) {
        const auto rest = bytes.subspan(at);
        const std::optional<std::size_t> later = RtuSize(rest);
        if (later && *later <= rest.size() && CrcFits(rest.first(*later))) {
            return {Found::kNoise, at, true};
        }
    }
    return {Found::kNeedMore, 0, true};
}

std::vector<std::uint8_t> TcpCodec::Frame(const Request& request, std::uint16_t transaction) const {
    Request tcp = request;
    tcp.transport = Transport::Tcp;
    tcp.transaction = transaction;
    return RequestFrame(tcp);
}

Found TcpCodec::Next(std::span<const std::uint8_t> bytes) const {
    if (bytes.size() < kMbapBytes) {
        return {Found::kNeedMore, 0, true};
    }
    const std::uint16_t length = Word(bytes, kMbapLengthAt);
    if (Word(bytes, kMbapProtocolAt) != 0 || length < kMinMbapLength || length > kMaxMbapLength) {
        return {Found::kBroken, bytes.size(), true};
    }
    const std::size_t size = kMbapBytes - 1 + length;
    if (bytes.size() < size) {
        return {Found::kNeedMore, 0, true};
    }
    return {Found::kFrame, size, true};
}

}  // namespace modbus
