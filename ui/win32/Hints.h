// Hints: the text that the status bar shows while the pointer rests over a control, and whether
// the control also shows it as a tooltip (ShowHint). A control without a hint has the empty hint.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace app {

// A control that shows its hint as a tooltip shows the new text.
void SetHint(HWND control, std::string_view hint);
std::wstring Hint(HWND control);
void SetShowHint(HWND control, bool show);

}  // namespace app
