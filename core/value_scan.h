// The grammar of value texts, scanned once for the reader of doubles and the exact reader of
// integers. Internal to the core.
#pragma once

#include <string_view>

namespace core {

// A value text taken apart, every view into the scanned text.
struct TScannedValue {
    bool negative = false;
    std::string_view integer;   // the digits before the separator, maybe none
    std::string_view fraction;  // the digits after it, maybe none
    int exponent = 0;           // signed; 0 without an exponent or without its digits
    // From the first digit or the separator to the end of the exponent as written: the number
    // without spaces and sign; and of it, what follows the fraction digits ("E+12", "e", "").
    std::string_view number;
    std::string_view exponentText;
};

// The text by ReadValueText's grammar with DecimalSeparatorText() as the separator: spaces,
// optional sign, digits with at most one separator (and at least a digit or the separator),
// optional exponent (E or e, optional sign, digits taken while the exponent is below 500, leading
// zeros not counting), spaces. False for a text not of it (`scanned` then partly set).
// ScanValueText(" -12.5e3 ", s) gives negative, "12", "5", 3, "12.5e3", "e3"; "." gives "", "", 0.
bool ScanValueText(std::string_view text, TScannedValue& scanned);

// ScanValueText, held further to a digit in the number and, after an exponent's "E" and sign, a
// digit of the exponent: the grammar of the texts sent to a device, where "." and "-." are no zero
// and "1e", "1E-" and "1e+" no 1. False for a text not of it. "5.", ".5" and "1e0" are of it.
bool ScanStrictValueText(std::string_view text, TScannedValue& scanned);

}  // namespace core
