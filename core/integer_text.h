// Exact texts of 64-bit integers: written in all their digits, read without going through a double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// Every digit of `value`, a "-" before a negative one, appended to `out`.
// AppendUnsignedText(18446744073709551615, out) appends "18446744073709551615";
// AppendSignedText(-9223372036854775807 - 1, out) appends "-9223372036854775808".
void AppendUnsignedText(std::uint64_t value, std::string& out);
void AppendSignedText(std::int64_t value, std::string& out);

// What an integer reading found.
enum TIntegerText {
    itNumber,      // a value within [min, max]
    itUnreadable,  // not of ReadValueText's grammar
    itOutOfRange,  // of the grammar, but its value, truncated, lies outside [min, max]
    itFraction     // ReadExactIntegerText's only: within [min, max] truncated, but not whole
};

// An integer as sign and magnitude, so that both ends of int64 and uint64 fit; zero is never
// negative.
struct TIntegerReading {
    TIntegerText kind = itUnreadable;
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// The integer of a value text by ReadValueText's grammar (spaces, sign, digits with at most one
// DecimalSeparator(), optional exponent under the 500 rule, spaces), taken exactly from its digits:
// the fraction truncated toward zero, the exponent shifting the digits, however many there are.
// Fails by its kind only, never throws; the magnitude is 0 unless the kind is itNumber.
// ReadIntegerText("123456789e-5", 0, max) is 1234; "-0.9" is 0 (so within [0, max]); "1.9E1" is
// 19; "0.000e400" is 0; "1e400" is itOutOfRange; "-1.5" with min 0 is itOutOfRange; "1,5" (with
// "." as the separator) is itUnreadable.
// `min` is at most 0.
TIntegerReading ReadIntegerText(std::string_view text, std::int64_t min, std::uint64_t max);

// ReadIntegerText held to what a device is sent: ScanStrictValueText's grammar, so that ".", "-.",
// "1e", "1E-" and "1e+" are itUnreadable, and the value whole: a text with a digit other than 0
// after the point (the exponent applied) is itFraction where its truncation lies within
// [min, max], itOutOfRange where it does not. "1.9E1" and "19.0" are 19; "1.25E1" is itFraction,
// "-0.5" and "1e-400" with min 0 too; "-1.5" with min 0 is itOutOfRange; "0.000e400" is 0.
TIntegerReading ReadExactIntegerText(std::string_view text, std::int64_t min, std::uint64_t max);

}  // namespace core
