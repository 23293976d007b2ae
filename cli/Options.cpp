#include "cli/Options.h"

#include "cli/Errors.h"
#include "cli/TypeNames.h"

namespace cli {

namespace {

struct CommandName {
    std::string_view name;
    Command command;
};

constexpr CommandName kCommands[] = {
    {"combine", Command::Combine}, {"split", Command::Split}, {"decode", Command::Decode},
    {"frame", Command::Frame},     {"help", Command::Help},
};

bool IsValue(std::string_view arg) {
    return arg.size() >= 2 && arg[0] == '-' &&
           ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.' || arg[1] == ',');
}

// The value of an option given as "--name value", "--name=value", "-x value" or "-xvalue".
class ArgReader {
public:
    explicit ArgReader(std::span<const std::string_view> args) : args_(args) {}

    bool Done() const { return next_ >= args_.size(); }
    std::string_view Take() { return args_[next_++]; }

    std::string_view ValueOf(std::string_view option, std::string_view attached) {
        if (!attached.empty()) {
            return attached;
        }
        if (Done()) {
            throw UsageError("option " + std::string(option) + " needs a value");
        }
        return Take();
    }

private:
    std::span<const std::string_view> args_;
    std::size_t next_ = 0;
};

Format FormatFromName(std::string_view name) {
    if (name == "text") {
        return Format::Text;
    }
    if (name == "csv") {
        return Format::Csv;
    }
    if (name == "json") {
        return Format::Json;
    }
    throw UsageError("unknown format " + Quoted(name) + ": text, csv or json");
}

Transport TransportFromName(std::string_view name) {
    if (name == "auto") {
        return Transport::Auto;
    }
    if (name == "rtu") {
        return Transport::Rtu;
    }
    if (name == "tcp") {
        return Transport::Tcp;
    }
    throw UsageError("unknown transport " + Quoted(name) + ": auto, rtu or tcp");
}

// Splits "--name=value" and "-xvalue" into the option and its attached value.
void SplitAttached(std::string_view arg, std::string_view& option, std::string_view& attached) {
    option = arg;
    attached = {};
    if (arg.starts_with("--")) {
        if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
            option = arg.substr(0, eq);
            attached = arg.substr(eq + 1);
            if (attached.empty()) {
                throw UsageError("option " + std::string(option) + " needs a value");
            }
        }
    } else if (arg.size() > 2) {
        option = arg.substr(0, 2);
        attached = arg.substr(2);
    }
}

void CheckForCommand(const Options& options, std::optional<core::TByteOrder> order) {
    const bool needsType = options.command == Command::Combine || options.command == Command::Split;
    if (needsType && !options.type) {
        throw UsageError(
            "combine and split need a data type: -t u16, s16, u32, s32, f32, mu32 "
            "or ms32");
    }
    if (options.command == Command::Decode && (options.type || order)) {
        throw UsageError("decode shows every type in every byte order: it takes no -t or -o");
    }
    if (order) {
        const core::TDataType type = options.type.value_or(core::dtUInt16);
        const int width = core::ByteWidth(type);
        if (!core::OrderFitsWidth(*order, width)) {
            throw UsageError("byte order " + std::string(core::ByteOrderName(*order, 4)) +
                             " is for the 4-byte types; " + std::string(ShortName(type)) +
                             " takes AB or BA");
        }
    }
}

}  // namespace

std::optional<char32_t> SeparatorFromOption(std::string_view text) {
    constexpr unsigned char kContinuationMask = 0xC0;
    constexpr unsigned char kContinuation = 0x80;
    if (text.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    // The length of the sequence from its lead byte, and the lead's payload bits.
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        length = 1;
        code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1FU;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0FU;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07U;
    }
    if (length == 0 || text.size() != length) {
        return std::nullopt;
    }
    constexpr int kPayloadBits = 6;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & kContinuationMask) != kContinuation) {
            return std::nullopt;
        }
        code = code << kPayloadBits | (c & 0x3FU);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    constexpr char32_t kMaxCodePoint = 0x10FFFF;
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < kSmallest[length] || code > kMaxCodePoint || surrogate) {
        return std::nullopt;
    }
    return code;
}

Options ParseOptions(std::span<const std::string_view> args) {
    Options options;
    std::optional<core::TByteOrder> order;
    bool haveCommand = false;
    bool optionsEnded = false;
    ArgReader reader(args);
    while (!reader.Done()) {
        const std::string_view arg = reader.Take();
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || IsValue(arg)) {
            if (haveCommand) {
                options.operands.push_back(arg);
                continue;
            }
            bool known = false;
            for (const CommandName& c : kCommands) {
                if (arg == c.name) {
                    options.command = c.command;
                    known = true;
                }
            }
            if (!known) {
                throw UsageError("unknown command " + Quoted(arg) +
                                 ": combine, split, decode or frame");
            }
            haveCommand = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view option;
        std::string_view attached;
        SplitAttached(arg, option, attached);
        if (option == "-h" || option == "--help") {
            options.command = Command::Help;
            return options;
        }
        if (option == "-V" || option == "--version") {
            options.command = Command::Version;
            return options;
        }
        if (option == "-l" || option == "--locale-decimal") {
            if (!attached.empty()) {
                throw UsageError("option " + std::string(option) + " takes no value");
            }
            options.localeSeparator = true;
        } else if (option == "-t" || option == "--type") {
            const std::string_view name = reader.ValueOf(option, attached);
            options.type = TypeFromName(name);
            if (!options.type) {
                throw UsageError("unknown data type " + Quoted(name) +
                                 ": u16, s16, u32, s32, f32, mu32, ms32, 0-6 or the list text");
            }
        } else if (option == "-o" || option == "--order") {
            const std::string_view name = reader.ValueOf(option, attached);
            order = OrderFromName(name);
            if (!order) {
                throw UsageError("unknown byte order " + Quoted(name) +
                                 ": ABCD, CDAB, BADC, DCBA, or AB, BA for the 2-byte types");
            }
        } else if (option == "-f" || option == "--format") {
            options.format = FormatFromName(reader.ValueOf(option, attached));
        } else if (option == "-d" || option == "--decimal-separator") {
            const std::string_view value = reader.ValueOf(option, attached);
            options.separator = SeparatorFromOption(value);
            if (!options.separator) {
                throw UsageError("the decimal separator is one character, not " + Quoted(value));
            }
        } else if (option == "--transport") {
            options.transport = TransportFromName(reader.ValueOf(option, attached));
        } else {
            throw UsageError("unknown option " + Quoted(arg));
        }
    }
    if (!haveCommand) {
        throw UsageError("no command: combine, split, decode or frame (zrv-cli --help)");
    }
    if (options.separator && options.localeSeparator) {
        throw UsageError("give either --decimal-separator or --locale-decimal");
    }
    CheckForCommand(options, order);
    options.order = order.value_or(core::boABCD);
    return options;
}

}  // namespace cli
