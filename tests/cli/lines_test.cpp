#include "cli/Lines.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Streams.h"

namespace {

using cli::LineReader;
using namespace std::string_literals;

constexpr std::size_t kMax = LineReader::kMaxLine;
const std::string kTooLong = "<too long>";  // stands for a line reported as too long
const std::string kMark = "\xEF\xBB\xBF";

// A text given in reads of the sizes `next` chooses (at least 1 byte each), as a pipe gives it.
class ChunkSource : public cli::Source {
public:
    ChunkSource(std::string_view text, std::function<std::size_t()> next)
        : text_(text), next_(std::move(next)) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        ++reads;
        const std::size_t n = text_.copy(buffer, std::min(size, next_()));
        text_.remove_prefix(n);
        return n;
    }

    int reads = 0;

private:
    std::string_view text_;
    std::function<std::size_t()> next_;
};

std::vector<std::string> ReadAll(cli::Source& source) {
    LineReader reader(source);
    std::vector<std::string> lines;
    std::string_view line;
    bool tooLong = false;
    while (reader.Next(line, tooLong)) {
        lines.push_back(tooLong ? kTooLong : std::string(line));
        EXPECT_EQ(reader.Number(), lines.size());
    }
    return lines;
}

// A line for a failure message: its length and its start, as lines here run to megabytes.
std::string Shown(const std::string& line) {
    constexpr std::size_t kShown = 20;
    return std::to_string(line.size()) + " bytes \"" + line.substr(0, kShown) + "\"";
}

// The first line that differs, if any.
testing::AssertionResult SameLines(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& expected) {
    for (std::size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
        if (i >= lines.size() || i >= expected.size() || lines[i] != expected[i]) {
            return testing::AssertionFailure()
                   << "line " << i + 1 << ": " << (i < lines.size() ? Shown(lines[i]) : "no line")
                   << ", expected " << (i < expected.size() ? Shown(expected[i]) : "no line");
        }
    }
    return testing::AssertionSuccess();
}

// The same text whole, a byte a read, and in reads of random sizes: the lines must not depend on
// how the input arrives.
void ExpectLines(const std::string& text, const std::vector<std::string>& expected,
                 std::mt19937& random) {
    cli::StringSource whole(text);
    EXPECT_TRUE(SameLines(ReadAll(whole), expected)) << "one read";
    ChunkSource bytes(text, [] { return std::size_t{1}; });
    EXPECT_TRUE(SameLines(ReadAll(bytes), expected)) << "a byte a read";
    std::uniform_int_distribution<std::size_t> size(1, 3 * kMax);
    ChunkSource chunks(text, [&] { return size(random); });
    EXPECT_TRUE(SameLines(ReadAll(chunks), expected)) << "random reads";
}

TEST(LineReader, LinesWhateverTheirEndsAndLengths) {
    const std::string max(kMax, 'a');
    const std::string over(kMax + 1, 'b');
    struct Row {
        std::string text;
        std::vector<std::string> lines;
        const char* note;
    } rows[] = {
        {kMark + "1\r\n2\n100", {"1", "2", "100"}, "the example of Next"},
        {"1\n100", {"1", "100"}, "a last line without a line end, after another"},
        {"0000\n40490FDB", {"0000", "40490FDB"}, "the same, longer"},
        {"", {}, "no input"},
        {"\n", {""}, "one empty line"},
        {"\n\n", {"", ""}, "two empty lines"},
        {"a\r\nb\r\n", {"a", "b"}, "CRLF"},
        {"a\r\r\n", {"a\r"}, "one CR only"},
        {"a\r", {"a"}, "CR as the last line's end"},
        {kMark + "a\n" + kMark + "b",
         {"a", kMark + "b"},
         "a byte order mark on the first line only"},
        {max + "\n" + "x", {max, "x"}, "a longest line"},
        {max + "\r\n", {max}, "a longest line and a CR"},
        {max, {max}, "a longest line without a line end"},
        {"x\n" + max, {"x", max}, "a longest last line without a line end, after another"},
        {"x\n" + max + "\r", {"x", max}, "the same with a CR"},
        {over + "\n" + "x\n", {kTooLong, "x"}, "one byte too long"},
        {over + "\r\n" + "x", {kTooLong, "x"}, "one byte too long and a CR"},
        {max + "\r\r\n", {kTooLong}, "a longest line and a CR that is its text"},
        {over, {kTooLong}, "one byte too long without a line end"},
        {"x\n" + over, {"x", kTooLong}, "one byte too long without a line end, after another"},
        {std::string(5 * kMax, 'c') + "\ny", {kTooLong, "y"}, "longer than the whole buffer"},
        {"\0\n\0"s, {"\0"s, "\0"s}, "NUL bytes are text"},
    };
    std::mt19937 random(7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        ExpectLines(row.text, row.lines, random);
    }
}

// The lines as the rule says, the simplest way: split at each LF, drop one CR before it and the
// byte order mark of the first line; an end after a line end starts no line.
std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (lines.empty() && line.starts_with(kMark)) {
            line.remove_prefix(kMark.size());
        }
        lines.push_back(line.size() > kMax ? kTooLong : std::string(line));
    }
    return lines;
}

// Many random inputs whose lines are of the lengths around the limit and the buffer's size, with
// every line end: however the reads cut them, the lines are the rule's.
TEST(LineReader, AnyReadSizesGiveTheSameLines) {
    constexpr int kInputs = 150;
    constexpr int kMostLines = 8;
    const std::size_t lengths[] = {0, 1, 2, 3, 40, kMax - 1, kMax, kMax + 1, kMax + 2, 3 * kMax};
    const std::string_view alphabet = "0aF \r\xEF\xBB\xBF";
    const char* const ends[] = {"\n", "\r\n", "\r\r\n", "\n\n"};
    std::mt19937 random(2024);
    for (int i = 0; i < kInputs; ++i) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, kMostLines)(random);
        for (int n = 0; n < count; ++n) {
            std::size_t length = lengths[random() % std::size(lengths)];
            if (length == 3 * kMax) {
                length = std::uniform_int_distribution<std::size_t>(0, length)(random);
            }
            for (std::size_t k = 0; k < length; ++k) {
                text += alphabet[random() % alphabet.size()];
            }
            if (n + 1 < count || random() % 2 == 0) {
                text += ends[random() % std::size(ends)];
            }
        }
        SCOPED_TRACE("input " + std::to_string(i) + " of " + std::to_string(text.size()) +
                     " bytes");
        ExpectLines(text, Split(text), random);
        if (HasFailure()) {
            break;
        }
    }
}

// A read of a pipe or a terminal waits for more input: no line that is already whole may wait
// for it.
TEST(LineReader, ReadsOnlyWhenNoLineIsWhole) {
    ChunkSource source("a\nb\nc", [] { return std::size_t{4}; });
    LineReader reader(source);
    std::string_view line;
    bool tooLong = false;
    const struct {
        const char* line;
        int reads;
    } steps[] = {{"a", 1}, {"b", 1}, {"c", 3}};
    for (const auto& step : steps) {
        ASSERT_TRUE(reader.Next(line, tooLong));
        EXPECT_EQ(line, step.line);
        EXPECT_EQ(source.reads, step.reads) << step.line;
    }
    EXPECT_FALSE(reader.Next(line, tooLong));
}

}  // namespace
