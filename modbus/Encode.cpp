#include "modbus/Encode.h"

#include <cstddef>

#include "modbus/Codes.h"
#include "modbus/Crc.h"
#include "modbus/Error.h"

namespace modbus {

namespace {

constexpr int kByteBits = 8;
constexpr std::uint16_t kLowByte = 0x00FF;
constexpr std::size_t kMaxPdu = 253;  // 256 bytes of RTU frame less the address and the CRC
constexpr std::size_t kRegisterBytes = 2;
constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kAddresses = 0x10000;

// The messages, each whole on a line of its own so that it is found as a user quotes it.
// clang-format off
constexpr char kPduSize[] = "a PDU has 1 to 253 bytes; this one has {}";
constexpr char kNotReadFunction[] = "function {} is not a read function: 3 reads holding registers, 4 input registers";
constexpr char kReadQuantity[] = "a read request asks for 1 to 125 registers, not {}";
constexpr char kWriteQuantity[] = "a write request writes 1 to 123 registers, not {}";
constexpr char kOddData[] = "register data of {} is not whole registers of 2 bytes";
constexpr char kPastLastAddress[] = "{} from register {} go past the last address, 65535";
// clang-format on

void PushWord(std::vector<std::uint8_t>& bytes, std::uint16_t word) {
    bytes.push_back(static_cast<std::uint8_t>(word >> kByteBits));
    bytes.push_back(static_cast<std::uint8_t>(word & kLowByte));
}

void CheckAddresses(std::uint16_t start, std::size_t quantity) {
    if (std::size_t{start} + quantity > kAddresses) {
        throw FrameError(Message(kPastLastAddress, Counted(quantity, "register"), start));
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeRtu(std::uint8_t unit, std::span<const std::uint8_t> pdu) {
    if (pdu.empty() || pdu.size() > kMaxPdu) {
        throw FrameError(Message(kPduSize, Counted(pdu.size(), "byte")));
    }
    std::vector<std::uint8_t> frame;
    frame.reserve(1 + pdu.size() + kCrcSize);
    frame.push_back(unit);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    const std::uint16_t crc = Crc16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & kLowByte));
    frame.push_back(static_cast<std::uint8_t>(crc >> kByteBits));
    return frame;
}

std::vector<std::uint8_t> ReadRequestPdu(std::uint8_t function, std::uint16_t start,
                                         std::uint16_t quantity) {
    if (function != kReadHoldingRegisters && function != kReadInputRegisters) {
        throw FrameError(Message(kNotReadFunction, function));
    }
    if (quantity < 1 || quantity > kMaxReadQuantity) {
        throw FrameError(Message(kReadQuantity, quantity));
    }
    CheckAddresses(start, quantity);
    std::vector<std::uint8_t> pdu{function};
    PushWord(pdu, start);
    PushWord(pdu, quantity);
    return pdu;
}

std::vector<std::uint8_t> WriteSingleRequestPdu(std::uint16_t start, std::uint16_t value) {
    std::vector<std::uint8_t> pdu{kWriteSingleRegister};
    PushWord(pdu, start);
    PushWord(pdu, value);
    return pdu;
}

std::vector<std::uint8_t> WriteMultipleRequestPdu(std::uint16_t start,
                                                  std::span<const std::uint8_t> data) {
    if (data.size() % kRegisterBytes != 0) {
        throw FrameError(Message(kOddData, Counted(data.size(), "byte")));
    }
    const std::size_t quantity = data.size() / kRegisterBytes;
    if (quantity < 1 || quantity > kMaxWriteQuantity) {
        throw FrameError(Message(kWriteQuantity, quantity));
    }
    CheckAddresses(start, quantity);
    std::vector<std::uint8_t> pdu{kWriteMultipleRegisters};
    PushWord(pdu, start);
    PushWord(pdu, static_cast<std::uint16_t>(quantity));
    pdu.push_back(static_cast<std::uint8_t>(data.size()));
    pdu.insert(pdu.end(), data.begin(), data.end());
    return pdu;
}

}  // namespace modbus
