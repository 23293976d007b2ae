// Changes the user's decimal separator as the regional settings would, from another process:
// stores it with SetLocaleInfoW and announces the change to every top-level window with
// WM_SETTINGCHANGE, naming AREA in its lParam ("intl", as the regional settings do, unless given;
// NULL for a null lParam, as some programs send it). Prints the separator now in force.
// Usage: zrv_set_decimal SEPARATOR [AREA], e.g. zrv_set_decimal "," NULL; exit code 1 when it
// cannot be set.
#include <windows.h>

#include <string>
#include <string_view>

#include "Print.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) {
        helper::PrintLine(L"usage: zrv_set_decimal SEPARATOR [AREA]");
        return 2;
    }
    if (SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, argv[1]) == 0) {
        return 1;
    }
    const wchar_t* area = argc == 3 ? argv[2] : L"intl";
    if (std::wstring_view(area) == L"NULL") {
        area = nullptr;
    }
    constexpr UINT kTimeoutMs = 5000;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area),
                        SMTO_ABORTIFHUNG, kTimeoutMs, nullptr);
    wchar_t now[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, now, static_cast<int>(std::size(now)));
    helper::PrintLine(now);
    return 0;
}
