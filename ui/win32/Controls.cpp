/*
 * Wraps Win32 window and control calls so that the handlers work with UTF-8 strings. Texts are
 * read into UTF-16 buffers sized from the reported length, then converted with ToUtf8, and written
 * through ToUtf16. Combo boxes and status bars are driven by their messages, and DrawListItem
 * paints one owner-drawn combo item. GetText builds on WindowText, and the UTF-8 SetPanelText
 * forwards to the UTF-16 one.
 */
#include "Controls.h"

#include <commctrl.h>

#include <algorithm>

#include "Handles.h"
#include "Utf8.h"

namespace app {

namespace {

constexpr UINT kNoItem = static_cast<UINT>(-1);  // DRAWITEMSTRUCT::itemID of no item

}  // namespace

void MakeTopmost(HWND window) {
    // Activating a hidden window costs round trips to the X server under Wine.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

std::wstring WindowText(HWND control) {
    // The extra character makes room for the terminator that GetWindowTextW writes. The result is
    // then cut to the count the call returns, never below zero, so a failed call gives an empty
    // string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    const int length = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
}

std::string GetText(HWND control) {
    return ToUtf8(WindowText(control));
}

void SetText(HWND control, std::string_view text) {
    // An edit control shows a new text from its first character.
    SetWindowTextW(control, ToUtf16(text).c_str());
}

void SetVisible(HWND control, bool visible) {
    // SW_SHOWNA shows the control without activating it, so the activation stays where it was.
    ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

bool Visible(HWND control) {
    // Reads the control's own style bit, so a control counts as visible even while its parent is
    // hidden, unlike IsWindowVisible.
    return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

int ItemIndex(HWND comboBox) {
    return static_cast<int>(SendMessageW(comboBox, CB_GETCURSEL, 0, 0));
}

void SetItemIndex(HWND comboBox, int index) {
    SendMessageW(comboBox, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DrawListItem(const DRAWITEMSTRUCT& item, HFONT font, int textIndent) {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID == kNoItem)
        return;  // a selection field with no item is only filled
    // A non-positive length leaves the item as the filled background only, with no text drawn.
    const auto length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
    if (length > 0) {
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID,
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        const SavedDC saved(item.hDC);  // the list's DC goes back as it came
        SetBkMode(item.hDC, TRANSPARENT);
        SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        SelectObject(item.hDC, font);
        ExtTextOutW(item.hDC, item.rcItem.left + textIndent, item.rcItem.top, ETO_CLIPPED,
                    &item.rcItem, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    }
    // The focus rectangle is drawn last, over the text, and is left out when the system hides
    // keyboard cues (ODS_NOFOCUSRECT).
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0)
        DrawFocusRect(item.hDC, &item.rcItem);
}

void SetTabOrder(HWND first, HWND second) {
    // Controls created in tab order are there already, without a move.
    if (GetWindow(first, GW_HWNDNEXT) != second)
        SetWindowPos(second, first, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SetPanelText(HWND statusBar, int index, std::string_view text) {
    SetPanelText(statusBar, index, std::wstring_view(ToUtf16(text)));
}

void SetPanelText(HWND statusBar, int index, std::wstring_view text) {
    // A wstring_view need not end in a terminator, so the text is copied into a string that does
    // before SB_SETTEXTW reads it.
    const std::wstring terminated(text);
    SendMessageW(statusBar, SB_SETTEXTW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(terminated.c_str()));
}

std::string PanelText(HWND statusBar, int index) {
    // Only the low word holds the length in characters; the high word carries the panel's drawing
    // type. For a panel reading "Ready", the length is 5, the buffer holds 6 with the terminator,
    // and the text is resized back to 5.
    const auto length =
        LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(index), 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(statusBar, SB_GETTEXTW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return ToUtf8(text);
}

}  // namespace app
