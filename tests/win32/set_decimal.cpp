// Changes the user's decimal separator as the regional settings would, from another process:
// stores it with SetLocaleInfoW and announces the change to every top-level window with
// WM_SETTINGCHANGE "intl". Prints the separator now in force.
// Usage: zrv_set_decimal SEPARATOR, e.g. zrv_set_decimal ","; exit code 1 when it cannot be set.
#include <windows.h>

#include <string>

#include "Print.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        helper::PrintLine(L"usage: zrv_set_decimal SEPARATOR");
        return 2;
    }
    if (SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, argv[1]) == 0) {
        return 1;
    }
    constexpr UINT kTimeoutMs = 5000;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"),
                        SMTO_ABORTIFHUNG, kTimeoutMs, nullptr);
    wchar_t now[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, now, static_cast<int>(std::size(now)));
    helper::PrintLine(now);
    return 0;
}
