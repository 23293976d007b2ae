// Text in registers: rtStr through DecodeRegisters and EncodeRegisters, and the escaping beneath.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/escaped_text.h"
#include "core/field_text.h"
#include "core/register_types.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string Decoded(core::TByteOrder order, std::string_view sent) {
    const core::TRegisterValue value = core::DecodeRegisters(core::rtStr, order, Of(sent));
    EXPECT_EQ(value.kind, core::TRegisterValue::kText);
    std::string text;
    core::AppendRegisterValueText(value, core::rtWindow, text);
    return text;
}

TEST(RegisterString, DecodingTable) {
    using namespace std::string_literals;
    struct Row {
        core::TByteOrder order;
        std::string sent;
        std::string text;
        const char* note;
    } rows[] = {
        {core::boABCD, "ABC\0"s, "ABC", "an odd count of text bytes, one NUL of padding"},
        {core::boABCD, "ABCD", "ABCD", "no padding"},
        {core::boABCD, "A\0B\0\0\0"s, "A\\x00B", "a NUL inside kept, those at the end dropped"},
        {core::boABCD, "\0\0"s, "", "nothing but padding"},
        {core::boABCD, "\0A"s, "\\x00A", "a leading NUL is inside"},
        {core::boBADC, "BA\0C"s, "ABC", "BA: the bytes of each register swapped"},
        {core::boBADC, "\0A"s, "A", "BA: the NUL at the end once swapped"},
        {core::boABCD,
         "\xC3\xA4"
         "A\0"s,
         "\xC3\xA4"
         "A",
         "valid UTF-8 kept"},
        {core::boABCD, "\xE2\x82\xAC\0"s, "\xE2\x82\xAC", "the euro sign"},
        {core::boABCD, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "four bytes"},
        {core::boABCD, "\xC2\xA0", "\xC2\xA0", "U+00A0 is the first after the C1 controls"},
        {core::boABCD, "\xC2\x80", "\\xC2\\x80", "U+0080, a C1 control"},
        {core::boABCD, "\xC2\x9F", "\\xC2\\x9F", "U+009F, the last C1 control"},
        {core::boABCD,
         "\xEF\xBB\xBF"
         "A",
         "\\xEF\\xBB\\xBF"
         "A",
         "U+FEFF, which a reader may drop at the start"},
        {core::boABCD,
         "\xEF\xBB\xBE"
         "A",
         "\xEF\xBB\xBE"
         "A",
         "U+FEFE beside it prints"},
        {core::boABCD,
         "\xC3"
         "A",
         "\\xC3A", "a cut sequence"},
        {core::boABCD, "\xFF\xFE", "\\xFF\\xFE", "no UTF-8 at all"},
        {core::boABCD, "\xC0\xAF", "\\xC0\\xAF", "overlong"},
        {core::boABCD, "\xED\xA0\x80\0"s, "\\xED\\xA0\\x80", "a surrogate"},
        {core::boABCD,
         "\x80"
         "A",
         "\\x80A", "a stray continuation byte"},
        {core::boABCD, "\t\n\r\x1B", "\\x09\\x0A\\x0D\\x1B", "control characters"},
        {core::boABCD, "\x7F ", "\\x7F ", "DEL; a space kept"},
        {core::boABCD, "a\\", "a\\\\", "a backslash doubled"},
        {core::boABCD, "\"~", "\"~", "the quote and the tilde print"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Decoded(row.order, row.sent), row.text) << row.note;
    }
}

TEST(RegisterString, EncodingTable) {
    using namespace std::string_literals;
    struct Row {
        core::TByteOrder order;
        std::string text;
        int registers;
        std::string sent;
        const char* note;
    } rows[] = {
        {core::boABCD, "ABC", 0, "ABC\0"s, "as many registers as the text needs"},
        {core::boABCD, "ABCD", 0, "ABCD", ""},
        {core::boABCD, "ABC", 3, "ABC\0\0\0"s, "padded to the width"},
        {core::boABCD, "AB", 1, "AB", "exactly the width"},
        {core::boBADC, "ABC", 0, "BA\0C"s, "BA"},
        {core::boABCD, "", 0, "\0\0"s, "an empty text takes one register"},
        {core::boABCD, "", 2, "\0\0\0\0"s, ""},
        {core::boABCD, "a\\\\b", 0, "a\\b\0"s, "a doubled backslash is one"},
        {core::boABCD, "\\x00A", 0, "\0A"s, ""},
        {core::boABCD, "\\xc3\\xA4", 0, "\xC3\xA4", "hex digits in either case"},
        {core::boABCD, "\xC3\xA4", 0, "\xC3\xA4", "UTF-8 as it is"},
        {core::boABCD, "\xFF", 0, "\xFF\0"s, "any byte as it is"},
        {core::boABCD, "\\x5C\\x5C", 0, "\\\\", "backslashes by their code"},
        {core::boABCD, "x\\x41", 0, "xA", ""},
    };
    for (const Row& row : rows) {
        std::vector<std::uint8_t> out = {0xAA};
        core::EncodeRegisters(core::rtStr, row.order, row.text, row.registers, out);
        EXPECT_EQ(out, [&] {
            Bytes want = {0xAA};
            want.insert(want.end(), row.sent.begin(), row.sent.end());
            return want;
        }()) << row.note;
    }
}

TEST(RegisterString, TextsThatDoNotFit) {
    struct Row {
        std::string text;
        int registers;
        const char* message;
    } rows[] = {
        {"ABCDE", 2, "\"ABCDE\" is 5 bytes, longer than the 4 bytes of 2 registers"},
        {"ABC", 1, "\"ABC\" is 3 bytes, longer than the 2 bytes of 1 register"},
        {"\\x00\\x00\\x00", 1,
         "\"\\x5Cx00\\x5Cx00\\x5Cx00\" is 3 bytes, longer than the 2 bytes of 1 register"},
        {"a\\q", 0, "\"a\\x5Cq\" has a backslash that is neither \\\\ nor \\xNN"},
        {"a\\", 0, "\"a\\x5C\" has a backslash that is neither \\\\ nor \\xNN"},
        {"\\x4", 0, "\"\\x5Cx4\" has a backslash that is neither \\\\ nor \\xNN"},
        {"\\xG0", 0, "\"\\x5CxG0\" has a backslash that is neither \\\\ nor \\xNN"},
        {"\\X41", 0, "\"\\x5CX41\" has a backslash that is neither \\\\ nor \\xNN"},
    };
    for (const Row& row : rows) {
        Bytes out = {0xAA};
        std::string error;
        EXPECT_FALSE(
            core::EncodeRegisters(core::rtStr, core::boABCD, row.text, row.registers, out, error));
        EXPECT_EQ(error, row.message);
        EXPECT_THROW(core::EncodeRegisters(core::rtStr, core::boABCD, row.text, row.registers, out),
                     core::ERegisterText);
        EXPECT_EQ(out, Bytes{0xAA}) << "appends nothing";
    }
    Bytes out;
    EXPECT_THROW(core::EncodeRegisters(core::rtStr, core::boCDAB, "AB", 0, out),
                 std::invalid_argument);
}

TEST(RegisterString, EveryByteStringReadsBackFromItsText) {
    std::mt19937 random(9);
    for (int n = 0; n < 20000; ++n) {
        // Bytes of every kind: ASCII, the lead and continuation bytes of UTF-8, and the rest.
        const std::size_t size = 2 * (1 + random() % 8);
        std::string sent;
        for (std::size_t i = 0; i < size; ++i) {
            const auto pick = random() % 4;
            const auto byte = pick == 0   ? 0x20 + random() % 0x60
                              : pick == 1 ? 0x80 + random() % 0x40
                              : pick == 2 ? 0xC2 + random() % 0x33
                                          : random() % 0x100;
            sent += static_cast<char>(byte);
        }
        sent.back() = sent.back() == '\0' ? 'z' : sent.back();  // trailing NULs do not come back
        for (const core::TByteOrder order : {core::boABCD, core::boBADC}) {
            const std::string text = Decoded(order, sent);
            for (const char c : text) {
                const auto u = static_cast<unsigned char>(c);
                ASSERT_TRUE(u >= 0x20 && u != 0x7F) << "no control byte in the text";
            }
            Bytes out;
            core::EncodeRegisters(core::rtStr, order, text, static_cast<int>(size / 2), out);
            ASSERT_EQ(out, Of(sent)) << text;
        }
    }
}

TEST(EscapedText, HeaderExamples) {
    std::string out = "x";
    core::AppendEscapedText("a\\b\x01\xC3\xA4\xFF", out);
    EXPECT_EQ(out, "xa\\\\b\\x01\xC3\xA4\\xFF");
    std::string bytes = "y";
    EXPECT_TRUE(core::ReadEscapedText("a\\x00b", bytes));
    EXPECT_EQ(bytes, std::string("ya\0b", 4));
}

}  // namespace
