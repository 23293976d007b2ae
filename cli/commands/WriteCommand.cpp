// write: values of a type into a device's holding registers, each exactly as typed or refused
// before anything is sent, with function 16 (or 06 for one 16-bit value).

#include "cli/ByteText.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/TypeNames.h"
#include "cli/commands/Device.h"
#include "core/register_types.h"
#include "modbus/Error.h"
#include "modbus/Codes.h"

namespace cli {

namespace {

enum : std::size_t {
    kUnit,
    kAddress,
    kQuantity,
    kFunction,
    kBytes,
    kType,
    kOrder,
    kWritten,
    kError
};
constexpr Column kColumns[] = {
    {"unit", "unit", JsonKind::Number, Shown::MachineOnly},
    {"address", "address", JsonKind::Number, Shown::MachineOnly},
    {"quantity", "quantity", JsonKind::Number, Shown::MachineOnly},
    {"function", "function", JsonKind::Number, Shown::MachineOnly},
    {"bytes", "bytes", JsonKind::String, Shown::MachineOnly},
    {"type", "type", JsonKind::String, Shown::MachineOnly},
    {"order", "order", JsonKind::String, Shown::MachineOnly},
    {"written", "written", JsonKind::String, Shown::TextOnly},
    {"error", "error", JsonKind::String, Shown::MachineOnly},
};
constexpr Schema kSchema{kColumns, TextLayout::Line, nullptr, {}};
constexpr auto kOptions = WithConnection(
    {OptionId::Unit, OptionId::Single, OptionId::Type, OptionId::Order, OptionId::Width,
     OptionId::DryRun, OptionId::Format, OptionId::Separator, OptionId::LocaleDecimal});

// clang-format off
constexpr char kWrote[] = "wrote {} to {} of unit {}";
constexpr char kValueRefused[] = "value {}: {}";
constexpr char kBroadcast[] = "sent {} to {} of every unit (a broadcast has no answer)";
// clang-format on

void PutWritten(const modbus::Request& request, core::TRegisterType type, core::TByteOrder order,
                Record& record, Printer& printer) {
    record.Clear();
    record.SetNumber(kUnit, request.unit);
    record.SetNumber(kAddress, request.start);
    record.SetNumber(kQuantity, request.quantity);
    record.SetNumber(kFunction, request.function);
    record.Set(kBytes, BytesText(request.data));
    record.Set(kType, ShortName(type));
    record.Set(kOrder, OrderName(order, type));
    const std::string bytes = BytesText(request.data);
    const std::string registers = modbus::RegisterRange(request.start, request.quantity);
    record.Set(kWritten, request.unit == 0 && request.transport == modbus::Transport::Rtu
                             ? modbus::Message(kBroadcast, bytes, registers)
                             : modbus::Message(kWrote, bytes, registers, request.unit));
    printer.Put(record);
}

int Run(const Options& options, Console& console) {
    NeedConnection(options.device, "write");
    NeedType(options);
    const core::TRegisterType type = *options.type;
    const std::uint8_t unit = UnitFor(options.device, true);
    if (options.operands.size() < 2) {
        throw UsageError("write takes ADDRESS VALUE...");
    }
    const std::uint16_t start = RegisterAddress(options.device, options.operands[0]);
    const std::span<const std::string_view> values = std::span(options.operands).subspan(1);
    if (options.device.single && (core::RegisterCount(type) != 1 || values.size() != 1)) {
        throw UsageError("--single writes one u16 or s16 value with function 06");
    }
    const auto fill = [&](Record& record) {
        record.SetNumber(kUnit, unit);
        record.SetNumber(kAddress, start);
        record.Set(kType, ShortName(type));
        record.Set(kOrder, OrderName(options.order, type));
    };
    // Every value converts before anything is sent; `ends` holds where each value's registers end.
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < values.size(); ++i) {
        try {
            core::EncodeExactRegisters(type, options.order, values[i], options.width, bytes);
        } catch (const core::ERegisterText& e) {
            return FailBeforeSending(options, console, kSchema, kError, fill,
                                     modbus::Message(kValueRefused, i + 1, e.what()));
        }
        ends.push_back(bytes.size() / core::kRegisterBytes);
    }
    const std::size_t registers = bytes.size() / core::kRegisterBytes;
    if (start + registers > 65536) {
        throw UsageError(std::to_string(registers) + " registers from register " +
                         std::to_string(start) + " go beyond register 65535");
    }
    // Whole values in each request of at most 123 registers; only a text longer than that goes in
    // pieces.
    std::vector<modbus::Request> requests;
    std::size_t value = 0;
    for (std::size_t done = 0; done < registers;) {
        const std::size_t most = done + modbus::kMaxWriteQuantity;
        std::size_t end = 0;
        while (value < ends.size() && ends[value] <= most) {
            end = ends[value++];
        }
        if (end <= done) {
            end = most;  // a text longer than a request, in pieces
        }
        const std::size_t quantity = end - done;
        modbus::Request request;
        request.transport = options.device.link.transport;
        request.unit = unit;
        request.function =
            options.device.single ? modbus::kWriteSingleRegister : modbus::kWriteMultipleRegisters;
        request.start = static_cast<std::uint16_t>(start + done);
        request.quantity = static_cast<std::uint16_t>(quantity);
        request.data.assign(
            bytes.begin() + static_cast<std::ptrdiff_t>(done * core::kRegisterBytes),
            bytes.begin() + static_cast<std::ptrdiff_t>(end * core::kRegisterBytes));
        requests.push_back(std::move(request));
        done = end;
    }
    if (options.device.dryRun) {
        WriteDryRun(requests, console);
        return 0;
    }
    return RunDevice(options, console, kSchema, kError, fill,
                     [&](DeviceLink& device, Printer& printer, Record& record) {
                         for (const modbus::Request& request : requests) {
                             std::chrono::microseconds elapsed{};
                             device.exchange().Transact(request, elapsed);
                             PutWritten(request, type, options.order, record, printer);
                         }
                         return 0;
                     });
}

}  // namespace

extern const CommandDef kWriteCommand;
const CommandDef kWriteCommand{"write",
                               "(--tcp HOST | --rtu DEVICE) -t TYPE ADDRESS VALUE...",
                               "the values, each exactly as typed (or refused), into a device's\n"
                               "holding registers from ADDRESS (function 16, or 06 with --single)",
                               kOptions,
                               Operands::OneInput,
                               kSchema,
                               nullptr,
                               &Run};

}  // namespace cli
