// The leading significant decimal digits of a double, exactly rounded: the first step of the value
// text. Internal to the core.
#pragma once

namespace core {

// The number of digits that LeadingDigits writes.
inline constexpr int kLeadingDigits = 18;

// Writes the first 18 significant decimal digits of `magnitude` (finite and greater than 0) as
// ASCII into digits[0] to digits[17], rounded to nearest with ties to even, and returns the decimal
// exponent of the first: magnitude is about d0.d1...d17 times 10^exponent. The same digits as
// std::to_chars(scientific, precision 17), by integer arithmetic for the values of single-precision
// numbers (what the data types give) and by std::to_chars for every other double.
// LeadingDigits(0.1, d) == -1 with d "100000000000000006"; LeadingDigits(0x1p-26, d) == -8 with
// d "149011611938476562" (the exact value ends in 625: a tie, kept even).
int LeadingDigits(double magnitude, char* digits);

}  // namespace core
