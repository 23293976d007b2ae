#include "cli/Options.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/DeviceOptions.h"
#include "cli/Errors.h"
#include "cli/TypeNames.h"

namespace {

using namespace core;
using enum core::TRegisterType;

TEST(Options, TypesByShortNameIndexAndListText) {
    struct Row {
        TRegisterType type;
        const char* name;
        const char* index;  // the window's seven only
        const char* text;   // the window's list text, or the command line's own for the wider types
    } rows[] = {
        {rtU16, "u16", "0", "无符号16位整数"},
        {rtS16, "s16", "1", "有符号16位整数"},
        {rtU32, "u32", "2", "无符号32位整数"},
        {rtS32, "s32", "3", "有符号32位整数"},
        {rtF32, "f32", "4", "IEEE 单精度浮点数"},
        {rtMU32, "mu32", "5", "MODBUS 无符号32位浮点数"},
        {rtMS32, "ms32", "6", "MODBUS 有符号32位浮点数"},
        {rtU64, "u64", "", "无符号64位整数"},
        {rtS64, "s64", "", "有符号64位整数"},
        {rtF64, "f64", "", "IEEE 双精度浮点数"},
        {rtMU48, "mu48", "", "MODBUS 无符号48位浮点数"},
        {rtMS48, "ms48", "", "MODBUS 有符号48位浮点数"},
        {rtMU64, "mu64", "", "MODBUS 无符号64位浮点数"},
        {rtMS64, "ms64", "", "MODBUS 有符号64位浮点数"},
        {rtStr, "str", "", "字符串"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cli::ShortName(row.type), row.name);
        EXPECT_EQ(cli::TypeFromName(row.name), row.type);
        EXPECT_EQ(cli::TypeText(row.type), row.text) << row.name;
        if (*row.index != '\0') {
            EXPECT_EQ(cli::TypeFromName(row.index), row.type);
            EXPECT_EQ(cli::TypeFromName(row.text), row.type);
            EXPECT_EQ(DataTypeText(*WindowType(row.type)), row.text);
        }
    }
    EXPECT_EQ(cli::TypeFromName("MS32"), rtMS32);
    EXPECT_EQ(cli::TypeFromName("F64"), rtF64);
    EXPECT_EQ(cli::TypeFromName("Str"), rtStr);
    for (const char* unknown :
         {"", "7", "9", "-1", "f16", "float", "04", "u48", "str2", "ieee 单精度浮点数"}) {
        EXPECT_EQ(cli::TypeFromName(unknown), std::nullopt) << unknown;
    }
}

// Each order by its name at each width, in either case; names of no width are none.
TEST(Options, OrdersByNameAndWidth) {
    struct Row {
        const char* name;
        TByteOrder order;
        int registers;
    } rows[] = {
        {"AB", boABCD, 1},       {"ba", boBADC, 1},       {"ABCD", boABCD, 2},
        {"cdab", boCDAB, 2},     {"BADC", boBADC, 2},     {"DCBA", boDCBA, 2},
        {"ABCDEF", boABCD, 3},   {"efcdab", boCDAB, 3},   {"BADCFE", boBADC, 3},
        {"FEDCBA", boDCBA, 3},   {"ABCDEFGH", boABCD, 4}, {"GHEFCDAB", boCDAB, 4},
        {"badcfehg", boBADC, 4}, {"HGFEDCBA", boDCBA, 4},
    };
    for (const Row& row : rows) {
        const auto named = cli::OrderFromName(row.name);
        ASSERT_TRUE(named.has_value()) << row.name;
        EXPECT_EQ(named->order, row.order) << row.name;
        EXPECT_EQ(named->registers, row.registers) << row.name;
    }
    for (const char* unknown : {"", "A", "ACBD", "CDABEF", "EFABCD", "ABCDEFG", "CDAB CDAB"}) {
        EXPECT_FALSE(cli::OrderFromName(unknown).has_value()) << unknown;
    }
}

// The parser takes an order of the type's width only, --width with str only and in its range,
// --shortest as a flag; each given where the command takes it.
TEST(Options, WidthShortestAndOrdersOfTheType) {
    struct Row {
        std::vector<std::string_view> args;
        TRegisterType type;
        TByteOrder order;
        int width;
        TRealText style;
    } rows[] = {
        {{"combine", "-t", "u64", "-o", "GHEFCDAB"}, rtU64, boCDAB, 0, rtWindow},
        {{"combine", "-t", "ms48", "-o", "fedcba", "--shortest"}, rtMS48, boDCBA, 0, rtShortest},
        {{"split", "-o", "BADCFEHG", "-t", "f64"}, rtF64, boBADC, 0, rtWindow},
        {{"split", "-t", "str", "-o", "BA", "--width", "3"}, rtStr, boBADC, 3, rtWindow},
        {{"frame", "-t", "str", "--width=125"}, rtStr, boABCD, 125, rtWindow},
        {{"decode", "--shortest"}, rtU16, boABCD, 0, rtShortest},
        {{"read", "--tcp", "h", "-t", "f32", "--shortest", "0"}, rtF32, boABCD, 0, rtShortest},
        {{"write", "--tcp", "h", "-tstr", "--width", "1", "0", "ab"}, rtStr, boABCD, 1, rtWindow},
        {{"watch", "--tcp", "h", "-t", "mu64", "-oHGFEDCBA", "0"}, rtMU64, boDCBA, 0, rtWindow},
    };
    for (const Row& row : rows) {
        const cli::Options o = cli::ParseOptions(row.args);
        EXPECT_EQ(o.type.value_or(rtU16), row.type) << row.args[0];
        EXPECT_EQ(o.order, row.order) << row.args[0];
        EXPECT_EQ(o.width, row.width) << row.args[0];
        EXPECT_EQ(o.realText, row.style) << row.args[0];
    }
}

TEST(Options, CommandsOptionsAndOperands) {
    const std::vector<std::string_view> args = {"-f", "json",       "split", "-t", "s16",
                                                "-1", "--order=BA", "-d,",   "--", "-t"};
    const cli::Options o = cli::ParseOptions(args);
    ASSERT_NE(o.command, nullptr);
    EXPECT_EQ(o.command->name, "split");
    EXPECT_EQ(o.type, dtInt16);
    EXPECT_EQ(o.order, boBADC);
    EXPECT_EQ(o.format->name, "json");
    EXPECT_EQ(o.separator, U',');
    EXPECT_EQ(o.operands, (std::vector<std::string_view>{"-1", "-t"}));

    const std::vector<std::string_view> frame = {"frame", "--transport", "tcp", "-tf32", "-oCDAB"};
    const cli::Options f = cli::ParseOptions(frame);
    EXPECT_EQ(f.transport, modbus::Transport::Tcp);
    EXPECT_EQ(f.type, dtSingle);
    EXPECT_EQ(f.order, boCDAB);
    EXPECT_TRUE(f.operands.empty());

    const std::vector<std::string_view> help = {"combine", "--bogus-later", "--help"};
    EXPECT_THROW(cli::ParseOptions(help), cli::UsageError) << "options are read in order";
    const std::vector<std::string_view> version = {"-V", "--bogus"};
    EXPECT_TRUE(cli::ParseOptions(version).version);
}

TEST(Options, UsageErrors) {
    struct Row {
        std::vector<std::string_view> args;
        const char* message;
    } rows[] = {
        {{},
         "no command: combine, split, decode, frame, guess, read, write, watch or scan (zrv-cli "
         "--help)"},
        {{"join"},
         "unknown command \"join\": combine, split, decode, frame, guess, read, write, watch or "
         "scan"},
        {{"combine", "-t", "f16"},
         "unknown data type \"f16\": u16, s16, u32, s32, f32, mu32, ms32, u64, s64, f64, mu48, "
         "ms48, mu64, ms64, str, 0-6 or the list text"},
        {{"combine", "-t"}, "option -t needs a value"},
        {{"combine", "--type="}, "option --type needs a value"},
        {{"split", "-t", "u16", "-o", "CDAB"},
         "byte order CDAB is for the 4-byte types; u16 takes AB or BA"},
        {{"split", "-t", "u16", "-o", "abcd"},
         "byte order ABCD is for the 4-byte types; u16 takes AB or BA"},
        {{"frame", "-o", "DCBA"}, "byte order DCBA is for the 4-byte types; u16 takes AB or BA"},
        {{"combine", "-t", "f32", "-o", "BA"},
         "byte order BA is for the 2-byte types; f32 takes ABCD, CDAB, BADC or DCBA"},
        {{"frame", "-t", "u32", "-o", "AB"},
         "byte order AB is for the 2-byte types; u32 takes ABCD, CDAB, BADC or DCBA"},
        {{"combine", "-t", "u32", "-o", "XYZW"},
         "unknown byte order \"XYZW\": AB BA, ABCD CDAB BADC DCBA, ABCDEF EFCDAB BADCFE FEDCBA "
         "or ABCDEFGH GHEFCDAB BADCFEHG HGFEDCBA, by the type's width"},
        {{"combine", "-t", "f64", "-o", "CDAB"},
         "byte order CDAB is for the 4-byte types; f64 takes ABCDEFGH, GHEFCDAB, BADCFEHG or "
         "HGFEDCBA"},
        {{"split", "-t", "u64", "-o", "efcdab"},
         "byte order EFCDAB is for the 6-byte types; u64 takes ABCDEFGH, GHEFCDAB, BADCFEHG or "
         "HGFEDCBA"},
        {{"combine", "-t", "mu48", "-o", "ABCD"},
         "byte order ABCD is for the 4-byte types; mu48 takes ABCDEF, EFCDAB, BADCFE or FEDCBA"},
        {{"combine", "-t", "f32", "-o", "ABCDEFGH"},
         "byte order ABCDEFGH is for the 8-byte types; f32 takes ABCD, CDAB, BADC or DCBA"},
        {{"split", "-t", "str", "-o", "CDAB"},
         "byte order CDAB is for the 4-byte types; str takes AB or BA"},
        {{"frame", "-o", "HGFEDCBA"},
         "byte order HGFEDCBA is for the 8-byte types; u16 takes AB or BA"},
        {{"combine", "-t", "f32", "--width", "2"},
         "--width is for -t str: the registers of each text"},
        {{"frame", "--width", "2"}, "--width is for -t str: the registers of each text"},
        {{"combine", "-t", "str", "--width", "0"}, "--width \"0\" is not a number from 1 to 125"},
        {{"combine", "-t", "str", "--width", "126"},
         "--width \"126\" is not a number from 1 to 125"},
        {{"combine", "-t", "str", "--width", "2x"}, "--width \"2x\" is not a number from 1 to 125"},
        {{"split", "-t", "f64", "--shortest"}, "split takes no option --shortest"},
        {{"decode", "--width", "2"}, "decode takes no option --width"},
        {{"combine", "-t", "f32", "--shortest=yes"}, "option --shortest takes no value"},
        {{"decode", "-t", "f32"}, "decode takes no option -t"},
        {{"decode", "--order=AB"}, "decode takes no option --order"},
        {{"combine", "-t", "u16", "--transport", "tcp"}, "combine takes no option --transport"},
        {{"--transport=rtu", "split", "-t", "u16"}, "split takes no option --transport"},
        {{"decode", "-f", "xml"}, "unknown format \"xml\": text, csv, json or hex"},
        {{"frame", "--transport", "udp"}, "unknown transport \"udp\": auto, rtu or tcp"},
        {{"split", "-t", "f32", "-d", ".."}, "the decimal separator is one character, not \"..\""},
        {{"split", "-t", "f32", "-d", "\xC3"},
         "the decimal separator is one character, not \"\\xC3\""},
        {{"split", "-t", "f32", "-d", ",", "-l"},
         "give either --decimal-separator or --locale-decimal"},
        {{"split", "-t", "f32", "--locale-decimal=x"}, "option --locale-decimal takes no value"},
        {{"-Vx"}, "option -V takes no value"},
        {{"--help=yes"}, "option --help takes no value"},
        {{"decode", "-lx"}, "option -l takes no value"},
        {{"decode", "-x"}, "unknown option \"-x\""},
        {{"read", "--tcp", "h:", "0"}, "--tcp takes HOST, HOST:PORT or [IPV6]:PORT, not \"h:\""},
        {{"read", "--tcp=[::1]:", "0"},
         "--tcp takes HOST, HOST:PORT or [IPV6]:PORT, not \"[::1]:\""},
        {{"read", "--rtu", "X", "--data-bits", "7", "0"},
         "MODBUS RTU bytes have 8 data bits: --data-bits takes 8, not \"7\""},
        {{"read", "--tcp", "h", "--gap", "3600001", "0"},
         "--gap \"3600001\" is not a number from 0 to 3600000"},
    };
    for (const Row& row : rows) {
        try {
            cli::ParseOptions(row.args);
            ADD_FAILURE() << row.message << ": accepted";
        } catch (const cli::UsageError& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

// Where the device is: a port after a colon or none at all (502), never an empty one.
TEST(Options, TcpHostAndPort) {
    struct Row {
        const char* value;
        const char* host;
        const char* port;
    } rows[] = {
        {"h", "h", "502"},
        {"h:1502", "h", "1502"},
        {"127.0.0.2:1", "127.0.0.2", "1"},
        {"h:65535", "h", "65535"},
        {"[::1]", "::1", "502"},
        {"[::1]:1502", "::1", "1502"},
        {"0:0:0:0:0:0:0:1", "0:0:0:0:0:0:0:1", "502"},
    };
    for (const Row& row : rows) {
        cli::DeviceOptions options;
        cli::TakeDeviceOption(options, cli::OptionId::Tcp, row.value);
        EXPECT_EQ(options.link.transport, modbus::Transport::Tcp) << row.value;
        EXPECT_EQ(options.link.host, row.host) << row.value;
        EXPECT_EQ(options.link.port, row.port) << row.value;
        EXPECT_TRUE(options.connection) << row.value;
    }
    struct Refused {
        const char* value;
        const char* message;
    } refused[] = {
        {"h:", "--tcp takes HOST, HOST:PORT or [IPV6]:PORT, not \"h:\""},
        {"[::1]:", "--tcp takes HOST, HOST:PORT or [IPV6]:PORT, not \"[::1]:\""},
        {"[]:", "--tcp takes HOST, HOST:PORT or [IPV6]:PORT, not \"[]:\""},
        {":502", "--tcp takes HOST, HOST:PORT or [IPV6]:PORT, not \":502\""},
        {"[::1", "--tcp takes HOST, HOST:PORT or [IPV6]:PORT, not \"[::1\""},
        {"[::1]1502", "--tcp takes HOST, HOST:PORT or [IPV6]:PORT, not \"[::1]1502\""},
        {"", "--tcp takes HOST, HOST:PORT or [IPV6]:PORT, not \"\""},
        {"h:0", "port \"0\" is not a number from 1 to 65535"},
        {"h:65536", "port \"65536\" is not a number from 1 to 65535"},
        {"[::1]:x", "port \"x\" is not a number from 1 to 65535"},
    };
    for (const Refused& row : refused) {
        cli::DeviceOptions options;
        try {
            cli::TakeDeviceOption(options, cli::OptionId::Tcp, row.value);
            ADD_FAILURE() << row.value << ": accepted as " << options.link.host << " port "
                          << options.link.port;
        } catch (const cli::UsageError& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

// --gap from 0 to an hour; --data-bits 8 alone, the bits of every MODBUS RTU byte, still taken
// for the scripts that give it.
TEST(Options, GapAndDataBits) {
    struct Row {
        const char* value;
        long long ms;
    } gaps[] = {{"0", 0}, {"1", 1}, {"50", 50}, {"3600000", 3600000}};
    for (const Row& row : gaps) {
        cli::DeviceOptions options;
        options.link.gap = std::chrono::milliseconds(7);
        cli::TakeDeviceOption(options, cli::OptionId::Gap, row.value);
        EXPECT_EQ(options.link.gap, std::chrono::milliseconds(row.ms)) << row.value;
    }
    for (const char* value : {"3600001", "-1", "1.5", "50ms", "", "x"}) {
        cli::DeviceOptions options;
        try {
            cli::TakeDeviceOption(options, cli::OptionId::Gap, value);
            ADD_FAILURE() << value << ": accepted";
        } catch (const cli::UsageError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "--gap " + cli::Quoted(value) + " is not a number from 0 to 3600000");
        }
    }

    cli::DeviceOptions eight;
    eight.link.dataBits = 0;
    cli::TakeDeviceOption(eight, cli::OptionId::DataBits, "8");
    EXPECT_EQ(eight.link.dataBits, 8);
    for (const char* value : {"7", "5", "6", "9", "0", "", "x", "8 "}) {
        cli::DeviceOptions options;
        try {
            cli::TakeDeviceOption(options, cli::OptionId::DataBits, value);
            ADD_FAILURE() << value << ": accepted";
        } catch (const cli::UsageError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "MODBUS RTU bytes have 8 data bits: --data-bits takes 8, not " +
                          cli::Quoted(value));
        }
    }
}

// Each command that talks to a device takes --gap, and only those.
TEST(Options, GapIsAConnectionOption) {
    const std::vector<std::vector<std::string_view>> lines = {
        {"read", "--tcp", "h", "--gap", "250", "0"},
        {"write", "--gap=250", "--tcp", "h", "0", "1"},
        {"watch", "--rtu", "COM1", "--gap", "250", "0"},
        {"scan", "--tcp", "h", "--gap", "250"},
    };
    for (const auto& args : lines) {
        const cli::Options options = cli::ParseOptions(args);
        EXPECT_EQ(options.device.link.gap, std::chrono::milliseconds(250)) << args[0];
    }
    for (const char* command : {"combine", "split", "decode", "frame", "guess"}) {
        const std::vector<std::string_view> args = {command, "--gap", "250"};
        try {
            cli::ParseOptions(args);
            ADD_FAILURE() << command << " takes --gap";
        } catch (const cli::UsageError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(command) + " takes no option --gap");
        }
    }
}

// A separator that a value text could not tell from its number, its sign, its exponent or its line
// would make the texts unreadable or shift a batch's lines.
TEST(Options, SeparatorsThatBreakValueTextsAreRefused) {
    const char* refused[] = {"\n",
                             "\r",
                             "\t",
                             " ",
                             "0",
                             "5",
                             "9",
                             "+",
                             "-",
                             "E",
                             "e",
                             "\x7F",
                             "\xC2\x85" /* NEL */,
                             "\xC2\xA0" /* no-break space */,
                             "\xE3\x80\x80" /* ideographic space */};
    for (const char* text : refused) {
        const std::vector<std::string_view> args = {"combine", "-t", "f32", "-d", text};
        try {
            cli::ParseOptions(args);
            ADD_FAILURE() << "accepted: " << cli::Quoted(text);
        } catch (const cli::UsageError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "the decimal separator " + cli::Quoted(text) +
                          " would not be told from a number: not a digit, sign, E, blank or "
                          "control character");
        }
    }
    for (const char* text : {",", "'", "\xD9\xAB", "_", "x"}) {
        const std::vector<std::string_view> args = {"combine", "-t", "f32", "-d", text};
        EXPECT_NO_THROW(cli::ParseOptions(args)) << cli::Quoted(text);
    }
}

TEST(Options, SeparatorIsOneCharacter) {
    struct Row {
        const char* text;
        std::optional<char32_t> separator;
    } rows[] = {
        {",", U','},
        {"\xD9\xAB", U'\u066B'},
        {"\xF0\x9F\x98\x80", U'\U0001F600'},
        {"", std::nullopt},
        {",,", std::nullopt},
        {"\xC0\xAC", std::nullopt},      // an overlong ","
        {"\xED\xA0\x80", std::nullopt},  // a surrogate
        {"\x80", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cli::SeparatorFromOption(row.text), row.separator) << row.text;
    }
}

}  // namespace
