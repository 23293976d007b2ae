// Texts at the edge between the shared layer, which speaks UTF-8 (std::string), and the wide
// Win32 API, which speaks UTF-16 (std::wstring).
#pragma once

#include <string>
#include <string_view>

namespace app {

// With MultiByteToWideChar / WideCharToMultiByte: invalid UTF-8 becomes U+FFFD, an unpaired
// surrogate U+FFFD in UTF-8. ToUtf16("1,5") == L"1,5"; ToUtf8(L"\u2192") == "\xE2\x86\x92".
std::wstring ToUtf16(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// The same units as the shared layer's UTF-16 strings (wchar_t is 16 bits wide on Windows).
std::u16string ToU16(std::wstring_view text);
std::wstring FromU16(std::u16string_view text);

}  // namespace app
