#include "cli/ByteText.h"

#include "cli/Errors.h"
#include "core/field_text.h"

namespace cli {

namespace {

constexpr int kNibbleBits = 4;

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == ':';
}

int HexDigit(char c) {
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

void ReadGroup(std::string_view group, std::vector<std::uint8_t>& bytes) {
    std::string_view digits = group;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
    }
    if (digits.empty()) {
        throw InputError(Quoted(group) + " is not hex");
    }
    for (const char c : digits) {
        if (HexDigit(c) < 0) {
            throw InputError(Quoted(group) + " is not hex");
        }
    }
    if (digits.size() % 2 != 0) {
        throw InputError(Quoted(group) + " is not whole bytes: an odd number of hex digits");
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(HexDigit(digits[i]) << kNibbleBits |
                                                  HexDigit(digits[i + 1])));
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
