#include "cli/Escape.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// "\u00xx" for a character code, written by the test itself.
std::string JsonEscape(unsigned code) {
    constexpr char kHex[] = "0123456789abcdef";
    return "\\u00"s + kHex[code / 16] + kHex[code % 16];
}

// Every C0 control character and DEL is escaped, alone and between letters, and the printable
// ASCII characters on either side of them are not: a range check off by one fails here.
TEST(Escape, JsonEscapesEveryAsciiControlCharacter) {
    for (unsigned code = 0; code <= 0x7F; ++code) {
        const std::string text(1, static_cast<char>(code));
        std::string expected;
        if (code < 0x20 || code == 0x7F) {
            expected = JsonEscape(code);
        } else if (code == '"' || code == '\\') {
            expected = "\\" + text;
        } else {
            expected = text;
        }
        EXPECT_EQ(cli::JsonString(text), "\"" + expected + "\"") << "code " << code;
        EXPECT_EQ(cli::JsonString("a" + text + "b"), "\"a" + expected + "b\"") << "code " << code;
    }
    EXPECT_EQ(cli::JsonString("\x1F"), "\"\\u001f\"");
    EXPECT_EQ(cli::JsonString(""), "\"\"");
}

// Valid UTF-8 passes as it is but for the C1 controls; each byte of no valid sequence becomes
// U+FFFD, so that the line is UTF-8 whatever bytes a field held.
TEST(Escape, JsonIsValidUtf8WhateverTheBytes) {
    constexpr std::string_view kFffd = "\\ufffd";
    const std::string f = std::string(kFffd);
    struct Row {
        std::string text;
        std::string json;  // between the quotes
        const char* note;
    } rows[] = {
        {"\xC2\x80", JsonEscape(0x80), "U+0080, the first C1 control"},
        {"\xC2\x9F", JsonEscape(0x9F), "U+009F, the last C1 control"},
        {"\xC2\xA0", "\xC2\xA0", "U+00A0, after the C1 controls, as it is"},
        {"\xC3\xA4", "\xC3\xA4", "a two-byte character"},
        {"\xE5\xAD\x97", "\xE5\xAD\x97", "a three-byte character"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "a four-byte character"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "U+10FFFF, the last character"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD", "a U+FFFD of the text's own"},
        {"\xFF", f, "a byte that starts nothing"},
        {"/dev/tty\xFFUSB0", "/dev/tty" + f + "USB0", "a path with a raw byte"},
        {"\x80", f, "a stray continuation byte"},
        {"a\xC3", "a" + f, "a sequence cut by the end"},
        {"\xE5\xAD"
         "x",
         f + f + "x", "a sequence cut by an ASCII byte, which is kept"},
        {"\xC3\xC3\xA4", f + "\xC3\xA4", "a cut sequence before a whole one"},
        {"\xC0\xAF", f + f, "an overlong \"/\""},
        {"\xE0\x80\xA2", f + f + f, "an overlong three-byte form"},
        {"\xED\xA0\x80", f + f + f, "a surrogate"},
        {"\xF4\x90\x80\x80", f + f + f + f, "beyond U+10FFFF"},
        {"\xC3\xA4\xFF\"", "\xC3\xA4" + f + "\\\"", "escapes after a replacement"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cli::JsonString(row.text), "\"" + row.json + "\"") << row.note;
    }
}

// A field is quoted when it holds a comma, a quote, a CR or an LF, each of them alone, and only
// then; quotes inside are doubled.
TEST(Escape, CsvQuotesWhatWouldBreakTheRow) {
    struct Row {
        std::string text;
        std::string field;
    } rows[] = {
        {"0,5", "\"0,5\""},
        {",", "\",\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"", "\"\"\"\""},
        {"a\rb", "\"a\rb\""},
        {"\r", "\"\r\""},
        {"a\nb", "\"a\nb\""},
        {"line\r\n", "\"line\r\n\""},
        {"\"x\" is not hex", "\"\"\"x\"\" is not hex\""},
        {"", ""},
        {"a b", "a b"},
        {"a;b\tc", "a;b\tc"},
        {"'", "'"},
        {"\xE5\xAD\x97\xFF", "\xE5\xAD\x97\xFF"},  // bytes as they are
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cli::CsvField(row.text), row.field) << cli::JsonString(row.text);
    }
    for (unsigned code = 0; code <= 0xFF; ++code) {
        const char c = static_cast<char>(code);
        const bool quoted = c == ',' || c == '"' || c == '\r' || c == '\n';
        const std::string text = "a"s + c;
        EXPECT_EQ(cli::CsvField(text).front() == '"', quoted) << "code " << code;
    }
}

}  // namespace
