/*
 * Checks the rules in AppRules, each against a table of rows: the window title taken from a
 * program path, the punctuation of an error report, the decimal separator read from a locale
 * string, and CallGuarded keeping exceptions from leaving a handler. Each loop walks its rows and
 * attaches the row's note to any failed expectation, so one run reports every bad row by name.
 */
#include "ui/common/AppRules.h"

#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

// Lower-cases ASCII only: enough to see which part of the stem the rule hands to the toolkit.
std::u16string AsciiLower(std::u16string text) {
    // Only A–Z move, by their distance to 'a'; every other UTF-16 unit, surrogate halves included,
    // passes through unchanged.
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// The rows fix the rule: take the text after the last separator, cut it at its first dot, keep the
// first character as it is (a surrogate pair counts as one) and lower the rest, so "CONVERT.EXE"
// becomes "Convert"; a leading dot or a trailing separator leaves nothing.
TEST(AppRules, TitleFromPath) {
    struct Row {
        const char* note;
        std::u16string_view path;
        std::u16string_view separators;
        std::u16string_view title;
    } rows[] = {
        {"Windows path", u"C:\\Program Files\\ZRV\\CONVERT.EXE", u"\\/", u"Convert"},
        {"forward slash on Windows", u"C:/tools/Zrv.exe", u"\\/", u"Zrv"},
        {"POSIX path", u"/usr/bin/zrv", u"/", u"zrv"},
        {"backslash is a name character on POSIX", u"/x/A\\B", u"/", u"A\\b"},
        {"cut at the first dot", u"/x/My.Tool.exe", u"/", u"My"},
        {"dots in directories", u"/a.b/c.d/Tool", u"/", u"Tool"},
        {"no directory", u"ZRV", u"/", u"Zrv"},
        {"leading dot", u"/x/.hidden", u"/", u""},
        {"empty", u"", u"/", u""},
        {"trailing separator", u"C:\\x\\", u"\\/", u""},
        {"surrogate pair first", u"/x/\U0001D400AB", u"/", u"\U0001D400ab"},
    };
    // Backslash splits the path only when it is in the row's separators, which is why "A\\B" on
    // POSIX keeps it and lowers just the "B".
    for (const Row& row : rows)
        EXPECT_EQ(ui::TitleFromPath(row.path, row.separators, AsciiLower), row.title) << row.note;
}

// From the rows: a dot is added unless the text is empty or its last byte sorts at or below '.',
// so "!", "-", space and "." stay bare while "/" and the last UTF-8 byte of "错误" get one.
TEST(AppRules, ReportText) {
    struct Row {
        const char* note;
        std::string_view message;
        std::string_view text;
    } rows[] = {
        {"core overflow", "Floating point overflow", "Floating point overflow."},
        {"core invalid", "Invalid floating point operation", "Invalid floating point operation."},
        {"empty", "", ""},
        {"ends with dot", "Done.", "Done."},
        {"ends below dot", "Why!", "Why!"},
        {"ends with dash", "a-", "a-"},
        {"ends with slash", "a/", "a/."},
        {"ends with space", "a ", "a "},
        {"multi-byte last", "错误", "错误."},
    };
    for (const Row& row : rows) EXPECT_EQ(ui::ReportText(row.message), row.text) << row.note;
}

// Exactly one code point is accepted; an empty string, a second unit, a lone surrogate or a pair
// followed by more all fall back to '.'.
TEST(AppRules, SeparatorFrom) {
    struct Row {
        const char* note;
        std::u16string_view point;
        char32_t separator;
    } rows[] = {
        {"comma", u",", U','},
        {"dot", u".", U'.'},
        {"unreadable", u"", U'.'},
        {"two characters", u",,", U'.'},
        {"Arabic", u"\u066B", U'\u066B'},
        {"surrogate pair", u"\U0001D7CE", U'\U0001D7CE'},
        {"lone high surrogate", std::u16string_view(u"\xD835", 1), U'.'},
        {"lone low surrogate", std::u16string_view(u"\xDFCE", 1), U'.'},
        {"high surrogate before another unit", std::u16string_view(u"\xD835,", 2), U'.'},
        {"pair and more", u"\U0001D7CE,", U'.'},
    };
    // Both sides are cast to integers so the comparison and any failure message deal in code point
    // numbers.
    for (const Row& row : rows)
        EXPECT_EQ(static_cast<std::uint32_t>(ui::SeparatorFrom(row.point)),
                  static_cast<std::uint32_t>(row.separator))
            << row.note;
}

// An exception that escapes a handler reaches the error handler once, with its message, and
// goes no further; a handler that returns normally reaches it never.
TEST(AppRules, CallGuarded) {
    // The handler is a plain function pointer, so every lambda in the table must be captureless.
    struct Row {
        const char* note;
        void (*handler)();
        int errors;
        std::string message;
    } rows[] = {
        {"no exception", [] {}, 0, ""},
        {"std::exception subclass", [] { throw std::overflow_error("Floating point overflow"); }, 1,
         "Floating point overflow"},
        {"out of memory", [] { throw std::bad_alloc(); }, 1, std::bad_alloc().what()},
        {"not a std::exception: empty message", [] { throw 42; }, 1, ""},
        {"nested guard: the inner one reports, the outer sees nothing",
         [] { ui::CallGuarded([] { throw std::runtime_error("inner"); }, [](const auto&) {}); }, 0,
         ""},
    };
    // Each row starts from zero errors and an empty message, so a row that never reaches the error
    // handler is checked against those starting values.
    for (const Row& row : rows) {
        int errors = 0;
        std::string message;
        // A thrown int still arrives here as a std::exception, whose what() the rows expect to be
        // empty; in the nested row the inner guard has already handled the error, so this one is
        // never called.
        ui::CallGuarded(row.handler, [&](const std::exception& error) {
            ++errors;
            message = error.what();
        });
        EXPECT_EQ(errors, row.errors) << row.note;
        EXPECT_EQ(message, row.message) << row.note;
    }
    // A window procedure may call it: nothing can leave it.
    static_assert(noexcept(ui::CallGuarded([] {}, [](const std::exception&) {})));
}

}  // namespace
