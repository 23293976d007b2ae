#include "core/field_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "core/ascii_case.h"
#include "core/hex_digits.h"
#include "core/leading_digits.h"
#include "core/utf8.h"
#include "core/value_layout.h"
#include "core/value_scan.h"

namespace core {

namespace {

// The separator and its UTF-8 form, kept together so each call reads them without encoding.
struct Separator {
    char32_t code = U'.';
    std::array<char, 4> bytes{'.'};
    std::size_t size = 1;
};

Separator gSeparator;

std::string_view SeparatorText() {
    return {gSeparator.bytes.data(), gSeparator.size};
}

// The significant digits kept on the screen, rounded from the kLeadingDigits (18) computed first.
constexpr int kShownDigits = 15;
// Plain form for 10^-4 <= magnitude < 10^15, as decimal exponents of 0.d1d2... times 10^X.
constexpr int kPlainMaxX = 15;
constexpr int kPlainMinX = -3;

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kNibbleBits = 4;
constexpr std::uint8_t kNibbleMask = 0x0F;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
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
    const int high = UpperHexDigitValue(upperCased[0]);
    const int low = UpperHexDigitValue(upperCased[1]);
    if (high < 0 || low < 0) {
        return 0;
    }
    return static_cast<std::uint8_t>((high << kNibbleBits) | low);
}

std::string ByteToHexPair(std::uint8_t value) {
    return {kHexDigits[value >> kNibbleBits], kHexDigits[value & kNibbleMask]};
}

void AppendLaidOut(bool negative, const char* digits, std::size_t count, int exponent,
                   std::string& text) {
    // The text is put together on the stack, copying fixed blocks of digits or 4 separator bytes
    // and then advancing by the real size: cheaper than copies of varying size.
    std::array<char, 64> out;  // the longest text has 27 bytes (17 digits), plus a block of
                               // slack
    char* o = out.data();
    auto putDigits = [&o, digits](std::size_t from, std::size_t size) {
        std::memcpy(o, digits + from, kLayoutSlack);
        o += size;
    };
    auto putSeparator = [&o] {
        std::memcpy(o, gSeparator.bytes.data(), gSeparator.bytes.size());
        o += gSeparator.size;
    };
    auto putZeros = [&o](std::size_t size) {
        std::memset(o, '0', kLayoutSlack);
        o += size;
    };
    if (negative) {
        *o++ = '-';
    }
    const int x = exponent + 1;  // the number is 0.d1d2... times 10^x
    if (x > kPlainMaxX || x < kPlainMinX) {
        // d1[.d2...dn]E[-]|X-1|
        *o++ = digits[0];
        if (count > 1) {
            putSeparator();
            putDigits(1, count - 1);
        }
        *o++ = 'E';
        int e = x - 1;
        if (e < 0) {
            *o++ = '-';
            e = -e;
        }
        if (e >= 100) {
            *o++ = static_cast<char>('0' + e / 100);
        }
        if (e >= 10) {
            *o++ = static_cast<char>('0' + e / 10 % 10);
        }
        *o++ = static_cast<char>('0' + e % 10);
    } else if (x >= 1) {
        // Integer digits, zero-filled, then the fraction if any.
        const auto whole = static_cast<std::size_t>(x);
        if (count <= whole) {
            putDigits(0, count);
            putZeros(whole - count);
        } else {
            putDigits(0, whole);
            putSeparator();
            putDigits(whole, count - whole);
        }
    } else {
        // 0.000ddd
        *o++ = '0';
        putSeparator();
        putZeros(static_cast<std::size_t>(-x));
        putDigits(0, count);
    }
    text.append(out.data(), o);
}

std::string ValueToText(double value) {
    std::string text;
    AppendValueText(value, text);
    return text;
}

void AppendValueText(double value, std::string& text) {
    // 1. and 2. The values without digits.
    if (std::isnan(value)) {
        text += "NAN";
        return;
    }
    if (std::isinf(value)) {
        text += value < 0 ? "-INF" : "INF";
        return;
    }
    if (value == 0) {
        text += '0';
        return;
    }
    // 3. The 18 leading digits, exactly rounded. With d1 moved over the point, digit k stands at
    // index k.
    std::array<char, 64> buffer{};  // 19 bytes written; the rest is read as slack, never shown
    const char* const digits = &buffer[1];
    const int exponent10 = LeadingDigits(std::fabs(value), &buffer[1]);
    int x = exponent10 + 1;  // the value is 0.d1d2... times 10^x

    // 4. Round to 15 digits on the 16th alone.
    std::size_t n = kShownDigits;
    if (buffer[kShownDigits + 1] >= '5') {
        std::size_t k = kShownDigits;
        while (k >= 1 && buffer[k] == '9') {
            buffer[k--] = '0';
        }
        if (k >= 1) {
            ++buffer[k];
        } else {
            buffer[1] = '1';  // all nines: 10^x
            n = 1;
            ++x;
        }
    }
    // 5. Drop trailing zeros; d1 is never zero.
    while (buffer[n] == '0') {
        --n;
    }

    AppendLaidOut(value < 0, digits, n, x - 1, text);
}

namespace {

constexpr TValueReading kUnreadable{vtUnreadable, 0.0};

TValueReading Number(double value) {
    return {vtNumber, value};
}

// The whole grammar, for any separator.
TValueReading ReadNumber(std::string_view text) {
    TScannedValue scanned;
    if (!ScanValueText(text, scanned)) {
        return kUnreadable;
    }
    const bool negative = scanned.negative;
    if (scanned.integer.empty() && scanned.fraction.empty()) {
        return Number(negative ? -0.0 : 0.0);  // "." and "-." are zeros
    }

    // The standard library rounds correctly but reads only "." as the separator: hand it the
    // mantissa and exponent as they stand, or with the separator replaced.
    std::string_view number = scanned.number;
    std::string replaced;
    if (SeparatorText() != ".") {
        replaced.reserve(number.size());
        replaced.append(scanned.integer);
        replaced += '.';
        replaced.append(scanned.fraction);
        replaced.append(scanned.exponentText);
        number = replaced;
    }
    double magnitude = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        // Reported alike for both ends of the range: overflow reads as 0, underflow keeps the sign.
        if (DecimalOrder(scanned.integer, scanned.fraction, scanned.exponent) >= 0) {
            return {vtBeyondRange, 0.0};
        }
        return Number(negative ? -0.0 : 0.0);
    }
    return Number(negative ? -magnitude : magnitude);
}

// With "." as the separator the standard library scans the same mantissa and exponent as the
// grammar, so only what it reads differently is checked here. False leaves the text to the whole
// grammar: no digit before the exponent, four exponent digits or more, a range error.
bool ReadWithPoint(std::string_view text, TValueReading& reading) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ') {
        ++p;
    }
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // It would also read "inf" and "nan".
    if (p == end || !(IsDigit(*p) || *p == '.')) {
        reading = kUnreadable;
        return true;
    }
    double magnitude = 0;
    const auto [numberEnd, ec] = std::from_chars(p, end, magnitude);
    if (ec != std::errc()) {
        return false;
    }
    // Digits at the end of what it read belong to an exponent when an "E" stands before them.
    const char* digits = numberEnd;
    while (digits != p && IsDigit(digits[-1])) {
        --digits;
    }
    const char* marker = digits;
    if (marker != p && (marker[-1] == '+' || marker[-1] == '-')) {
        --marker;
    }
    const bool hasExponent = marker != p && (marker[-1] == 'E' || marker[-1] == 'e');
    if (hasExponent) {
        while (digits != numberEnd && *digits == '0') {
            ++digits;
        }
        constexpr std::ptrdiff_t kAlwaysBelowLimit = 3;  // digits of the largest exponent < 500
        if (numberEnd - digits > kAlwaysBelowLimit) {
            return false;
        }
    }
    // An exponent without digits, which it does not take, then trailing spaces.
    const char* q = numberEnd;
    if (!hasExponent && q != end && (*q == 'E' || *q == 'e')) {
        ++q;
        if (q != end && (*q == '+' || *q == '-')) {
            ++q;
        }
    }
    while (q != end && *q == ' ') {
        ++q;
    }
    reading = q != end ? kUnreadable : Number(negative ? -magnitude : magnitude);
    return true;
}

}  // namespace

TValueReading ReadValueText(std::string_view text) {
    TValueReading reading = kUnreadable;
    if (gSeparator.size == 1 && gSeparator.bytes[0] == '.' && ReadWithPoint(text, reading)) {
        return reading;
    }
    return ReadNumber(text);
}

TValueReading ReadValueTextOrSpecial(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first != std::string_view::npos) {
        const std::string_view word = text.substr(first, text.find_last_not_of(' ') + 1 - first);
        struct Special {
            std::string_view text;
            double value;
        };
        constexpr Special kSpecials[] = {
            {"INF", std::numeric_limits<double>::infinity()},
            {"-INF", -std::numeric_limits<double>::infinity()},
            {"NAN", std::numeric_limits<double>::quiet_NaN()},
        };
        for (const Special& special : kSpecials) {
            if (EqualIgnoringAsciiCase(word, special.text)) {
                return {vtNumber, special.value};
            }
        }
    }
    return ReadValueText(text);
}

double TextToValue(std::string_view text) {
    return ReadValueText(text).value;
}

char32_t DecimalSeparator() {
    return gSeparator.code;
}

std::string_view DecimalSeparatorText() {
    return SeparatorText();
}

void SetDecimalSeparator(char32_t separator) {
    if (separator > kMaxCodePoint ||
        (separator >= kFirstSurrogate && separator <= kLastSurrogate)) {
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
