#include "ToolTips.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "Hints.h"

namespace app {

namespace {

constexpr UINT kToolTipDelayMs = 500;
constexpr UINT kToolTipShowMs = 2500;

// A key or mouse button going down: it hides a tooltip, which then stays away while the pointer
// stays on the same control.
bool IsKeyOrButtonPress(UINT message) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            return true;
        default:
            return false;
    }
}

TOOLINFOW ToolOf(HWND form, HWND control) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    return tool;
}

// Whether `control` is a tool of the tooltip control `tips` of `form`.
bool HasTool(HWND tips, HWND form, HWND control) {
    TOOLINFOW tool = ToolOf(form, control);
    tool.uFlags = 0;
    return SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

// Sends the tooltip control `tips` of `form` a TTM_ADDTOOLW, TTM_DELTOOLW or TTM_UPDATETIPTEXTW
// for `control`, with its current hint.
void SendTool(HWND tips, HWND form, HWND control, UINT message) {
    TOOLINFOW tool = ToolOf(form, control);
    std::wstring hint = Hint(control);
    tool.lpszText = hint.data();
    SendMessageW(tips, message, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

HWND ToolTips::Control(HWND form) {
    Window& tips = controls_[form];
    if (!tips) {
        // No TTS_ALWAYSTIP: tooltips show only while the program is active. Owned by the form's
        // owner, the application window, like every window of ours: a tooltip owned by the form
        // would make Wine place the form after it and so keep it out of the topmost band.
        tips.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   GetWindow(form, GW_OWNER), nullptr, GetModuleHandleW(nullptr),
                                   nullptr));
        SendMessageW(tips.get(), TTM_SETDELAYTIME, TTDT_INITIAL, kToolTipDelayMs);
        // The delay after the pointer went from one tool to another (100 ms by default): the
        // same rest over a button as from anywhere else.
        SendMessageW(tips.get(), TTM_SETDELAYTIME, TTDT_RESHOW, kToolTipDelayMs);
        SendMessageW(tips.get(), TTM_SETDELAYTIME, TTDT_AUTOPOP, kToolTipShowMs);
        const auto waiting = waiting_.find(form);
        if (waiting != waiting_.end()) {
            for (HWND control : waiting->second) SendTool(tips.get(), form, control, TTM_ADDTOOLW);
            waiting_.erase(waiting);
        }
    }
    return tips.get();
}

void ToolTips::SetShown(HWND control, bool show) {
    HWND form = GetAncestor(control, GA_ROOT);
    if (form == nullptr)
        return;
    const auto tips = controls_.find(form);
    if (tips != controls_.end() && tips->second) {
        SendTool(tips->second.get(), form, control, show ? TTM_ADDTOOLW : TTM_DELTOOLW);
        return;
    }
    std::vector<HWND>& waiting = waiting_[form];
    std::erase(waiting, control);
    if (show)
        waiting.push_back(control);
}

void ToolTips::UpdateText(HWND control) {
    HWND form = GetAncestor(control, GA_ROOT);
    const auto tips = controls_.find(form);
    if (form != nullptr && tips != controls_.end() && tips->second)
        SendTool(tips->second.get(), form, control, TTM_UPDATETIPTEXTW);
}

void ToolTips::Idle(HWND under) {
    under_ = under;
    for (auto waiting = waiting_.begin(); waiting != waiting_.end();) {
        HWND form = waiting->first;
        ++waiting;  // Control removes the form's entry
        if (!IsWindow(form))
            waiting_.erase(form);
        else if (IsWindowVisible(form))
            Control(form);
    }
}

void ToolTips::BeforeDispatch(const MSG& message) {
    if (IsKeyOrButtonPress(message.message)) {
        // A key goes to the focus, a button to the control under the pointer.
        const bool key = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
        silence(key ? under_ : message.hwnd);
    } else if (message.message == WM_MOUSEMOVE && silenced_ && message.hwnd != silencedOver_) {
        // Before the move reaches the tooltip control, so that it starts its delay.
        restore();
    }
}

void ToolTips::Hide() {
    for (const auto& [form, tips] : controls_) SendMessageW(tips.get(), TTM_POP, 0, 0);
}

void ToolTips::silence(HWND over) {
    Hide();
    restore();
    // Its tool leaves the tooltip control for the time being: a tool that stays, even in an
    // inactive tooltip control, shows again after the delay under Wine.
    const auto tips = controls_.find(GetParent(over));
    if (tips == controls_.end() || !tips->second || !HasTool(tips->second.get(), tips->first, over))
        return;
    SendTool(tips->second.get(), tips->first, over, TTM_DELTOOLW);
    silenced_ = true;
    silencedOver_ = over;
}

void ToolTips::restore() {
    if (!silenced_)
        return;
    silenced_ = false;
    const auto tips = controls_.find(GetParent(silencedOver_));
    if (tips != controls_.end() && tips->second && IsWindow(silencedOver_))
        SendTool(tips->second.get(), tips->first, silencedOver_, TTM_ADDTOOLW);
}

}  // namespace app
