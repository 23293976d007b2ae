// The one UTF-8 decoder: the command line's widths and options, the escaping of text in registers.
#pragma once

#include <cstddef>
#include <string_view>

namespace core {

inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The Unicode scalars: U+0000 to U+10FFFF but the surrogates U+D800 to U+DFFF, which UTF-8 has no
// form for.
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;
inline constexpr char32_t kFirstSurrogate = 0xD800;
inline constexpr char32_t kLastSurrogate = 0xDFFF;

// The character whose UTF-8 sequence starts at text[at], and `at` moved past it; `at` must be
// below text.size(). A byte that
// starts no valid sequence (a stray continuation byte, a cut, overlong or surrogate sequence, or
// one beyond U+10FFFF) gives kNotUtf8 and moves `at` by one byte.
// NextCodePoint("\xD9\xAB", at = 0) == U'\u066B', at == 2.
char32_t NextCodePoint(std::string_view text, std::size_t& at);

}  // namespace core
