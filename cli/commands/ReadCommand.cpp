// read: values of a type from a device's holding or input registers, converted as combine does.
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/commands/Device.h"
#include "device/Error.h"

namespace cli {

namespace {

constexpr Schema kSchema{kValueRecordColumns, TextLayout::Table, nullptr, {}};
constexpr auto kOptions =
    WithConnection({OptionId::Unit, OptionId::Input, OptionId::Type, OptionId::Order,
                    OptionId::Width, OptionId::Shortest, OptionId::DryRun, OptionId::Format,
                    OptionId::Separator, OptionId::LocaleDecimal});

int Run(const Options& options, Console& console) {
    const ReadPlan plan = PlanRead(options, "read");
    if (options.device.dryRun) {
        WriteDryRun(plan.requests, console);
        return 0;
    }
    const std::unique_ptr<Printer> printer = options.format->make(kSchema, console.out);
    Record record(kSchema);
    printer->Begin();
    try {
        const std::unique_ptr<device::Link> link = OpenLink(options, console);
        std::chrono::microseconds slowest{};
        const std::vector<std::uint8_t> data = ReadRegisters(*link, plan, slowest);
        printer->BeginInput();
        const std::size_t failed = PutValues(plan, data, record, *printer);
        printer->EndInput();
        if (failed > 0) {
            Report(console, std::to_string(failed) + " of the " + std::to_string(plan.count) +
                                " values read cannot be converted");
            return 1;
        }
        return 0;
    } catch (const device::DeviceError& e) {
        return FailRead(console, *printer, record, plan, e.what());
    } catch (const modbus::FrameError& e) {
        return FailRead(console, *printer, record, plan, e.what());
    }
}

}  // namespace

extern const CommandDef kReadCommand;
const CommandDef kReadCommand{"read",
                              "(--tcp HOST | --rtu DEVICE) [-t TYPE] ADDRESS [COUNT]",
                              "COUNT values (1) of TYPE (u16) from a device's registers\n"
                              "from ADDRESS",
                              kOptions,
                              Operands::OneInput,
                              kSchema,
                              nullptr,
                              &Run};

}  // namespace cli
