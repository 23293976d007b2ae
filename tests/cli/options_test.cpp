#include "cli/Options.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Errors.h"
#include "cli/TypeNames.h"

namespace {

using namespace core;

TEST(Options, TypesByShortNameIndexAndListText) {
    struct Row {
        TDataType type;
        const char* name;
        const char* index;
    } rows[] = {
        {dtUInt16, "u16", "0"},          {dtInt16, "s16", "1"},  {dtUInt32, "u32", "2"},
        {dtInt32, "s32", "3"},           {dtSingle, "f32", "4"}, {dtModbusUnsigned32, "mu32", "5"},
        {dtModbusSigned32, "ms32", "6"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cli::ShortName(row.type), row.name);
        EXPECT_EQ(cli::TypeFromName(row.name), row.type);
        EXPECT_EQ(cli::TypeFromName(row.index), row.type);
        EXPECT_EQ(cli::TypeFromName(DataTypeText(row.type)), row.type);
    }
    EXPECT_EQ(cli::TypeFromName("MS32"), dtModbusSigned32);
    for (const char* unknown : {"", "7", "-1", "f64", "float", "04", "ieee 单精度浮点数"}) {
        EXPECT_EQ(cli::TypeFromName(unknown), std::nullopt) << unknown;
    }
    EXPECT_EQ(cli::OrderFromName("cdab"), boCDAB);
    EXPECT_EQ(cli::OrderFromName("BA"), boBADC);
    EXPECT_EQ(cli::OrderFromName("AB"), boABCD);
    EXPECT_EQ(cli::OrderFromName("ACBD"), std::nullopt);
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
        {{"combine", "-t", "f64"},
         "unknown data type \"f64\": u16, s16, u32, s32, f32, mu32, ms32, 0-6 or the list text"},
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
         "unknown byte order \"XYZW\": ABCD, CDAB, BADC, DCBA, or AB, BA for the 2-byte types"},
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
