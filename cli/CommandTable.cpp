// The commands and options of the command line, which the parser, --help and the checks of the
// manual page and of the shell's completion all read. A new command is its own file in commands/
// and a row here.
#include "cli/Command.h"

namespace cli {

extern const CommandDef kCombineCommand;
extern const CommandDef kSplitCommand;
extern const CommandDef kDecodeCommand;
extern const CommandDef kFrameCommand;

namespace {

constexpr OptionDef kOptions[] = {
    {OptionId::Type, "-t", "--type", "TYPE", ValueKind::Type,
     "u16 s16 u32 s32 f32 mu32 ms32 (unsigned/signed 16- and 32-bit,\n"
     "IEEE single, MODBUS high*10000+low unsigned/signed), or the list\n"
     "index 0-6, or the list text (\"IEEE 单精度浮点数\")"},
    {OptionId::Order, "-o", "--order", "ORDER", ValueKind::Order,
     "ABCD (default), CDAB, BADC or DCBA for the 4-byte types; AB\n"
     "(default) or BA for u16 and s16"},
    {OptionId::Format, "-f", "--format", "FORMAT", ValueKind::Format,
     "text (default), csv (with a header row), json (one object a line;\n"
     "values are strings, as the window writes them)"},
    {OptionId::Separator, "-d", "--decimal-separator", "C", ValueKind::Character,
     "the one character written and read as the decimal point\n"
     "(default \".\"; not a digit, sign, E, blank or control character)"},
    {OptionId::LocaleDecimal, "-l", "--locale-decimal", "", ValueKind::None,
     "the decimal point of the user's locale"},
    {OptionId::Transport, "", "--transport", "KIND", ValueKind::Transport,
     "frame: auto (default: the reading under which the whole frame is\n"
     "valid), rtu or tcp"},
    {OptionId::Help, "-h", "--help", "", ValueKind::None, "this text"},
    {OptionId::Version, "-V", "--version", "", ValueKind::None, "the version"},
};

const CommandDef* const kCommands[] = {&kCombineCommand, &kSplitCommand, &kDecodeCommand,
                                       &kFrameCommand};

}  // namespace

std::span<const CommandDef* const> Commands() {
    return kCommands;
}

const CommandDef* FindCommand(std::string_view name) {
    for (const CommandDef* command : kCommands) {
        if (command->name == name) {
            return command;
        }
    }
    return nullptr;
}

std::span<const OptionDef> AllOptions() {
    return kOptions;
}

const OptionDef& Option(OptionId id) {
    for (const OptionDef& option : kOptions) {
        if (option.id == id) {
            return option;
        }
    }
    return kOptions[0];
}

bool Takes(const CommandDef& command, OptionId id) {
    if (id == OptionId::Help || id == OptionId::Version) {
        return true;
    }
    for (const OptionId own : command.options) {
        if (own == id) {
            return true;
        }
    }
    return false;
}

}  // namespace cli
