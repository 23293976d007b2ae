// The command line: a command, its options and its operands.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Frame.h"
#include "core/byte_order.h"
#include "core/data_types.h"

namespace cli {

enum class Command { Combine, Split, Decode, Frame, Help, Version };
enum class Format { Text, Csv, Json };

struct Options {
    Command command = Command::Help;
    std::optional<core::TDataType> type;
    core::TByteOrder order = core::boABCD;
    Format format = Format::Text;
    std::optional<char32_t> separator;  // --decimal-separator
    bool localeSeparator = false;       // --locale-decimal
    Transport transport = Transport::Auto;
    std::vector<std::string_view> operands;  // none: read standard input
};

// Reads the arguments after the program's name. Options may stand before or after the command and
// between operands; "--" ends them, and an argument that starts with "-" and a digit or a "." is a
// value ("-1.5"), not an option. Throws UsageError for an unknown command or option, a missing or
// wrong option value, a type missing for combine or split, or an order that the type's width has
// not. ParseOptions({"split", "-t", "s16", "-1"}) gives Split, dtInt16, the operand "-1".
Options ParseOptions(std::span<const std::string_view> args);

// The decimal separator named by an option value of exactly one UTF-8 character, else nothing.
std::optional<char32_t> SeparatorFromOption(std::string_view text);

}  // namespace cli
