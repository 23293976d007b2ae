// How the value texts lay out their significant digits, shared by the window's 15 digits and the
// shortest texts. Internal to the core; defined in field_text.cpp beside the separator it writes.
#pragma once

#include <cstddef>
#include <string>

namespace core {

// AppendLaidOut copies digits and zeros in fixed blocks of this size, cheaper than copies of
// varying size: it takes at most this many digits and may read as many bytes past the last one
// (never writing them out).
inline constexpr std::size_t kLayoutSlack = 32;

// The number d1.d2...dn times 10^exponent appended to `text`, "-" first when `negative`: plain for
// -4 <= exponent <= 14 (zero-filled to the point, or "0", the separator and zeros before d1), else
// d1, the separator and the other digits if any, "E" and the exponent. `digits` holds `count`
// (1 to kLayoutSlack) ASCII digits, d1 not 0 and dn not 0, and kLayoutSlack readable bytes after
// them.
// Digits "15", exponent 15: "1.5E15"; digits "9999", exponent -5: "9.999E-5"; digits "25",
// exponent 1: "25".
void AppendLaidOut(bool negative, const char* digits, std::size_t count, int exponent,
                   std::string& text);

}  // namespace core
