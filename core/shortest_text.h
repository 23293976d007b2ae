// Texts of reals that read back to the same number: the shortest, and the window's text of a double
// given the digits it needs.
#pragma once

#include <string>

namespace core {

// The fewest significant digits that read back, by TextToValue (and then rounded to a single, as
// SplitValue rounds, when `single`), to exactly `value`, appended to `out`. Laid out as
// ValueToText lays out its digits: plain for 1E-4 <= |value| < 1E15, else the digits, "E" and the
// exponent; DecimalSeparator() before a fraction; "INF", "-INF", "NAN" (any NaN); "0" and "-0".
// With `single` set, a value that is no single is written as the single SplitValue rounds it to,
// and one beyond the largest single as the double it is (1e300: "1E300"); never fails.
// Single 0.1 (3D CC CC CD): "0.1"; double 0.1: "0.1"; 1.5e15: "1.5E15"; 9.999e-5: "9.999E-5";
// the largest double: "1.7976931348623157E308".
void AppendShortestText(double value, bool single, std::string& out);

// The window's text of a double, given the digits it needs to read back (by TextToValue) to
// exactly `value`, appended to `out`: ValueToText's 15 digits when they do; else 16 significant
// digits when some text of 16 does, else 17 (which always do), the nearest of that count that
// reads back. Of a normal double that is the shortest text (AppendShortestText's digits); of a
// subnormal the window's 15 digits where they read back ("4.94065645841247E-324", not "5E-324").
// Laid out as ValueToText lays out its digits (plain for 1E-4 <= |value| < 1E15, else "E" and the
// exponent; DecimalSeparator(); "INF", "-INF", "NAN"), but "-0" for minus zero, so that it reads
// back. 0.1: "0.1"; 2^60: "1.152921504606847E18"; the largest double: "1.7976931348623157E308",
// where ValueToText's "1.79769313486232E308" lies beyond the range of a double.
void AppendReadBackText(double value, std::string& out);

}  // namespace core
