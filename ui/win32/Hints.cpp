/*
 * Keeps every control's hint in one table, converted once to UTF-16 when set, and passes tooltip
 * changes on to the application's tooltips only while an application exists.
 */
#include "Hints.h"

#include <map>

#include "Application.h"
#include "ToolTips.h"
#include "Utf8.h"

namespace app {

namespace {

// A function-local static, so the table exists from the first call.
std::map<HWND, std::wstring>& HintTable() {
    static std::map<HWND, std::wstring> hints;
    return hints;
}

}  // namespace

void SetHint(HWND control, std::string_view hint) {
    HintTable()[control] = ToUtf16(hint);
    if (App() != nullptr)
        App()->Tips().UpdateText(control);
}

std::wstring Hint(HWND control) {
    const auto& hints = HintTable();
    const auto found = hints.find(control);
    return found != hints.end() ? found->second : std::wstring();
}

void SetShowHint(HWND control, bool show) {
    if (App() != nullptr)
        App()->Tips().SetShown(control, show);
}

}  // namespace app
