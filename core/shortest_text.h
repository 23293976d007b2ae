// The shortest texts of reals: the fewest significant digits that read back to the same number.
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

}  // namespace core
