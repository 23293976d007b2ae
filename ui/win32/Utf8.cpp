/*
 * Converts texts between UTF-8 and UTF-16 with the Win32 conversion calls, and between wchar_t and
 * char16_t strings unit by unit. Each UTF conversion asks Windows for the length first, then
 * converts into a string of exactly that size.
 */
#include "Utf8.h"

#include <windows.h>

namespace app {

std::wstring ToUtf16(std::string_view text) {
    // An empty input returns at once, as the conversion calls refuse a zero length.
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // With no buffer, the call gives the number of UTF-16 units needed; with the size passed
    // explicitly, no terminating null is counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string ToUtf8(std::wstring_view text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::u16string ToU16(std::wstring_view text) {
    // Each 16-bit unit is copied as it is, so a surrogate pair stays two units.
    return std::u16string(text.begin(), text.end());
}

std::wstring FromU16(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace app
