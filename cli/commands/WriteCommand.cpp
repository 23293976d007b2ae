// write: values of a type into a device's holding registers, their bytes exactly as split makes
// them, with function 16 (or 06 for one 16-bit value).
#include <algorithm>

#include "cli/ByteText.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/TypeNames.h"
#include "cli/Values.h"
#include "cli/commands/Device.h"
#include "device/Error.h"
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
constexpr auto kOptions = WithConnection({OptionId::Unit, OptionId::Single, OptionId::Type,
                                          OptionId::Order, OptionId::DryRun, OptionId::Format,
                                          OptionId::Separator, OptionId::LocaleDecimal});
constexpr std::size_t kRegisterBytes = 2;

int Run(const Options& options, Console& console) {
    NeedConnection(options.device, "write");
    NeedType(options);
    const core::TDataType type = *options.type;
    const std::uint8_t unit = UnitFor(options.device, true);
    if (options.operands.size() < 2) {
        throw UsageError("write takes ADDRESS VALUE...");
    }
    const std::uint16_t start = RegisterAddress(options.device, options.operands[0]);
    const std::span<const std::string_view> values = std::span(options.operands).subspan(1);
    if (options.device.single && (core::ByteWidth(type) != 2 || values.size() != 1)) {
        throw UsageError("--single writes one u16 or s16 value with function 06");
    }
    // Every value converts before anything is sent.
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        try {
            AppendValueBytes(values[i], type, options.order, bytes);
        } catch (const InputError& e) {
            Report(console, "value " + std::to_string(i + 1) + ": " + e.what());
            return 1;
        } catch (const core::EMathError& e) {
            Report(console, "value " + std::to_string(i + 1) + ": " + e.what());
            return 1;
        }
    }
    const std::size_t registers = bytes.size() / kRegisterBytes;
    if (start + registers > 65536) {
        throw UsageError(std::to_string(registers) + " registers from register " +
                         std::to_string(start) + " go beyond register 65535");
    }
    // Whole values in each request of at most 123 registers.
    const std::size_t width = static_cast<std::size_t>(core::ByteWidth(type)) / kRegisterBytes;
    const std::size_t most = modbus::kMaxWriteQuantity / width * width;
    std::vector<modbus::Request> requests;
    for (std::size_t done = 0; done < registers;) {
        const std::size_t quantity = std::min(most, registers - done);
        modbus::Request request;
        request.transport = options.device.link.transport;
        request.unit = unit;
        request.function =
            options.device.single ? modbus::kWriteSingleRegister : modbus::kWriteMultipleRegisters;
        request.start = static_cast<std::uint16_t>(start + done);
        request.quantity = static_cast<std::uint16_t>(quantity);
        request.data.assign(
            bytes.begin() + static_cast<std::ptrdiff_t>(done * kRegisterBytes),
            bytes.begin() + static_cast<std::ptrdiff_t>((done + quantity) * kRegisterBytes));
        requests.push_back(std::move(request));
        done += quantity;
    }
    if (options.device.dryRun) {
        WriteDryRun(requests, console);
        return 0;
    }
    const std::unique_ptr<Printer> printer = options.format->make(kSchema, console.out);
    Record record(kSchema);
    printer->Begin();
    try {
        const std::unique_ptr<device::Link> link = OpenLink(options, console);
        for (const modbus::Request& request : requests) {
            std::chrono::microseconds elapsed{};
            link->Exchange(request, elapsed);
            record.Clear();
            record.SetNumber(kUnit, request.unit);
            record.SetNumber(kAddress, request.start);
            record.SetNumber(kQuantity, request.quantity);
            record.SetNumber(kFunction, request.function);
            record.Set(kBytes, BytesText(request.data));
            record.Set(kType, ShortName(type));
            record.Set(kOrder, OrderName(options.order, type));
            const std::string what = BytesText(request.data) + " to " +
                                     modbus::RegisterRange(request.start, request.quantity);
            record.Set(kWritten,
                       request.unit == 0 && request.transport == modbus::Transport::Rtu
                           ? "sent " + what + " of every unit (a broadcast has no answer)"
                           : "wrote " + what + " of unit " + std::to_string(request.unit));
            printer->Put(record);
        }
        return 0;
    } catch (const device::DeviceError& e) {
        Report(console, e.what());
    } catch (const modbus::FrameError& e) {
        Report(console, e.what());
    }
    return 1;
}

}  // namespace

extern const CommandDef kWriteCommand;
const CommandDef kWriteCommand{"write",
                               "(--tcp HOST | --rtu DEVICE) -t TYPE ADDRESS VALUE...",
                               "the values' bytes, as split makes them, into a device's\n"
                               "holding registers from ADDRESS (function 16, or 06 with --single)",
                               kOptions,
                               Operands::OneInput,
                               kSchema,
                               nullptr,
                               &Run};

}  // namespace cli
