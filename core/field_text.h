// The text forms of the byte fields (two hex digits) and of the value field (a decimal number).
// None of these functions fails; they depend on no C library locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// ASCII a-z to A-Z; every other byte, UTF-8 sequences included, is kept. UpperCase("7f\xC3\xA4") ==
// "7F\xC3\xA4".
std::string UpperCase(std::string_view text);

// The byte named by the first two characters, which must be 0-9 or A-F; anything else gives 0.
// HexPairToByte("ABC") == 171, HexPairToByte("7") == 0, HexPairToByte("7f") == 0 (not upper-cased).
std::uint8_t HexPairToByte(std::string_view upperCased);

// Two upper-case hex digits. ByteToHexPair(10) == "0A".
std::string ByteToHexPair(std::uint8_t value);

// At most 15 significant digits, plain for 1E-4 <= |rounded| < 1E15, else exponent form; "0" for
// both zeros, "INF", "-INF", "NAN". Uses DecimalSeparator(). ValueToText(1.5e15) == "1.5E15",
// ValueToText(0.00009999) == "9.999E-5".
// The 15 digits: the value's 18 leading significant digits, exactly rounded, are cut to 15, and
// the 15th goes up by one when the 16th is 5 or more, whatever follows it (a carry through nines
// gives the next power of ten); trailing zeros are dropped. So the single with code bytes
// 5F 0A CE B4, exactly 10002129734529449984 (18 digits 100021297345294500), gives
// "1.00021297345295E19", though the exact value lies below the halfway point.
std::string ValueToText(double value);

// ValueToText(value) appended to `text`, for a caller that writes many values into one buffer.
void AppendValueText(double value, std::string& text);

// Spaces, optional sign, digits with at most one separator, optional exponent (E/e, sign, digits
// up to the 500 rule), spaces. Correctly rounded. Unreadable text or overflow gives +0; underflow
// keeps the sign. TextToValue("  -3.25E+2  ") == -325, TextToValue("1e400") == 0.
// The 500 rule: exponent digits are taken while the exponent's value is still below 500, leading
// zeros not counting; the digit that brings it to 500 or more is the last one taken, and a digit
// after it is an unexpected character, which makes the text unreadable. "1e5000" is unreadable
// (0); "1e4000" is taken whole, so "0." with 4,000 zeros and a 1, then "e4000", reads 0.1.
double TextToValue(std::string_view text);

// What a value text holds, by the rules of TextToValue.
enum TValueText {
    vtNumber,      // a number within the double range, underflow to a signed zero included
    vtUnreadable,  // not of the grammar above
    vtBeyondRange  // of the grammar, but its magnitude rounds beyond the largest finite double
};

// The kind of a value text and its value; the value is +0 unless the kind is vtNumber, so
// ReadValueText(t).value == TextToValue(t) for every text. For a caller that reports what the
// window silently reads as 0: ReadValueText("1e400").kind == vtBeyondRange,
// ReadValueText("1,5").kind == vtUnreadable (with "." as the separator).
struct TValueReading {
    TValueText kind;
    double value;
};
TValueReading ReadValueText(std::string_view text);

// ReadValueText, and also the texts that ValueToText writes for what is no finite number: "INF",
// "-INF" and "NAN" (ASCII case ignored, spaces around), so that what was written reads back. The
// window keeps to ReadValueText, where these texts are no number.
// ReadValueTextOrSpecial(" -inf ").value == -infinity, ReadValueTextOrSpecial("NAN") a quiet NaN.
TValueReading ReadValueTextOrSpecial(std::string_view text);

// The decimal separator that ValueToText writes and TextToValue reads; U'.' until set.
char32_t DecimalSeparator();

// DecimalSeparator() as its UTF-8 bytes, for a reader or writer of the same texts. "." until set.
std::string_view DecimalSeparatorText();

// Sets the separator: one Unicode character, written and read as its UTF-8 bytes. A value that is
// no Unicode scalar (a surrogate, or beyond U+10FFFF) has no UTF-8 form and sets U'.' instead.
// SetDecimalSeparator(U'\u066B') makes ValueToText(0.5) == "0\xD9\xAB5".
void SetDecimalSeparator(char32_t separator);

}  // namespace core
