// libFuzzer target over the MODBUS frame reader and the checking of answers: the input is the
// frame, read as each transport and as the answer to a request.
// The requests it reads are built again by the encoders, byte for byte. Every property that fails
// aborts with a message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "modbus/Codes.h"
#include "modbus/Encode.h"
#include "modbus/Error.h"
#include "modbus/Frame.h"
#include "modbus/Hex.h"
#include "modbus/Response.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using modbus::FrameKind;
using modbus::Transport;

constexpr int kByteBits = 8;

void Check(bool ok, const char* what, std::span<const std::uint8_t> frame) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s; frame %s\n", what,
                     modbus::HexBytes(frame).c_str());
        std::abort();
    }
}

std::optional<modbus::Frame> Read(std::span<const std::uint8_t> bytes, Transport transport,
                                  std::string& error) {
    try {
        return modbus::ReadFrame(bytes, transport);
    } catch (const modbus::FrameError& e) {
        error = e.what();
        return std::nullopt;
    }
}

bool SameFields(const modbus::Frame& a, const modbus::Frame& b) {
    return a.transport == b.transport && a.transaction == b.transaction &&
           a.protocol == b.protocol && a.length == b.length && a.address == b.address &&
           a.function == b.function && a.kind == b.kind && a.start == b.start &&
           a.quantity == b.quantity && a.byteCount == b.byteCount &&
           a.exceptionCode == b.exceptionCode && a.data == b.data && a.crcSent == b.crcSent &&
           a.crcComputed == b.crcComputed;
}

// The PDU of a request the encoders build, or nothing for a frame that is none or that they
// refuse (a quantity or an address past the limits, which the reader shows as they came).
std::optional<Bytes> BuiltAgain(const modbus::Frame& frame) {
    try {
        switch (frame.kind) {
            case FrameKind::ReadRequest:
                return modbus::ReadRequestPdu(frame.function, *frame.start, *frame.quantity);
            case FrameKind::WriteSingle:
                return modbus::WriteSingleRequestPdu(
                    *frame.start,
                    static_cast<std::uint16_t>(frame.data[0] << kByteBits | frame.data[1]));
            case FrameKind::WriteRequest:
                return modbus::WriteMultipleRequestPdu(*frame.start, frame.data);
            default:
                return std::nullopt;
        }
    } catch (const modbus::FrameError&) {
        return std::nullopt;
    }
}

void CheckFrame(std::span<const std::uint8_t> bytes, const modbus::Frame& frame) {
    Check(frame.transport != Transport::Auto, "a frame read as RTU or TCP", bytes);
    Check(frame.data.size() % 2 == 0, "register data of whole registers", bytes);
    Check(frame.data.size() < bytes.size(), "register data inside the frame", bytes);
    if (frame.kind == FrameKind::ReadRequest) {
        Check(*frame.quantity >= 1 && *frame.quantity <= modbus::kMaxReadQuantity,
              "a read request of 1 to 125 registers", bytes);
    }
    if (frame.transport != Transport::Rtu || frame.crcSent != frame.crcComputed) {
        return;
    }
    if (const std::optional<Bytes> pdu = BuiltAgain(frame)) {
        const Bytes again = modbus::EncodeRtu(frame.address, *pdu);
        Check(again == Bytes(bytes.begin(), bytes.end()), "a request built again as it was read",
              bytes);
    }
}

// The same bytes as a device's answer to a request that the first byte picks: an answer is taken
// only when it is whole and fits the request, and then gives what the request asked for.
void CheckAnswer(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    static constexpr std::uint8_t kFunctions[] = {
        modbus::kReadHoldingRegisters, modbus::kReadInputRegisters, modbus::kWriteSingleRegister,
        modbus::kWriteMultipleRegisters};
    modbus::Request request;
    request.transport = (bytes[0] & 1U) != 0 ? Transport::Tcp : Transport::Rtu;
    request.function = kFunctions[(bytes[0] >> 1) % std::size(kFunctions)];
    request.unit = 1;
    request.start = 0;
    request.quantity = static_cast<std::uint16_t>(1 + (bytes[0] >> 3) % 4);
    if (request.function == modbus::kWriteSingleRegister) {
        request.quantity = 1;
    }
    if (request.function == modbus::kWriteSingleRegister ||
        request.function == modbus::kWriteMultipleRegisters) {
        request.data.assign(std::size_t{request.quantity} * 2, 0);
    }
    const std::span<const std::uint8_t> answer = bytes.subspan(1);
    try {
        const Bytes data = modbus::CheckResponse(request, answer);
        const bool read = request.function == modbus::kReadHoldingRegisters ||
                          request.function == modbus::kReadInputRegisters;
        Check(data.size() == (read ? std::size_t{request.quantity} * 2 : 0),
              "an answer taken gives the registers asked for", answer);
        const modbus::Frame frame = modbus::ReadFrame(answer, request.transport);
        Check(frame.address == request.unit && frame.function == request.function,
              "an answer taken is the unit's, to the function asked", answer);
    } catch (const modbus::ExceptionResponse& e) {
        const modbus::Frame frame = modbus::ReadFrame(answer, request.transport);
        Check(frame.kind == FrameKind::Exception && frame.exceptionCode == e.code(),
              "an exception is the answer's", answer);
    } catch (const modbus::ResponseError& e) {
        Check(std::string_view(e.what()).size() > 0, "a wrong answer has a message", answer);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    CheckAnswer(bytes);
    std::string rtuError;
    std::string tcpError;
    std::string autoError;
    const std::optional<modbus::Frame> rtu = Read(bytes, Transport::Rtu, rtuError);
    const std::optional<modbus::Frame> tcp = Read(bytes, Transport::Tcp, tcpError);
    const std::optional<modbus::Frame> any = Read(bytes, Transport::Auto, autoError);
    for (const std::optional<modbus::Frame>& forced : {rtu, tcp}) {
        if (forced) {
            CheckFrame(bytes, *forced);
            Check(forced->readAs.empty(), "no readAs with a forced transport", bytes);
        }
    }
    Check(!rtu == !rtuError.empty() && !tcp == !tcpError.empty(), "every error has a message",
          bytes);
    // Auto finds a whole reading whenever there is one, and reads it as that transport would.
    Check(any.has_value() == (rtu || tcp), "Auto reads what one transport reads", bytes);
    if (!any) {
        Check(autoError.starts_with("read as RTU, since ") ||
                  autoError.starts_with("read as TCP, since "),
              "Auto's error says how it read the frame", bytes);
        return 0;
    }
    CheckFrame(bytes, *any);
    const std::optional<modbus::Frame>& same = any->transport == Transport::Rtu ? rtu : tcp;
    Check(same && SameFields(*any, *same), "Auto reads as its transport does", bytes);
    const bool goodRtu = rtu && rtu->crcSent == rtu->crcComputed;
    Check(any->transport == (goodRtu || !tcp ? Transport::Rtu : Transport::Tcp),
          "Auto prefers RTU with a good CRC, then TCP", bytes);
    Check(any->readAs.empty() || any->readAs.starts_with("read as "),
          "readAs says how the frame was read", bytes);
    return 0;
}
