// What the commands that talk to a device share: the requests of a read, the link with its trace,
// the records of the values read, and the report of a failure.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"
#include "cli/Record.h"
#include "cli/Run.h"
#include "device/Link.h"
#include "modbus/Response.h"

namespace cli {

// The options of every command that talks to a device: where it is, how to wait for it, how its
// addresses are counted, the trace of its frames.
inline constexpr OptionId kConnectionOptions[] = {
    OptionId::Tcp,      OptionId::Rtu,     OptionId::Baud,    OptionId::Parity, OptionId::DataBits,
    OptionId::StopBits, OptionId::Timeout, OptionId::Retries, OptionId::Base,   OptionId::Trace};

// A device command's options: the connection's and its own.
template <std::size_t N>
constexpr std::array<OptionId, std::size(kConnectionOptions) + N> WithConnection(
    const OptionId (&own)[N]) {
    std::array<OptionId, std::size(kConnectionOptions) + N> all{};
    std::size_t at = 0;
    for (const OptionId id : kConnectionOptions) {
        all[at++] = id;
    }
    for (const OptionId id : own) {
        all[at++] = id;
    }
    return all;
}

// A read of COUNT values of a type from ADDRESS, cut into requests of at most 125 registers that
// never split a value.
struct ReadPlan {
    core::TRegisterType type = core::rtU16;
    core::TByteOrder order = core::boABCD;
    int registers = 1;  // of each value: the type's, or --width for a str
    core::TRealText style = core::rtWindow;
    std::uint8_t unit = 1;
    std::uint16_t start = 0;
    std::size_t count = 1;  // values
    std::vector<modbus::Request> requests;
};

// The plan of read and watch from their options and operands ADDRESS [COUNT]. Throws UsageError
// for a missing or wrong operand, registers beyond 65535, or a str without --width.
ReadPlan PlanRead(const Options& options, std::string_view command);

// The link to the device of the options, its frames traced on standard error with --trace.
// Throws device::DeviceError.
std::unique_ptr<device::Link> OpenLink(const Options& options, Console& console);

// The frames of the requests, one a line as `frame` reads them, for --dry-run.
void WriteDryRun(const std::vector<modbus::Request>& requests, Console& console);

// Sends each request of the plan and gives the register data of them all, in order; `slowest`
// is the longest time from request to answer. Throws what Link::Exchange throws.
std::vector<std::uint8_t> ReadRegisters(device::Link& link, const ReadPlan& plan,
                                        std::chrono::microseconds& slowest);

// The columns of a value read: read's records, and watch's after its time and poll.
inline constexpr Column kValueRecordColumns[] = {
    {"unit", "unit", JsonKind::Number, Shown::MachineOnly},
    {"address", "address", JsonKind::Number},
    {"bytes", "bytes"},
    {"type", "type", JsonKind::String, Shown::MachineOnly},
    {"order", "order", JsonKind::String, Shown::MachineOnly},
    {"value", "value"},
    {"error", "error", JsonKind::String, Shown::MachineOnly},
};

// The columns of the value records of read and watch, found by name in either's schema.
struct ValueColumns {
    explicit ValueColumns(const Schema& schema);
    std::size_t unit, address, bytes, type, order, value, error;
};

// Fills `record` with each value of `data` in turn and puts it to `out`: unit, address, bytes,
// type, order, value, or the message of a value that cannot be converted in `error`; the value's
// label is "TYPE ORDER". Returns the number of values that could not be converted.
std::size_t PutValues(const ReadPlan& plan, const std::vector<std::uint8_t>& data, Record& record,
                      Printer& out);

// A read that got no values: its record of unit, type, order and `message` as the error, the
// message on standard error. Gives the exit code, 1.
int FailRead(Console& console, Printer& printer, Record& record, const ReadPlan& plan,
             std::string_view message);

// "zrv-cli: MESSAGE" on standard error.
void Report(Console& console, std::string_view message);

}  // namespace cli
