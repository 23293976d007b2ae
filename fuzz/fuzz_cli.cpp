// libFuzzer target over the command line's readers of outside input: the byte texts and the lines
// of standard input, frames among them (the frame reader itself has a target of its own). The first
// input byte picks the command and the format (its low bits) and the sizes of the reads of standard
// input (its high bits); the rest is standard input. Every property that fails aborts with a
// message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ByteText.h"
#include "cli/Errors.h"
#include "cli/Run.h"
#include "cli/Streams.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

char32_t Comma() {
    return U',';
}

// Standard input in reads of sizes that `pick` chooses, from 1 byte up to 2 to 256, as a pipe or a
// terminal gives it.
class ChunkedSource : public cli::Source {
public:
    ChunkedSource(std::string_view text, unsigned pick)
        : text_(text), state_(pick), limit_(2U << (pick % kLimitShifts)) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        constexpr std::uint32_t kMultiplier = 1103515245;
        constexpr std::uint32_t kIncrement = 12345;
        constexpr int kHighBits = 16;
        state_ = state_ * kMultiplier + kIncrement;
        const std::size_t n =
            text_.copy(buffer, std::min<std::size_t>(size, 1 + (state_ >> kHighBits) % limit_));
        text_.remove_prefix(n);
        return n;
    }

private:
    static constexpr unsigned kLimitShifts = 8;
    std::string_view text_;
    std::uint32_t state_;
    std::uint32_t limit_;
};

struct Run {
    int status;
    std::string out;
    std::string err;
};

Run RunOn(std::span<const std::string_view> args, cli::Source& in) {
    cli::StringSink out;
    cli::StringSink err;
    cli::Console console{in, out, err, &Comma};
    const int status = cli::RunCli(args, console);
    return {status, out.Text(), err.Text()};
}

// Bytes that were read are read back the same from the text they are written as.
void CheckReaders(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    try {
        cli::ReadBytes(text, bytes);
    } catch (const cli::InputError&) {
        return;
    }
    std::vector<std::uint8_t> again;
    cli::ReadBytes(cli::BytesText(bytes), again);
    Check(again == bytes, "bytes read back from their text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static constexpr const char* kCommands[][4] = {
        {"combine", "-t", "f32", "-oCDAB"},
        {"combine", "-t", "s16", "-oBA"},
        {"split", "-t", "ms32", "-d,"},
        {"split", "-t", "u32", "-l"},
        {"decode", "-f", "csv", "--"},
        {"frame", "-t", "f32", "-fjson"},
        {"frame", "--transport", "tcp", "-fcsv"},
        {"decode", "-f", "text", "--"},
    };
    const auto& command = kCommands[data[0] % std::size(kCommands)];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string_view> args(std::begin(command), std::end(command));

    cli::StringSource whole(input);
    const Run run = RunOn(args, whole);
    Check(run.status == 0 || run.status == 1, "a batch ends with 0 or 1");
    Check((run.status == 1) == !run.err.empty(), "exit code 1 exactly when a line was reported");

    constexpr int kCommandBits = 3;
    ChunkedSource chunks(input, static_cast<unsigned>(data[0] >> kCommandBits));
    const Run chunked = RunOn(args, chunks);
    Check(chunked.status == run.status && chunked.out == run.out && chunked.err == run.err,
          "the same results however the reads of standard input are cut");

    const std::size_t end = input.find('\n');
    CheckReaders(input.substr(0, end));
    return 0;
}
