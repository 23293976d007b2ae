#include "core/integer_text.h"

#include <limits>

#include "core/value_scan.h"

namespace core {

namespace {

// 10^20 is beyond every 64-bit integer, so an integer of more digits is out of range unread.
constexpr long long kMostDigits = std::numeric_limits<std::uint64_t>::digits10 + 1;
constexpr std::uint64_t kMaxMagnitude = std::numeric_limits<std::uint64_t>::max();
constexpr int kDecimalBase = 10;

// The digits of a number as written: integer digits, fraction digits, and the power of ten.
struct Digits : TScannedValue {
    // Digit k of the integer digits followed by the fraction digits and then zeros without end.
    char At(long long k) const {
        const auto i = static_cast<std::size_t>(k);
        if (i < integer.size()) {
            return integer[i];
        }
        return i - integer.size() < fraction.size() ? fraction[i - integer.size()] : '0';
    }
};

// "00" to "99": two digits a division by 100, half the divisions of writing one at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
constexpr std::uint64_t kHundred = 100;

// The digits of `magnitude` written backwards so that they end just before `end`; the first.
char* PutDigits(std::uint64_t magnitude, char* end) {
    char* at = end;
    while (magnitude >= kHundred) {
        const auto pair = static_cast<std::size_t>(magnitude % kHundred) * 2;
        magnitude /= kHundred;
        at -= 2;
        at[0] = kDigitPairs[pair];
        at[1] = kDigitPairs[pair + 1];
    }
    if (magnitude >= kDecimalBase) {
        const auto pair = static_cast<std::size_t>(magnitude) * 2;
        at -= 2;
        at[0] = kDigitPairs[pair];
        at[1] = kDigitPairs[pair + 1];
    } else {
        *--at = static_cast<char>('0' + magnitude);
    }
    return at;
}

// A sign and the 20 digits of the largest magnitude.
constexpr std::size_t kLongestText = std::numeric_limits<std::uint64_t>::digits10 + 2;

}  // namespace

// Written into a buffer of our own and appended once: one call into the string, not one a digit.
void AppendUnsignedText(std::uint64_t value, std::string& out) {
    char buffer[kLongestText];
    char* const end = std::end(buffer);
    const char* const first = PutDigits(value, end);
    out.append(first, static_cast<std::size_t>(end - first));
}

void AppendSignedText(std::int64_t value, std::string& out) {
    char buffer[kLongestText];
    char* const end = std::end(buffer);
    // The magnitude in unsigned arithmetic, so that the int64 minimum has one.
    const auto bits = static_cast<std::uint64_t>(value);
    char* first = PutDigits(value < 0 ? 0 - bits : bits, end);
    if (value < 0) {
        *--first = '-';
    }
    out.append(first, static_cast<std::size_t>(end - first));
}

namespace {

// The integer of scanned digits, truncated or, when `whole`, refused with itFraction where digits
// other than 0 follow the point.
TIntegerReading ReadDigits(const Digits& digits, std::int64_t min, std::uint64_t max, bool whole) {
    // The first nonzero digit, and how many digits stand between it and the point.
    const auto written = static_cast<long long>(digits.integer.size() + digits.fraction.size());
    long long lead = 0;
    while (lead < written && digits.At(lead) == '0') {
        ++lead;
    }
    if (lead == written) {
        return {itNumber, false, 0};  // zero digits
    }
    const long long before = static_cast<long long>(digits.integer.size()) + digits.exponent - lead;
    if (before <= 0) {
        // None before the point: zero truncated, within every range, but a fraction all the same.
        return {whole ? itFraction : itNumber, false, 0};
    }
    if (before > kMostDigits) {
        return {itOutOfRange, false, 0};
    }
    std::uint64_t magnitude = 0;
    for (long long k = lead; k < lead + before; ++k) {
        const auto digit = static_cast<std::uint64_t>(digits.At(k) - '0');
        if (magnitude > (kMaxMagnitude - digit) / kDecimalBase) {
            return {itOutOfRange, false, 0};
        }
        magnitude = magnitude * kDecimalBase + digit;
    }
    // The magnitude of min, computed in unsigned arithmetic so that the int64 minimum has one.
    const std::uint64_t limit = digits.negative ? 0 - static_cast<std::uint64_t>(min) : max;
    if (magnitude > limit) {
        return {itOutOfRange, false, 0};
    }
    if (whole) {
        for (long long k = lead + before; k < written; ++k) {
            if (digits.At(k) != '0') {
                return {itFraction, false, 0};
            }
        }
    }
    return {itNumber, digits.negative, magnitude};
}

}  // namespace

TIntegerReading ReadIntegerText(std::string_view text, std::int64_t min, std::uint64_t max) {
    Digits digits;
    if (!ScanValueText(text, digits)) {
        return {itUnreadable, false, 0};
    }
    return ReadDigits(digits, min, max, false);
}

TIntegerReading ReadExactIntegerText(std::string_view text, std::int64_t min, std::uint64_t max) {
    Digits digits;
    if (!ScanStrictValueText(text, digits)) {
        return {itUnreadable, false, 0};
    }
    return ReadDigits(digits, min, max, true);
}

}  // namespace core
