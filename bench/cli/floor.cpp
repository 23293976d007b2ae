// The least a program can do for `zrv-cli combine -t f32` (or, with the argument f64, for
// `zrv-cli combine -t f64`): read lines of four hex bytes ("40 49 99 9A"), or eight, from standard
// input, take them as a big-endian IEEE 754 single (or double), write it with 15 significant
// digits (std::to_chars), one line each. Blocks of input and output, no checks beyond the digits:
// the baseline of tools/bench-cli.sh.
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 16;
constexpr int kDigits = 15;
constexpr int kNibbleBits = 4;
// Room for the longest text of a double with 15 digits ("-1.23456789012345e-308") and a newline.
constexpr std::size_t kMaxText = 32;

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

class Output {
public:
    ~Output() { Flush(); }
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Line(double value) {
        if (buffer_.size() - used_ < kMaxText) {
            Flush();
        }
        char* const first = buffer_.data() + used_;
        const auto result = std::to_chars(first, buffer_.data() + buffer_.size() - 1, value,
                                          std::chars_format::general, kDigits);
        *result.ptr = '\n';
        used_ += static_cast<std::size_t>(result.ptr + 1 - first);
    }

    void Empty() {
        if (used_ == buffer_.size()) {
            Flush();
        }
        buffer_[used_++] = '\n';
    }

    void Flush() {
        std::fwrite(buffer_.data(), 1, used_, stdout);
        used_ = 0;
    }

private:
    std::array<char, kBlock> buffer_{};
    std::size_t used_ = 0;
};

// One line without its newline: eight hex digits give the single, or with `wide` sixteen the
// double; anything else an empty line.
void ConvertLine(const char* first, const char* last, bool wide, Output& out) {
    constexpr int kSingleDigits = 8;
    constexpr int kDoubleDigits = 16;
    std::uint64_t bits = 0;
    int digits = 0;
    for (const char* p = first; p != last; ++p) {
        const int nibble = HexValue(*p);
        if (nibble >= 0) {
            bits = (bits << kNibbleBits) | static_cast<std::uint64_t>(nibble);
            ++digits;
        }
    }
    if (!wide && digits == kSingleDigits) {
        out.Line(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits))));
    } else if (wide && digits == kDoubleDigits) {
        out.Line(std::bit_cast<double>(bits));
    } else {
        out.Empty();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool wide = argc > 1 && std::strcmp(argv[1], "f64") == 0;
    Output out;
    std::vector<char> input(kBlock);
    std::size_t kept = 0;  // the start of a line that the last block cut off
    for (;;) {
        if (kept == input.size()) {
            input.resize(input.size() * 2);
        }
        const std::size_t got = std::fread(input.data() + kept, 1, input.size() - kept, stdin);
        if (got == 0) {
            break;
        }
        const char* line = input.data();
        const char* const end = input.data() + kept + got;
        while (const void* found = std::memchr(line, '\n', static_cast<std::size_t>(end - line))) {
            const char* const newline = static_cast<const char*>(found);
            ConvertLine(line, newline, wide, out);
            line = newline + 1;
        }
        kept = static_cast<std::size_t>(end - line);
        std::memmove(input.data(), line, kept);
    }
    if (kept > 0) {
        ConvertLine(input.data(), input.data() + kept, wide, out);
    }
    return 0;
}
