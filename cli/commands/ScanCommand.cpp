// scan: which units answer on a line or behind a gateway, each asked for one register.
#include "cli/ByteText.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/commands/Device.h"
#include "modbus/Codes.h"
#include "modbus/Error.h"
#include "modbus/Fault.h"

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

// clang-format off
constexpr char kNoneFound[] = "no unit of {} answered";
constexpr char kProgress[] = "\rscanning unit {} of {}, {} found ";
constexpr char kUnitFault[] = "unit {}: {}";
// clang-format on

void ClearProgress(Console& console) {
    if (console.errIsTerminal) {
        console.err.Write("\r\x1b[K");
    }
}

// Asks each unit in turn and lists those that answered; a unit's fault never ends the scan (a
// closed connection is made again for the next unit). Gives how many answered.
std::size_t Ask(const std::vector<modbus::Request>& requests, const std::string& range,
                DeviceLink& link, Console& console, Printer& printer, Record& record) {
    std::size_t found = 0;
    for (const modbus::Request& request : requests) {
        if (console.errIsTerminal) {
            console.err.Write(modbus::Message(kProgress, request.unit, range, found));
            console.err.Flush();
        }
        record.Clear();
        record.SetNumber(kUnit, request.unit);
        record.SetNumber(kAddress, request.start);
        std::chrono::microseconds elapsed{};
        try {
            const std::vector<std::uint8_t> data = link.exchange().Transact(request, elapsed);
            record.Set(kBytes, BytesText(data));
        } catch (const modbus::ExchangeError& e) {
            switch (e.fault()) {
                case modbus::Fault::kException: {
                    // An exception is an answer: the unit is there.
                    record.SetNumber(kException, e.exceptionCode());
                    const std::string_view meaning = modbus::ExceptionMeaning(e.exceptionCode());
                    record.Set(kExceptionText, meaning);
                    record.SetShown(kException,
                                    std::to_string(e.exceptionCode()) + " " + std::string(meaning));
                    break;
                }
                case modbus::Fault::kCut:
                case modbus::Fault::kMalformed:
                    // Something answered, if not well.
                    record.Set(kError, e.what());
                    break;
                case modbus::Fault::kClosed:
                    ClearProgress(console);
                    Report(console, modbus::Message(kUnitFault, request.unit, e.what()));
                    continue;
                case modbus::Fault::kNoAnswer:
                case modbus::Fault::kOtherUnit:
                    continue;  // not there: what answered was another unit
                case modbus::Fault::kRefused:
                case modbus::Fault::kInterrupted:
                    throw;
            }
        } catch (const modbus::FrameError& e) {
            record.Set(kError, e.what());
        }
        record.Set(kTimeMs, Milliseconds(elapsed));
        ++found;
        printer.Put(record);
    }
    return found;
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
    const std::string range =
        std::to_string(device.firstUnit) + "-" + std::to_string(device.lastUnit);
    const auto fill = [&](Record& record) { record.SetNumber(kAddress, address); };
    return RunDevice(options, console, kSchema, kError, fill,
                     [&](DeviceLink& link, Printer& printer, Record& record) {
                         printer.BeginInput();
                         const std::size_t found = [&] {
                             try {
                                 return Ask(requests, range, link, console, printer, record);
                             } catch (...) {
                                 ClearProgress(console);
                                 printer.EndInput();
                                 throw;
                             }
                         }();
                         ClearProgress(console);
                         printer.EndInput();
                         if (found == 0) {
                             Report(console, modbus::Message(kNoneFound, range));
                             return 1;
                         }
                         return 0;
                     });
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
