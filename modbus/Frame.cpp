#include "modbus/Frame.h"

#include <array>
#include <string>

#include "modbus/Hex.h"
#include "modbus/Error.h"

namespace modbus {

namespace {

constexpr std::uint16_t kCrcInitial = 0xFFFF;
constexpr std::uint16_t kCrcPolynomial = 0xA001;  // 0x8005 reflected
constexpr std::size_t kCrcSize = 2;
constexpr int kByteBits = 8;
constexpr std::uint16_t kLowByte = 0x00FF;

constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < kByteBits; ++bit) {
            crc = (crc & 1U) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ kCrcPolynomial)
                                  : static_cast<std::uint16_t>(crc >> 1);
        }
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kReadInput = 0x04;
constexpr std::uint8_t kWriteSingle = 0x06;
constexpr std::uint8_t kWriteMultiple = 0x10;
constexpr std::uint8_t kExceptionBit = 0x80;

// RTU: address, function, CRC at the least; TCP: the MBAP header (7 bytes) and a function.
constexpr std::size_t kRtuMinimum = 4;
constexpr std::size_t kMbapSize = 7;
constexpr std::size_t kTcpMinimum = kMbapSize + 1;
constexpr std::size_t kLengthCounted = 6;  // the MBAP length counts what follows its own field
// A read request and the 16 response carry start and quantity; 06 register and value.
constexpr std::size_t kAddressAndCount = 4;
constexpr std::size_t kWriteHeader = kAddressAndCount + 1;  // 16 request: and a byte count
constexpr std::size_t kRegisterBytes = 2;

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << kByteBits | bytes[at + 1]);
}

std::string Count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

bool RtuCrcFits(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kRtuMinimum) {
        return false;
    }
    const std::size_t body = bytes.size() - kCrcSize;
    return Crc16(bytes.first(body)) == (bytes[body] | bytes[body + 1] << kByteBits);
}

bool MbapFits(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kTcpMinimum && Word(bytes, 2) == 0 &&
           Word(bytes, 4) == bytes.size() - kLengthCounted;
}

void TakeData(Frame& frame, std::span<const std::uint8_t> data) {
    const std::uint8_t count = *frame.byteCount;
    if (data.size() != count) {
        throw FrameError("byte count " + std::to_string(count) + " does not match the " +
                         Count(data.size(), "data byte") + " that follow it");
    }
    if (count % kRegisterBytes != 0) {
        throw FrameError("byte count " + std::to_string(count) + " is odd: a register is 2 bytes");
    }
    frame.data.assign(data.begin(), data.end());
}

// A read request and a write-multiple response: the start and the quantity of registers.
void TakeStartAndQuantity(Frame& frame, FrameKind kind, std::span<const std::uint8_t> body) {
    frame.kind = kind;
    frame.start = Word(body, 0);
    frame.quantity = Word(body, 2);
}

// The protocol data unit: the function code and what follows it, up to the CRC.
void ReadPdu(Frame& frame, std::span<const std::uint8_t> pdu) {
    frame.function = pdu[0];
    const std::span<const std::uint8_t> body = pdu.subspan(1);
    if ((frame.function & kExceptionBit) != 0) {
        frame.kind = FrameKind::Exception;
        if (body.size() != 1) {
            throw FrameError(
                "an exception response has 1 byte after the function code, this "
                "frame " +
                Count(body.size(), "byte"));
        }
        frame.exceptionCode = body[0];
        return;
    }
    switch (frame.function) {
        case kReadHolding:
        case kReadInput:
            if (body.size() == kAddressAndCount) {
                TakeStartAndQuantity(frame, FrameKind::ReadRequest, body);
                return;
            }
            frame.kind = FrameKind::ReadResponse;
            if (body.empty()) {
                throw FrameError(
                    "a read response has a byte count after the function code, this "
                    "frame ends there");
            }
            frame.byteCount = body[0];
            TakeData(frame, body.subspan(1));
            frame.quantity = static_cast<std::uint16_t>(frame.data.size() / kRegisterBytes);
            return;
        case kWriteSingle:
            frame.kind = FrameKind::WriteSingle;
            if (body.size() != kAddressAndCount) {
                throw FrameError(
                    "a write-single-register frame has 4 bytes after the function "
                    "code, this frame " +
                    Count(body.size(), "byte"));
            }
            frame.start = Word(body, 0);
            frame.quantity = 1;
            frame.data.assign(body.begin() + kRegisterBytes, body.end());
            return;
        case kWriteMultiple:
            if (body.size() == kAddressAndCount) {
                TakeStartAndQuantity(frame, FrameKind::WriteResponse, body);
                return;
            }
            frame.kind = FrameKind::WriteRequest;
            if (body.size() < kWriteHeader) {
                throw FrameError(
                    "a write-multiple-registers request has start, quantity and byte "
                    "count after the function code, this frame " +
                    Count(body.size(), "byte"));
            }
            frame.start = Word(body, 0);
            frame.quantity = Word(body, 2);
            frame.byteCount = body[kAddressAndCount];
            TakeData(frame, body.subspan(kWriteHeader));
            if (frame.data.size() != std::size_t{*frame.quantity} * kRegisterBytes) {
                throw FrameError(
                    "quantity " + std::to_string(*frame.quantity) + " does not match byte count " +
                    std::to_string(*frame.byteCount) + ": " +
                    Count(std::size_t{*frame.quantity} * kRegisterBytes, "byte") + " expected");
            }
            return;
        default:
            throw FrameError("function " + std::to_string(frame.function) + " (" +
                             BytesText(pdu.first(1)) +
                             " hex) is not a register function: 03, 04, 06, 16 or their exception");
    }
}

}  // namespace

std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = kCrcInitial;
    for (const std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>((crc >> kByteBits) ^ kCrcTable[(crc ^ byte) & kLowByte]);
    }
    return crc;
}

Frame ReadFrame(std::span<const std::uint8_t> bytes, Transport transport) {
    if (transport == Transport::Auto) {
        transport = RtuCrcFits(bytes) || !MbapFits(bytes) ? Transport::Rtu : Transport::Tcp;
    }
    Frame frame;
    frame.transport = transport;
    if (transport == Transport::Rtu) {
        if (bytes.size() < kRtuMinimum) {
            throw FrameError(
                "an RTU frame has at least 4 bytes (address, function code, CRC), "
                "this one " +
                Count(bytes.size(), "byte"));
        }
        const std::size_t body = bytes.size() - kCrcSize;
        frame.address = bytes[0];
        frame.crcSent = static_cast<std::uint16_t>(bytes[body] | bytes[body + 1] << kByteBits);
        frame.crcComputed = Crc16(bytes.first(body));
        ReadPdu(frame, bytes.subspan(1, body - 1));
        return frame;
    }
    if (bytes.size() < kTcpMinimum) {
        throw FrameError(
            "a TCP frame has at least 8 bytes (the MBAP header and a function "
            "code), this one " +
            Count(bytes.size(), "byte"));
    }
    frame.transaction = Word(bytes, 0);
    frame.protocol = Word(bytes, 2);
    frame.length = Word(bytes, 4);
    frame.address = bytes[kMbapSize - 1];
    if (frame.protocol != 0) {
        throw FrameError("protocol identifier " + std::to_string(frame.protocol) +
                         " is not 0, the one of MODBUS");
    }
    if (frame.length != bytes.size() - kLengthCounted) {
        throw FrameError("MBAP length " + std::to_string(frame.length) + " does not match the " +
                         Count(bytes.size() - kLengthCounted, "byte") + " after it");
    }
    ReadPdu(frame, bytes.subspan(kMbapSize));
    return frame;
}

std::string_view FunctionName(std::uint8_t function) {
    switch (function) {
        case kReadHolding:
            return "read holding registers";
        case kReadInput:
            return "read input registers";
        case kWriteSingle:
            return "write single register";
        case kWriteMultiple:
            return "write multiple registers";
        default:
            return "";
    }
}

std::string_view ExceptionMeaning(std::uint8_t code) {
    switch (code) {
        case 0x01:
            return "illegal function";
        case 0x02:
            return "illegal data address";
        case 0x03:
            return "illegal data value";
        case 0x04:
            return "server device failure";
        case 0x05:
            return "acknowledge";
        case 0x06:
            return "server device busy";
        case 0x08:
            return "memory parity error";
        case 0x0A:
            return "gateway path unavailable";
        case 0x0B:
            return "gateway target device failed to respond";
        default:
            return "";
    }
}

}  // namespace modbus
