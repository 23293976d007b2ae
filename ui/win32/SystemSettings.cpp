#include "SystemSettings.h"

#include <windows.h>

#include "Utf8.h"
#include "core/field_text.h"
#include "ui/common/AppRules.h"

namespace app {

std::wstring ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // truncated: try again with room to spare
    }
}

std::wstring TitleFromExecutable(std::wstring_view path) {
    const auto lower = [](std::u16string text) {
        std::wstring wide = FromU16(text);
        if (!wide.empty())
            CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
        return ToU16(wide);
    };
    return FromU16(ui::TitleFromPath(ToU16(path), u"\\/", lower));
}

std::wstring UserDecimalPoint() {
    // Where the regional settings keep the user's choice, written by the program that changes
    // it: Wine's GetLocaleInfoEx goes on answering what this process read first.
    wchar_t stored[LOCALE_NAME_MAX_LENGTH] = {};
    DWORD size = sizeof(stored);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\International", L"sDecimal", RRF_RT_REG_SZ,
                     nullptr, stored, &size) == ERROR_SUCCESS)
        return stored;
    wchar_t point[LOCALE_NAME_MAX_LENGTH] = {};
    const int length =
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, point, LOCALE_NAME_MAX_LENGTH);
    return length > 0 ? std::wstring(point, static_cast<std::size_t>(length - 1)) : std::wstring();
}

void ReadDecimalSeparator() {
    core::SetDecimalSeparator(ui::SeparatorFrom(ToU16(UserDecimalPoint())));
}

}  // namespace app
