// libFuzzer target over the conversion core. The first input byte picks the operation and the
// separator; the rest is the operand. Every property that fails aborts with a message.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/data_types.h"
#include "core/field_text.h"
#include "tests/core/code_bytes.h"

namespace {

using testing_codes::Pattern;

void Check(bool ok, const char* what, std::string_view input) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s; input \"%.*s\"\n", what,
                     static_cast<int>(input.size()), input.data());
        std::abort();
    }
}

constexpr char32_t kSeparators[] = {U'.', U',', U'\u066B', U'\U0001F600'};

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int Nibble(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// A written value text reads back to a value that writes the same text again.
void CheckWrittenText(double value, std::string_view input) {
    const std::string text = core::ValueToText(value);
    Check(!text.empty() && text.size() <= 26, "text length", input);
    Check(text.find('+') == std::string::npos && text.find(' ') == std::string::npos,
          "no plus, no blank", input);
    if (!std::isfinite(value)) {
        Check(core::TextToValue(text) == 0, "INF and NAN read as 0", input);
        return;
    }
    const double back = core::TextToValue(text);
    // Near the largest double the 15-digit text lies beyond the double range and reads as 0.
    if (text.ends_with("79769313486232E308")) {
        Check(back == 0, "a text beyond the range reads as 0", input);
        return;
    }
    Check(core::ValueToText(back) == text, "written text is stable", input);
    Check((back == 0) == (value == 0), "only zero reads back as zero", input);
}

void FuzzValueText(std::string_view text) {
    const double value = core::TextToValue(text);
    Check(!std::isnan(value) && !std::isinf(value), "reading gives a finite value", text);
    // "." is read on a path of its own: the same text with "," under "," must agree bit for bit.
    if (core::DecimalSeparator() == U'.' && text.find(',') == std::string_view::npos) {
        std::string comma(text);
        std::replace(comma.begin(), comma.end(), '.', ',');
        core::SetDecimalSeparator(U',');
        const double other = core::TextToValue(comma);
        core::SetDecimalSeparator(U'.');
        Check(std::bit_cast<std::uint64_t>(other) == std::bit_cast<std::uint64_t>(value),
              "the same number under \",\"", text);
    }
    CheckWrittenText(value, text);
}

void FuzzByteText(std::string_view text) {
    const std::string upper = core::UpperCase(text);
    Check(upper.size() == text.size(), "upper-casing keeps the length", text);
    const std::uint8_t byte = core::HexPairToByte(upper);
    const bool readable = text.size() >= 2 && IsHex(text[0]) && IsHex(text[1]);
    const int expected = readable ? Nibble(text[0]) * 16 + Nibble(text[1]) : 0;
    Check(byte == expected, "byte of the first two hex digits", text);
    Check(core::HexPairToByte(core::ByteToHexPair(byte)) == byte, "byte text round trip", text);
}

void FuzzValuePattern(std::string_view input) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, input.data(), std::min(input.size(), sizeof bits));
    CheckWrittenText(std::bit_cast<double>(bits), input);
}

void FuzzCodec(std::string_view input) {
    if (input.size() < 5) {
        return;
    }
    const auto type = static_cast<core::TDataType>(static_cast<unsigned char>(input[0]) % 7);
    core::TCodeBytes code;
    std::memcpy(code.data(), input.data() + 1, code.size());
    const core::TCodeBytes original = code;

    // Bytes to value and back.
    double value = 0;
    bool decoded = true;
    try {
        value = core::CombineBytes(type, code);
    } catch (const core::EInvalidOp&) {
        decoded = false;
        Check(type == core::dtSingle, "only a single fails to decode", input);
    }
    Check(code == original, "decoding leaves the bytes", input);
    if (decoded) {
        core::TCodeBytes back{};
        core::SplitValue(type, value, back);
        const std::uint32_t p = Pattern(code);
        switch (type) {
            case core::dtUInt16:
            case core::dtInt16:
                Check(Pattern(back) == (p & 0xFFFF0000), "16-bit round trip", input);
                break;
            case core::dtUInt32:
            case core::dtInt32:
            case core::dtSingle:
                Check(Pattern(back) == p, "32-bit round trip", input);
                break;
            default: {
                const auto q = static_cast<std::int64_t>(value) / 10000;
                const bool fits = type == core::dtModbusUnsigned32 ? q >= 0 && q <= 65535
                                                                   : q >= -32768 && q <= 32767;
                Check((core::CombineBytes(type, back) == value) == fits, "MODBUS round trip",
                      input);
            }
        }
    }

    // Any double to bytes: a failure leaves all four bytes at 0.
    if (input.size() >= 13) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, input.data() + 5, sizeof bits);
        core::TCodeBytes bytes{0xA5, 0xA5, 0xA5, 0xA5};
        try {
            core::SplitValue(type, std::bit_cast<double>(bits), bytes);
            if (core::ByteWidth(type) == 2) {
                Check(bytes[2] == 0 && bytes[3] == 0, "16-bit split clears bytes 2 and 3", input);
            }
        } catch (const core::EMathError&) {
            Check(Pattern(bytes) == 0, "failed split leaves zeros", input);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    core::SetDecimalSeparator(kSeparators[(data[0] >> 2) % std::size(kSeparators)]);
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] & 3) {
        case 0:
            FuzzValueText(rest);
            break;
        case 1:
            FuzzByteText(rest);
            break;
        case 2:
            FuzzValuePattern(rest);
            break;
        case 3:
            FuzzCodec(rest);
            break;
    }
    return 0;
}
