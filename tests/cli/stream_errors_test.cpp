// The command line over standard streams that fail: what was converted stays, the failure is said
// last with its reason, and the run stops there with exit code 1.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Lines.h"
#include "cli/Run.h"
#include "cli/Streams.h"
#include "run_cli.h"

namespace {

// `count` lines of "3F800000", made as they are read; fails with `error` after `failAt` bytes
// when that is not 0.
class LinesSource : public cli::Source {
public:
    LinesSource(std::size_t count, std::size_t failAt = 0, std::string error = {})
        : left_(count * kLine.size()), failAt_(failAt), error_(std::move(error)) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        if (failAt_ != 0 && given >= failAt_) {
            throw cli::StreamError(error_);
        }
        std::size_t n = std::min(size, left_);
        if (failAt_ != 0) {
            n = std::min(n, failAt_ - given);
        }
        for (std::size_t i = 0; i < n; ++i) {
            buffer[i] = kLine[(given + i) % kLine.size()];
        }
        given += n;
        left_ -= n;
        return n;
    }

    std::size_t given = 0;  // bytes read so far

private:
    static constexpr std::string_view kLine = "3F800000\n";
    std::size_t left_;
    std::size_t failAt_;
    std::string error_;
};

// Takes `room` writes, then fails as a closed pipe does.
class FailingSink : public cli::StringSink {
public:
    explicit FailingSink(int room) : room_(room) {}
    void Write(std::string_view text) override {
        if (room_-- <= 0) {
            throw cli::StreamError("cannot write the output: Broken pipe");
        }
        StringSink::Write(text);
    }

private:
    int room_;
};

struct Result {
    int status;
    std::string err;
};

Result RunOn(std::vector<std::string_view> args, cli::Source& in, cli::Sink& out) {
    cli::StringSink err;
    cli::Console console{in, out, err, &testing_cli::CommaLocale};
    const int status = cli::RunCli(args, console);
    return {status, err.Text()};
}

TEST(StreamErrors, AnInputThatFailsIsReportedAfterWhatItGave) {
    const std::string_view reason = "cannot read the standard input: Is a directory";
    struct Row {
        std::size_t failAt;
        const char* out;
        const char* note;
    } rows[] = {
        {1, "", "at once: the first byte is no whole line"},
        {9 * 3, "1\n1\n1\n", "after three lines"},
        {9 * 3 + 4, "1\n1\n1\n", "in the middle of a line, which is lost"},
    };
    for (const Row& row : rows) {
        LinesSource in(10, row.failAt, std::string(reason));
        cli::StringSink out;
        const Result r = RunOn({"combine", "-t", "f32"}, in, out);
        EXPECT_EQ(r.status, 1) << row.note;
        EXPECT_EQ(out.Text(), row.out) << row.note;
        EXPECT_EQ(r.err, "zrv-cli: " + std::string(reason) + "\n") << row.note;
    }
}

// A run whose output has gone stops at once: it reads no more than the one buffer of lines it was
// converting (four times the longest line), not the million lines that are still to come.
TEST(StreamErrors, AnOutputThatFailsStopsTheRun) {
    constexpr std::size_t kLines = 1000000;
    for (const char* format : {"text", "csv", "json"}) {
        LinesSource in(kLines);
        FailingSink out(3);
        const Result r = RunOn({"combine", "-t", "f32", "-f", format}, in, out);
        EXPECT_EQ(r.status, 1) << format;
        EXPECT_EQ(r.err, "zrv-cli: cannot write the output: Broken pipe\n") << format;
        EXPECT_LE(in.given, 4 * cli::LineReader::kMaxLine) << format;
    }
}

}  // namespace
