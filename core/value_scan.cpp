#include "core/value_scan.h"

#include "core/field_text.h"

namespace core {

namespace {

// Exponent digits are taken while the exponent is still below this.
constexpr int kExponentLimit = 500;
constexpr int kDecimalBase = 10;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool ScanValueText(std::string_view text, TScannedValue& scanned) {
    const std::string_view separator = DecimalSeparatorText();
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        scanned.negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t numberBegin = pos;
    while (pos < size && IsDigit(text[pos])) {
        ++pos;
    }
    scanned.integer = text.substr(numberBegin, pos - numberBegin);
    bool hasSeparator = false;
    if (text.substr(pos, separator.size()) == separator) {
        hasSeparator = true;
        pos += separator.size();
        const std::size_t fractionBegin = pos;
        while (pos < size && IsDigit(text[pos])) {
            ++pos;
        }
        scanned.fraction = text.substr(fractionBegin, pos - fractionBegin);
    }
    if (scanned.integer.empty() && !hasSeparator) {
        return false;  // no digit and no separator: empty, blank or a lone sign
    }
    const std::size_t exponentBegin = pos;
    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        int exponent = 0;
        while (pos < size && IsDigit(text[pos]) && exponent < kExponentLimit) {
            exponent = exponent * kDecimalBase + (text[pos] - '0');
            ++pos;
        }
        scanned.exponent = negativeExponent ? -exponent : exponent;
    }
    scanned.number = text.substr(numberBegin, pos - numberBegin);
    scanned.exponentText = text.substr(exponentBegin, pos - exponentBegin);
    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    return pos == size;
}

bool ScanStrictValueText(std::string_view text, TScannedValue& scanned) {
    if (!ScanValueText(text, scanned)) {
        return false;
    }
    const bool hasDigit = !scanned.integer.empty() || !scanned.fraction.empty();
    const bool exponentWhole = scanned.exponentText.empty() || IsDigit(scanned.exponentText.back());
    return hasDigit && exponentWhole;
}

}  // namespace core
