#include "modbus/Response.h"

#include <cstddef>
#include <utility>

#include "modbus/Codes.h"
#include "modbus/Encode.h"
#include "modbus/Hex.h"
#include "modbus/Messages.h"

namespace modbus {

namespace {

using messages::kOtherFunction;
using messages::kOtherTransaction;
using messages::kOtherUnit;
using messages::kUnreadable;

constexpr int kByteBits = 8;
constexpr unsigned kLowByte = 0xFF;
constexpr std::size_t kRegisterBytes = 2;
constexpr std::uint16_t kProtocol = 0;

// clang-format off
constexpr char kWrongCrc[] = "the answer from unit {} has a wrong CRC: {} sent, {} computed";
constexpr char kException[] = "unit {} answered exception {} ({}) to function {} ({}) for {}";
constexpr char kExceptionUnknown[] = "unit {} answered exception {} to function {} ({}) for {}";
constexpr char kNotAResponse[] = "the answer from unit {} to function {} is not a response";
constexpr char kWrongCount[] = "the answer from unit {} carries {} where {} were asked";
constexpr char kNotConfirmed[] = "unit {} confirmed {} where {} were written";
constexpr char kNotEchoed[] = "unit {} echoed register {} with {} where register {} was written with {}";
// clang-format on

std::string CrcText(std::uint16_t crc) {
    const std::uint8_t sent[] = {static_cast<std::uint8_t>(crc & kLowByte),
                                 static_cast<std::uint8_t>(crc >> kByteBits)};
    return HexBytes(sent);
}

}  // namespace

std::string RegisterRange(std::uint16_t start, std::uint16_t quantity) {
    if (quantity <= 1) {
        return Message("register {}", start);
    }
    return Message("registers {} to {}", start, start + quantity - 1);
}

std::vector<std::uint8_t> RequestPdu(const Request& request) {
    switch (request.function) {
        case kWriteSingleRegister: {
            const auto value =
                static_cast<std::uint16_t>(request.data.size() >= kRegisterBytes
                                               ? request.data[0] << kByteBits | request.data[1]
                                               : 0);
            return WriteSingleRequestPdu(request.start, value);
        }
        case kWriteMultipleRegisters:
            return WriteMultipleRequestPdu(request.start, request.data);
        default:
            return ReadRequestPdu(request.function, request.start, request.quantity);
    }
}

std::vector<std::uint8_t> RequestFrame(const Request& request) {
    const std::vector<std::uint8_t> pdu = RequestPdu(request);
    if (request.transport != Transport::Tcp) {
        return EncodeRtu(request.unit, pdu);
    }
    const auto length = static_cast<std::uint16_t>(pdu.size() + 1);  // the unit and the PDU
    std::vector<std::uint8_t> frame = {static_cast<std::uint8_t>(request.transaction >> kByteBits),
                                       static_cast<std::uint8_t>(request.transaction & kLowByte),
                                       static_cast<std::uint8_t>(kProtocol >> kByteBits),
                                       static_cast<std::uint8_t>(kProtocol & kLowByte),
                                       static_cast<std::uint8_t>(length >> kByteBits),
                                       static_cast<std::uint8_t>(length & kLowByte),
                                       request.unit};
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    return frame;
}

std::vector<std::uint8_t> CheckResponse(const Request& request,
                                        std::span<const std::uint8_t> bytes) {
    Frame frame;
    try {
        frame = ReadFrame(bytes, request.transport);
    } catch (const FrameError& e) {
        throw ResponseError(Message(kUnreadable, request.unit, e.what()));
    }
    const bool rtu = request.transport != Transport::Tcp;
    if (rtu && frame.crcSent != frame.crcComputed) {
        throw ResponseError(
            Message(kWrongCrc, request.unit, CrcText(frame.crcSent), CrcText(frame.crcComputed)));
    }
    if (!rtu && frame.transaction != request.transaction) {
        throw ResponseError(Message(kOtherTransaction, frame.transaction, request.transaction));
    }
    if (frame.address != request.unit) {
        throw ResponseError(Message(kOtherUnit, frame.address, request.unit));
    }
    // The registers asked for, for the messages of a fault only: a good answer makes no text.
    const auto registers = [&request] {
        return request.function == kWriteSingleRegister
                   ? RegisterRange(request.start, 1)
                   : RegisterRange(request.start, request.quantity);
    };
    if (frame.kind == FrameKind::Exception &&
        frame.function == (request.function | kExceptionBit)) {
        const std::string_view name = FunctionName(request.function);
        const std::string_view meaning = ExceptionMeaning(frame.exceptionCode);
        throw ExceptionResponse(meaning.empty()
                                    ? Message(kExceptionUnknown, request.unit, frame.exceptionCode,
                                              request.function, name, registers())
                                    : Message(kException, request.unit, frame.exceptionCode,
                                              meaning, request.function, name, registers()),
                                frame.exceptionCode);
    }
    if (frame.function != request.function) {
        // An exception names the function it answers.
        const auto answered = static_cast<std::uint8_t>(frame.function & ~kExceptionBit);
        throw ResponseError(Message(kOtherFunction, request.unit, answered, request.function));
    }
    switch (request.function) {
        case kReadHoldingRegisters:
        case kReadInputRegisters:
            if (frame.kind != FrameKind::ReadResponse) {
                throw ResponseError(Message(kNotAResponse, request.unit, request.function));
            }
            if (frame.data.size() != std::size_t{request.quantity} * kRegisterBytes) {
                throw ResponseError(Message(kWrongCount, request.unit,
                                            Counted(frame.data.size() / kRegisterBytes, "register"),
                                            request.quantity));
            }
            return std::move(frame.data);
        case kWriteSingleRegister:
            if (frame.start != request.start || frame.data != request.data) {
                throw ResponseError(Message(kNotEchoed, request.unit, frame.start.value_or(0),
                                            HexBytes(frame.data), request.start,
                                            HexBytes(request.data)));
            }
            return {};
        default:
            if (frame.kind != FrameKind::WriteResponse) {
                throw ResponseError(Message(kNotAResponse, request.unit, request.function));
            }
            if (frame.start != request.start || frame.quantity != request.quantity) {
                throw ResponseError(
                    Message(kNotConfirmed, request.unit,
                            RegisterRange(frame.start.value_or(0), frame.quantity.value_or(0)),
                            registers()));
            }
            return {};
    }
}

}  // namespace modbus
