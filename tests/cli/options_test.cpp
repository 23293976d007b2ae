#include "cli/Options.h"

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
    EXPECT_EQ(o.command, cli::Command::Split);
    EXPECT_EQ(o.type, dtInt16);
    EXPECT_EQ(o.order, boBADC);
    EXPECT_EQ(o.format, cli::Format::Json);
    EXPECT_EQ(o.separator, U',');
    EXPECT_EQ(o.operands, (std::vector<std::string_view>{"-1", "-t"}));

    const std::vector<std::string_view> frame = {"frame", "--transport", "tcp", "-tf32", "-oCDAB"};
    const cli::Options f = cli::ParseOptions(frame);
    EXPECT_EQ(f.transport, cli::Transport::Tcp);
    EXPECT_EQ(f.type, dtSingle);
    EXPECT_EQ(f.order, boCDAB);
    EXPECT_TRUE(f.operands.empty());

    const std::vector<std::string_view> help = {"combine", "--bogus-later", "--help"};
    EXPECT_THROW(cli::ParseOptions(help), cli::UsageError) << "options are read in order";
    const std::vector<std::string_view> version = {"-V", "--bogus"};
    EXPECT_EQ(cli::ParseOptions(version).command, cli::Command::Version);
}

TEST(Options, UsageErrors) {
    struct Row {
        std::vector<std::string_view> args;
        const char* message;
    } rows[] = {
        {{}, "no command: combine, split, decode or frame (zrv-cli --help)"},
        {{"join"}, "unknown command \"join\": combine, split, decode or frame"},
        {{"combine", "40"},
         "combine and split need a data type: -t u16, s16, u32, s32, f32, "
         "mu32 or ms32"},
        {{"combine", "-t", "f64"},
         "unknown data type \"f64\": u16, s16, u32, s32, f32, mu32, ms32, 0-6 or the list text"},
        {{"combine", "-t"}, "option -t needs a value"},
        {{"combine", "--type="}, "option --type needs a value"},
        {{"split", "-t", "u16", "-o", "CDAB"},
         "byte order CDAB is for the 4-byte types; u16 takes AB or BA"},
        {{"frame", "-o", "DCBA"}, "byte order DCBA is for the 4-byte types; u16 takes AB or BA"},
        {{"combine", "-t", "u32", "-o", "XYZW"},
         "unknown byte order \"XYZW\": ABCD, CDAB, BADC, DCBA, or AB, BA for the 2-byte types"},
        {{"decode", "-t", "f32"},
         "decode shows every type in every byte order: it takes no -t or -o"},
        {{"decode", "-f", "xml"}, "unknown format \"xml\": text, csv or json"},
        {{"frame", "--transport", "udp"}, "unknown transport \"udp\": auto, rtu or tcp"},
        {{"split", "-t", "f32", "-d", ".."}, "the decimal separator is one character, not \"..\""},
        {{"split", "-t", "f32", "-d", "\xC3"},
         "the decimal separator is one character, not \"\\xC3\""},
        {{"split", "-t", "f32", "-d", ",", "-l"},
         "give either --decimal-separator or --locale-decimal"},
        {{"split", "-t", "f32", "--locale-decimal=x"}, "option --locale-decimal takes no value"},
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
