#include "cli/ByteText.h"

#include <array>

#include "cli/Errors.h"

namespace cli {

namespace {

constexpr int kNibbleBits = 4;
constexpr unsigned kLowNibble = 0x0F;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of each hex digit, either case; kSeparator for the bytes between groups, -1 for every
// other byte.
constexpr std::int8_t kSeparator = -2;
constexpr std::array<std::int8_t, 256> kHexValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (const char c : {' ', '\t', ',', ';', ':'}) {
        values[static_cast<unsigned char>(c)] = kSeparator;
    }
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

bool IsSeparator(char c) {
    return HexValue(c) == kSeparator;
}

bool HasHexPrefix(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// The message for the group that begins at `groupBegin`; false, for the reader to return.
bool Fail(std::string_view text, std::size_t groupBegin, const char* why, std::string& error) {
    std::size_t end = groupBegin;
    while (end < text.size() && !IsSeparator(text[end])) {
        ++end;
    }
    error = Quoted(text.substr(groupBegin, end - groupBegin)) + why;
    return false;
}

constexpr const char* kNotHex = " is not hex";
constexpr const char* kOdd = " is not whole bytes: an odd number of hex digits";

}  // namespace

void ReadBytes(std::string_view text, std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (!ReadBytes(text, bytes, error)) {
        throw InputError(error);
    }
}

bool ReadBytes(std::string_view text, std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes.clear();
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size) {
        if (IsSeparator(text[pos])) {
            ++pos;
            continue;
        }
        // A group: its prefix, then its digits a pair at a time up to the next separator. An odd
        // count is told only when every digit is hex.
        const std::size_t group = pos;
        if (HasHexPrefix(text.substr(pos))) {
            pos += 2;
        }
        const std::size_t digits = pos;
        while (pos < size) {
            const int high = HexValue(text[pos]);
            if (high == kSeparator) {
                break;
            }
            const int low = pos + 1 < size ? HexValue(text[pos + 1]) : kSeparator;
            if (high < 0 || (low < 0 && low != kSeparator)) {
                return Fail(text, group, kNotHex, error);
            }
            if (low == kSeparator) {
                return Fail(text, group, kOdd, error);
            }
            bytes.push_back(static_cast<std::uint8_t>(high << kNibbleBits | low));
            pos += 2;
        }
        if (pos == digits) {
            return Fail(text, group, kNotHex, error);
        }
    }
    if (bytes.empty()) {
        error = "no bytes in " + Quoted(text);
        return false;
    }
    return true;
}

std::string BytesText(std::span<const std::uint8_t> bytes) {
    std::string text;
    SetBytesText(bytes, text);
    return text;
}

void SetBytesText(std::span<const std::uint8_t> bytes, std::string& text) {
    // A poll's every value passes here. The digits go in place, into room that has their number
    // already when the value before had as many bytes: a string for each byte (core's
    // ByteToHexPair, the same digits) cost more than the rest of the field.
    const std::size_t size = bytes.empty() ? 0 : bytes.size() * 3 - 1;
    if (text.size() != size) {
        text.resize(size);
    }
    char* at = text.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            *at++ = ' ';
        }
        *at++ = kHexDigits[bytes[i] >> kNibbleBits];
        *at++ = kHexDigits[bytes[i] & kLowNibble];
    }
}

}  // namespace cli
