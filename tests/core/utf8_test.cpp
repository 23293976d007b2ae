#include "core/utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Utf8, NextCodePoint) {
    struct Row {
        const char* text;
        char32_t code;
        std::size_t next;
        const char* note;
    } rows[] = {
        {"A", U'A', 1, ""},
        {"\xD9\xAB", U'\u066B', 2, ""},
        {"\xE2\x82\xAC", U'\u20AC', 3, ""},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, "the last code point"},
        {"\xF4\x90\x80\x80", core::kNotUtf8, 1, "beyond U+10FFFF"},
        {"\xED\xA0\x80", core::kNotUtf8, 1, "a surrogate"},
        {"\xC0\xAF", core::kNotUtf8, 1, "overlong"},
        {"\xE0\x80\xAF", core::kNotUtf8, 1, "overlong in three"},
        {"\x80", core::kNotUtf8, 1, "a stray continuation byte"},
        {"\xE2\x82", core::kNotUtf8, 1, "cut at the end"},
        {"\xE2"
         "A\xAC",
         core::kNotUtf8, 1, "cut inside"},
        {"\xFF", core::kNotUtf8, 1, ""},
    };
    for (const Row& row : rows) {
        std::size_t at = 0;
        EXPECT_EQ(core::NextCodePoint(row.text, at), row.code) << row.note;
        EXPECT_EQ(at, row.next) << row.note;
    }
    std::size_t at = 1;
    EXPECT_EQ(core::NextCodePoint(std::string("\0\0", 2), at), U'\0') << "a NUL is a character";
    EXPECT_EQ(at, 2u);
}

}  // namespace
