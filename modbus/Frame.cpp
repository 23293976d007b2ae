#include "modbus/Frame.h"

#include <cstddef>
#include <utility>

#include "modbus/Codes.h"
#include "modbus/Crc.h"
#include "modbus/Error.h"
#include "modbus/Hex.h"
#include "modbus/Word.h"

namespace modbus {

namespace {

constexpr int kByteBits = 8;
constexpr std::size_t kCrcSize = 2;
// RTU: address, function, CRC at the least; TCP: the MBAP header (7 bytes) and a function.
constexpr std::size_t kRtuMinimum = 4;
constexpr std::size_t kMbapSize = 7;
constexpr std::size_t kTcpMinimum = kMbapSize + 1;
constexpr std::size_t kProtocolAt = 2;
constexpr std::size_t kLengthAt = 4;
constexpr std::size_t kLengthCounted = 6;  // the MBAP length counts what follows its own field
// A read request and the 16 response carry start and quantity; 06 register and value.
constexpr std::size_t kAddressAndCount = 4;
constexpr std::size_t kQuantityAt = 2;
constexpr std::size_t kWriteHeader = kAddressAndCount + 1;  // 16 request: and a byte count
constexpr std::size_t kRegisterBytes = 2;

// The messages, each whole on a line of its own so that it is found as a user quotes it.
// clang-format off
constexpr char kByteCountMismatch[] = "byte count {} does not match the {} that follow it";
constexpr char kByteCountOdd[] = "byte count {} is odd: a register is 2 bytes";
constexpr char kReadResponseEmpty[] = "a read response has a byte count after the function code; this frame ends there";
constexpr char kWriteRequestShort[] = "a write-multiple-registers request has start, quantity and byte count after the function code; this one has {}";
constexpr char kQuantityMismatch[] = "quantity {} does not match byte count {}: {} expected";
constexpr char kExceptionLength[] = "an exception response has 1 byte after the function code; this one has {}";
constexpr char kWriteSingleLength[] = "a write-single-register frame has 4 bytes after the function code; this one has {}";
constexpr char kUnknownFunction[] = "function {} ({} hex) is neither a register function (03, 04, 06, 16) nor an exception (80 hex and up)";
constexpr char kRtuShort[] = "an RTU frame has at least 4 bytes (address, function code, CRC); this one has {}";
constexpr char kTcpShort[] = "a TCP frame has at least 8 bytes (the MBAP header and a function code); this one has {}";
constexpr char kProtocolNotZero[] = "protocol identifier {} is not 0, the one of MODBUS";
constexpr char kLengthMismatch[] = "MBAP length {} does not match the {} after it";
// Transport::Auto, when neither reading is whole: which one it reports, and why.
constexpr char kAutoRtuByCrc[] = "read as RTU, since its last two bytes are a valid CRC: {}";
constexpr char kAutoRtuShort[] = "read as RTU, since it is too short for TCP: {}";
constexpr char kAutoTcpByProtocol[] = "read as TCP, since its protocol identifier is 0 and its CRC does not fit: {}";
constexpr char kAutoTcpByLength[] = "read as TCP, since its MBAP length matches and its CRC does not fit: {}";
constexpr char kAutoRtuByDefault[] = "read as RTU, since neither its CRC nor its MBAP header fits: {}";
// Transport::Auto's readAs, when it had a choice.
constexpr char kReadAsRtuBoth[] = "read as RTU: its last two bytes are a valid CRC; as TCP it is whole as well";
constexpr char kReadAsRtuTcpFails[] = "read as RTU: its last two bytes are a valid CRC; as TCP its MBAP header fits but {}";
constexpr char kReadAsTcp[] = "read as TCP: the MBAP header fits and the frame is whole; as RTU its last two bytes are a valid CRC but {}";
constexpr char kReadAsRtuWrongCrc[] = "read as RTU with a wrong CRC: as TCP its MBAP header fits but {}";
// clang-format on

bool CrcFits(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kRtuMinimum) {
        return false;
    }
    const std::size_t body = bytes.size() - kCrcSize;
    return Crc16(bytes.first(body)) == (bytes[body] | bytes[body + 1] << kByteBits);
}

bool ProtocolFits(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kTcpMinimum && Word(bytes, kProtocolAt) == 0;
}

bool LengthFits(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kTcpMinimum && Word(bytes, kLengthAt) == bytes.size() - kLengthCounted;
}

void TakeData(Frame& frame, std::span<const std::uint8_t> data) {
    const std::uint8_t count = *frame.byteCount;
    if (data.size() != count) {
        throw FrameError(Message(kByteCountMismatch, count, Counted(data.size(), "data byte")));
    }
    if (count % kRegisterBytes != 0) {
        throw FrameError(Message(kByteCountOdd, count));
    }
    frame.data.assign(data.begin(), data.end());
}

// A read request and a write-multiple response: the start and the quantity of registers.
void TakeStartAndQuantity(Frame& frame, FrameKind kind, std::span<const std::uint8_t> body) {
    frame.kind = kind;
    frame.start = Word(body, 0);
    frame.quantity = Word(body, kQuantityAt);
}

void ReadReadBody(Frame& frame, std::span<const std::uint8_t> body) {
    // A body of 4 bytes is a request only if it asks for as many registers as one may; else it
    // is a response gone wrong (a response's body is odd in length), which its byte count tells.
    if (body.size() == kAddressAndCount) {
        const std::uint16_t quantity = Word(body, kQuantityAt);
        if (quantity >= 1 && quantity <= kMaxReadQuantity) {
            TakeStartAndQuantity(frame, FrameKind::ReadRequest, body);
            return;
        }
    }
    frame.kind = FrameKind::ReadResponse;
    if (body.empty()) {
        throw FrameError(Message(kReadResponseEmpty));
    }
    frame.byteCount = body[0];
    TakeData(frame, body.subspan(1));
    frame.quantity = static_cast<std::uint16_t>(frame.data.size() / kRegisterBytes);
}

void ReadWriteMultipleBody(Frame& frame, std::span<const std::uint8_t> body) {
    if (body.size() == kAddressAndCount) {
        TakeStartAndQuantity(frame, FrameKind::WriteResponse, body);
        return;
    }
    frame.kind = FrameKind::WriteRequest;
    if (body.size() < kWriteHeader) {
        throw FrameError(Message(kWriteRequestShort, Counted(body.size(), "byte")));
    }
    frame.start = Word(body, 0);
    frame.quantity = Word(body, kQuantityAt);
    frame.byteCount = body[kAddressAndCount];
    TakeData(frame, body.subspan(kWriteHeader));
    const std::size_t expected = std::size_t{*frame.quantity} * kRegisterBytes;
    if (frame.data.size() != expected) {
        throw FrameError(Message(kQuantityMismatch, *frame.quantity, *frame.byteCount,
                                 Counted(expected, "byte")));
    }
}

// The protocol data unit: the function code and what follows it, up to the CRC.
void ReadPdu(Frame& frame, std::span<const std::uint8_t> pdu) {
    frame.function = pdu[0];
    const std::span<const std::uint8_t> body = pdu.subspan(1);
    if ((frame.function & kExceptionBit) != 0) {
        frame.kind = FrameKind::Exception;
        if (body.size() != 1) {
            throw FrameError(Message(kExceptionLength, Counted(body.size(), "byte")));
        }
        frame.exceptionCode = body[0];
        return;
    }
    switch (frame.function) {
        case kReadHoldingRegisters:
        case kReadInputRegisters:
            ReadReadBody(frame, body);
            return;
        case kWriteSingleRegister:
            frame.kind = FrameKind::WriteSingle;
            if (body.size() != kAddressAndCount) {
                throw FrameError(Message(kWriteSingleLength, Counted(body.size(), "byte")));
            }
            frame.start = Word(body, 0);
            frame.quantity = 1;
            frame.data.assign(body.begin() + kRegisterBytes, body.end());
            return;
        case kWriteMultipleRegisters:
            ReadWriteMultipleBody(frame, body);
            return;
        default:
            throw FrameError(Message(kUnknownFunction, frame.function, HexBytes(pdu.first(1))));
    }
}

Frame ReadRtu(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kRtuMinimum) {
        throw FrameError(Message(kRtuShort, Counted(bytes.size(), "byte")));
    }
    Frame frame;
    frame.transport = Transport::Rtu;
    const std::size_t body = bytes.size() - kCrcSize;
    frame.address = bytes[0];
    frame.crcSent = static_cast<std::uint16_t>(bytes[body] | bytes[body + 1] << kByteBits);
    frame.crcComputed = Crc16(bytes.first(body));
    ReadPdu(frame, bytes.subspan(1, body - 1));
    return frame;
}

Frame ReadTcp(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kTcpMinimum) {
        throw FrameError(Message(kTcpShort, Counted(bytes.size(), "byte")));
    }
    Frame frame;
    frame.transport = Transport::Tcp;
    frame.transaction = Word(bytes, 0);
    frame.protocol = Word(bytes, kProtocolAt);
    frame.length = Word(bytes, kLengthAt);
    frame.address = bytes[kMbapSize - 1];
    if (frame.protocol != 0) {
        throw FrameError(Message(kProtocolNotZero, frame.protocol));
    }
    if (!LengthFits(bytes)) {
        throw FrameError(
            Message(kLengthMismatch, frame.length, Counted(bytes.size() - kLengthCounted, "byte")));
    }
    ReadPdu(frame, bytes.subspan(kMbapSize));
    return frame;
}

// One way of reading a frame: the frame, or why it cannot be read so.
struct Reading {
    std::optional<Frame> frame;
    std::string error;
};

Reading Try(Frame (*read)(std::span<const std::uint8_t>), std::span<const std::uint8_t> bytes) {
    try {
        return {read(bytes), {}};
    } catch (const FrameError& e) {
        return {std::nullopt, e.what()};
    }
}

// Neither reading is whole: the error of the one a person more likely meant, and why it was
// taken.
std::string AutoError(std::span<const std::uint8_t> bytes, const Reading& rtu, const Reading& tcp) {
    if (CrcFits(bytes)) {
        return Message(kAutoRtuByCrc, rtu.error);
    }
    if (bytes.size() < kTcpMinimum) {
        return Message(kAutoRtuShort, rtu.error);
    }
    // The CRC does not fit: a protocol identifier of 0 or a length that counts the rest is
    // unlikely by chance, so a frame with either is a TCP frame gone wrong.
    if (ProtocolFits(bytes)) {
        return Message(kAutoTcpByProtocol, tcp.error);
    }
    if (LengthFits(bytes)) {
        return Message(kAutoTcpByLength, tcp.error);
    }
    return Message(kAutoRtuByDefault, rtu.error);
}

Frame ReadAuto(std::span<const std::uint8_t> bytes) {
    Reading rtu = Try(ReadRtu, bytes);
    Reading tcp = Try(ReadTcp, bytes);
    const bool crcFits = CrcFits(bytes);
    const bool mbapFits = ProtocolFits(bytes) && LengthFits(bytes);
    if (rtu.frame && crcFits) {
        Frame frame = std::move(*rtu.frame);
        // No frame of today's functions is whole both ways: an RTU frame long enough for TCP
        // leaves a TCP reading that fails. Should a new function change that, RTU wins.
        if (tcp.frame) {
            frame.readAs = Message(kReadAsRtuBoth);
        } else if (mbapFits) {
            frame.readAs = Message(kReadAsRtuTcpFails, tcp.error);
        }
        return frame;
    }
    if (tcp.frame) {
        Frame frame = std::move(*tcp.frame);
        if (crcFits) {
            frame.readAs = Message(kReadAsTcp, rtu.error);
        }
        return frame;
    }
    if (rtu.frame) {
        Frame frame = std::move(*rtu.frame);
        if (mbapFits) {
            frame.readAs = Message(kReadAsRtuWrongCrc, tcp.error);
        }
        return frame;
    }
    throw FrameError(AutoError(bytes, rtu, tcp));
}

}  // namespace

Frame ReadFrame(std::span<const std::uint8_t> bytes, Transport transport) {
    switch (transport) {
        case Transport::Rtu:
            return ReadRtu(bytes);
        case Transport::Tcp:
            return ReadTcp(bytes);
        case Transport::Auto:
            break;
    }
    return ReadAuto(bytes);
}

}  // namespace modbus
