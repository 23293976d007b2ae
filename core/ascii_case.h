// Names compared with ASCII case ignored, as the type, order and special value names are read.
// Internal to the core.
#pragma once

#include <algorithm>
#include <string_view>

namespace core {

// ASCII A-Z as a-z; every other byte, UTF-8 sequences included, kept. LowerAscii('F') == 'f'.
constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `a` and `b` are the same bytes once ASCII letters are of one case.
// EqualIgnoringAsciiCase("efCDab", "EFCDAB") == true, EqualIgnoringAsciiCase("\xC3\xA4",
// "\xC3\x84")
// == false.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace core
