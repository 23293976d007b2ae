// The one UTF-8 decoder: the command line's widths and options, the escaping of text in registers.
#pragma once

#include <cstddef>
#include <string_view>

namespace core {

inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The character whose UTF-8 sequence starts at text[at], and `at` moved past it. A byte that
// starts no valid sequence (a stray continuation byte, a cut, overlong or surrogate sequence, or
// one beyond U+10FFFF) gives kNotUtf8 and moves `at` by one byte.
// NextCodePoint("\xD9\xAB", at = 0) == U'\u066B', at == 2.
char32_t NextCodePoint(std::string_view text, std::size_t& at);

}  // namespace core
