// Prints what the command line takes, from its own tables and parser, for the test that holds the
// shell's completion, --help and the manual page to it. One record a line, fields separated by one
// space (a type's list text, the last field, may hold spaces):
//   command NAME [needs-type]          in the order of --help; needs-type: refused without -t
//   option KIND [SHORT] LONG           KIND: none (a flag), type, order, format, transport,
//                                      character
//   takes COMMAND NAME...              the short and long names of the options it takes
//   untyped-orders COMMAND NAME...     the orders that the parser takes from it without -t
//   type SHORT WIDTH INDEX TEXT        each data type: short name, bytes, list index, list text
//   order WIDTH NAME                   each order's name for a width
//   format NAME
//   transport NAME
// Exits 1, saying why on standard error, where the parser disagrees with what is printed.
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/Options.h"
#include "cli/Printer.h"
#include "cli/TypeNames.h"
#include "core/byte_order.h"
#include "core/data_types.h"
#include "modbus/Frame.h"

namespace {

constexpr int kWidths[] = {2, 4};

struct OrderName {
    int width;
    std::string_view name;
};

// Each width's orders, as the core names them.
std::vector<OrderName> OrderNames() {
    std::vector<OrderName> names;
    for (const int width : kWidths) {
        for (int order = 0; order < core::kByteOrderCount; ++order) {
            const std::string_view name =
                core::ByteOrderName(static_cast<core::TByteOrder>(order), width);
            if (!name.empty()) {
                names.push_back({width, name});
            }
        }
    }
    return names;
}

// The transports have no table of their own: the parser knows them by name. Each is checked
// against the parser below, so a renamed one fails here.
struct TransportName {
    std::string_view name;
    modbus::Transport transport;
};
constexpr TransportName kTransports[] = {
    {"auto", modbus::Transport::Auto},
    {"rtu", modbus::Transport::Rtu},
    {"tcp", modbus::Transport::Tcp},
};

std::string_view KindName(cli::ValueKind kind) {
    switch (kind) {
        case cli::ValueKind::None:
            return "none";
        case cli::ValueKind::Type:
            return "type";
        case cli::ValueKind::Order:
            return "order";
        case cli::ValueKind::Format:
            return "format";
        case cli::ValueKind::Transport:
            return "transport";
        case cli::ValueKind::Character:
            return "character";
    }
    return "unknown";
}

void PrintNames(const cli::OptionDef& option) {
    if (!option.shortName.empty()) {
        std::cout << ' ' << option.shortName;
    }
    std::cout << ' ' << option.longName;
}

// Whether the command line parses, and the options it gives.
bool Parses(std::vector<std::string_view> args, cli::Options& options) {
    try {
        options = cli::ParseOptions(args);
        return true;
    } catch (const cli::UsageError&) {
        return false;
    }
}

// Whether the command refuses to work without -t.
bool NeedsType(const cli::CommandDef& command) {
    cli::Options options;
    if (!Parses({command.name}, options)) {
        return true;
    }
    try {
        command.make(options);
        return false;
    } catch (const cli::UsageError&) {
        return true;
    }
}

}  // namespace

int main() {
    for (const cli::CommandDef* command : cli::Commands()) {
        std::cout << "command " << command->name << (NeedsType(*command) ? " needs-type" : "")
                  << '\n';
    }
    for (const cli::OptionDef& option : cli::AllOptions()) {
        std::cout << "option " << KindName(option.value);
        PrintNames(option);
        std::cout << '\n';
    }
    for (const cli::CommandDef* command : cli::Commands()) {
        std::cout << "takes " << command->name;
        for (const cli::OptionDef& option : cli::AllOptions()) {
            if (cli::Takes(*command, option.id)) {
                PrintNames(option);
            }
        }
        std::cout << '\n';
    }
    const std::vector<OrderName> orders = OrderNames();
    for (const cli::CommandDef* command : cli::Commands()) {
        if (!cli::Takes(*command, cli::OptionId::Order)) {
            continue;
        }
        std::cout << "untyped-orders " << command->name;
        for (const OrderName& order : orders) {
            cli::Options options;
            if (Parses({command->name, "-o", order.name}, options)) {
                std::cout << ' ' << order.name;
            }
        }
        std::cout << '\n';
    }
    for (int index = 0; index < core::kDataTypeCount; ++index) {
        const core::TDataType type = *core::DataTypeAt(index);
        std::cout << "type " << cli::ShortName(type) << ' ' << core::ByteWidth(type) << ' ' << index
                  << ' ' << core::DataTypeText(type) << '\n';
    }
    for (const OrderName& order : orders) {
        std::cout << "order " << order.width << ' ' << order.name << '\n';
    }
    for (const cli::FormatDef& format : cli::Formats()) {
        std::cout << "format " << format.name << '\n';
    }
    int status = 0;
    std::string_view transported;  // a command that takes --transport
    for (const cli::CommandDef* command : cli::Commands()) {
        if (transported.empty() && cli::Takes(*command, cli::OptionId::Transport)) {
            transported = command->name;
        }
    }
    for (const TransportName& transport : kTransports) {
        cli::Options options;
        if (!Parses({transported, "--transport", transport.name}, options) ||
            options.transport != transport.transport) {
            std::cerr << "cli_table: the parser does not take --transport " << transport.name
                      << '\n';
            status = 1;
        }
        std::cout << "transport " << transport.name << '\n';
    }
    return status;
}
