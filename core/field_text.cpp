#include "core/field_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace core {

namespace {

// The separator and its UTF-8 form, kept together so each call reads them without encoding.
struct Separator {
    char32_t code = U'.';
    std::array<char, 4> bytes{'.'};
    std::size_t size = 1;
};

Separator gSeparator;

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;

std::string_view SeparatorText() {
    return {gSeparator.bytes.data(), gSeparator.size};
}

// The significant digits kept on the screen, and the ones computed before the last rounding.
constexpr int kShownDigits = 15;
constexpr int kExactDigits = 18;
// Plain form for 10^-4 <= magnitude < 10^15, as decimal exponents of 0.d1d2... times 10^X.
constexpr int kPlainMaxX = 15;
constexpr int kPlainMinX = -3;
// Exponent digits are taken while the exponent is still below this.
constexpr int kExponentLimit = 500;

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The power of ten of the leading nonzero digit of integer.fraction times 10^exponent; the digits
// are not all zero.
long DecimalOrder(std::string_view integer, std::string_view fraction, int exponent) {
    const std::size_t firstInteger = integer.find_first_not_of('0');
    if (firstInteger != std::string_view::npos) {
        return static_cast<long>(integer.size() - firstInteger) - 1 + exponent;
    }
    const std::size_t firstFraction = fraction.find_first_not_of('0');
    return -static_cast<long>(firstFraction) - 1 + exponent;
}

}  // namespace

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::uint8_t HexPairToByte(std::string_view upperCased) {
    if (upperCased.size() < 2) {
        return 0;
    }
    const int high = HexValue(upperCased[0]);
    const int low = HexValue(upperCased[1]);
    if (high < 0 || low < 0) {
        return 0;
    }
    return static_cast<std::uint8_t>(high * 16 + low);
}

std::string ByteToHexPair(std::uint8_t value) {
    return {kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

std::string ValueToText(double value) {
    // 1. and 2. The values without digits.
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0) {
        return "0";
    }
    // 3. The 18 leading digits, exactly rounded: "d.ddddddddddddddddde-XXX".
    std::array<char, 32> buffer;
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                      std::chars_format::scientific, kExactDigits - 1);
    (void)ec;  // the buffer holds the longest form
    std::array<char, kExactDigits> digits;
    digits[0] = buffer[0];
    std::memcpy(&digits[1], &buffer[2], kExactDigits - 1);
    const char* exponentText = &buffer[kExactDigits + 2];  // after "e"
    int exponent10 = 0;
    std::from_chars(exponentText + (*exponentText == '+' ? 1 : 0), end, exponent10);
    int x = exponent10 + 1;  // the value is 0.d1d2... times 10^x

    // 4. Round to 15 digits on the 16th alone.
    int n = kShownDigits;
    if (digits[kShownDigits] >= '5') {
        int i = kShownDigits - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            digits[0] = '1';
            n = 1;
            ++x;
        }
    }
    // 5. Drop trailing zeros; d1 is never zero.
    while (digits[static_cast<std::size_t>(n - 1)] == '0') {
        --n;
    }

    const std::string_view separator = SeparatorText();
    const std::string_view shown(digits.data(), static_cast<std::size_t>(n));
    std::string text;
    text.reserve(24);
    if (value < 0) {
        text += '-';
    }
    if (x > kPlainMaxX || x < kPlainMinX) {
        // 6. d1[.d2...dn]E[-]|X-1|
        text += shown[0];
        if (n > 1) {
            text += separator;
            text += shown.substr(1);
        }
        text += 'E';
        std::array<char, 8> exponent;
        const auto written =
            std::to_chars(exponent.data(), exponent.data() + exponent.size(), x - 1);
        text.append(exponent.data(), written.ptr);
    } else if (x >= 1) {
        // 7. Integer digits, zero-filled, then the fraction if any.
        const auto whole = static_cast<std::size_t>(x);
        if (shown.size() <= whole) {
            text += shown;
            text.append(whole - shown.size(), '0');
        } else {
            text += shown.substr(0, whole);
            text += separator;
            text += shown.substr(whole);
        }
    } else {
        // 8. 0.000ddd
        text += '0';
        text += separator;
        text.append(static_cast<std::size_t>(-x), '0');
        text += shown;
    }
    return text;
}

double TextToValue(std::string_view text) {
    const std::string_view separator = SeparatorText();
    std::size_t pos = 0;
    const std::size_t size = text.size();
    // 1. Leading spaces.
    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    // 2. The sign.
    bool negative = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // 3. The mantissa: digits, then optionally the separator and digits.
    const std::size_t mantissaBegin = pos;
    while (pos < size && IsDigit(text[pos])) {
        ++pos;
    }
    const std::size_t integerEnd = pos;
    bool hasSeparator = false;
    if (text.substr(pos, separator.size()) == separator) {
        hasSeparator = true;
        pos += separator.size();
        while (pos < size && IsDigit(text[pos])) {
            ++pos;
        }
    }
    const std::size_t mantissaEnd = pos;
    if (mantissaEnd == mantissaBegin) {
        return 0;  // no digit and no separator: empty, blank or a lone sign
    }
    const std::size_t fractionBegin = integerEnd + (hasSeparator ? separator.size() : 0);
    const bool hasDigits = integerEnd > mantissaBegin || mantissaEnd > fractionBegin;
    // 4. The exponent, whose digits stop at the one that reaches the limit.
    int exponent = 0;
    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        while (pos < size && IsDigit(text[pos]) && exponent < kExponentLimit) {
            exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    const std::size_t exponentEnd = pos;
    // 5. Trailing spaces, then nothing.
    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    if (pos != size) {
        return 0;
    }
    if (!hasDigits) {
        return negative ? -0.0 : 0.0;  // "." and "-." are zeros
    }

    // The standard library rounds correctly but reads only "." as the separator: hand it the
    // mantissa and exponent as they stand, or with the separator replaced.
    std::string_view number = text.substr(mantissaBegin, exponentEnd - mantissaBegin);
    std::string replaced;
    if (separator != ".") {
        replaced.reserve(number.size());
        replaced.append(text.substr(mantissaBegin, integerEnd - mantissaBegin));
        replaced += '.';
        replaced.append(text.substr(fractionBegin, exponentEnd - fractionBegin));
        number = replaced;
    }
    double magnitude = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        // Reported alike for both ends of the range: overflow reads as 0, underflow keeps the sign.
        const bool overflow =
            DecimalOrder(text.substr(mantissaBegin, integerEnd - mantissaBegin),
                         text.substr(fractionBegin, mantissaEnd - fractionBegin), exponent) >= 0;
        return overflow || !negative ? 0.0 : -0.0;
    }
    return negative ? -magnitude : magnitude;
}

char32_t DecimalSeparator() {
    return gSeparator.code;
}

void SetDecimalSeparator(char32_t separator) {
    if (separator > kMaxCodePoint ||
        (separator >= kSurrogateFirst && separator <= kSurrogateLast)) {
        separator = U'.';
    }
    Separator s;
    s.code = separator;
    // UTF-8: 1 to 4 bytes by the size of the code point.
    if (separator < 0x80) {
        s.bytes = {static_cast<char>(separator)};
        s.size = 1;
    } else if (separator < 0x800) {
        s.bytes = {static_cast<char>(0xC0 | (separator >> 6)),
                   static_cast<char>(0x80 | (separator & 0x3F))};
        s.size = 2;
    } else if (separator < 0x10000) {
        s.bytes = {static_cast<char>(0xE0 | (separator >> 12)),
                   static_cast<char>(0x80 | ((separator >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (separator & 0x3F))};
        s.size = 3;
    } else {
        s.bytes = {static_cast<char>(0xF0 | (separator >> 18)),
                   static_cast<char>(0x80 | ((separator >> 12) & 0x3F)),
                   static_cast<char>(0x80 | ((separator >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (separator & 0x3F))};
        s.size = 4;
    }
    gSeparator = s;
}

}  // namespace core
