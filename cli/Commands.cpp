#include "cli/Commands.h"

#include <array>
#include <span>

#include "cli/ByteText.h"
#include "cli/Errors.h"
#include "cli/Escape.h"
#include "cli/Frame.h"
#include "cli/Table.h"
#include "cli/TypeNames.h"
#include "core/field_text.h"

namespace cli {

namespace {

constexpr int kNarrow = 2;
constexpr int kWide = 4;
constexpr std::size_t kRegisterBytes = 2;
constexpr int kByteBits = 8;
constexpr unsigned kLowByte = 0xFF;

constexpr core::TDataType kWideTypes[] = {core::dtUInt32, core::dtInt32, core::dtSingle,
                                          core::dtModbusUnsigned32, core::dtModbusSigned32};
constexpr core::TDataType kNarrowTypes[] = {core::dtUInt16, core::dtInt16};
constexpr core::TByteOrder kWideOrders[] = {core::boABCD, core::boCDAB, core::boBADC, core::boDCBA};
constexpr core::TByteOrder kNarrowOrders[] = {core::boABCD, core::boBADC};

constexpr std::string_view kCombineCsvHeader = "line,type,order,bytes,value,error\n";
constexpr std::string_view kFrameCsvHeader =
    "line,transport,address,function,kind,exception,crc,offset,register,bytes,value,error\n";

std::string_view OrderName(core::TByteOrder order, core::TDataType type) {
    return core::ByteOrderName(order, core::ByteWidth(type));
}

// The value of `width` bytes sent in `order`, as the core writes it; a conversion failure as its
// message in `error`.
std::string ValueOf(core::TDataType type, core::TByteOrder order,
                    std::span<const std::uint8_t> sent, std::string& error) {
    core::TCodeBytes code{};
    std::copy(sent.begin(), sent.end(), code.begin());
    try {
        return core::ValueToText(core::CombineBytes(type, core::ReorderBytes(order, code)));
    } catch (const core::EMathError& e) {
        error = e.what();
        return {};
    }
}

std::string_view KindName(const Frame& frame) {
    switch (frame.kind) {
        case FrameKind::ReadRequest:
        case FrameKind::WriteRequest:
            return "request";
        case FrameKind::ReadResponse:
        case FrameKind::WriteResponse:
            return "response";
        case FrameKind::WriteSingle:
            return "request or response";
        case FrameKind::Exception:
            return "exception";
    }
    return "";
}

std::string CrcText(std::uint16_t crc) {
    const std::array<std::uint8_t, 2> sent = {static_cast<std::uint8_t>(crc & kLowByte),
                                              static_cast<std::uint8_t>(crc >> kByteBits)};
    return BytesText(sent);
}

std::string FunctionText(std::uint8_t function) {
    constexpr std::uint8_t kExceptionBit = 0x80;
    const auto base = static_cast<std::uint8_t>(function & ~kExceptionBit);
    std::string text = std::to_string(function) + " (" + BytesText(std::span(&function, 1)) + ")";
    if (function != base) {
        text += " exception of " + std::to_string(base);
    }
    if (const std::string_view name = FunctionName(base); !name.empty()) {
        text += " ";
        text += name;
    }
    return text;
}

std::string ExceptionText(std::uint8_t code) {
    std::string text = std::to_string(code);
    if (const std::string_view meaning = ExceptionMeaning(code); !meaning.empty()) {
        text += " ";
        text += meaning;
    }
    return text;
}

// One value of a frame's register data.
struct FrameValue {
    std::size_t offset;   // registers from the first of the data
    std::string address;  // the register's address where the frame names the start, else ""
    std::string bytes;
    std::string value;
    std::string error;
};

}  // namespace

CommandRunner::CommandRunner(const Options& options, Sink& out) : options_(options), out_(out) {}

void CommandRunner::Begin() {
    if (options_.format != Format::Csv) {
        return;
    }
    out_.Write(options_.command == Command::Frame ? kFrameCsvHeader : kCombineCsvHeader);
}

std::string CommandRunner::Run(std::string_view input, std::size_t line) {
    switch (options_.command) {
        case Command::Combine:
            ReadBytes(input, bytes_);
            Combine(line);
            return {};
        case Command::Split:
            Split(input, line);
            return {};
        case Command::Decode:
            ReadBytes(input, bytes_);
            Decode(line);
            return {};
        case Command::Frame:
            ReadBytes(input, bytes_);
            return DecodeFrame(line);
        case Command::Help:
        case Command::Version:
            break;
    }
    return {};
}

void CommandRunner::WriteRecord(std::size_t line, core::TDataType type, core::TByteOrder order,
                                std::string_view bytes, std::string_view value,
                                std::string_view error) {
    buffer_.clear();
    if (options_.format == Format::Csv) {
        buffer_ += std::to_string(line);
        for (const std::string_view field :
             {ShortName(type), OrderName(order, type), bytes, value, error}) {
            buffer_ += ',';
            buffer_ += CsvField(field);
        }
    } else {
        buffer_ += "{\"line\":" + std::to_string(line) +
                   ",\"type\":" + JsonString(ShortName(type)) +
                   ",\"order\":" + JsonString(OrderName(order, type));
        if (!bytes.empty()) {
            buffer_ += ",\"bytes\":" + JsonString(bytes);
        }
        if (error.empty()) {
            buffer_ += ",\"value\":" + JsonString(value);
        } else {
            buffer_ += ",\"error\":" + JsonString(error);
        }
        buffer_ += '}';
    }
    buffer_ += '\n';
    out_.Write(buffer_);
}

void CommandRunner::Combine(std::size_t line) {
    const core::TDataType type = *options_.type;
    const auto width = static_cast<std::size_t>(core::ByteWidth(type));
    if (bytes_.size() != width) {
        throw InputError(std::string(ShortName(type)) + " takes " + std::to_string(width) +
                         " bytes, not " + std::to_string(bytes_.size()));
    }
    core::TCodeBytes code{};
    std::copy(bytes_.begin(), bytes_.end(), code.begin());
    const double value = core::CombineBytes(type, core::ReorderBytes(options_.order, code));
    if (options_.format == Format::Text) {
        buffer_.clear();
        core::AppendValueText(value, buffer_);
        buffer_ += '\n';
        out_.Write(buffer_);
        return;
    }
    WriteRecord(line, type, options_.order, BytesText(bytes_), core::ValueToText(value), {});
}

void CommandRunner::Split(std::string_view input, std::size_t line) {
    const core::TDataType type = *options_.type;
    const core::TValueReading reading = core::ReadValueText(input);
    if (reading.kind == core::vtUnreadable) {
        throw InputError(Quoted(input) + " is not a number");
    }
    if (reading.kind == core::vtBeyondRange) {
        throw InputError(Quoted(input) + " is beyond the range of a double");
    }
    core::TCodeBytes code{};
    core::SplitValue(type, reading.value, code);
    const core::TCodeBytes sent = core::ReorderBytes(options_.order, code);
    const std::string bytes =
        BytesText(std::span(sent).first(static_cast<std::size_t>(core::ByteWidth(type))));
    if (options_.format == Format::Text) {
        out_.Write(bytes + '\n');
        return;
    }
    const std::size_t first = input.find_first_not_of(' ');
    const std::string_view trimmed =
        first == std::string_view::npos
            ? std::string_view{}
            : input.substr(first, input.find_last_not_of(' ') + 1 - first);
    WriteRecord(line, type, options_.order, bytes, trimmed, {});
}

void CommandRunner::Decode(std::size_t line) {
    if (bytes_.size() != kNarrow && bytes_.size() != kWide) {
        throw InputError("decode takes 2 or 4 bytes, not " + std::to_string(bytes_.size()));
    }
    struct Row {
        core::TDataType type;
        core::TByteOrder order;
        std::span<const std::uint8_t> bytes;
    };
    std::vector<Row> rows;
    const std::span<const std::uint8_t> all(bytes_);
    if (bytes_.size() == kWide) {
        for (const core::TDataType type : kWideTypes) {
            for (const core::TByteOrder order : kWideOrders) {
                rows.push_back({type, order, all});
            }
        }
    }
    for (std::size_t reg = 0; reg < bytes_.size(); reg += kRegisterBytes) {
        for (const core::TDataType type : kNarrowTypes) {
            for (const core::TByteOrder order : kNarrowOrders) {
                rows.push_back({type, order, all.subspan(reg, kRegisterBytes)});
            }
        }
    }
    Table table;
    if (options_.format == Format::Text) {
        if (!firstBlock_) {
            out_.Write("\n");
        }
        table.Add({"type", "name", "order", "bytes", "value"});
    }
    firstBlock_ = false;
    for (const Row& row : rows) {
        std::string error;
        const std::string value = ValueOf(row.type, row.order, row.bytes, error);
        const std::string bytes = BytesText(row.bytes);
        if (options_.format == Format::Text) {
            table.Add({std::string(ShortName(row.type)), std::string(core::DataTypeText(row.type)),
                       std::string(OrderName(row.order, row.type)), bytes,
                       error.empty() ? value : error});
        } else {
            WriteRecord(line, row.type, row.order, bytes, value, error);
        }
    }
    table.Write(out_);
}

std::string CommandRunner::DecodeFrame(std::size_t line) {
    const Frame frame = ReadFrame(bytes_, options_.transport);
    WriteFrame(frame, line);
    if (frame.transport == Transport::Rtu && frame.crcSent != frame.crcComputed) {
        return "CRC " + CrcText(frame.crcSent) + " is wrong, expected " +
               CrcText(frame.crcComputed);
    }
    return {};
}

void CommandRunner::WriteFrame(const Frame& frame, std::size_t line) {
    const core::TDataType type = options_.type.value_or(core::dtUInt16);
    const auto width = static_cast<std::size_t>(core::ByteWidth(type));
    if (frame.data.size() % width != 0) {
        throw InputError(std::to_string(frame.data.size() / kRegisterBytes) +
                         " registers are not whole " + std::string(ShortName(type)) +
                         " values of 2 registers each");
    }
    std::vector<FrameValue> values;
    for (std::size_t at = 0; at < frame.data.size(); at += width) {
        const auto sent = std::span(frame.data).subspan(at, width);
        FrameValue v{at / kRegisterBytes, {}, BytesText(sent), {}, {}};
        if (frame.start) {
            v.address = std::to_string(*frame.start + v.offset);
        }
        v.value = ValueOf(type, options_.order, sent, v.error);
        values.push_back(std::move(v));
    }
    const bool rtu = frame.transport == Transport::Rtu;
    const bool crcGood = frame.crcSent == frame.crcComputed;
    const bool exception = frame.kind == FrameKind::Exception;
    const std::string_view orderName = OrderName(options_.order, type);

    if (options_.format == Format::Text) {
        if (!firstBlock_) {
            out_.Write("\n");
        }
        firstBlock_ = false;
        Table fields;
        fields.Add({rtu ? "RTU frame" : "TCP frame", BytesText(bytes_)});
        if (!rtu) {
            fields.Add({"transaction", std::to_string(frame.transaction)});
            fields.Add({"protocol", std::to_string(frame.protocol)});
            fields.Add({"length", std::to_string(frame.length)});
        }
        fields.Add({rtu ? "address" : "unit", std::to_string(frame.address)});
        fields.Add({"function", FunctionText(frame.function) + (exception ? "" : ", ") +
                                    (exception ? "" : std::string(KindName(frame)))});
        if (exception) {
            fields.Add({"exception", ExceptionText(frame.exceptionCode)});
        }
        if (frame.start) {
            fields.Add({frame.kind == FrameKind::WriteSingle ? "register" : "start",
                        std::to_string(*frame.start)});
        }
        if (frame.quantity && frame.kind != FrameKind::WriteSingle) {
            fields.Add({"quantity", std::to_string(*frame.quantity)});
        }
        if (frame.byteCount) {
            fields.Add({"byte count", std::to_string(*frame.byteCount)});
        }
        if (rtu) {
            fields.Add({"CRC", CrcText(frame.crcSent) +
                                   (crcGood ? " good"
                                            : " wrong, expected " + CrcText(frame.crcComputed))});
        }
        fields.Write(out_);
        if (!values.empty()) {
            // A response names no register: its values have offsets only.
            Table table;
            const std::string heading = std::string(ShortName(type)) + " " + std::string(orderName);
            if (frame.start) {
                table.Add({"offset", "register", "bytes", heading});
            } else {
                table.Add({"offset", "bytes", heading});
            }
            for (const FrameValue& v : values) {
                std::string shown = v.error.empty() ? v.value : v.error;
                if (frame.start) {
                    table.Add({std::to_string(v.offset), v.address, v.bytes, std::move(shown)});
                } else {
                    table.Add({std::to_string(v.offset), v.bytes, std::move(shown)});
                }
            }
            table.Write(out_);
        }
        return;
    }

    std::string exceptionCode = exception ? std::to_string(frame.exceptionCode) : std::string();
    if (options_.format == Format::Csv) {
        const std::string head =
            std::to_string(line) + (rtu ? ",rtu," : ",tcp,") + std::to_string(frame.address) + "," +
            std::to_string(frame.function) + "," + CsvField(KindName(frame)) + "," + exceptionCode +
            "," + (rtu ? (crcGood ? "good" : "wrong") : "") + ",";
        if (values.empty()) {
            out_.Write(head + ",,,,\n");
        }
        for (const FrameValue& v : values) {
            out_.Write(head + std::to_string(v.offset) + "," + v.address + "," + v.bytes + "," +
                       CsvField(v.value) + "," + CsvField(v.error) + "\n");
        }
        return;
    }

    std::string json =
        "{\"line\":" + std::to_string(line) + ",\"transport\":" + (rtu ? "\"rtu\"" : "\"tcp\"");
    if (!rtu) {
        json += ",\"transaction\":" + std::to_string(frame.transaction) +
                ",\"protocol\":" + std::to_string(frame.protocol) +
                ",\"length\":" + std::to_string(frame.length) +
                ",\"unit\":" + std::to_string(frame.address);
    } else {
        json += ",\"address\":" + std::to_string(frame.address);
    }
    json += ",\"function\":" + std::to_string(frame.function) +
            ",\"kind\":" + JsonString(KindName(frame));
    if (exception) {
        json += ",\"exception\":" + exceptionCode +
                ",\"exception_text\":" + JsonString(ExceptionMeaning(frame.exceptionCode));
    }
    if (frame.start) {
        json += ",\"start\":" + std::to_string(*frame.start);
    }
    if (frame.quantity) {
        json += ",\"quantity\":" + std::to_string(*frame.quantity);
    }
    if (frame.byteCount) {
        json += ",\"byte_count\":" + std::to_string(*frame.byteCount);
    }
    if (rtu) {
        json += ",\"crc\":" + JsonString(CrcText(frame.crcSent)) +
                ",\"crc_expected\":" + JsonString(CrcText(frame.crcComputed)) +
                ",\"crc_good\":" + (crcGood ? "true" : "false");
    }
    if (!values.empty()) {
        json += ",\"type\":" + JsonString(ShortName(type)) + ",\"order\":" + JsonString(orderName) +
                ",\"values\":[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            const FrameValue& v = values[i];
            json += (i == 0 ? "{" : ",{");
            json += "\"offset\":" + std::to_string(v.offset);
            if (!v.address.empty()) {
                json += ",\"register\":" + v.address;
            }
            json += ",\"bytes\":" + JsonString(v.bytes);
            json += v.error.empty() ? ",\"value\":" + JsonString(v.value)
                                    : ",\"error\":" + JsonString(v.error);
            json += '}';
        }
        json += ']';
    }
    json += "}\n";
    out_.Write(json);
}

void CommandRunner::WriteFailure(std::size_t line, std::string_view message) {
    const bool blocks = options_.command == Command::Decode || options_.command == Command::Frame;
    switch (options_.format) {
        case Format::Text:
            if (blocks) {
                if (!firstBlock_) {
                    out_.Write("\n");
                }
                firstBlock_ = false;
                out_.Write("error: " + std::string(message) + "\n");
            } else {
                out_.Write("\n");
            }
            return;
        case Format::Csv:
            if (options_.command == Command::Frame) {
                out_.Write(std::to_string(line) + ",,,,,,,,,,," + CsvField(message) + "\n");
                return;
            }
            break;
        case Format::Json:
            if (options_.command == Command::Frame || options_.command == Command::Decode) {
                out_.Write("{\"line\":" + std::to_string(line) +
                           ",\"error\":" + JsonString(message) + "}\n");
                return;
            }
            break;
    }
    if (options_.command == Command::Decode) {
        out_.Write(std::to_string(line) + ",,,,," + CsvField(message) + "\n");
        return;
    }
    WriteRecord(line, *options_.type, options_.order, {}, {}, message);
}

void CommandRunner::WriteBlank() {
    if (options_.format == Format::Text) {
        out_.Write("\n");
    }
}

}  // namespace cli
