// How the MODBUS library fails, and the formatter that keeps each of its messages one whole
// sentence in the source, so that a message a user reports can be found by searching for it.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace modbus {

// A frame cannot be read or a request cannot be built. what() is a sentence that names the field
// at fault, lower case and without a final full stop, e.g. "byte count 6 does not match the 4 data
// bytes that follow it".
class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

inline constexpr std::string_view kPlaceholder = "{}";

constexpr std::size_t CountPlaceholders(std::string_view pattern) {
    std::size_t count = 0;
    for (std::size_t at = pattern.find(kPlaceholder); at != std::string_view::npos;
         at = pattern.find(kPlaceholder, at + kPlaceholder.size())) {
        ++count;
    }
    return count;
}

// Reached only while a pattern is checked at compile time, where calling it is the error.
void PlaceholdersDoNotMatchArguments();

// A message pattern with exactly `N` placeholders "{}", checked where it is written.
template <std::size_t N>
struct Pattern {
    // Implicit, so that a call passes the string literal itself.
    consteval Pattern(const char* pattern) : text(pattern) {
        if (CountPlaceholders(text) != N) {
            PlaceholdersDoNotMatchArguments();
        }
    }
    std::string_view text;
};

inline std::string Piece(std::string_view text) {
    return std::string(text);
}

template <std::integral T>
std::string Piece(T value) {
    if constexpr (std::is_signed_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else {
        return std::to_string(static_cast<unsigned long long>(value));
    }
}

std::string Fill(std::string_view pattern, std::span<const std::string> pieces);

}  // namespace detail

// The pattern with each "{}" replaced by the next argument, a string or an integer in decimal;
// the number of placeholders must be the number of arguments, or the call does not compile.
// Message("byte count {} does not match the {} that follow it", 6, Counted(4, "data byte")) ==
// "byte count 6 does not match the 4 data bytes that follow it".
template <typename... Args>
std::string Message(detail::Pattern<sizeof...(Args)> pattern, const Args&... args) {
    const std::array<std::string, sizeof...(Args)> pieces{detail::Piece(args)...};
    return detail::Fill(pattern.text, pieces);
}

// A count and its noun, which takes an "s" unless the count is 1: Counted(1, "byte") == "1 byte",
// Counted(4, "data byte") == "4 data bytes".
std::string Counted(std::size_t count, std::string_view noun);

}  // namespace modbus
