// read: values of a type from a device's holding or input registers, converted as combine does.
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/commands/Device.h"
#include "modbus/Error.h"

namespace cli {

namespace {

constexpr Schema kSchema{kValueRecordColumns, TextLayout::Table, nullptr, {}};
constexpr auto kOptions =
    WithConnection({OptionId::Unit, OptionId::Input, OptionId::Type, OptionId::Order,
                    OptionId::Width, OptionId::Shortest, OptionId::DryRun, OptionId::Format,
                    OptionId::Separator, OptionId::LocaleDecimal});

// clang-format off
constexpr char kNotConverted[] = "{} of the {} read cannot be converted";
// clang-format on

int Run(const Options& options, Console& console) {
    const ReadPlan plan = PlanRead(options, "read");
    if (options.device.dryRun) {
        WriteDryRun(plan.requests, console);
        return 0;
    }
    const ValueColumns c(kSchema);
    return RunDevice(
        options, console, kSchema, c.error, [&plan](Record& record) { FillRead(record, plan); },
        [&](DeviceLink& device, Printer& printer, Record& record) {
            std::chrono::microseconds slowest{};
            const std::vector<std::uint8_t> data = ReadRegisters(device.exchange(), plan, slowest);
            printer.BeginInput();
            const std::size_t failed = PutValues(plan, data, record, printer);
            printer.EndInput();
            if (failed > 0) {
                Report(console, modbus::Message(kNotConverted, failed,
                                                modbus::Counted(plan.count, "value")));
                return 1;
            }
            return 0;
        });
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
