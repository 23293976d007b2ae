// scan: which units answer on a line or behind a gateway, each asked for one register.
#include "cli/ByteText.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/commands/Device.h"
#include "device/Error.h"
#include "modbus/Codes.h"

namespace cli {

namespace {

enum : std::size_t { kUnit, kTimeMs, kAddress, kBytes, kException, kExceptionText, kError };
constexpr Column kColumns[] = {
    {"unit", "unit", JsonKind::Number},
    {"time_ms", "ms", JsonKind::Number},
    {"address", "address", JsonKind::Number, Shown::MachineOnly},
    {"bytes", "bytes"},
    {"exception", "exception", JsonKind::Number},
    {"exception_text", "exception text", JsonKind::String, Shown::MachineOnly},
    {"error", "error"},
};
constexpr Schema kSchema{kColumns, TextLayout::Table, nullptr, {}};
constexpr auto kOptions = WithConnection(
    {OptionId::Units, OptionId::Address, OptionId::Input, OptionId::DryRun, OptionId::Format});
constexpr int kMaxSerialUnit = 247;

std::string Milliseconds(std::chrono::microseconds t) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.1f", static_cast<double>(t.count()) / 1000.0);
    return std::string(text, static_cast<std::size_t>(n));
}

int Run(const Options& options, Console& console) {
    NeedConnection(options.device, "scan");
    if (!options.operands.empty()) {
        throw UsageError("scan takes no operands: --units FIRST-LAST and --address A");
    }
    const DeviceOptions& device = options.device;
    const bool rtu = device.link.transport == modbus::Transport::Rtu;
    if (rtu && (device.firstUnit == 0 || device.lastUnit > kMaxSerialUnit)) {
        throw UsageError("a serial line has the units 1-247");
    }
    const std::uint16_t address =
        device.address ? RegisterAddress(device, std::to_string(*device.address)) : 0;
    std::vector<modbus::Request> requests;
    for (int unit = device.firstUnit; unit <= device.lastUnit; ++unit) {
        modbus::Request request;
        request.transport = device.link.transport;
        request.unit = static_cast<std::uint8_t>(unit);
        request.function =
            device.input ? modbus::kReadInputRegisters : modbus::kReadHoldingRegisters;
        request.start = address;
        request.quantity = 1;
        requests.push_back(request);
    }
    if (device.dryRun) {
        WriteDryRun(requests, console);
        return 0;
    }
    const std::unique_ptr<Printer> printer = options.format->make(kSchema, console.out);
    Record record(kSchema);
    printer->Begin();
    printer->BeginInput();
    std::size_t found = 0;
    const std::string range =
        std::to_string(device.firstUnit) + "-" + std::to_string(device.lastUnit);
    try {
        const std::unique_ptr<device::Link> link = OpenLink(options, console);
        for (const modbus::Request& request : requests) {
            if (console.errIsTerminal) {
                console.err.Write("\rscanning unit " + std::to_string(request.unit) + " of " +
                                  range + ", " + std::to_string(found) + " found ");
                console.err.Flush();
            }
            record.Clear();
            record.SetNumber(kUnit, request.unit);
            record.SetNumber(kAddress, request.start);
            std::chrono::microseconds elapsed{};
            try {
                const std::vector<std::uint8_t> data = link->Exchange(request, elapsed);
                record.Set(kBytes, BytesText(data));
            } catch (const modbus::ExceptionResponse& e) {
                // An exception is an answer: the unit is there.
                record.SetNumber(kException, e.code());
                const std::string_view meaning = modbus::ExceptionMeaning(e.code());
                record.Set(kExceptionText, meaning);
                record.SetShown(kException, std::to_string(e.code()) + " " + std::string(meaning));
            } catch (const modbus::ResponseError& e) {
                // Something answered, if not well.
                record.Set(kError, e.what());
            } catch (const device::DeviceError& e) {
                const std::string message = e.what();
                if (message.starts_with("no answer from unit")) {
                    continue;
                }
                throw;
            }
            record.Set(kTimeMs, Milliseconds(elapsed));
            ++found;
            printer->Put(record);
        }
    } catch (const device::DeviceError& e) {
        if (console.errIsTerminal) {
            console.err.Write("\r\x1b[K");
        }
        printer->EndInput();
        Report(console, e.what());
        return 1;
    }
    if (console.errIsTerminal) {
        console.err.Write("\r\x1b[K");
    }
    printer->EndInput();
    if (found == 0) {
        Report(console, "no unit of " + range + " answered");
        return 1;
    }
    return 0;
}

}  // namespace

extern const CommandDef kScanCommand;
const CommandDef kScanCommand{"scan",
                              "(--tcp HOST | --rtu DEVICE) [--units FIRST-LAST]",
                              "which units answer: each asked for one register, listed with\n"
                              "its data or exception and its response time",
                              kOptions,
                              Operands::OneInput,
                              kSchema,
                              nullptr,
                              &Run};

}  // namespace cli
