// Output of the test helpers: text written to standard output as UTF-8, whatever the console code
// page, so that the shell scripts under Wine read the Chinese texts as they are.
// Example: PrintLine(L"选择数据类型") writes the UTF-8 bytes of the text and "\n".
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace helper {

// UTF-16 to UTF-8 with WideCharToMultiByte; an unpaired surrogate becomes U+FFFD.
// ToUtf8(L"数据") == "\xE6\x95\xB0\xE6\x8D\xAE".
inline std::string ToUtf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
    return out;
}

// Writes the text and a line feed; false when standard output cannot be written.
inline bool PrintLine(std::wstring_view text) {
    const std::string bytes = ToUtf8(text) + "\n";
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(),
                     static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE &&
           written == bytes.size();
}

}  // namespace helper
