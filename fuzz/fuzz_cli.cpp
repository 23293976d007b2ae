// libFuzzer target over the command line's readers of outside input: the byte texts and the lines
// of standard input, frames among them (the frame reader itself has a target of its own). The first
// input byte picks the command and the format; the rest is standard input. Every property that
// fails aborts with a message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
        {"combine", "-t", "f32", "-oCDAB"}, {"combine", "-t", "s16", "-oBA"},
        {"split", "-t", "ms32", "-d,"},     {"split", "-t", "u32", "-l"},
        {"decode", "-f", "csv", "--"},      {"frame", "-t", "f32", "-fjson"},
        {"frame", "--transport", "tcp", "-fcsv"}, {"decode", "-f", "text", "--"},
    };
    const auto& command = kCommands[data[0] % std::size(kCommands)];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string_view> args(std::begin(command), std::end(command));

    cli::StringSource in(input);
    cli::StringSink out;
    cli::StringSink err;
    cli::Console console{in, out, err, &Comma};
    const int status = cli::RunCli(args, console);
    Check(status == 0 || status == 1, "a batch ends with 0 or 1");
    Check((status == 1) == !err.Text().empty(), "exit code 1 exactly when a line was reported");

    const std::size_t end = input.find('\n');
    CheckReaders(input.substr(0, end));
    return 0;
}
