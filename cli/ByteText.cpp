#include "cli/ByteText.h"

#include <array>

#include "cli/Errors.h"
#include "core/field_text.h"

namespace cli {

namespace {

constexpr int kNibbleBits = 4;

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == ':';
}

// The value of each hex digit, either case; -1 for every other byte.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i) {
        values[static_cast<std::size_t>('0' + i)] = static_cast<std::int8_t>(i);
    }
    for (int i = 0; i < 6; ++i) {
        values[static_cast<std::size_t>('A' + i)] = static_cast<std::int8_t>(10 + i);
        values[static_cast<std::size_t>('a' + i)] = static_cast<std::int8_t>(10 + i);
    }
    return values;
}();

int HexValue(char c) {
    return kHexValues[static_cast<unsigned char>(c)];
}

// One group, digits read a pair at a time; an odd count is reported only when every digit is hex.
void ReadGroup(std::string_view group, std::vector<std::uint8_t>& bytes) {
    std::string_view digits = group;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
    }
    const std::size_t whole = digits.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < whole; i += 2) {
        const int high = HexValue(digits[i]);
        const int low = HexValue(digits[i + 1]);
        if ((high | low) < 0) {
            throw InputError(Quoted(group) + " is not hex");
        }
        bytes.push_back(static_cast<std::uint8_t>(high << kNibbleBits | low));
    }
    if (digits.empty() || (whole != digits.size() && HexValue(digits.back()) < 0)) {
        throw InputError(Quoted(group) + " is not hex");
    }
    if (whole != digits.size()) {
        throw InputError(Quoted(group) + " is not whole bytes: an odd number of hex digits");
    }
}

}  // namespace

void ReadBytes(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (IsSeparator(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !IsSeparator(text[end])) {
            ++end;
        }
        ReadGroup(text.substr(pos, end - pos), bytes);
        pos = end;
    }
    if (bytes.empty()) {
        throw InputError("no bytes in " + Quoted(text));
    }
}

std::string BytesText(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += core::ByteToHexPair(byte);
    }
    return text;
}

}  // namespace cli
